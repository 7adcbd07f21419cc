#pragma once

#include "OrvantiEngine.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

// The Stutter read runs two or four samples at a time with SSE4.1 (within the
// x86-64-v2 baseline); elsewhere the same arithmetic runs one sample at a time.
#if defined(__SSE4_1__) || defined(_M_X64)
    #define ORVANTI_ENGINE_SSE41 1
    #include <smmintrin.h>
#else
    #define ORVANTI_ENGINE_SSE41 0
#endif

/*  The sample stage, inlined into the per-sample loop of process.

    It follows the stage's formulas operation for operation. The speed comes only
    from work whose result is known to be the same bits: values cached with their
    exact inputs, the envelope taken as its top value (or 0) where its tests
    provably give that, no envelope where no wet source uses it, and the same
    IEEE operations done two or four lanes at a time.
*/
namespace OrvantiSampleStage
{
/** True when a and b are the same number with the same sign; NaN matches nothing. */
template <typename Type>
inline bool sameValue (Type a, Type b) noexcept
{
    return juce::exactlyEqual (a, b) && std::signbit (a) == std::signbit (b);
}

/** True when a and b have the same bits. */
inline bool sameBits (float a, float b) noexcept
{
    uint32_t aBits, bBits;
    std::memcpy (&aBits, &a, sizeof (aBits));
    std::memcpy (&bBits, &b, sizeof (bBits));
    return aBits == bBits;
}

/** The envelope at x = 1, the top of the raised cosine, by the envelope's own formula. */
inline const float plateauEnvelope = (float) (0.5 - 0.5 * std::cos (juce::MathConstants<double>::pi * 1.0));

/** The raised-cosine gate of one unit at fraction t of it, with the unit's fade. */
inline float gateEnvelope (double t, double gateFraction, double fade, float plateau) noexcept
{
    if (t >= gateFraction)
        return 0.0f; // past the gate

    const auto fromEnd = gateFraction - t;

    // For b > 0, a / b >= 1 exactly when a >= b: both quotients would clamp to 1.
    if (fade > 0.0 && fromEnd >= fade && t >= fade)
        return plateau;

    const auto x = juce::jlimit (0.0, 1.0, std::min (fromEnd / fade, t / fade));
    return (float) (0.5 - 0.5 * std::cos (juce::MathConstants<double>::pi * x));
}

/** The first index from `first` to `end` - 1 where `test` holds, or `end`; for a
    test that, once it holds, holds for every later index. */
template <typename Test>
inline int firstWhere (int first, int end, Test&& test) noexcept
{
    while (first < end)
    {
        const auto mid = first + (end - first) / 2;

        if (test (mid))
            end = mid;
        else
            first = mid + 1;
    }

    return first;
}

/** gateEnvelope for the indices `j0` to `j1` - 1, whose unit fractions
    `fractionAt (j)` never fall along them. Each of gateEnvelope's tests then
    changes its answer at most once (t - a rounded difference never rises as t
    does), so the stretch past the gate and the stretch at the top are found by
    bisection; only the fades are computed sample by sample. */
template <typename FractionAt>
inline void risingEnvelope (float* envelope, int j0, int j1, FractionAt&& fractionAt, double gateFraction, double fade, float plateau) noexcept
{
    const auto pastGate = [&] (int j)
    { return fractionAt (j) >= gateFraction; };
    const auto pastFadeIn = [&] (int j)
    { return fractionAt (j) >= fade; };
    const auto inFadeOut = [&] (int j)
    { return ! (gateFraction - fractionAt (j) >= fade); };

    const auto gateEnd = firstWhere (j0, j1, pastGate);
    // With no fade to speak of there is no top stretch: every sample before the gate in full.
    const auto topStart = fade > 0.0 ? std::min (firstWhere (j0, j1, pastFadeIn), gateEnd) : gateEnd;
    const auto topEnd = fade > 0.0 ? std::max (topStart, std::min (firstWhere (j0, j1, inFadeOut), gateEnd)) : gateEnd;

    for (int j = j0; j < topStart; ++j)
        envelope[j] = gateEnvelope (fractionAt (j), gateFraction, fade, plateau);

    std::fill (envelope + topStart, envelope + topEnd, plateau);

    for (int j = topEnd; j < gateEnd; ++j)
        envelope[j] = gateEnvelope (fractionAt (j), gateFraction, fade, plateau);

    std::fill (envelope + gateEnd, envelope + j1, 0.0f);
}
/** The slice read at `repeatPhase` into sample `j` of the run's sources: linear
    interpolation between two neighbours, never past the slice's last sample. */
template <int numChannels, typename Slice, typename Run>
inline void readSlice (const Slice& slice, double repeatPhase, Run& run, int j) noexcept
{
    const auto sliceLength = slice.length;
    const auto p = sliceLength * repeatPhase;
    const auto i0 = std::min ((int) p, sliceLength - 1);
    const auto i1 = std::min (i0 + 1, sliceLength - 1);
    const auto fraction = (float) (p - i0);

    for (int c = 0; c < numChannels; ++c)
    {
        const auto s0 = slice.channels[c][i0];
        const auto s1 = slice.channels[c][i1];
        run.source[c][j] = s0 + fraction * (s1 - s0);
    }
}
} // namespace OrvantiSampleStage

