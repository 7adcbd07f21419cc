#include "SyscallWatch.h"

#include <linux/prctl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <ucontext.h>
#include <unistd.h>

#include <cerrno>

namespace
{
// Read by the kernel on every system call of the thread.
volatile char selector = SYSCALL_DISPATCH_FILTER_ALLOW;
volatile uint64_t caught = 0;
volatile long firstCaught = -1;

// The dispatch needs a range of code whose calls always pass; nothing
// runs here.
[[gnu::noinline]] void neverCalled() { asm volatile(""); }

void onSigsys (int, siginfo_t* info, void* context)
{
    // Let everything pass again before anything else, sigreturn included.
    selector = SYSCALL_DISPATCH_FILTER_ALLOW;

    if (caught++ == 0)
        firstCaught = info->si_syscall;

    // The call was held back: make it now, so the program runs on as it would.
    auto& registers = static_cast<ucontext_t*> (context)->uc_mcontext.gregs;
    const long result = syscall (info->si_syscall,
        registers[REG_RDI],
        registers[REG_RSI],
        registers[REG_RDX],
        registers[REG_R10],
        registers[REG_R8],
        registers[REG_R9]);
    registers[REG_RAX] = result == -1 ? -errno : result;
}
} // namespace

namespace SyscallWatch
{
bool install()
{
    struct sigaction action
    {
    };
    action.sa_sigaction = onSigsys;
    action.sa_flags = SA_SIGINFO;
    sigemptyset (&action.sa_mask);

    if (sigaction (SIGSYS, &action, nullptr) != 0)
        return false;

    return prctl (PR_SET_SYSCALL_USER_DISPATCH, PR_SYS_DISPATCH_ON, (unsigned long) &neverCalled, 1UL, &selector) == 0;
}

void arm()
{
    caught = 0;
    firstCaught = -1;
    selector = SYSCALL_DISPATCH_FILTER_BLOCK;
}

Result disarm()
{
    selector = SYSCALL_DISPATCH_FILTER_ALLOW;
    return { caught, firstCaught };
}
} // namespace SyscallWatch
