/*
 * Stands in for the process's allocation and lock functions, so that a test can learn how many of
 * them its own thread called. A replacement first passes its kind and name to count, which records
 * only while the thread is armed, and then forwards the call. Allocation calls go straight to
 * glibc's internal entry points; lock calls look up the next definition through the dynamic linker
 * and keep it. A test calls arm, runs the code it measures and calls disarm on the same thread,
 * since flag and totals are thread-local.
 */
#include "CountingHooks.h"

#include <dlfcn.h>
#include <malloc.h>
#include <pthread.h>
#include <semaphore.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <new>

// glibc's own allocator entry points: forwarding to them needs no dlsym, which
// would itself allocate while the first allocation is being served.
extern "C"
{
    void* __libc_malloc (size_t);
    void* __libc_calloc (size_t, size_t);
    void* __libc_realloc (void*, size_t);
    void __libc_free (void*);
    void* __libc_memalign (size_t, size_t);
    void* __libc_valloc (size_t);
    void* __libc_pvalloc (size_t);
}

namespace
{
// Plain thread-locals in the executable live in its static TLS block, so
// touching them from inside malloc allocates nothing.
thread_local bool armed = false;
// Each thread writes only its own totals, so plain increments need no atomics. They outlive disarm
// and are cleared by the next arm.
thread_local CountingHooks::Counts counts;

// The total a call adds to. Unlocks, signals and posts go under lock too, so one lock and unlock
// pair makes locks 2.
enum class Kind
{
    allocation,
    release,
    lock
};

// Runs before the real function, so a request that then fails is counted as well. Nothing in here
// may allocate or lock: that would re-enter the replacements.
inline void count (Kind kind, const char* function, size_t bytes = 0) noexcept
{
    if (! armed)
        return;

    counts.bytesAllocated += bytes;

    // Keeping the bare pointer is enough because the callers pass string literals. After operator
    // new and then pthread_mutex_lock the name stays "operator new".
    if (counts.firstFunction == nullptr)
        counts.firstFunction = function;

    switch (kind)
    {
        case Kind::allocation:
            ++counts.allocations;
            break;
        case Kind::release:
            ++counts.frees;
            break;
        case Kind::lock:
            ++counts.locks;
            break;
    }
}

// Goes past malloc to glibc's entry point; through the malloc below, one operator new would count
// twice.
void* allocate (size_t size, const char* function)
{
    count (Kind::allocation, function, size);
    // operator new must give a usable address even for zero bytes, so 0 is raised to 1. The count
    // keeps the size asked for: a zero-size new adds 1 allocation and 0 bytes.
    return __libc_malloc (size == 0 ? 1 : size);
}

// The enum value converts back to a byte count, which __libc_memalign takes before the size. Its
// blocks go back through __libc_free, so release serves them as well.
void* allocateAligned (size_t size, std::align_val_t alignment, const char* function)
{
    count (Kind::allocation, function, size);
    return __libc_memalign ((size_t) alignment, size == 0 ? 1 : size);
}

void release (void* pointer, const char* function) noexcept
{
    count (Kind::release, function);
    __libc_free (pointer);
}

/** The next definition of a function after this binary's own. The
    condition-variable functions exist in two versions; the current one is
    asked for by name, as the linker binds new code to it. */
template <typename Function>
Function next (const char* name, const char* version = nullptr)
{
    // RTLD_NEXT starts searching after the object that holds this code; finding the replacement
    // itself would make it call itself without end. A version label the C library lacks gives null
    // and leads to the unversioned lookup.
    void* symbol = version != nullptr ? dlvsym (RTLD_NEXT, name, version) : nullptr;
    if (symbol == nullptr)
        symbol = dlsym (RTLD_NEXT, name);
    if (symbol == nullptr)
        std::abort();
    return reinterpret_cast<Function> (symbol);
}
} // namespace

namespace CountingHooks
{
void arm()
{
    counts = {};
    armed = true;
}

// Returns a copy and leaves the totals in place, so a second disarm without an arm returns the
// same numbers.
Counts disarm()
{
    armed = false;
    return counts;
}
} // namespace CountingHooks

//==============================================================================
// operator new and delete, every form.
void* operator new (size_t size) { return allocate (size, "operator new"); }
// The array forms call allocate themselves instead of going through the single-object operator, so
// a call counts once, under its own name.
void* operator new[] (size_t size) { return allocate (size, "operator new[]"); }
void* operator new (size_t size, const std::nothrow_t&) noexcept { return allocate (size, "operator new (nothrow)"); }
void* operator new[] (size_t size, const std::nothrow_t&) noexcept { return allocate (size, "operator new[] (nothrow)"); }
void* operator new (size_t size, std::align_val_t a) { return allocateAligned (size, a, "operator new (aligned)"); }
void* operator new[] (size_t size, std::align_val_t a) { return allocateAligned (size, a, "operator new[] (aligned)"); }
void* operator new (size_t size, std::align_val_t a, const std::nothrow_t&) noexcept { return allocateAligned (size, a, "operator new (aligned, nothrow)"); }
void* operator new[] (size_t size, std::align_val_t a, const std::nothrow_t&) noexcept { return allocateAligned (size, a, "operator new[] (aligned, nothrow)"); }

