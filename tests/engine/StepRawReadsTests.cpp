#include "engine/StepRawReads.h"

#include <gtest/gtest.h>

#include <limits>
#include <utility>
#include <vector>

// A step's mode is read on every sample: a segment ends at the first sample
// whose read of the step's raw value has other bits, wherever among the reads
// of a pass it falls, and no sample is read twice.

namespace
{
/** Reads that give the step's value until the read numbered `changeAt` (from 0)
    and another value from then on, counting every read. */
struct ScriptedRawValue
{
    float before;
    float after;
    int changeAt;
    mutable int reads = 0;

    float load (std::memory_order) const noexcept { return reads++ < changeAt ? before : after; }
};
} // namespace

TEST (StepRawReads, ASegmentEndsAtTheFirstSampleWhoseReadChangedWithOneReadPerSample)
{
    // Changes at every place within a pass of four and in the tail, and none.
    for (const auto count : { 1, 3, 4, 7, 8, 13, 256 })
        for (auto changeAt = 0; changeAt <= count; ++changeAt)
        {
            // 1.0f and 1.0f + one ulp round to the same mode: only the bits may tell.
            const ScriptedRawValue value { 1.0f, 1.0000001f, changeAt };
            const StepRawReads<ScriptedRawValue> reads { value, OrvantiExact::bitsOf (1.0f) };

            const auto unchanged = reads.unchanged (count);

            EXPECT_EQ (unchanged, changeAt) << count << " samples, changed at " << changeAt;
            EXPECT_EQ (value.reads, changeAt < count ? changeAt + 1 : count) << count << " samples, changed at " << changeAt;
        }
}

TEST (StepRawReads, NegativeZeroAndAnotherNaNAreChanges)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();

    for (const auto& [before, after] : std::vector<std::pair<float, float>> { { 0.0f, -0.0f }, { nan, -nan } })
    {
        const ScriptedRawValue value { before, after, 5 };
        EXPECT_EQ ((StepRawReads<ScriptedRawValue> { value, OrvantiExact::bitsOf (before) }.unchanged (16)), 5);
    }
}
