#pragma once

#include "plugin/OrvantiProcessor.h"
#include "plugin/ParameterLayout.h"

#include <cmath>
#include <cstdint>
#include <cstring>

/*  The sample stage, inlined into the per-sample loop of processBlock.

    It follows the stage's formulas operation for operation. The speed comes only
    from work whose result is known to be the same bits: values cached with their
    exact inputs, the envelope taken as its top value where both fade quotients are
    provably at least 1, and no envelope where no wet source uses it.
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
} // namespace OrvantiSampleStage

inline OrvantiProcessor::StageControls OrvantiProcessor::stageControlsFor (float gate,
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
inline void OrvantiProcessor::gateAndSource (StageRun& run,
    int j,
    float* const* channels,
    int k,
    int stepMode,
    double stepFraction,
    int repeatCount,
    const StageControls& controls) noexcept
{
    using OrvantiSampleStage::gateEnvelope;
    const auto plateau = OrvantiSampleStage::plateauEnvelope;

    if (stepMode == OrvantiParameters::stepPlay)
    {
        run.envelope[j] = gateEnvelope (stepFraction, controls.gateFraction, controls.stepFade, plateau);

        for (int c = 0; c < numChannels; ++c)
            run.source[c][j] = channels[c][k];
    }
    else if (stepMode == OrvantiParameters::stepStutter && sliceLength > 0)
    {
        const auto repeatPhase = stepFraction * repeatCount - std::floor (stepFraction * repeatCount);
        run.envelope[j] = gateEnvelope (repeatPhase, controls.gateFraction, controls.repeatFade, plateau);

        const auto p = sliceLength * repeatPhase;
        const auto i0 = std::min ((int) p, sliceLength - 1);
        const auto i1 = std::min (i0 + 1, sliceLength - 1);
        const auto fraction = (float) (p - i0);

        for (int c = 0; c < numChannels; ++c)
        {
            const auto* slice = sliceBuffer.getReadPointer (c);
            const auto s0 = slice[i0];
            const auto s1 = slice[i1];
            run.source[c][j] = s0 + fraction * (s1 - s0);
        }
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
inline void OrvantiProcessor::recordInput (float* const* channels, int first, int end) noexcept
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
inline void OrvantiProcessor::mixRun (const StageRun& run,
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
