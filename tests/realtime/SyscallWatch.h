#pragma once

#include <cstdint>

/** Catches system calls made by this thread while armed, using the kernel's
    syscall user dispatch: an armed thread's system calls raise SIGSYS, whose
    handler records the first one, lets it through and disarms. */
namespace SyscallWatch
{
struct Result
{
    uint64_t count = 0; // 0, or 1 for the first call caught
    long firstSyscall = -1;
};

/** Installs the dispatch for this thread; false where the kernel refuses. */
bool install();

void arm();
Result disarm();
} // namespace SyscallWatch