void operator delete (void* p) noexcept { release (p, "operator delete"); }
void operator delete[] (void* p) noexcept { release (p, "operator delete[]"); }
void operator delete (void* p, size_t) noexcept { release (p, "operator delete (sized)"); }
void operator delete[] (void* p, size_t) noexcept { release (p, "operator delete[] (sized)"); }
void operator delete (void* p, const std::nothrow_t&) noexcept { release (p, "operator delete (nothrow)"); }
void operator delete[] (void* p, const std::nothrow_t&) noexcept { release (p, "operator delete[] (nothrow)"); }
void operator delete (void* p, std::align_val_t) noexcept { release (p, "operator delete (aligned)"); }
void operator delete[] (void* p, std::align_val_t) noexcept { release (p, "operator delete[] (aligned)"); }
void operator delete (void* p, size_t, std::align_val_t) noexcept { release (p, "operator delete (sized, aligned)"); }
void operator delete[] (void* p, size_t, std::align_val_t) noexcept { release (p, "operator delete[] (sized, aligned)"); }
void operator delete (void* p, std::align_val_t, const std::nothrow_t&) noexcept { release (p, "operator delete (aligned, nothrow)"); }
void operator delete[] (void* p, std::align_val_t, const std::nothrow_t&) noexcept { release (p, "operator delete[] (aligned, nothrow)"); }

//==============================================================================
// The malloc family.
extern "C"
{
    void* malloc (size_t size) noexcept
    {
        count (Kind::allocation, "malloc", size);
        return __libc_malloc (size);
    }

    void* calloc (size_t n, size_t size) noexcept
    {
        // calloc (4, 16) adds 64 bytes. Both factors are passed on separately, so __libc_calloc
        // can check their product for overflow.
        count (Kind::allocation, "calloc", n * size);
        return __libc_calloc (n, size);
    }

    void* realloc (void* p, size_t size) noexcept
    {
        // Counts the whole new size and no release, even when the block grows in place: going from
        // 100 to 150 bytes adds 150.
        count (Kind::allocation, "realloc", size);
        return __libc_realloc (p, size);
    }

    void* reallocarray (void* p, size_t n, size_t size) noexcept
    {
        count (Kind::allocation, "reallocarray", n * size);
        size_t total = 0;
        // A product that doesn't fit must fail with p still valid. With a 64-bit size_t, 2^63
        // elements of 2 bytes would wrap to 0, and a realloc to 0 bytes frees the block in glibc.
        if (__builtin_mul_overflow (n, size, &total))
        {
            errno = ENOMEM;
            return nullptr;
        }
        return __libc_realloc (p, total);
    }

    void free (void* p) noexcept
    {
        count (Kind::release, "free");
        __libc_free (p);
    }

    void* aligned_alloc (size_t alignment, size_t size) noexcept
    {
        count (Kind::allocation, "aligned_alloc", size);
        return __libc_memalign (alignment, size);
    }

    void* memalign (size_t alignment, size_t size) noexcept
    {
        count (Kind::allocation, "memalign", size);
        return __libc_memalign (alignment, size);
    }

    int posix_memalign (void** result, size_t alignment, size_t size) noexcept
    {
        count (Kind::allocation, "posix_memalign", size);
        // With 8-byte pointers, 4 fails the first test; 24 passes it, but 24 & 23 is 16, so it
        // fails the second; 64 passes both. A rejected call has been counted by now and leaves
        // *result untouched.
        if (alignment % sizeof (void*) != 0 || (alignment & (alignment - 1)) != 0)
            return EINVAL;
        *result = __libc_memalign (alignment, size);
        return *result != nullptr || size == 0 ? 0 : ENOMEM;
    }

    void* valloc (size_t size) noexcept
    {
        count (Kind::allocation, "valloc", size);
        return __libc_valloc (size);
    }

    void* pvalloc (size_t size) noexcept
    {
        count (Kind::allocation, "pvalloc", size);
        return __libc_pvalloc (size);
    }
}

