/*
 * Proves that the two watchers used by the realtime tests notice what they are meant to notice. A
 * table of small actions, each known to allocate, free or lock, is run one by one between arming
 * and disarming, and the matching counter must have moved. A second test does the same for one
 * system call and checks that it still returns its proper result. The program's main is here too.
 */
#include "support/CountingHooks.h"
#include "SyscallWatch.h"
#include "plugin/OrvantiProcessor.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <pthread.h>
#include <semaphore.h>
#include <shared_mutex>
#include <sys/syscall.h>
#include <unistd.h>

// The audio path must not allocate, free, lock or make system calls. The
// counting hooks stand in for the system's allocation and lock functions, and
// count only around the engine's audio-thread calls.

namespace
{
void* volatile sink = nullptr; // keeps the deliberate allocations from being optimised away

// Chooses which of the three counters a case is judged by.
enum class Expect
{
    allocation,
    release,
    lock
};

// One deliberate action. An empty prepare is allowed and is skipped.
struct HookCase
{
    const char* name;
    Expect expect;
    std::function<void()> prepare; // outside the armed region
    std::function<void()> act;
};

// Asks only for a count above zero, as one library call may pass through a hook more than once.
// Other counters may move too and are ignored: the vector case frees as well as allocates.
void expectCounted (const HookCase& c)
{
    if (c.prepare)
        c.prepare();

    CountingHooks::arm();
    c.act();
    const auto counts = CountingHooks::disarm();

    const auto seen = c.expect == Expect::allocation ? counts.allocations
                      : c.expect == Expect::release  ? counts.frees
                                                     : counts.locks;
    EXPECT_GT (seen, 0u) << c.name << " went uncounted: the hook is not in place";
}
} // namespace

