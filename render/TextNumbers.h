#pragma once

#include <juce_core/juce_core.h>

#include <optional>

/** The whole text as a decimal number, or nothing: "100", "-3.5", "+2", ".5",
    "1e6" and "-1.5E-3" are numbers; "100 BPM", "0x10", "", "inf" and "nan"
    are not. A number too large for a double is infinite, for the caller's
    range check to refuse. */
std::optional<double> parseNumber (const juce::String& text);

/** The number as plain decimals without an exponent, exactly enough digits to
    read back as the same double: the form the plug-in's own text conversion
    reads. */
juce::String plainDecimal (double value);

/** A value for a message: as it is, or cut to its first 40 characters and
    the count of the rest, so a huge argument never floods the terminal. */
juce::String shownValue (const juce::String& text);
