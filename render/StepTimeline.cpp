#include "StepTimeline.h"

#include "engine/StepPosition.h"

#include <algorithm>
#include <cmath>

int StepTimeline::count (OrvantiParameters::Mode mode) const
{
    return (int) std::count_if (steps.begin(), steps.end(), [mode] (const Step& s)
        { return s.mode == mode; });
}

StepTimeline buildStepTimeline (const ClockSettings& clock, juce::int64 length)
{
    StepTimeline timeline;

    if (length <= 0)
        return timeline;

    // At 120 BPM, 4 steps per beat and 48000 Hz this is 1/6000, so a step lasts 6000 samples. It
    // must be above zero, as startOf divides by it.
    const auto stepsPerSample = clock.bpm * clock.stepsPerBeat / (clock.sampleRate * 60.0);
    const auto positionAt = [&] (double sample)
    { return clock.startPosition + sample * stepsPerSample; };

    // The plug-in's own step arithmetic, so the drawn grid is the one it plays.
    using namespace OrvantiStepPosition;
    const auto firstStep = (juce::int64) stepFloorOf (positionAt (0.0));
    // Taken at the last rendered sample, so a step that would begin exactly at the end isn't
    // listed.
    const auto lastStep = (juce::int64) stepFloorOf (positionAt ((double) (length - 1)));

    const auto startOf = [&] (juce::int64 step)
    {
        // The first whole sample whose position plus stepNudge reaches the step.
        const auto sample = (juce::int64) std::ceil (((double) step - stepNudge - clock.startPosition) / stepsPerSample);
        return juce::jlimit ((juce::int64) 0, length, sample);
    };

    for (auto step = firstStep; step <= lastStep; ++step)
    {
        const auto index = stepIndexOf ((double) step);
        // The end is the next step's start, which leaves no gaps.
        timeline.steps.push_back ({ startOf (step), startOf (step + 1), index, clock.modes[(size_t) index] });
    }

    if (! timeline.steps.empty())
    {
        timeline.steps.front().start = 0;
        timeline.steps.back().end = length;
    }

    return timeline;
}
