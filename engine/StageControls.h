#pragma once

#include "ExactCompare.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <limits>

/*  The sample stage's controls: what follows from the smoothed gate, mix and
    level and the step length, and the cache that keeps it between samples. */
namespace OrvantiSampleStage
{
/** The longest fade of a gate window. */
constexpr double fadeSeconds = 0.003;
/** A fade never exceeds this part of the gate window. */
constexpr double fadeCapFraction = 0.25;
/** Gate and mix percent to fractions, in single precision. */
constexpr float percentScale = 0.01f;

/** The stage's values that follow from the smoothed gate, mix and level and the
    step length: fractions, gains and the fade of each unit. */
struct StageControls
{
    float levelGain;
    float mixAmount;
    double gateFraction;
    double stepFade;   // fade of a step, as a fraction of it
    double repeatFade; // fade of a Stutter repeat, as a fraction of it
};

/** StageControls by the formulas, with the level gain and the fade ratios kept
    together with the exact inputs they came from: a hit gives the same bits as
    computing afresh, and a key that is NaN never hits (ReferenceComparison:
    LiveSmootherRamps, ResetAndPrepare). */
class StageControlCache
{
public:
    StageControls controlsFor (float gate, float mix, float level, double samplesPerStep, int repeatCount, double fadeSamples) noexcept
    {
        using OrvantiExact::sameValue;

        if (! sameValue (level, levelKey))
        {
            levelKey = level;
            levelGain = juce::Decibels::decibelsToGain (level);
        }

        if (! (sameValue (samplesPerStep, samplesPerStepKey) && repeatCount == repeatCountKey && sameValue (fadeSamples, fadeSamplesKey)))
        {
            samplesPerStepKey = samplesPerStep;
            repeatCountKey = repeatCount;
            fadeSamplesKey = fadeSamples;
            stepFadeRatio = fadeSamples / samplesPerStep;
            repeatFadeRatio = fadeSamples / (samplesPerStep / repeatCount);
        }

        const auto gateFraction = (double) (gate * percentScale);
        const auto fadeCap = gateFraction * fadeCapFraction;

        return { levelGain, mix * percentScale, gateFraction, std::min (stepFadeRatio, fadeCap), std::min (repeatFadeRatio, fadeCap) };
    }

private:
    float levelKey = std::numeric_limits<float>::quiet_NaN();
    float levelGain = 0.0f;
    double samplesPerStepKey = std::numeric_limits<double>::quiet_NaN();
    double fadeSamplesKey = std::numeric_limits<double>::quiet_NaN();
    int repeatCountKey = 0;
    double stepFadeRatio = 0.0;   // fadeSamples / samplesPerStep
    double repeatFadeRatio = 0.0; // fadeSamples / (samplesPerStep / repeatCount)
};
} // namespace OrvantiSampleStage