inline OrvantiEngine::StageControls OrvantiEngine::stageControlsFor (float gate,
    float mix,
    float level,
    double samplesPerStep,
    int repeatCount) noexcept
{
    using OrvantiSampleStage::sameValue;
    auto& cache = stageCache;

    if (! sameValue (level, cache.levelKey))
    {
        cache.levelKey = level;
        cache.levelGain = juce::Decibels::decibelsToGain (level);
    }

    const auto fadeSamples = sampleRate * 0.003;

    if (! (sameValue (samplesPerStep, cache.samplesPerStepKey) && repeatCount == cache.repeatCountKey
            && sameValue (fadeSamples, cache.fadeSamplesKey)))
    {
        cache.samplesPerStepKey = samplesPerStep;
        cache.repeatCountKey = repeatCount;
        cache.fadeSamplesKey = fadeSamples;
        cache.stepFadeRatio = fadeSamples / samplesPerStep;
        cache.repeatSamples = samplesPerStep / repeatCount;
        cache.repeatFadeRatio = fadeSamples / cache.repeatSamples;
    }

    const auto gateFraction = (double) (gate * 0.01f);
    const auto fadeCap = gateFraction * 0.25;

    return { cache.levelGain,
        mix * 0.01f,
        gateFraction,
        std::min (cache.stepFadeRatio, fadeCap),
        std::min (cache.repeatFadeRatio, fadeCap) };
}

template <int numChannels>
inline void OrvantiEngine::gateAndSource (StageRun& run,
    int j,
    float* const* channels,
    int k,
    int stepMode,
    double stepFraction,
    int repeatCount,
    const StageControls& controls,
    const SliceView& slice) noexcept
{
    using OrvantiSampleStage::gateEnvelope;
    const auto plateau = OrvantiSampleStage::plateauEnvelope;

    if (stepMode == OrvantiChoices::stepPlay)
    {
        run.envelope[j] = gateEnvelope (stepFraction, controls.gateFraction, controls.stepFade, plateau);

        for (int c = 0; c < numChannels; ++c)
            run.source[c][j] = channels[c][k];
    }
    else if (stepMode == OrvantiChoices::stepStutter && slice.length > 0)
    {
        const auto repeatPhase = stepFraction * repeatCount - std::floor (stepFraction * repeatCount);
        run.envelope[j] = gateEnvelope (repeatPhase, controls.gateFraction, controls.repeatFade, plateau);

        OrvantiSampleStage::readSlice<numChannels> (slice, repeatPhase, run, j);
    }
    else
    {
        // Silence as the wet source: 0 x 0 makes the wet value exactly 0.
        run.envelope[j] = 0.0f;

        for (int c = 0; c < numChannels; ++c)
            run.source[c][j] = 0.0f;
    }
}

