#include "TextNumbers.h"

#include <cstdlib>

std::optional<double> parseWholeNumber (const juce::String& text)
{
    const auto trimmed = text.trim();
    auto digits = trimmed.startsWithChar ('-') || trimmed.startsWithChar ('+') ? trimmed.substring (1) : trimmed;

    const auto point = digits.indexOfChar ('.');
    const auto whole = point < 0 ? digits : digits.substring (0, point);
    const auto fraction = point < 0 ? juce::String() : digits.substring (point + 1);

    if (whole.isEmpty() && fraction.isEmpty())
        return std::nullopt;

    if (! whole.containsOnly ("0123456789") || ! fraction.containsOnly ("0123456789"))
        return std::nullopt;

    return std::strtod (trimmed.toRawUTF8(), nullptr);
}
