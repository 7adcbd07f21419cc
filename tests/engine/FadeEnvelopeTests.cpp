#include "engine/ExactCompare.h"
#include "engine/FadeEnvelope.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

// A fade's envelope is the float of 0.5 - 0.5 cos (pi x) with the library's
// cosine, bit for bit, for every x a fade can give, however the samples are cut
// into runs; the library's cosine is taken only where the fast one cannot decide.

namespace
{
constexpr auto pi = juce::MathConstants<double>::pi;

float libraryEnvelope (double x) { return (float) (0.5 - 0.5 * std::cos (pi * x)); }

struct Sweep
{
    long samples = 0, mismatches = 0, fallbacks = 0;
    double largestCosineGap = 0.0;
};

/** Every x through raisedCosines in runs of uneven lengths and offsets (whole
    passes, tails, a single sample), each float against the library's. */
Sweep sweep (const std::vector<double>& xs)
{
    static constexpr int runLengths[] { 1, 3, 7, 8, 9, 16, 29, 200 };
    std::vector<float> envelope (256);
    std::vector<double> argument (256);
    Sweep result;

    for (size_t next = 0, run = 0; next < xs.size(); ++run)
    {
        const auto j0 = (int) (run % 5);
        const auto length = (int) std::min ((size_t) runLengths[run % std::size (runLengths)], xs.size() - next);

        for (int j = 0; j < length; ++j)
            argument[(size_t) (j0 + j)] = xs[next + (size_t) j];

        result.fallbacks += OrvantiFadeEnvelope::raisedCosines (argument.data(), envelope.data(), j0, j0 + length);

        for (int j = 0; j < length; ++j)
        {
            const auto x = xs[next + (size_t) j];
            const auto expected = libraryEnvelope (x);
            const auto actual = envelope[(size_t) (j0 + j)];

            if (OrvantiExact::bitsOf (actual) != OrvantiExact::bitsOf (expected) && result.mismatches++ < 5)
                ADD_FAILURE() << "x = " << std::hexfloat << x << ": " << actual << ", the library's " << expected;

            result.largestCosineGap = std::max (result.largestCosineGap, std::abs (OrvantiFadeEnvelope::fastCosine (pi * x) - std::cos (pi * x)));
        }

        result.samples += length;
        next += (size_t) length;
    }

    return result;
}

void report (const char* what, const Sweep& s)
{
    std::printf ("%s: %ld samples, %ld took the library's cosine (%.4f%%), largest |fast - library cosine| %.3g\n",
        what,
        s.samples,
        s.fallbacks,
        100.0 * (double) s.fallbacks / (double) s.samples,
        s.largestCosineGap);
}

/** x where the envelope lies within a few 2^-44 of the midpoint between a float and the next. */
std::vector<double> nearFloatRoundingBoundaries()
{
    std::vector<double> xs;
    std::mt19937_64 random (7);
    std::uniform_real_distribution<float> envelopes (0.001f, 0.999f);

    for (int i = 0; i < 20000; ++i)
    {
        const auto e = envelopes (random);
        const auto midpoint = 0.5 * ((double) e + (double) std::nextafter (e, 2.0f));

        for (int k = -6; k <= 6; ++k)
            xs.push_back (std::acos (1.0 - 2.0 * (midpoint + k * 0x1p-44)) / pi);
    }

    return xs;
}
} // namespace

TEST (FadeEnvelope, EveryFadeSampleIsTheLibraryCosinesFloatAndTheLibraryIsRarelyCalled)
{
    std::vector<double> xs;

    // Every x = k / n of a fade of n samples, up to 4096 (past 3 ms at 192 kHz: 576).
    for (int n = 1; n <= 4096; ++n)
        for (int k = 0; k <= n; ++k)
            xs.push_back ((double) k / n);

    std::mt19937_64 random (2027);
    std::uniform_real_distribution<double> anywhere (0.0, 1.0);

    for (int i = 0; i < 4000000; ++i)
        xs.push_back (anywhere (random));

    const auto s = sweep (xs);
    report ("every k / n and random x", s);

    EXPECT_EQ (s.mismatches, 0);
    EXPECT_LT (s.largestCosineGap, 1e-14) << "the bound the argument rests on";
    EXPECT_LT ((double) s.fallbacks, 0.01 * (double) s.samples);
}

TEST (FadeEnvelope, WhereTheFastCosineCannotDecideTheLibraryDecides)
{
    std::vector<double> nearEnds { 0.0, 1.0, 0x1p-1074, 0x1p-1022, 1.0 - 0x1p-53 };

    for (int k = 1; k <= 60; ++k)
        nearEnds.insert (nearEnds.end(), { std::ldexp (1.0, -k), 3.0 * std::ldexp (1.0, -k - 2), 1.0 - std::ldexp (1.0, -k) });

    const auto ends = sweep (nearEnds);
    const auto boundaries = sweep (nearFloatRoundingBoundaries());
    report ("near 0 and 1", ends);
    report ("near float rounding boundaries", boundaries);

    EXPECT_EQ (ends.mismatches, 0);
    EXPECT_EQ (boundaries.mismatches, 0);
    EXPECT_GT (ends.fallbacks, 0) << "x = 0 and tiny envelopes";
    EXPECT_GT (boundaries.fallbacks, 0);
}
