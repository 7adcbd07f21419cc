#include "engine/SegmentPositions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

// A segment's positions kept as formulas give, one by one and written out,
// the doubles the clock would have written sample by sample.

namespace
{
using OrvantiSegmentPositions::SegmentPositions;

uint64_t bitsOf (double x)
{
    uint64_t bits;
    std::memcpy (&bits, &x, sizeof (bits));
    return bits;
}

void expectPositions (SegmentPositions& positions, const std::vector<double>& expected, const char* what)
{
    const auto length = (int) expected.size();

    for (int j = 0; j < length; ++j)
        EXPECT_EQ (bitsOf (positions.at (j)), bitsOf (expected[(size_t) j])) << what << ", sample " << j << " one by one";

    const auto* written = positions.writeOut (length);

    for (int j = 0; j < length; ++j)
        EXPECT_EQ (bitsOf (written[j]), bitsOf (expected[(size_t) j])) << what << ", sample " << j << " written out";
}
} // namespace

TEST (SegmentPositions, RunsAndWrittenSamplesGiveTheirOwnPositions)
{
    // A first sample written as it came, a grid run from sample 1, two samples
    // written out (a tie), a run from a new binade, and a host run whose index
    // counts from the block's sample 40.
    double buffer[64];
    SegmentPositions positions { buffer };
    std::vector<double> expected;

    positions.write (0, 0.4999);
    expected.push_back (0.4999);

    positions.addRun (1, -1, 0x1p-13, 0.5);
    for (int n = 0; n < 9; ++n)
        expected.push_back (n * 0x1p-13 + 0.5);

    positions.write (10, 0.75);
    positions.write (11, 0.76);
    expected.insert (expected.end(), { 0.75, 0.76 });

    positions.addRun (12, -12, 0x1p-12, 1.0);
    for (int n = 0; n < 20; ++n)
        expected.push_back (n * 0x1p-12 + 1.0);

    positions.addRun (32, 40, 1.0 / 6000.0, 2.25);
    for (int j = 32; j < 64; ++j)
        expected.push_back ((40 + j) * (1.0 / 6000.0) + 2.25);

    EXPECT_EQ (positions.onlyFormula(), nullptr);
    expectPositions (positions, expected, "runs and written samples");
}

TEST (SegmentPositions, TheFirstSampleJoinsTheRunAfterItOnlyWhereTheRunGivesItsBits)
{
    struct Case
    {
        const char* what;
        double first;
        double step;   // the run's, from sample 1
        double origin; // its position at sample 1
        bool joins;
    };

    // The first sample in the run's binade is the run's own; one in the binade
    // below it (step 0 of the live clock crosses 0.5, 0.25, ...) rounds on
    // another grid, and the run's formula misses it by a unit.
    const auto belowAHalf = 0.5 - 0x1p-54;
    const Case cases[] {
        { "the same binade", 0.75, 0x1p-13, 0.75 + 0x1p-13, true },
        { "from the binade below", belowAHalf, 0x1p-13, belowAHalf + 0x1p-13, false },
    };

    for (const auto& c : cases)
    {
        double buffer[8];
        SegmentPositions positions { buffer };
        positions.write (0, c.first);
        positions.addRun (1, -1, c.step, c.origin);
        positions.joinTheFirstSample();

        EXPECT_EQ (positions.onlyFormula() != nullptr, c.joins) << c.what;

        std::vector<double> expected { c.first };
        for (int n = 0; n < 7; ++n)
            expected.push_back (n * c.step + c.origin);

        expectPositions (positions, expected, c.what);
    }
}
