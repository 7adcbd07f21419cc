#pragma once

#include "ExactCompare.h"

#include <atomic>
#include <cstdint>

/** A step's raw value, read on every sample of a segment against the bits of
    the read its first sample made (RawValue: a std::atomic<float>, or a test's
    scripted reads). */
template <typename RawValue>
struct StepRawReads
{
    const RawValue& value;
    uint32_t bits;

    bool same() const noexcept { return OrvantiExact::bitsOf (value.load (std::memory_order_relaxed)) == bits; }

    /** The first of the next `count` samples whose read has changed, or `count`:
        one read per sample, in order, as they would be read one by one
        (StepRawReadsTests). */
    int unchanged (int count) const noexcept
    {
        auto i = 0;

        // Four reads to a pass, each a compare with the bits held in a register
        // and an exit of its own.
        for (; i + 4 <= count; i += 4)
        {
            if (! same())
                return i;
            if (! same())
                return i + 1;
            if (! same())
                return i + 2;
            if (! same())
                return i + 3;
        }

        for (; i < count; ++i)
            if (! same())
                return i;

        return count;
    }
};