//==============================================================================
// Locks: each counts and then calls the system's own, found on first use.
#define COUNTED_LOCK(exceptionSpec, version, returnType, name, parameters, arguments) \
    extern "C" returnType name parameters exceptionSpec                               \
    {                                                                                 \
        using Function = returnType (*) parameters;                                   \
        static std::atomic<Function> real { nullptr };                                \
        count (Kind::lock, #name);                                                    \
        auto function = real.load (std::memory_order_relaxed);                        \
        if (function == nullptr)                                                      \
        {                                                                             \
            function = next<Function> (#name, version);                               \
            real.store (function, std::memory_order_relaxed);                         \
        }                                                                             \
        return function arguments;                                                    \
    }

// A redefinition must match the exception specification of glibc's declaration. The waits marked
// MAYTHROW are cancellation points: cancelling a thread there unwinds its stack through the
// wrapper, which noexcept would turn into std::terminate.
#define NOTHROW noexcept
#define MAYTHROW
#define ANY_VERSION nullptr
// The older condition-variable functions use pthread_cond_t in a different way, so a waiter and a
// signaller must reach the same version.
#define COND_VERSION "GLIBC_2.3.2"

// The cached pointer in each expansion starts as a constant, so the static needs no initialisation
// guard, which might itself lock. Two threads may both do the first lookup; they store the same
// address, so relaxed order is enough.
COUNTED_LOCK (NOTHROW, ANY_VERSION, int, pthread_mutex_lock, (pthread_mutex_t * m), (m))
COUNTED_LOCK (NOTHROW, ANY_VERSION, int, pthread_mutex_trylock, (pthread_mutex_t * m), (m))
COUNTED_LOCK (NOTHROW, ANY_VERSION, int, pthread_mutex_timedlock, (pthread_mutex_t * m, const timespec* t), (m, t))
COUNTED_LOCK (NOTHROW, ANY_VERSION, int, pthread_mutex_clocklock, (pthread_mutex_t * m, clockid_t c, const timespec* t), (m, c, t))
COUNTED_LOCK (NOTHROW, ANY_VERSION, int, pthread_mutex_unlock, (pthread_mutex_t * m), (m))

COUNTED_LOCK (NOTHROW, ANY_VERSION, int, pthread_rwlock_rdlock, (pthread_rwlock_t * l), (l))
COUNTED_LOCK (NOTHROW, ANY_VERSION, int, pthread_rwlock_wrlock, (pthread_rwlock_t * l), (l))
COUNTED_LOCK (NOTHROW, ANY_VERSION, int, pthread_rwlock_tryrdlock, (pthread_rwlock_t * l), (l))
COUNTED_LOCK (NOTHROW, ANY_VERSION, int, pthread_rwlock_trywrlock, (pthread_rwlock_t * l), (l))
COUNTED_LOCK (NOTHROW, ANY_VERSION, int, pthread_rwlock_timedrdlock, (pthread_rwlock_t * l, const timespec* t), (l, t))
COUNTED_LOCK (NOTHROW, ANY_VERSION, int, pthread_rwlock_timedwrlock, (pthread_rwlock_t * l, const timespec* t), (l, t))
COUNTED_LOCK (NOTHROW, ANY_VERSION, int, pthread_rwlock_clockrdlock, (pthread_rwlock_t * l, clockid_t c, const timespec* t), (l, c, t))
COUNTED_LOCK (NOTHROW, ANY_VERSION, int, pthread_rwlock_clockwrlock, (pthread_rwlock_t * l, clockid_t c, const timespec* t), (l, c, t))
COUNTED_LOCK (NOTHROW, ANY_VERSION, int, pthread_rwlock_unlock, (pthread_rwlock_t * l), (l))

COUNTED_LOCK (MAYTHROW, COND_VERSION, int, pthread_cond_wait, (pthread_cond_t * c, pthread_mutex_t* m), (c, m))
COUNTED_LOCK (MAYTHROW, COND_VERSION, int, pthread_cond_timedwait, (pthread_cond_t * c, pthread_mutex_t* m, const timespec* t), (c, m, t))
COUNTED_LOCK (MAYTHROW, ANY_VERSION, int, pthread_cond_clockwait, (pthread_cond_t * c, pthread_mutex_t* m, clockid_t k, const timespec* t), (c, m, k, t))
COUNTED_LOCK (NOTHROW, COND_VERSION, int, pthread_cond_signal, (pthread_cond_t * c), (c))
COUNTED_LOCK (NOTHROW, COND_VERSION, int, pthread_cond_broadcast, (pthread_cond_t * c), (c))

COUNTED_LOCK (NOTHROW, ANY_VERSION, int, pthread_spin_lock, (pthread_spinlock_t * l), (l))
COUNTED_LOCK (NOTHROW, ANY_VERSION, int, pthread_spin_trylock, (pthread_spinlock_t * l), (l))
COUNTED_LOCK (NOTHROW, ANY_VERSION, int, pthread_spin_unlock, (pthread_spinlock_t * l), (l))

COUNTED_LOCK (MAYTHROW, ANY_VERSION, int, sem_wait, (sem_t * s), (s))
COUNTED_LOCK (MAYTHROW, ANY_VERSION, int, sem_timedwait, (sem_t * s, const timespec* t), (s, t))
COUNTED_LOCK (MAYTHROW, ANY_VERSION, int, sem_clockwait, (sem_t * s, clockid_t c, const timespec* t), (s, c, t))
COUNTED_LOCK (NOTHROW, ANY_VERSION, int, sem_trywait, (sem_t * s), (s))
COUNTED_LOCK (NOTHROW, ANY_VERSION, int, sem_post, (sem_t * s), (s))
