#include "InterruptCleanup.h"

#include <atomic>
#include <climits>
#include <csignal>
#include <cstring>
#include <exception>
#include <initializer_list>
#include <unistd.h>

namespace InterruptCleanup
{
namespace
{
    // Fixed storage: the handler may only touch memory that is always there.
    constexpr int numSlots = 8;
    char paths[numSlots][PATH_MAX];
    std::atomic<bool> inUse[numSlots];

    static_assert (std::atomic<bool>::is_always_lock_free && std::atomic<int>::is_always_lock_free);

    // Any thread may take a signal: the handler itself defers it, not a signal mask.
    std::atomic<bool> deferring { false };
    std::atomic<int> deferredSignal { 0 };

    template <size_t size>
    [[noreturn]] void removeAllAndExit (int signal, const char (&message)[size])
    {
        for (int slot = 0; slot < numSlots; ++slot)
            if (inUse[slot].load())
                ::unlink (paths[slot]);

        [[maybe_unused]] const auto written = ::write (STDERR_FILENO, message, size - 1);
        ::_exit (128 + signal);
    }

    void onSignal (int signal)
    {
        if (deferring.load())
        {
            deferredSignal.store (signal);
            return;
        }

        removeAllAndExit (signal, "\norvanti-render: interrupted; nothing was written\n");
    }
} // namespace

void install()
{
    struct sigaction action
    {
    };
    action.sa_handler = onSignal;
    sigemptyset (&action.sa_mask);

    for (const auto signal : { SIGINT, SIGTERM, SIGHUP })
        sigaddset (&action.sa_mask, signal);

    for (const auto signal : { SIGINT, SIGTERM, SIGHUP })
        sigaction (signal, &action, nullptr);

    std::signal (SIGXFSZ, SIG_IGN);
}

int add (const char* path)
{
    if (std::strlen (path) >= PATH_MAX)
        return -1;

    for (int slot = 0; slot < numSlots; ++slot)
    {
        if (! inUse[slot].load())
        {
            std::strcpy (paths[slot], path);
            inUse[slot].store (true);
            return slot;
        }
    }

    return -1;
}

void remove (int slot)
{
    if (slot >= 0 && slot < numSlots)
        inUse[slot].store (false);
}

Deferred::Deferred() { deferring.store (true); }

Deferred::~Deferred()
{
    deferring.store (false);

    // Left by an exception, the files were taken back; else they are all in place.
    if (const auto signal = deferredSignal.exchange (0); signal != 0 && std::uncaught_exceptions() > 0)
        removeAllAndExit (signal, "\norvanti-render: interrupted; nothing was written\n");
    else if (signal != 0)
        removeAllAndExit (signal, "\norvanti-render: interrupted once every file was in place; they are complete\n");
}
} // namespace InterruptCleanup
