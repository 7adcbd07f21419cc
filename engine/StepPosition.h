#pragma once

#include "ParameterFacts.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

/** The step clock's arithmetic on a position in steps: which step it is in,
    how far into it, and how the live clock wraps round the loop. */
namespace OrvantiStepPosition
{
using OrvantiParameters::numSteps;

/** A position this little below a whole step already counts as that step. */
constexpr double stepNudge = 0.000000001;

inline double stepFloorOf (double position) noexcept { return std::floor (position + stepNudge); }

/** 0 .. numSteps - 1 for any step floor: the last step for -1. */
inline int stepIndexOf (double stepFloor) noexcept
{
    const auto n = (int64_t) stepFloor;
    return (int) (((n % numSteps) + numSteps) % numSteps);
}

/** In [0, 1): a nudged position's fraction is 0, not slightly below it. */
inline double stepFractionOf (double position, double stepFloor) noexcept { return std::max (position - stepFloor, 0.0); }

/** The live clock's next phase from x = phase + increment, in [0, numSteps).
    Strictly between 0 and numSteps the wrap subtracts numSteps x 0, so x stands
    as it is. */
inline double wrapPhase (double x) noexcept
{
    static_assert ((numSteps & (numSteps - 1)) == 0, "x * (1 / numSteps) must be exactly x / numSteps");
    constexpr auto loop = (double) numSteps;
    return (x > 0.0 && x < loop) ? x : x - loop * std::floor (x * (1.0 / loop));
}

/** The positions whose step floor is `stepFloor`: from `low` up to but not
    including `high`, exactly. NaN bounds hold no position. */
struct StepBounds
{
    double stepFloor = std::numeric_limits<double>::quiet_NaN();
    double low = std::numeric_limits<double>::quiet_NaN();
    double high = std::numeric_limits<double>::quiet_NaN();

    bool contains (double position) const noexcept { return position >= low && position < high; }
};

/** The lowest position whose step floor is at least m, or NaN if the search
    does not find it. stepFloorOf (p) >= m exactly when p + stepNudge, rounded,
    is at least m: a test that is monotone in p, so its first passing p lies a
    few doubles from m - stepNudge and is found by stepping from there. */
inline double firstPositionOfStep (double m) noexcept
{
    const auto passes = [m] (double p)
    { return p + stepNudge >= m; };
    const auto lowest = -std::numeric_limits<double>::infinity();
    const auto highest = std::numeric_limits<double>::infinity();

    auto p = m - stepNudge;

    for (int i = 0; i < 64 && passes (p); ++i)
        p = std::nextafter (p, lowest);

    for (int i = 0; i < 64 && ! passes (p); ++i)
        p = std::nextafter (p, highest);

    return passes (p) && ! passes (std::nextafter (p, lowest)) ? p : std::numeric_limits<double>::quiet_NaN();
}

inline StepBounds boundsOfStep (double stepFloor) noexcept
{
    return { stepFloor, firstPositionOfStep (stepFloor), firstPositionOfStep (stepFloor + 1.0) };
}
} // namespace OrvantiStepPosition
