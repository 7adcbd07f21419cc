#pragma once

#include "engine/ParameterFacts.h"

#include <juce_core/juce_core.h>

#include <array>
#include <vector>

/** Where the plug-in's steps fall in a render, worked out from its settings:
    for the plot's grid and the summary. */
struct StepTimeline
{
    struct Step
    {
        juce::int64 start, end; // samples, end exclusive, within the render
        int index;              // 0 for step 1 .. numSteps - 1 for the last
        OrvantiParameters::Mode mode;
    };

    std::vector<Step> steps;

    int count (OrvantiParameters::Mode mode) const;
};

struct ClockSettings
{
    double sampleRate = 48000.0;
    int stepsPerBeat = 4;
    double bpm = 120.0;         // the Tempo control, or the host's tempo
    double startPosition = 0.0; // in steps: 0 for the plug-in's own clock, start PPQ × steps per beat for a host
    std::array<OrvantiParameters::Mode, OrvantiParameters::numSteps> modes {};
};

/** A step mode's letter in --pattern and on the plot: its item's first. */
inline juce::String letterOf (OrvantiParameters::Mode mode) { return juce::String::charToString (OrvantiParameters::stepItems.textOf (mode)[0]); }

/** The steps that a render of `length` samples passes through. A step starts
    where the clock position reaches a whole number of steps. */
StepTimeline buildStepTimeline (const ClockSettings& clock, juce::int64 length);
