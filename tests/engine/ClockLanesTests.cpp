#include "engine/ClockLanes.h"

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

TEST (ClockLanes, AGridRunsPositionsAreTheChainsUntilItsBound)
{
    std::mt19937 random (5);

    for (const auto& c : cases)
        for (auto phase = c.phase, step = 0.0; step < 4000.0; ++step)
        {
            const auto expected = chain (phase, c.increment, 300);

            if (const auto run = OrvantiClockLanes::gridRunFrom (phase, c.increment))
            {
                const auto bound = std::min (run.top, std::floor (phase) + 1.0 - 0.37 * std::uniform_real_distribution<double> (0.0, 1.0) (random));
                double position[300];
                const auto count = OrvantiClockLanes::gridPositions (position, phase, run.step, bound, 300);

                for (int n = 0; n < count; ++n)
                    ASSERT_EQ (bitsOf (position[n]), bitsOf (expected[(size_t) n])) << c.what << ", from " << phase << ", sample " << n;

                // It stops at the first of the chain's phases at or past the bound, or at the count.
                if (count < 300 && (count == 0 || expected[(size_t) count] > expected[(size_t) count - 1]))
                {
                    EXPECT_FALSE (expected[(size_t) count] < bound) << c.what << ", from " << phase;
                }
            }

            phase = expected[1];
        }
}