template <int numChannels>
inline void OrvantiEngine::playSource (StageRun& run,
    int j0,
    int j1,
    float* const* channels,
    int k0,
    double stepFloor,
    bool positionsRise,
    const StageControls& controls) noexcept
{
    const auto gateFraction = controls.gateFraction;
    const auto fade = controls.stepFade;
    const auto plateau = OrvantiSampleStage::plateauEnvelope;
    const auto* position = run.position;

    const auto stepFractionAt = [&] (int j)
    { return std::max (position[j] - stepFloor, 0.0); };

    if (positionsRise)
        OrvantiSampleStage::risingEnvelope (run.envelope, j0, j1, stepFractionAt, gateFraction, fade, plateau);
    else
        for (int j = j0; j < j1; ++j)
            run.envelope[j] = OrvantiSampleStage::gateEnvelope (stepFractionAt (j), gateFraction, fade, plateau);

    for (int c = 0; c < numChannels; ++c)
        std::copy (channels[c] + k0, channels[c] + k0 + (j1 - j0), run.source[c] + j0);
}

template <int numChannels>
inline void OrvantiEngine::stutterSource (StageRun& run, int j0, int j1, double stepFloor, bool positionsRise, int repeatCount, const StageControls& controls, const SliceView& slice) noexcept
{
    if (slice.length <= 0)
    {
        offSource<numChannels> (run, j0, j1);
        return;
    }

    const auto* position = run.position;
    auto* repeatPhase = run.repeatPhase;

    auto j = j0;

#if ORVANTI_ENGINE_SSE41
    // The repeat phases, two at a time (max (0, d) in _mm_max_pd's order is
    // std::max (d, 0.0), NaN and -0 included).
    const auto zero = _mm_setzero_pd();
    const auto floor2 = _mm_set1_pd (stepFloor);
    const auto repeats2 = _mm_set1_pd ((double) repeatCount);

    for (; j + 2 <= j1; j += 2)
    {
        const auto stepFraction = _mm_max_pd (zero, _mm_sub_pd (_mm_loadu_pd (position + j), floor2));
        const auto scaled = _mm_mul_pd (stepFraction, repeats2);
        _mm_storeu_pd (repeatPhase + j, _mm_sub_pd (scaled, _mm_floor_pd (scaled)));
    }
#endif

    const auto scaledAt = [&] (int i)
    { return std::max (position[i] - stepFloor, 0.0) * repeatCount; };

    for (; j < j1; ++j)
        repeatPhase[j] = scaledAt (j) - std::floor (scaledAt (j));

    const auto gateFraction = controls.gateFraction;
    const auto fade = controls.repeatFade;
    const auto plateau = OrvantiSampleStage::plateauEnvelope;
    const auto phaseAt = [&] (int i)
    { return repeatPhase[i]; };

    if (positionsRise)
    {
        // Repeat by repeat: the repeat's number, floor (scaled), never falls, and
        // within one repeat neither does its phase, scaled minus that number.
        for (auto first = j0; first < j1;)
        {
            const auto repeat = std::floor (scaledAt (first));
            const auto end = OrvantiSampleStage::firstWhere (first + 1, j1, [&] (int i)
                { return std::floor (scaledAt (i)) > repeat; });

            OrvantiSampleStage::risingEnvelope (run.envelope, first, end, phaseAt, gateFraction, fade, plateau);
            first = end;
        }
    }
    else
    {
        for (j = j0; j < j1; ++j)
            run.envelope[j] = OrvantiSampleStage::gateEnvelope (phaseAt (j), gateFraction, fade, plateau);
    }

    j = j0;

#if ORVANTI_ENGINE_SSE41
    // The read of the slice, four samples at a time: the same conversions and
    // float operations lane by lane (_mm_cvttpd_epi32 truncates as (int) does).
    const auto sliceLength = slice.length;
    const auto sliceLength2 = _mm_set1_pd ((double) sliceLength);
    const auto lastIndex4 = _mm_set1_epi32 (sliceLength - 1);
    const auto one4 = _mm_set1_epi32 (1);

    for (; j + 4 <= j1; j += 4)
    {
        const auto pLow = _mm_mul_pd (sliceLength2, _mm_loadu_pd (repeatPhase + j));
        const auto pHigh = _mm_mul_pd (sliceLength2, _mm_loadu_pd (repeatPhase + j + 2));
        const auto i0 = _mm_min_epi32 (_mm_unpacklo_epi64 (_mm_cvttpd_epi32 (pLow), _mm_cvttpd_epi32 (pHigh)), lastIndex4);
        const auto i1 = _mm_min_epi32 (_mm_add_epi32 (i0, one4), lastIndex4);
        const auto fractionLow = _mm_cvtpd_ps (_mm_sub_pd (pLow, _mm_cvtepi32_pd (i0)));
        const auto fractionHigh = _mm_cvtpd_ps (_mm_sub_pd (pHigh, _mm_cvtepi32_pd (_mm_unpackhi_epi64 (i0, i0))));
        const auto fraction = _mm_movelh_ps (fractionLow, fractionHigh);

        alignas (16) int32_t first[4], second[4];
        _mm_store_si128 (reinterpret_cast<__m128i*> (first), i0);
        _mm_store_si128 (reinterpret_cast<__m128i*> (second), i1);

        for (int c = 0; c < numChannels; ++c)
        {
            const auto* samples = slice.channels[c];
            const auto s0 = _mm_setr_ps (samples[first[0]], samples[first[1]], samples[first[2]], samples[first[3]]);
            const auto s1 = _mm_setr_ps (samples[second[0]], samples[second[1]], samples[second[2]], samples[second[3]]);
            _mm_storeu_ps (run.source[c] + j, _mm_add_ps (s0, _mm_mul_ps (fraction, _mm_sub_ps (s1, s0))));
        }
    }
#endif

    for (; j < j1; ++j)
        OrvantiSampleStage::readSlice<numChannels> (slice, repeatPhase[j], run, j);
}

