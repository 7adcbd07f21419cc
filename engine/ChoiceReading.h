#pragma once

#include "ParameterFacts.h"

#include <juce_core/juce_core.h>

/** How the engine reads the raw values of the choice parameters: each value is
    the item index as a float, whoever wrote it, and means what its item in
    ParameterFacts.h says. */
namespace OrvantiChoices
{
/** A choice's raw value as an item index: nearest integer, held to 0 .. numChoices - 1. */
inline int readChoice (float rawValue, int numChoices) noexcept
{
    return juce::jlimit (0, numChoices - 1, juce::roundToInt (rawValue));
}

/** The meaning of the item that a raw value of `items` selects. */
inline int readMeaning (float rawValue, const OrvantiParameters::ItemList& items) noexcept
{
    return items.meaningOf (readChoice (rawValue, items.size));
}

inline int readStepMode (float rawValue) noexcept { return readMeaning (rawValue, OrvantiParameters::stepItems); }

inline int readStepsPerBeat (float rawValue) noexcept
{
    using namespace OrvantiParameters;
    return readMeaning (rawValue, options[rateOption].items);
}

inline int readRepeatCount (float rawValue) noexcept
{
    using namespace OrvantiParameters;
    return readMeaning (rawValue, options[repeatsOption].items);
}

/** The clock is Host from a raw value of 0.5 up; no rounding. */
inline bool readHostMode (float rawValue) noexcept { return rawValue >= 0.5f; }
} // namespace OrvantiChoices
