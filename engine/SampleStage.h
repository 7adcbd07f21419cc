#pragma once

#include "ExactCompare.h"
#include "FadeEnvelope.h"
#include "MonotoneSearch.h"
#include "SampleStageLanes.h"
#include "SegmentPositions.h"
#include "StageControls.h"
#include "StepPosition.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <cmath>
#include <limits>

/*  The sample stage for a segment of samples that all lie in one step with one
    mode: the gate envelope, the wet source of the mode, then the mix, level and
    engage fade, written in place.

    Each function follows the stage's formulas operation for operation. The
    speed comes only from work whose result is known to be the same bits:
    values cached with their exact inputs, the envelope taken as its top value
    (or 0) where its tests provably give that, no envelope where no wet source
    uses it, and the lanes of SampleStageLanes.h.
*/
namespace OrvantiSampleStage
{
/** A segment's positions and what the stage makes of them. */
struct SegmentBuffers
{
    static constexpr int maxLength = 256;
    static constexpr int maxChannels = 2;

    double position[maxLength]; // in steps
    double repeatPhase[maxLength];
    double fadeArgument[maxLength]; // the cosine's x in the fades
    float envelope[maxLength];
    float source[maxChannels][maxLength]; // the read slice
};

/** The slice as the stage reads it. */
struct SliceView
{
    const float* channels[SegmentBuffers::maxChannels];
    int length;
};

//==============================================================================
/** The envelope at x = 1, the top of the raised cosine, by the envelope's own formula. */
inline const float plateauEnvelope = OrvantiFadeEnvelope::raisedCosine (1.0);

/** The raised cosine's x at fraction t of a unit, before its gate and off its top. */
inline double fadeArgument (double t, double gateFraction, double fade) noexcept
{
    const auto fromEnd = gateFraction - t;

    // Division by a positive fade keeps order, so the smaller quotient is the
    // quotient of the smaller numerator: one division, the same bits.
    const auto nearer = fade > 0.0 ? std::min (fromEnd, t) / fade : std::min (fromEnd / fade, t / fade);
    return juce::jlimit (0.0, 1.0, nearer);
}

/** The raised-cosine gate of one unit at fraction t of it, with the unit's fade. */
inline float gateEnvelope (double t, double gateFraction, double fade) noexcept
{
    if (t >= gateFraction)
        return 0.0f; // past the gate

    const auto fromEnd = gateFraction - t;

    // For b > 0, a / b >= 1 exactly when a >= b: both quotients would clamp to 1.
    if (fade > 0.0 && fromEnd >= fade && t >= fade)
        return plateauEnvelope;

    return OrvantiFadeEnvelope::raisedCosine (fadeArgument (t, gateFraction, fade));
}

/** A value that rises along the indices in a straight line, `atFirst` at
    `first` and `atLast` at `last`: where it reaches a threshold, the guess for
    firstWhere. One division for every threshold asked of it. */
struct StraightLine
{
    int first;
    double atFirst;
    double indicesPerUnit;

    StraightLine (int firstIndex, double valueAtFirst, int lastIndex, double valueAtLast) noexcept
        : first (firstIndex)
        , atFirst (valueAtFirst)
        , indicesPerUnit ((lastIndex - firstIndex) / (valueAtLast - valueAtFirst))
    {
    }

