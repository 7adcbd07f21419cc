#pragma once

#include <juce_core/juce_core.h>

#include <iterator>

/** How the engine reads the raw values of the choice parameters: each value is
    the item index as a float, whoever wrote it. */
namespace OrvantiChoices
{
/** The step parameters' item indexes. */
enum StepMode
{
    stepOff = 0,
    stepPlay = 1,
    stepStutter = 2
};

/** A choice's raw value as an item index: nearest integer, held to 0 .. numChoices - 1. */
inline int readChoice (float rawValue, int numChoices) noexcept
{
    return juce::jlimit (0, numChoices - 1, juce::roundToInt (rawValue));
}

constexpr int numStepModes = 3;

/** Steps per beat of "1/4", "1/8", "1/16", "1/32". */
inline constexpr int stepsPerBeatOfRate[] { 1, 2, 4, 8 };

/** Repeat counts of "2 repeats" .. "8 repeats". */
inline constexpr int repeatCountOfItem[] { 2, 3, 4, 8 };

inline int readStepMode (float rawValue) noexcept { return readChoice (rawValue, numStepModes); }

inline int readStepsPerBeat (float rawValue) noexcept
{
    return stepsPerBeatOfRate[readChoice (rawValue, (int) std::size (stepsPerBeatOfRate))];
}

inline int readRepeatCount (float rawValue) noexcept
{
    return repeatCountOfItem[readChoice (rawValue, (int) std::size (repeatCountOfItem))];
}

/** The clock is Host from a raw value of 0.5 up; no rounding. */
inline bool readHostMode (float rawValue) noexcept { return rawValue >= 0.5f; }
} // namespace OrvantiChoices
