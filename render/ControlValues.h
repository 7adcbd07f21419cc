#pragma once

#include "engine/ParameterFacts.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <optional>

/** The continuous controls as a host sets them: by normalised value, from a
    number in the control's own units, computed from the parameter table. */
namespace ControlValues
{
/** The control's range and grid, as the plug-in's layout builds its parameter. */
inline juce::NormalisableRange<float> rangeOf (const OrvantiParameters::ControlFacts& control)
{
    return { control.minimum, control.maximum, OrvantiParameters::controlInterval };
}

/** The table's row for the control with this text ID, if there is one. */
inline const OrvantiParameters::ControlFacts* find (const juce::String& textId)
{
    for (const auto& control : OrvantiParameters::controls)
        if (textId == control.id)
            return &control;

    return nullptr;
}

/** The normalised value that sets `control` to `number`: held to the range and
    snapped to the grid in the parameter's own float arithmetic, as the plug-in
    does with a number it reads from a text, so both give the same raw value. */
inline float normalised (const OrvantiParameters::ControlFacts& control, double number)
{
    const auto range = rangeOf (control);
    return range.convertTo0to1 (range.snapToLegalValue ((float) number));
}
} // namespace ControlValues