    /** The first index at or past the crossing (any value where the line is flat). */
    double crossing (double threshold) const noexcept { return std::ceil (first + (threshold - atFirst) * indicesPerUnit); }
};

/** gateEnvelope for the indices `j0` to `j1` - 1, all before the gate and off
    the top, where it takes the cosine. With a positive fade the arguments come
    first, in a pass of their own (the same operations: t, gateFraction - t,
    their minimum over the fade, clamped), and then their raised cosines, the
    same floats without a library cosine on most samples (FadeEnvelope.h);
    `argument` holds them between the two (ReferenceComparison: EveryStepMode,
    RatesAndRepeats, LiveSmootherRamps). */
template <typename FractionAt>
inline void fadeEnvelope (float* envelope, double* argument, int j0, int j1, FractionAt&& fractionAt, double gateFraction, double fade) noexcept
{
    if (! (fade > 0.0))
    {
        for (int j = j0; j < j1; ++j)
            envelope[j] = gateEnvelope (fractionAt (j), gateFraction, fade);

        return;
    }

    for (int j = j0; j < j1; ++j)
        argument[j] = fadeArgument (fractionAt (j), gateFraction, fade);

    OrvantiFadeEnvelope::raisedCosines (argument, envelope, j0, j1);
}

/** gateEnvelope for the indices `j0` to `j1` - 1, whose unit fractions
    `fractionAt (j)` never fall along them. Each of gateEnvelope's tests then
    changes its answer at most once (t - a rounded difference never rises as t
    does), so the stretch past the gate and the stretch at the top are found by
    a search (OrvantiSearch::firstWhere); only the fades are computed
    sample by sample (ReferenceComparison: EveryStepMode, RatesAndRepeats). */
template <typename FractionAt>
inline void risingEnvelope (float* envelope, double* argument, int j0, int j1, FractionAt&& fractionAt, double gateFraction, double fade) noexcept
{
    const auto pastGate = [&] (int j)
    { return fractionAt (j) >= gateFraction; };
    const auto pastFadeIn = [&] (int j)
    { return fractionAt (j) >= fade; };
    const auto inFadeOut = [&] (int j)
    { return ! (gateFraction - fractionAt (j) >= fade); };

    if (j0 == j1)
        return;

    // Where the ends already settle every test, the searches would find the
    // stretch whole: all past the gate, or all at the top, as most short
    // segments are (ReferenceComparison: EveryStepMode, RatesAndRepeats).
    if (pastGate (j0))
    {
        std::fill (envelope + j0, envelope + j1, 0.0f);
        return;
    }

    if (fade > 0.0 && pastFadeIn (j0) && ! inFadeOut (j1 - 1) && ! pastGate (j1 - 1))
    {
        std::fill (envelope + j0, envelope + j1, plateauEnvelope);
        return;
    }

    // The searches' guesses: where a straight line through the fractions at
    // the ends crosses each test's threshold (ceil, the first index past it).
    const StraightLine line { j0, fractionAt (j0), j1 - 1, fractionAt (j1 - 1) };

    const auto gateEnd = OrvantiSearch::firstWhere (j0, j1, line.crossing (gateFraction), pastGate);
    // With no fade to speak of there is no top stretch: every sample before the gate in full.
    const auto topStart = fade > 0.0 ? std::min (OrvantiSearch::firstWhere (j0, j1, line.crossing (fade), pastFadeIn), gateEnd) : gateEnd;
    const auto topEnd = fade > 0.0 ? std::max (topStart, std::min (OrvantiSearch::firstWhere (j0, j1, line.crossing (gateFraction - fade), inFadeOut), gateEnd)) : gateEnd;

    fadeEnvelope (envelope, argument, j0, topStart, fractionAt, gateFraction, fade);
    std::fill (envelope + topStart, envelope + topEnd, plateauEnvelope);
    fadeEnvelope (envelope, argument, topEnd, gateEnd, fractionAt, gateFraction, fade);

    std::fill (envelope + gateEnd, envelope + j1, 0.0f);
}

/** The envelope of `fractionAt (j)` for j from 0 to `length` - 1, by search
    where the fractions are known to rise. */
template <typename FractionAt>
inline void envelopeOf (float* envelope, double* argument, int length, bool fractionsRise, FractionAt&& fractionAt, double gateFraction, double fade) noexcept
{
    if (fractionsRise)
        risingEnvelope (envelope, argument, 0, length, fractionAt, gateFraction, fade);
    else
        for (int j = 0; j < length; ++j)
            envelope[j] = gateEnvelope (fractionAt (j), gateFraction, fade);
}

/** The position within the current repeat of a Stutter step, in [0, 1). */
inline double repeatPhaseOf (double stepFraction, int repeatCount) noexcept
{
    return stepFraction * repeatCount - std::floor (stepFraction * repeatCount);
}

/** The slice at `repeatPhase`: linear interpolation between two neighbours,
    never past the slice's last sample. */
template <int numChannels, typename Sources>
inline void readSlice (const SliceView& slice, double repeatPhase, Sources& source, int j) noexcept
{
    const auto p = slice.length * repeatPhase;
    const auto i0 = std::min ((int) p, slice.length - 1);
    const auto i1 = std::min (i0 + 1, slice.length - 1);
    const auto fraction = (float) (p - i0);

    for (int c = 0; c < numChannels; ++c)
    {
        const auto s0 = slice.channels[c][i0];
        const auto s1 = slice.channels[c][i1];
        source[c][j] = s0 + fraction * (s1 - s0);
    }
}

//==============================================================================
/** A Play step's envelope over the segment: the unit is the step. Where the
    segment's positions are one formula and rise, the envelope's tests take
    the few they need from it and its fades compute theirs; otherwise every
    position is written out first. */
inline void playEnvelope (SegmentBuffers& segment, OrvantiSegmentPositions::SegmentPositions& positions, int length, double stepFloor, bool positionsRise, const StageControls& controls) noexcept
{
    if (const auto* formula = positionsRise ? positions.onlyFormula() : nullptr)
    {
        const auto run = *formula;
        const auto stepFractionAt = [run, stepFloor] (int j)
        { return OrvantiStepPosition::stepFractionOf (run.at (j), stepFloor); };

        risingEnvelope (segment.envelope, segment.fadeArgument, 0, length, stepFractionAt, controls.gateFraction, controls.stepFade);
        return;
    }

    const auto* position = positions.writeOut (length);
    const auto stepFractionAt = [&] (int j)
    { return OrvantiStepPosition::stepFractionOf (position[j], stepFloor); };

    envelopeOf (segment.envelope, segment.fadeArgument, length, positionsRise, stepFractionAt, controls.gateFraction, controls.stepFade);
}

/** A Stutter step's envelope and read slice over the segment: the unit is one repeat. */
template <int numChannels>
inline void stutterSource (SegmentBuffers& segment, int length, double stepFloor, bool positionsRise, int repeatCount, const StageControls& controls, const SliceView& slice) noexcept
{
    const auto* position = segment.position;
    auto* repeatPhase = segment.repeatPhase;

    const auto scaledAt = [&] (int j)
    { return OrvantiStepPosition::stepFractionOf (position[j], stepFloor) * repeatCount; };

    for (auto j = OrvantiSampleLanes::repeatPhases (position, repeatPhase, length, stepFloor, repeatCount); j < length; ++j)
        repeatPhase[j] = repeatPhaseOf (OrvantiStepPosition::stepFractionOf (position[j], stepFloor), repeatCount);

    const auto phaseAt = [&] (int j)
    { return repeatPhase[j]; };

    if (positionsRise)
    {
        // Repeat by repeat: the repeat's number, floor (scaled), never falls, and
        // within one repeat neither does its phase, scaled minus that number.
        for (auto first = 0; first < length;)
        {
            const auto atFirst = scaledAt (first);
            const auto repeat = std::floor (atFirst);
            const auto guess = StraightLine { first, atFirst, length - 1, scaledAt (length - 1) }.crossing (repeat + 1.0);
            const auto end = OrvantiSearch::firstWhere (first + 1, length, guess, [&] (int j)
                { return std::floor (scaledAt (j)) > repeat; });

            risingEnvelope (segment.envelope, segment.fadeArgument, first, end, phaseAt, controls.gateFraction, controls.repeatFade);
            first = end;
        }
    }
    else
    {
        envelopeOf (segment.envelope, segment.fadeArgument, length, false, phaseAt, controls.gateFraction, controls.repeatFade);
    }

    for (auto j = OrvantiSampleLanes::readSlice<numChannels> (slice, repeatPhase, segment.source, length); j < length; ++j)
        readSlice<numChannels> (slice, repeatPhase[j], segment.source, j);
}

//==============================================================================
/** One channel's output in place, in single precision and in the stage's
    order: mix, level, then the engage fade against the input. `wetAt (j, in)`
    is the wet source of sample j. */
template <typename WetAt>
inline void mixInPlace (float* __restrict samples, int length, WetAt&& wetAt, const StageControls& controls, float engage) noexcept
{
    const auto mixAmount = controls.mixAmount;
    const auto levelGain = controls.levelGain;

    for (int j = 0; j < length; ++j)
    {
        const auto in = samples[j];
        const auto wet = wetAt (j, in);
        const auto mixed = (wet - in) * mixAmount + in;
        const auto levelled = mixed * levelGain;
        samples[j] = (levelled - in) * engage + in;
    }
}

/** What a segment's wet source is: silence (Off, or Stutter before any slice),
    the gated input (Play) or the gated slice (Stutter). */
enum class WetSource
{
    silence,
    input,
    slice
};

/** The mix of a segment of block samples from `start`, every channel in place. */
template <int numChannels>
inline void mixSegment (float* const* channels, int start, int length, WetSource wetSource, const SegmentBuffers& segment, const StageControls& controls, float engage) noexcept
{
    const auto* envelope = segment.envelope;

    for (int c = 0; c < numChannels; ++c)
    {
        auto* samples = channels[c] + start;
        const auto* source = segment.source[c];

        // Silence is 0 exactly, as 0 x 0 would be.
        if (wetSource == WetSource::input)
            mixInPlace (
                samples, length, [envelope] (int j, float in)
                { return in * envelope[j]; },
                controls,
                engage);
        else if (wetSource == WetSource::slice)
            mixInPlace (
                samples, length, [envelope, source] (int j, float)
                { return source[j] * envelope[j]; },
                controls,
                engage);
        else
            mixInPlace (
                samples, length, [] (int, float)
                { return 0.0f; },
                controls,
                engage);
    }
}
} // namespace OrvantiSampleStage
