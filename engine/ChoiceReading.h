#pragma once

#include <juce_core/juce_core.h>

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
} // namespace OrvantiChoices
