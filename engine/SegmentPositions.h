#pragma once

#include "ExactCompare.h"

#if defined(__SSE2__) || defined(_M_X64)
    #define ORVANTI_POSITIONS_SSE2 1
    #include <emmintrin.h>
#else
    #define ORVANTI_POSITIONS_SSE2 0
#endif

/*  A segment's clock positions, kept as the formulas that give them instead of
    written out sample by sample. The clock's positions come in runs of one
    formula each, `(j + offset) * step + origin` for the segment's sample j (a
    live grid run, ClockLanes.h, or the host's positions from the block start),
    and most segments' stages need few of them or none: an Off step none, a
    Play step at the top of its gate the two at its ends. The stage takes one
    where it needs it, or has them written where it needs them all; either way
    each is the formula's double, the very operations the clock would have
    written (ClockLanesTests, SegmentPositionsTests; ReferenceComparison:
    EveryStepMode, HostExactTransport, LiveSmootherRamps).

    Samples that belong to no run (the live clock's first sample of a segment,
    a sample whose increment would tie) are written out as they come.
*/
namespace OrvantiSegmentPositions
{
/** Samples from `start` on, up to the next run's start: `(j + offset) * step +
    origin`, or the written position where `written`. */
struct PositionRun
{
    int start;
    int offset;
    double step;
    double origin;
    bool written;

    double at (int j) const noexcept { return (double) (j + offset) * step + origin; }
};

class SegmentPositions
{
public:
    static constexpr int maxRuns = 8;

    explicit SegmentPositions (double* positionBuffer) noexcept
        : buffer (positionBuffer)
    {
    }

    /** Whether a run from a new formula may still be added; a segment ends where it may not. */
    bool hasRoomForARun() const noexcept { return runCount < maxRuns; }

    /** From sample `start` on, the positions `(j + offset) * step + origin`. */
    void addRun (int start, int offset, double step, double origin) noexcept { addRun ({ start, offset, step, origin, false }); }
    void addRun (const PositionRun& run) noexcept { runs[runCount++] = run; }

    /** Sample j's position as it came, written out. */
    void write (int j, double position) noexcept
    {
        buffer[j] = position;

        if (runCount == 0 || ! runs[runCount - 1].written)
            runs[runCount++] = { j, 0, 0.0, 0.0, true };
    }

    /** Where the first sample was written and the run after it gives the same
        double for it, that run starts at the first sample: the segment is then
        one formula (compared bit for bit, so nothing rests on why they agree). */
    void joinTheFirstSample() noexcept
    {
        if (runCount >= 2 && runs[0].written && runs[1].start == 1 && ! runs[1].written
            && OrvantiExact::sameBits (runs[1].at (0), buffer[0]))
        {
            for (int r = 1; r < runCount; ++r)
                runs[r - 1] = runs[r];

            --runCount;
            runs[0].start = 0;
        }
    }

    /** The segment's one formula, or nullptr where it has more than one run or a written sample. */
    const PositionRun* onlyFormula() const noexcept { return runCount == 1 && ! runs[0].written ? runs : nullptr; }

    /** Sample j's position. */
    double at (int j) const noexcept
    {
        auto r = runCount - 1;

        while (r > 0 && runs[r].start > j)
            --r;

        return runs[r].written ? buffer[j] : runs[r].at (j);
    }

    /** Writes every position of samples 0 to `length` - 1 out and returns them. */
    const double* writeOut (int length) noexcept
    {
        for (int r = 0; r < runCount; ++r)
        {
            const auto& run = runs[r];
            const auto end = r + 1 < runCount ? runs[r + 1].start : length;

            if (run.written)
                continue;

            writeRun (run, end);
        }

        return buffer;
    }

private:
    /** The run's positions up to `end`, four to a pass where SSE2 is there: on
        each lane the conversion, product and sum of PositionRun::at, its index
        a small whole number, exact as a double and after every addition of 4;
        two index pairs, so that a pass's additions do not wait for each other. */
    void writeRun (const PositionRun& run, int end) const noexcept
    {
        auto j = run.start;

#if ORVANTI_POSITIONS_SSE2
        const auto step2 = _mm_set1_pd (run.step);
        const auto origin2 = _mm_set1_pd (run.origin);
        const auto four = _mm_set1_pd (4.0);
        auto indexLow = _mm_setr_pd ((double) (j + run.offset), (double) (j + run.offset + 1));
        auto indexHigh = _mm_setr_pd ((double) (j + run.offset + 2), (double) (j + run.offset + 3));

        for (; j + 4 <= end; j += 4)
        {
            _mm_storeu_pd (buffer + j, _mm_add_pd (_mm_mul_pd (indexLow, step2), origin2));
            _mm_storeu_pd (buffer + j + 2, _mm_add_pd (_mm_mul_pd (indexHigh, step2), origin2));
            indexLow = _mm_add_pd (indexLow, four);
            indexHigh = _mm_add_pd (indexHigh, four);
        }
#endif

        for (; j < end; ++j)
            buffer[j] = run.at (j);
    }

    double* buffer;
    PositionRun runs[maxRuns]; // the first runCount are set
    int runCount = 0;
};
} // namespace OrvantiSegmentPositions
