#pragma once

#include "StepChoices.h"

#include <juce_core/juce_core.h>

#include <iterator>

/** How the engine reads the raw values of the choice parameters: each value is
    the item index as a float, whoever wrote it. */
namespace OrvantiChoices
{
/** A choice's raw value as an item index: nearest integer, held to 0 .. numChoices - 1. */
inline int readChoice (float rawValue, int numChoices) noexcept
{
    return juce::jlimit (0, numChoices - 1, juce::roundToInt (rawValue));
}

/** Repeat counts of "2 repeats" .. "8 repeats". */
inline constexpr int repeatCountOfItem[] { 2, 3, 4, 8 };

inline int readStepMode (float rawValue) noexcept { return readChoice (rawValue, OrvantiSteps::numModes); }

inline int readStepsPerBeat (float rawValue) noexcept
{
    using OrvantiSteps::stepsPerBeatOfRate;
    return stepsPerBeatOfRate[(size_t) readChoice (rawValue, (int) stepsPerBeatOfRate.size())];
}

inline int readRepeatCount (float rawValue) noexcept
{
    return repeatCountOfItem[readChoice (rawValue, (int) std::size (repeatCountOfItem))];
}

/** The clock is Host from a raw value of 0.5 up; no rounding. */
inline bool readHostMode (float rawValue) noexcept { return rawValue >= 0.5f; }
} // namespace OrvantiChoices
