#pragma once

#include <juce_core/juce_core.h>

#include <optional>

/** The whole text as a plain decimal number, or nothing: "100", "-3.5", "+2"
    and ".5" are numbers; "100 BPM", "1e2", "0x10", "" and "nan" are not. Only
    plain decimals, so that the plug-in's own text conversion reads the same
    number as the range check here. */
std::optional<double> parseWholeNumber (const juce::String& text);
