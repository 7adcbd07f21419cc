#pragma once

#include "MonotoneSearch.h"
#include "StepPosition.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

/*  The clock's positions without the sample-by-sample chain of additions.

    The live phase moves by x = phase + increment, rounded, on every sample: a
    chain in which each sample waits for the last. Within one binade [2^e, 2^(e+1))
    every double is a multiple of u = 2^(e-52), so the rounded sum is the nearest
    multiple of u to phase + increment, and that is phase + d, d the increment
    rounded to a multiple of u, for every phase of the binade alike, unless the
    increment lies exactly halfway between two multiples (then the tie goes to
    the even one, which depends on the phase). Without such a tie, n additions
    from phase give phase + n d exactly, while it stays below 2^(e+1): n d is a
    multiple of u below 2^(e+1), so it and the sum are exact. Each sample's
    position is then a product and a sum that need not wait for the one before;
    the chain's own step, `wrapPhase (phase + increment)`, is taken wherever a
    run ends (ClockLanesTests: every run against the chain;
    ReferenceComparison: LiveSmootherRamps, EveryStepMode, RatesAndRepeats).
*/
namespace OrvantiClockLanes
{
/** A stretch of the live phase on one binade's grid: phase + n step, exactly,
    for as long as that is below `top`. */
struct GridRun
{
    double step = 0.0; // the increment as the binade's rounding takes it
    double top = 0.0;  // the binade's upper end, 2^(e+1)

    explicit operator bool() const noexcept { return top > 0.0; }
};

/** The grid run from `phase`, or none (top 0) where the argument above does not
    hold: a phase or increment that is not positive, a phase too small for its
    grid to be a normal number, a first sum that leaves the binade, or a tie. */
inline GridRun gridRunFrom (double phase, double increment) noexcept
{
    // Below this the binade's u would be subnormal, which the flush-to-zero mode spoils.
    constexpr double smallestPhase = 0x1p-900;

    if (! (phase >= smallestPhase && phase < std::numeric_limits<double>::max() && increment > 0.0))
        return {};

    uint64_t bits;
    std::memcpy (&bits, &phase, sizeof (bits));
    bits = (bits & 0x7ff0000000000000ull) + 0x0010000000000000ull;

    double top;
    std::memcpy (&top, &bits, sizeof (top));

    const auto first = phase + increment;

    if (! (first < top))
        return {};

    // Both in the binade: the difference is a multiple of u below 2^e, exact. So is
    // the remainder: increment and its rounding lie within a factor of two of
    // each other (Sterbenz), or the rounding is 0 and the remainder the increment.
    const auto step = first - phase;
    const auto halfUnit = top * 0x1p-54;
    const auto remainder = increment - step;

    if (juce::exactlyEqual (std::abs (remainder), halfUnit))
        return {};

    return { step, top };
}

/** How many of the positions phase + n step, n from 0, lie below `bound` (at
    most the run's top) before the first that does not, up to `maxCount`. The
    step is not negative and rounding keeps order, so the positions never fall
    and the test fails for a first stretch of n and holds ever after it: the
    count comes from the quotient, put right by the test, and the positions
    themselves are written only where a stage needs them (SegmentPositions.h).
    A sum whose exact value reaches the bound rounds to at least the bound (the
    bound is a double), so the test is exact. */
inline int gridCount (double phase, double step, double bound, int maxCount) noexcept
{
    return OrvantiSearch::firstWhere (0, maxCount, (bound - phase) / step, [&] (int n)
        { return ! (n * step + phase < bound); });
}

/** How many host positions, `start + j rate` as the scalar formula has it (j
    times the rate, then plus the start), lie in [low, high) for j from `first`
    before the first that does not, up to `maxCount`. A rate that is not
    negative never lets them fall, so past a first position inside, only the
    upper bound can end them, and it does so once; any other rate is tested
    sample by sample. (ReferenceComparison: HostExactTransport,
    HostRoundedToTicks; ClockLanesTests.) */
inline int hostCount (int first, double rate, double start, double low, double high, int maxCount) noexcept
{
    const auto positionAt = [&] (int n)
    { return (first + n) * rate + start; };
    const auto inside = [&] (int n)
    {
        const auto p = positionAt (n);
        return p >= low && p < high;
    };

    if (maxCount <= 0 || ! inside (0))
        return 0;

    if (rate >= 0.0)
        return OrvantiSearch::firstWhere (0, maxCount, (high - start) / rate - first, [&] (int n)
            { return ! (positionAt (n) < high); });

    auto n = 1;

    while (n < maxCount && inside (n))
        ++n;

    return n;
}

/** The phase after `count` steps of `wrapPhase (phase + increment)`, run by
    run where the grid allows. */
inline double advancePhase (double phase, double increment, int count) noexcept
{
    while (count > 0)
    {
        if (const auto run = gridRunFrom (phase, increment))
        {
            // The most steps that stay below the top: a guess from the quotient,
            // put right by the exact test of gridCount.
            const auto room = run.top - phase; // exact: phase is in the top's binade
            const auto below = [&] (int n)
            { return n * run.step + phase < run.top; };

            auto n = count;

            if (run.step > 0.0 && room / run.step < (double) count + 2.0)
            {
                n = std::max (1, std::min (count, (int) (room / run.step)));

                while (n < count && below (n + 1))
                    ++n;

                while (n > 1 && ! below (n))
                    --n;
            }

            phase = n * run.step + phase;
            count -= n;

            if (count == 0)
                break;
        }

        phase = OrvantiStepPosition::wrapPhase (phase + increment);
        --count;
    }

    return phase;
}
} // namespace OrvantiClockLanes