TEST (CountingHooks, CountDeliberateAllocationsAndLocks)
{
    // These are static so that the captureless lambdas in the table can use them.
    static void* held = nullptr;
    static std::mutex mutex;
    static std::timed_mutex timedMutex;
    static std::shared_mutex sharedMutex;
    static std::condition_variable condition;
    static sem_t semaphore;
    static pthread_spinlock_t spin;
    // Starts at 1 and is private to this process. The sem_post case raises it to 2 and the
    // sem_trywait case takes it back to 1, so the latter finds a count to take.
    sem_init (&semaphore, 0, 1);
    pthread_spin_init (&spin, PTHREAD_PROCESS_PRIVATE);

    // Runs as a prepare step, outside the armed region, so the realloc and free cases are not
    // credited with this allocation.
    const auto holdMalloc = []
    { held = std::malloc (64); };

    const HookCase cases[] {
        { "new", Expect::allocation, {}, []
            { sink = new int (1); } },
        { "new[]", Expect::allocation, {}, []
            { sink = new char[100]; } },
        { "aligned new", Expect::allocation, {}, []
            { sink = new (std::align_val_t (64)) char[100]; } },
        { "nothrow new", Expect::allocation, {}, []
            { sink = new (std::nothrow) int (2); } },
        { "malloc", Expect::allocation, {}, []
            { sink = std::malloc (32); } },
        { "calloc", Expect::allocation, {}, []
            { sink = std::calloc (4, 8); } },
        { "realloc", Expect::allocation, holdMalloc, []
            { sink = std::realloc (held, 4096); } },
        { "aligned_alloc", Expect::allocation, {}, []
            { sink = aligned_alloc (64, 128); } },
        { "posix_memalign", Expect::allocation, {}, []
            {
                // The pointer is used only when the call returns 0, its sign of success.
                void* p = nullptr;
                if (posix_memalign (&p, 64, 128) == 0)
                    sink = p;
            } },
        { "delete", Expect::release, []
            { held = new int (3); },
            []
            { delete static_cast<int*> (held); } },
        { "free", Expect::release, holdMalloc, []
            { std::free (held); } },
        { "std::vector growth", Expect::allocation, {}, []
            {
                // Allocates on construction and frees at the end of the lambda. Passing the data
                // pointer to the volatile sink keeps the vector from being removed as unused.
                std::vector<float> v (1000);
                sink = v.data();
            } },
        { "std::mutex", Expect::lock, {}, []
            {
                std::lock_guard<std::mutex> lock (mutex);
                sink = &mutex;
            } },
        { "std::mutex::try_lock", Expect::lock, {}, []
            {
                // Given back at once, because the condition wait case further down locks the same
                // mutex on this thread and would otherwise hang.
                if (mutex.try_lock())
                    mutex.unlock();
            } },
        { "std::timed_mutex::try_lock_for", Expect::lock, {}, []
            {
                // Nobody else holds this mutex, so the one millisecond is only an upper bound.
                if (timedMutex.try_lock_for (std::chrono::milliseconds (1)))
                    timedMutex.unlock();
            } },
        { "std::shared_mutex shared", Expect::lock, {}, []
            { std::shared_lock<std::shared_mutex> lock (sharedMutex); } },
        { "std::shared_mutex exclusive", Expect::lock, {}, []
            { std::unique_lock<std::shared_mutex> lock (sharedMutex); } },
        { "condition notify", Expect::lock, {}, []
            { condition.notify_one(); } },
        { "condition notify all", Expect::lock, {}, []
            { condition.notify_all(); } },
        { "condition timed wait", Expect::lock, {}, []
            {
                // The wait needs the mutex held: it releases it while waiting and takes it again
                // before returning. Nothing notifies here, so the 10 microsecond timeout is what
                // ends it.
                std::unique_lock<std::mutex> lock (mutex);
                condition.wait_for (lock, std::chrono::microseconds (10));
            } },
        { "juce::CriticalSection", Expect::lock, {}, []
            {
                static juce::CriticalSection section;
                const juce::ScopedLock lock (section);
            } },
        { "juce::WaitableEvent::signal", Expect::lock, {}, []
            {
                static juce::WaitableEvent event;
                event.signal();
            } },
        { "sem_post", Expect::lock, {}, []
            { sem_post (&semaphore); } },
        { "sem_trywait", Expect::lock, {}, []
            { sem_trywait (&semaphore); } },
        { "pthread_spin_lock", Expect::lock, {}, []
            {
                // Must be unlocked again, since a later lock of a held spinlock would spin
                // forever.
                pthread_spin_lock (&spin);
                pthread_spin_unlock (&spin);
            } },
    };

    for (const auto& c : cases)
        expectCounted (c);

    // Nothing is counted while disarmed, and arming starts from zero.
    sink = new int (4);
    // The allocation just before was made while disarmed and the cases left counts behind, so a
    // zero result shows both that disarmed calls are ignored and that arming clears old counts.
    CountingHooks::arm();
    EXPECT_TRUE (CountingHooks::disarm().isZero());
}

// The watched call is held back by the kernel and made by the signal handler, which puts its
// result where the caller expects it. The handler also opens the gate again, so a count of 1 means
// one caught call and says nothing of later ones.
TEST (SyscallWatch, CatchesADeliberateSystemCall)
{
    // Skipped rather than failed, as the feature depends on the running kernel.
    if (! SyscallWatch::install())
        GTEST_SKIP() << "the kernel refuses syscall user dispatch here";

    SyscallWatch::arm();
    // Made through the raw syscall function, so that it is certain to reach the kernel.
    const auto pid = syscall (SYS_getpid);
    const auto result = SyscallWatch::disarm();

    EXPECT_EQ (pid, getpid()) << "the caught call must still be made";
    EXPECT_EQ (result.count, 1u);
    EXPECT_EQ (result.firstSyscall, (long) SYS_getpid);

    // Arming a second time with no call in between must give 0, which shows that the earlier catch
    // was cleared.
    SyscallWatch::arm();
    const auto quiet = SyscallWatch::disarm();
    EXPECT_EQ (quiet.count, 0u);
}

int main (int argc, char** argv)
{
    testing::InitGoogleTest (&argc, argv);
    return RUN_ALL_TESTS();
}
