#include "StepTimeline.h"

#include <algorithm>
#include <cmath>

int StepTimeline::count (Mode mode) const
{
    return (int) std::count_if (steps.begin(), steps.end(), [mode] (const Step& s)
        { return s.mode == mode; });
}

StepTimeline buildStepTimeline (const ClockSettings& clock, juce::int64 length)
{
    StepTimeline timeline;

    if (length <= 0)
        return timeline;

    const auto stepsPerSample = clock.bpm * clock.stepsPerBeat / (clock.sampleRate * 60.0);
    const auto positionAt = [&] (double sample)
    { return clock.startPosition + sample * stepsPerSample; };

    // The plug-in counts a position a hair below a whole step as that step.
    constexpr double nudge = 1.0e-9;
    const auto firstStep = (juce::int64) std::floor (positionAt (0.0) + nudge);
    const auto lastStep = (juce::int64) std::floor (positionAt ((double) (length - 1)) + nudge);

    const auto startOf = [&] (juce::int64 step)
    {
        const auto sample = (juce::int64) std::ceil (((double) step - nudge - clock.startPosition) / stepsPerSample);
        return juce::jlimit ((juce::int64) 0, length, sample);
    };

    for (auto step = firstStep; step <= lastStep; ++step)
    {
        const auto index = (int) (((step % 16) + 16) % 16);
        timeline.steps.push_back ({ startOf (step), startOf (step + 1), index, clock.modes[(size_t) index] });
    }

    if (! timeline.steps.empty())
    {
        timeline.steps.front().start = 0;
        timeline.steps.back().end = length;
    }

    return timeline;
}
