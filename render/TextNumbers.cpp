/*
 * Checks and formats numbers and long values as text; parseNumber tests the form itself before
 * strtod converts, because strtod alone would also take hex, "inf" and trailing text.
 */
#include "TextNumbers.h"

#include <charconv>
#include <cstdlib>

namespace
{
bool isDigits (const juce::String& text) { return text.containsOnly ("0123456789"); }
} // namespace

std::optional<double> parseNumber (const juce::String& text)
{
    const auto trimmed = text.trim();
    // Takes off one sign only, so "--5" fails the digit test below.
    const auto unsignedText = trimmed.startsWithChar ('-') || trimmed.startsWithChar ('+') ? trimmed.substring (1) : trimmed;

    const auto exponentAt = unsignedText.indexOfAnyOf ("eE");
    const auto mantissa = exponentAt < 0 ? unsignedText : unsignedText.substring (0, exponentAt);

    if (exponentAt >= 0)
    {
        auto exponent = unsignedText.substring (exponentAt + 1);

        if (exponent.startsWithChar ('-') || exponent.startsWithChar ('+'))
            exponent = exponent.substring (1);

        if (exponent.isEmpty() || ! isDigits (exponent))
            return std::nullopt;
    }

    const auto point = mantissa.indexOfChar ('.');
    const auto whole = point < 0 ? mantissa : mantissa.substring (0, point);
    const auto fraction = point < 0 ? juce::String() : mantissa.substring (point + 1);

    // isDigits accepts empty text, so "5." and ".5" pass, but a lone "." needs the first test. A
    // second point lands in the fraction and is refused.
    if ((whole.isEmpty() && fraction.isEmpty()) || ! isDigits (whole) || ! isDigits (fraction))
        return std::nullopt;

    return std::strtod (trimmed.toRawUTF8(), nullptr);
}

juce::String plainDecimal (double value)
{
    // Even the longest double in this form stays under 330 characters, so the buffer is large
    // enough.
    char text[400];
    const auto result = std::to_chars (text, text + sizeof (text), value, std::chars_format::fixed);
    return juce::String (text, (size_t) (result.ptr - text));
}

juce::String shownValue (const juce::String& text)
{
    constexpr int longest = 40;

    // Cuts only from 61 characters on, since the added note would eat up a smaller saving. The
    // number in it is the full length.
    if (text.length() <= longest + 20)
        return text;

    return text.substring (0, longest) + "... (" + juce::String (text.length()) + " characters)";
}
