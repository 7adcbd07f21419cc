#include "engine/ClockLanes.h"
#include "engine/SegmentPositions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

// The clock's runs against the chain they stand for: one rounded addition per
// sample, wrapped round the loop, compared bit for bit.

namespace
{
uint64_t bitsOf (double x)
{
    uint64_t bits;
    std::memcpy (&bits, &x, sizeof (bits));
    return bits;
}

std::vector<double> chain (double phase, double increment, int count)
{
    std::vector<double> phases { phase };
    for (int n = 0; n < count; ++n)
        phases.push_back (phase = OrvantiStepPosition::wrapPhase (phase + increment));
    return phases;
}

struct Case
{
    const char* what;
    double phase;
    double increment;
};

// 1/6000 and 1/3000 (120 BPM at 48 kHz, 1/16 and 1/32) and a few other tempos'
// increments; and increments that lie exactly halfway between two doubles of a
// binade the phase crosses, where the rounding goes to the even neighbour.
const Case cases[] {
    { "1/16 at 120 BPM, 48 kHz, from 0", 0.0, 480.0 / 2880000.0 },
    { "1/32 at 120 BPM, 48 kHz, near the loop's end", 15.99, 960.0 / 2880000.0 },
    { "1/4 at 201.37 BPM, 44.1 kHz, from step 2", 2.0, 201.37 / 2646000.0 },
    { "1/32 at 300 BPM, 96 kHz, below a power of two", 7.9999, 2400.0 / 5760000.0 },
    { "a tie in [8, 16): half a unit over 2^-12", 8.0, 0x1p-12 + 0x1p-50 },
    { "a tie in [1, 2): half a unit over 2^-12", 1.0, 0x1p-12 + 0x1p-53 },
    { "a tie in [1, 2) with the odd neighbour", 1.0 + 0x1p-52, 0x1p-12 + 0x1p-53 },
    { "an increment below half a unit: the phase stands", 9.0, 0x1p-51 },
    { "an increment of exactly half a unit", 9.0, 0x1p-50 },
    { "an increment wider than a binade", 0.25, 3.0 },
};
} // namespace

TEST (ClockLanes, AdvancingThePhaseGivesTheChainsBitsForEveryCount)
{
    for (const auto& c : cases)
    {
        const auto expected = chain (c.phase, c.increment, 20000);

        for (int count : { 0, 1, 2, 3, 7, 100, 255, 256, 6000, 20000 })
            EXPECT_EQ (bitsOf (OrvantiClockLanes::advancePhase (c.phase, c.increment, count)), bitsOf (expected[(size_t) count]))
                << c.what << ", " << count << " steps";
    }
}

TEST (ClockLanes, AGridRunsFormulaGivesTheChainsPositionsAndItsCountStopsAtTheBound)
{
    std::mt19937 random (5);

    for (const auto& c : cases)
        for (auto phase = c.phase, step = 0.0; step < 4000.0; ++step)
        {
            const auto expected = chain (phase, c.increment, 300);

            if (const auto run = OrvantiClockLanes::gridRunFrom (phase, c.increment))
            {
                // A bound between two of the chain's positions, or on one of them: there
                // the count stops short of it, as the step's end and the binade's top do.
                const auto onAPosition = std::uniform_int_distribution<int> (0, 3) (random) == 0;
                const auto drawn = std::uniform_int_distribution<size_t> (0, 299) (random);
                const auto bound = onAPosition ? std::min (run.top, expected[drawn])
                                               : std::min (run.top, std::floor (phase) + 1.0 - 0.37 * std::uniform_real_distribution<double> (0.0, 1.0) (random));
                const auto maxCount = std::uniform_int_distribution<int> (0, 300) (random);
                const auto count = OrvantiClockLanes::gridCount (phase, run.step, bound, maxCount);

                // The segment's formula for a run from sample 7, written out and taken one by one.
                double buffer[307];
                OrvantiSegmentPositions::SegmentPositions positions { buffer };
                positions.addRun (7, -7, run.step, phase);
                const auto* written = positions.writeOut (7 + count);

                for (int n = 0; n < count; ++n)
                {
                    ASSERT_EQ (bitsOf (written[7 + n]), bitsOf (expected[(size_t) n])) << c.what << ", from " << phase << ", sample " << n;
                    ASSERT_EQ (bitsOf (positions.at (7 + n)), bitsOf (expected[(size_t) n])) << c.what << ", from " << phase << ", sample " << n;
                }

                // Every counted position lies below the bound, and the count stops at the
                // first of the chain's phases at or past it, or at the most asked for.
                ASSERT_LE (count, maxCount);

                if (count > 0)
                {
                    EXPECT_LT (expected[(size_t) count - 1], bound) << c.what << ", from " << phase;
                }

                if (count < maxCount && (count == 0 || expected[(size_t) count] > expected[(size_t) count - 1]))
                {
                    EXPECT_FALSE (expected[(size_t) count] < bound) << c.what << ", from " << phase;
                }
            }

            phase = expected[1];
        }
}

TEST (ClockLanes, HostCountsAreThoseOfTheSampleBySampleTest)
{
    struct HostCase
    {
        const char* what;
        int first;
        double rate, start, low, high;
    };

    // A step's bounds as the engine has them, at tempos and positions around
    // them; a negative rate and NaN bounds go sample by sample or hold nothing.
    const HostCase hostCases[] {
        { "1/16 at 120 BPM, 48 kHz, across a step's end", 1, 1.0 / 6000.0, 3.99, 3.0 - 1e-9, 4.0 - 1e-9 },
        { "a start just below the step", 0, 1.0 / 6000.0, 2.999999, 3.0 - 1e-9, 4.0 - 1e-9 },
        { "a start exactly on the upper bound", 5, 0.0, 4.0 - 1e-9, 3.0 - 1e-9, 4.0 - 1e-9 },
        { "a standing transport inside the step", 3, 0.0, 3.5, 3.0 - 1e-9, 4.0 - 1e-9 },
        { "300 BPM at 1/32, 44.1 kHz, far into the song", 200, 2400.0 / 2646000.0, 40000.9, 40000.0 - 1e-9, 40001.0 - 1e-9 },
        { "a falling position", 1, -1.0 / 6000.0, 3.01, 3.0 - 1e-9, 4.0 - 1e-9 },
        { "NaN bounds", 1, 1.0 / 6000.0, 3.5, std::nan (""), std::nan ("") },
        // The upper bound exactly on the tenth position: the tenth is outside.
        { "the upper bound on a position", 0, 0.25, 1.0, 1.0, 3.5 },
        { "the upper bound on a position, further in", 7, 1.0 / 1024.0, 3.0, 3.0, 3.0 + 17.0 / 1024.0 },
    };

    for (const auto& c : hostCases)
        for (int maxCount : { 0, 1, 2, 5, 63, 64, 255, 256 })
            for (double nudge : { 0.0, 1.0 / 48000.0, 1.0 / 96.0, 0.5 / 6000.0 * 255.0 })
            {
                const auto start = c.start + nudge;
                auto expected = 0;

                while (expected < maxCount)
                {
                    const auto p = (c.first + expected) * c.rate + start;

                    if (! (p >= c.low && p < c.high))
                        break;

                    ++expected;
                }

                EXPECT_EQ (OrvantiClockLanes::hostCount (c.first, c.rate, start, c.low, c.high, maxCount), expected)
                    << c.what << ", start " << start << ", up to " << maxCount;
            }
}
