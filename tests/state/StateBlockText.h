#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

/** Helpers that write and read state blocks by hand, in the framework's binary XML form
    (4-byte marker, 4-byte length of the text, the text, a zero byte), so that tests can
    build blocks the framework itself would never write. */
namespace StateBlocks
{
using Bytes = std::vector<uint8_t>;

constexpr uint32_t marker = 0x21324356;

inline void appendLittleEndian (Bytes& bytes, uint32_t word)
{
    for (int shift = 0; shift < 32; shift += 8)
        bytes.push_back ((uint8_t) (word >> shift));
}

/** A block holding `text`; the header states `statedLength` when given, the true
    length of the text otherwise. */
inline Bytes blockFromText (const juce::String& text, std::optional<uint32_t> statedLength = {})
{
    const auto utf8 = text.toRawUTF8();
    const auto length = (uint32_t) text.getNumBytesAsUTF8();

    Bytes bytes;
    appendLittleEndian (bytes, marker);
    appendLittleEndian (bytes, statedLength.value_or (length));
    bytes.insert (bytes.end(), utf8, utf8 + length);
    bytes.push_back (0);
    return bytes;
}

/** One PARAM child; a missing value text leaves the child without "value". */
struct Param
{
    juce::String id;
    std::optional<juce::String> value;
};

inline juce::String escaped (const juce::String& text)
{
    return text.replace ("&", "&amp;").replace ("\"", "&quot;").replace ("<", "&lt;").replace (">", "&gt;");
}

/** The XML text of a state tree; a missing version text leaves out "schemaVersion". */
inline juce::String stateText (const std::vector<Param>& params,
    std::optional<juce::String> version = {},
    const juce::String& rootName = "Orvanti")
{
    juce::String text = "<" + rootName;

    if (version.has_value())
        text << " schemaVersion=\"" << escaped (*version) << "\"";

    text << ">";

    for (const auto& p : params)
    {
        text << "<PARAM id=\"" << escaped (p.id) << "\"";

        if (p.value.has_value())
            text << " value=\"" << escaped (*p.value) << "\"";

        text << "/>";
    }

    return text + "</" + rootName + ">";
}

inline std::vector<juce::String> allIds()
{
    std::vector<juce::String> ids;

    for (int n = 1; n <= 16; ++n)
        ids.push_back ("step" + juce::String (n));

    for (auto id : { "clock", "rate", "repeats", "tempo", "gate", "mix", "level" })
        ids.push_back (id);

    return ids;
}

/** A setting of every parameter that differs from its default. */
inline std::vector<std::pair<juce::String, float>> offDefaultSetting()
{
    const int pattern[] { 1, 1, 0, 2, 1, 0, 1, 2, 1, 1, 0, 2, 1, 1, 2, 2 };
    std::vector<std::pair<juce::String, float>> setting;

    for (int n = 1; n <= 16; ++n)
        setting.emplace_back ("step" + juce::String (n), (float) ((pattern[n - 1] + 1 + n % 2) % 3));

    setting.emplace_back ("clock", 1.0f);
    setting.emplace_back ("rate", 0.0f);
    setting.emplace_back ("repeats", 3.0f);
    setting.emplace_back ("tempo", 187.37f);
    setting.emplace_back ("gate", 12.5f);
    setting.emplace_back ("mix", 33.33f);
    setting.emplace_back ("level", -17.25f);
    return setting;
}

/** The defaults of every parameter but the steps, in their own units. */
inline std::vector<std::pair<juce::String, float>> nonStepDefaults()
{
    return { { "clock", 0.0f }, { "rate", 2.0f }, { "repeats", 2.0f }, { "tempo", 120.0f }, { "gate", 80.0f }, { "mix", 100.0f }, { "level", 0.0f } };
}

/** The XML of a block of exactly this size, or nothing when the header, length or final
    zero byte is not as the framework writes them. */
inline std::unique_ptr<juce::XmlElement> xmlOfBlock (const uint8_t* bytes, size_t size)
{
    if (size < 9 || bytes[size - 1] != 0)
        return {};

    const auto word = [bytes] (size_t at)
    {
        return (uint32_t) bytes[at] | ((uint32_t) bytes[at + 1] << 8) | ((uint32_t) bytes[at + 2] << 16) | ((uint32_t) bytes[at + 3] << 24);
    };

    if (word (0) != marker || word (4) != size - 9)
        return {};

    return juce::parseXML (juce::String::fromUTF8 (reinterpret_cast<const char*> (bytes + 8), (int) size - 9));
}
} // namespace StateBlocks
