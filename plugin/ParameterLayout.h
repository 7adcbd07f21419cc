#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>

/** The twenty-three parameters of the plug-in, in host order, and the rule by
    which the audio side reads their raw values. */
namespace OrvantiParameters
{
enum StepMode
{
    stepOff = 0,
    stepPlay = 1,
    stepStutter = 2
};

constexpr int numSteps = 16;

/** Default item index of step1 .. step16 (Off 0, Play 1, Stutter 2). */
constexpr std::array<int, numSteps> defaultPattern { 1, 1, 0, 2, 1, 0, 1, 2, 1, 1, 0, 2, 1, 1, 2, 2 };

/** "step1" .. "step16"; n counts from 1. */
juce::String stepId (int n);

/** A choice's raw value as an item index: nearest integer, held to 0 .. numChoices - 1. */
inline int readChoice (float rawValue, int numChoices) noexcept
{
    return juce::jlimit (0, numChoices - 1, juce::roundToInt (rawValue));
}

inline int readStepMode (float rawValue) noexcept { return readChoice (rawValue, 3); }

/** "1/4", "1/8", "1/16", "1/32" as steps per beat. */
inline int readStepsPerBeat (float rawValue) noexcept { return 1 << readChoice (rawValue, 4); }

/** "2 repeats" .. "8 repeats" as a repeat count. */
inline int readRepeatCount (float rawValue) noexcept
{
    constexpr int counts[] { 2, 3, 4, 8 };
    return counts[readChoice (rawValue, 4)];
}

/** The clock is Host from a raw value of 0.5 up; no rounding. */
inline bool readHostMode (float rawValue) noexcept { return rawValue >= 0.5f; }
} // namespace OrvantiParameters

juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();
