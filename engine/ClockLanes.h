#pragma once

#include "StepPosition.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#if defined(__SSE2__) || defined(_M_X64)
    #define ORVANTI_CLOCK_SSE2 1
    #include <emmintrin.h>
#else
    #define ORVANTI_CLOCK_SSE2 0
#endif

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

/** How many of a four-lane mask's lanes, from the first, are set: the first
    clear lane ends a run, whatever the lanes after it hold. */
inline int leadingLanes (int mask) noexcept
{
    if ((mask & 1) == 0)
        return 0;

    if ((mask & 2) == 0)
        return 1;

    return (mask & 4) == 0 ? 2 : 3;
}

/** Writes phase + n step for n from 0 while it stays below `bound` (at most the
    run's top) and n is below `maxCount`; returns how many it wrote. The step is
    not negative, so the positions never fall and the first one at or past the
    bound ends them. A sum whose exact value reaches the bound rounds to at least
    the bound (rounding keeps order and the bound is a double), so the test is
    exact. */
inline int gridPositions (double* position, double phase, double step, double bound, int maxCount) noexcept
{
    auto n = 0;

#if ORVANTI_CLOCK_SSE2
    const auto step2 = _mm_set1_pd (step);
    const auto phase2 = _mm_set1_pd (phase);
    const auto bound2 = _mm_set1_pd (bound);
    const auto four = _mm_set1_pd (4.0);
    // Two index pairs, each moved on by four: the additions of one pass do not
    // wait for each other (the indexes are small integers, exact either way).
    auto indexLow = _mm_setr_pd (0.0, 1.0);
    auto indexHigh = _mm_setr_pd (2.0, 3.0);

    for (; n + 4 <= maxCount; n += 4)
    {
        const auto low = _mm_add_pd (_mm_mul_pd (indexLow, step2), phase2);
        const auto high = _mm_add_pd (_mm_mul_pd (indexHigh, step2), phase2);
        _mm_storeu_pd (position + n, low);
        _mm_storeu_pd (position + n + 2, high);

        const auto belowLow = _mm_cmplt_pd (low, bound2);
        const auto belowHigh = _mm_cmplt_pd (high, bound2);

        if (_mm_movemask_pd (_mm_and_pd (belowLow, belowHigh)) != 3)
            return n + leadingLanes (_mm_movemask_pd (belowLow) | (_mm_movemask_pd (belowHigh) << 2));

        indexLow = _mm_add_pd (indexLow, four);
        indexHigh = _mm_add_pd (indexHigh, four);
    }
#endif

    for (; n < maxCount; ++n)
    {
        const auto p = n * step + phase;

        if (! (p < bound))
            break;

        position[n] = p;
    }

    return n;
}

/** Host positions, `start + j rate` as the scalar formula has it (j times the
    rate, then plus the start), for j from `first`, while they lie in
    [low, high) and j is below `first + maxCount`; returns how many lay there.
    (ReferenceComparison: HostExactTransport, HostRoundedToTicks.) */
inline int hostPositions (double* position, int first, double rate, double start, double low, double high, int maxCount) noexcept
{
    auto n = 0;

#if ORVANTI_CLOCK_SSE2
    const auto rate2 = _mm_set1_pd (rate);
    const auto start2 = _mm_set1_pd (start);
    const auto low2 = _mm_set1_pd (low);
    const auto high2 = _mm_set1_pd (high);
    const auto four = _mm_set1_pd (4.0);
    // As in gridPositions: two index pairs, so that no addition waits for the last.
    auto indexLow = _mm_setr_pd ((double) first, (double) first + 1.0);
    auto indexHigh = _mm_setr_pd ((double) first + 2.0, (double) first + 3.0);

    const auto insideOf = [&] (__m128d p)
    { return _mm_and_pd (_mm_cmpge_pd (p, low2), _mm_cmplt_pd (p, high2)); };

    for (; n + 4 <= maxCount; n += 4)
    {
        const auto pLow = _mm_add_pd (_mm_mul_pd (indexLow, rate2), start2);
        const auto pHigh = _mm_add_pd (_mm_mul_pd (indexHigh, rate2), start2);
        _mm_storeu_pd (position + n, pLow);
        _mm_storeu_pd (position + n + 2, pHigh);

        const auto insideLow = insideOf (pLow);
        const auto insideHigh = insideOf (pHigh);

        if (_mm_movemask_pd (_mm_and_pd (insideLow, insideHigh)) != 3)
            return n + leadingLanes (_mm_movemask_pd (insideLow) | (_mm_movemask_pd (insideHigh) << 2));

        indexLow = _mm_add_pd (indexLow, four);
        indexHigh = _mm_add_pd (indexHigh, four);
    }
#endif

    for (; n < maxCount; ++n)
    {
        const auto p = (first + n) * rate + start;

        if (! (p >= low && p < high))
            break;

        position[n] = p;
    }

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
            // put right by the exact test of gridPositions.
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
