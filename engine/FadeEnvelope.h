#pragma once

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cmath>

/*  The raised cosine of the gate's fades, and the same floats for a run of
    arguments without a library cosine on every sample.

    The exactness argument. Only the float envelope counts. For a = pi x (the
    same product), fastCosine gives c within 1e-14 of the true cosine, and any
    libm's is within 1e-15 of it, so the library's C = std::cos (a) lies in
    [c - d + 2^-53, c + d - 2^-53] for d = 2^-40: fl (c - d) <= C <= fl (c + d).
    0.5 - 0.5 y in doubles never rises as y does (each rounding is monotone),
    nor does the float of it, so the reference's envelope lies between the
    floats of fl (c + d) and fl (c - d). Where those two are the same float,
    that float is the reference's envelope; where they differ (a float rounding
    boundary within d, and near x = 0, where the envelope is tiny) the sample
    takes std::cos as the reference does, and so does NaN (unequal to itself).
    Neither bound is ever -0 or a float subnormal (0.5 - 0.5 y is +0 or at
    least 2^-55 in size), so equal floats have equal bits, and flush-to-zero
    changes nothing. (FadeEnvelopeTests; ReferenceComparison: EveryStepMode,
    RatesAndRepeats, LiveSmootherRamps.)
*/
namespace OrvantiFadeEnvelope
{
/** The envelope at x in [0, 1] of a fade: the formula every sample's float must match. */
inline float raisedCosine (double x) noexcept
{
    return (float) (0.5 - 0.5 * std::cos (juce::MathConstants<double>::pi * x));
}

/** How far the library's cosine may lie from fastCosine's, and more: 2^-40. */
constexpr double cosineBound = 0x1p-40;

/** cos a for a in [0, pi], within 1e-14 of the true cosine. For a past pi/2,
    -cos (pi - a), where pi - a is exact (Sterbenz) and pi's rounding moves the
    cosine by under 1.3e-16. On [0, pi/2], a polynomial in s = r^2 of degree 7:
    cos sqrt (s)'s Taylor series to s^16 (whose rest is under 1e-26) turned
    into Chebyshev polynomials on [0, 2.4674012] (past (pi/2)^2) and cut after
    the seventh (the terms cut: under 2e-15, as |T_n| <= 1), then rounded to
    doubles (under 2e-16, with s's own rounding). Horner's roundings add at
    most 2^-52 times the sum of |c_k| s^k < 2.51 per step, seven steps: under
    4e-15. */
inline double fastCosine (double a) noexcept
{
    constexpr auto pi = juce::MathConstants<double>::pi;
    // pi - a is at least pi/2 for a up to pi/2 and under it past: the smaller
    // of the two is r, without a branch, so that the loops vectorise.
    const auto r = std::min (a, pi - a);
    const auto s = r * r;

    auto p = -1.1008014086405233e-11;
    p = p * s + 2.0858322990391833e-09;
    p = p * s - 2.755693560014001e-07;
    p = p * s + 2.48015828732092e-05;
    p = p * s - 0.0013888888861111682;
    p = p * s + 0.04166666666581074;
    p = p * s - 0.4999999999998995;
    p = p * s + 0.9999999999999981;

    return p * (a > 0.5 * pi ? -1.0 : 1.0);
}

/** Samples to a pass: plain loops of this length the compiler vectorises. */
constexpr int passLength = 8;

/** The floats of the envelope's formula at both ends of the library cosine's
    range around fastCosine's, for a pass of arguments; whether every pair is
    the same float, which is then the envelope. */
inline bool envelopeBounds (const double* x, float* low, float* high) noexcept
{
    auto undecided = 0;

    for (int i = 0; i < passLength; ++i)
    {
        const auto c = fastCosine (juce::MathConstants<double>::pi * x[i]);
        low[i] = (float) (0.5 - 0.5 * (c + cosineBound));
        high[i] = (float) (0.5 - 0.5 * (c - cosineBound));
        undecided |= juce::exactlyEqual (low[i], high[i]) ? 0 : 1;
    }

    return undecided == 0;
}

/** raisedCosine (x[j]) into envelope[j] for j from `j0` to `j1` - 1, a pass at
    a time (the run's last pass padded); returns how many samples took the
    library's cosine. */
inline int raisedCosines (const double* x, float* envelope, int j0, int j1) noexcept
{
    auto fallbacks = 0;

    for (auto first = j0; first < j1; first += passLength)
    {
        const auto count = std::min (passLength, j1 - first);
        double padded[passLength] {};
        const auto* pass = x + first;

        if (count < passLength)
            pass = std::copy (pass, pass + count, padded) - count;

        float low[passLength], high[passLength];
        const auto decided = envelopeBounds (pass, low, high);
        std::copy (low, low + count, envelope + first);

        if (! decided)
            for (int i = 0; i < count; ++i)
                if (! juce::exactlyEqual (low[i], high[i]))
                {
                    envelope[first + i] = raisedCosine (pass[i]);
                    ++fallbacks;
                }
    }

    return fallbacks;
}
} // namespace OrvantiFadeEnvelope
