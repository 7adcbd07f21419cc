#pragma once

#include <cstdint>

/** Counting replacements for the allocation functions (operator new and
    delete in every form, the malloc family) and the lock functions (pthread
    mutexes, read-write locks, condition variables, spin locks, semaphores),
    linked into the test binary so that they stand in for the system's.

    They count only on the calling thread, and only while it is armed.
*/
namespace CountingHooks
{
struct Counts
{
    uint64_t allocations = 0;
    uint64_t bytesAllocated = 0; // the sizes asked for, summed over every allocation
    uint64_t frees = 0;
    uint64_t locks = 0;
    const char* firstFunction = nullptr; // the first counted call, by name

    bool isZero() const { return allocations == 0 && frees == 0 && locks == 0; }
};

/** Starts counting on this thread from zero. */
void arm();

/** Stops counting on this thread and returns what was counted. */
Counts disarm();
} // namespace CountingHooks