template <int numChannels>
inline void OrvantiEngine::offSource (StageRun& run, int j0, int j1) noexcept
{
    // Silence as the wet source: 0 x 0 makes the wet value exactly 0.
    std::fill (run.envelope + j0, run.envelope + j1, 0.0f);

    for (int c = 0; c < numChannels; ++c)
        std::fill (run.source[c] + j0, run.source[c] + j1, 0.0f);
}

template <int numChannels>
inline void OrvantiEngine::recordInput (float* const* channels, int first, int end) noexcept
{
    const auto historyLength = historyBuffer.getNumSamples();
    auto count = end - first;

    historyFilled = historyLength - historyFilled > count ? historyFilled + count : historyLength;

    // In ring order, piece by piece; a run longer than the ring overwrites itself
    // just as sample-by-sample writes would.
    while (count > 0)
    {
        const auto piece = std::min (count, historyLength - historyWritePosition);

        for (int c = 0; c < numChannels; ++c)
            juce::FloatVectorOperations::copy (historyBuffer.getWritePointer (c, historyWritePosition), channels[c] + first, piece);

        historyWritePosition += piece;

        if (historyWritePosition == historyLength)
            historyWritePosition = 0;

        first += piece;
        count -= piece;
    }
}

template <bool smoothersSteady, int numChannels>
inline void OrvantiEngine::mixRun (const StageRun& run,
    float* const* channels,
    int first,
    int length,
    const StageControls& controls,
    float engage) noexcept
{
    for (int c = 0; c < numChannels; ++c)
    {
        auto* __restrict samples = channels[c] + first;
        const auto* __restrict source = run.source[c];
        const auto* __restrict envelope = run.envelope;

        if constexpr (smoothersSteady)
        {
            const auto mixAmount = controls.mixAmount;
            const auto levelGain = controls.levelGain;

            for (int j = 0; j < length; ++j)
            {
                const auto in = samples[j];
                const auto wet = source[j] * envelope[j];
                const auto mixed = (wet - in) * mixAmount + in;
                const auto levelled = mixed * levelGain;
                samples[j] = (levelled - in) * engage + in;
            }
        }
        else
        {
            for (int j = 0; j < length; ++j)
            {
                const auto in = samples[j];
                const auto wet = source[j] * envelope[j];
                const auto mixed = (wet - in) * run.mixAmount[j] + in;
                const auto levelled = mixed * run.levelGain[j];
                samples[j] = (levelled - in) * run.engage[j] + in;
            }
        }
    }
}
