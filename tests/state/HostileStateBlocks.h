#pragma once

#include "StateBlockText.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <ostream>
#include <string>

/** State blocks of the shapes that once crashed, froze or bloated the host, and blocks at
    and one past each limit of the check in front of the XML reader (256 KiB, 16 levels),
    with what each must do. Shared by the tests through the processor and through the
    built bundle. */
namespace HostileStateBlocks
{
using StateBlocks::Bytes;
using Setting = std::vector<std::pair<juce::String, float>>;

constexpr int sizeLimit = 256 * 1024;
constexpr int depthLimit = 16;

/** A setting of every parameter that differs from StateBlocks::offDefaultSetting. */
inline Setting restorableSetting()
{
    Setting setting;

    for (const auto& [id, value] : StateBlocks::offDefaultSetting())
        if (id.startsWith ("step"))
            setting.emplace_back (id, std::fmod (value + 1.0f, 3.0f));

    for (const auto& entry : Setting { { "clock", 0.0f }, { "rate", 1.0f }, { "repeats", 1.0f }, { "tempo", 61.5f }, { "gate", 42.0f }, { "mix", 25.0f }, { "level", -6.5f } })
        setting.push_back (entry);

    return setting;
}

inline std::vector<StateBlocks::Param> paramsOf (const Setting& setting)
{
    std::vector<StateBlocks::Param> params;

    for (const auto& [id, value] : setting)
        params.push_back ({ id, juce::String (value) });

    return params;
}

/** The version-2 text of restorableSetting, with extra attributes on the root and extra
    content inside it, before the parameters. */
inline juce::String restorableText (const juce::String& rootAttributes = {}, const juce::String& content = {})
{
    const auto text = StateBlocks::stateText (paramsOf (restorableSetting()), juce::String ("2"));
    const auto endOfRootTag = text.indexOfChar ('>');
    return text.substring (0, endOfRootTag) + rootAttributes + ">" + content + text.substring (endOfRootTag + 1);
}

inline juce::String nested (int levels)
{
    return juce::String::repeatedString ("<a>", levels) + juce::String::repeatedString ("</a>", levels);
}

/** Text made of `count` pieces, or as many as fit in `maxLength` characters; built in a
    std::string, since juce::String grows by what each append needs. */
template <typename Piece>
juce::String repeated (int count, int maxLength, Piece piece)
{
    std::string text;

    for (int i = 0; i < count; ++i)
    {
        const auto next = piece (i);

        if (text.size() + next.size() > (size_t) maxLength)
            break;

        text += next;
    }

    return juce::String (text);
}

/** Attributes with unique names. */
inline juce::String manyAttributes (int count, int maxLength)
{
    return repeated (count, maxLength, [] (int i)
        { return " a" + std::to_string (i) + "=\"1\""; });
}

/** A block of exactly `size` bytes: restorableText with space in the root, which the
    reader skips. */
inline Bytes restorableBlockOfSize (int size)
{
    const auto text = restorableText();
    return StateBlocks::blockFromText (restorableText ({}, juce::String::repeatedString (" ", size - 9 - text.length())));
}

struct Row
{
    const char* name;
    bool restores; // true: the block's setting comes back; false: it is refused and nothing changes
    Bytes (*block)();

    friend void PrintTo (const Row& row, std::ostream* out) { *out << row.name; }
};

inline Bytes textBlock (const juce::String& text) { return StateBlocks::blockFromText (text); }

/** The rows that the plug-in's own code sees (the VST3 wrapper hands the block on). */
inline std::vector<Row> xmlRows()
{
    return {
        // Nesting: the reader recurses per level, about 320 bytes of stack each.
        { "NestedAtTheDepthLimit", true, []
            { return textBlock (restorableText ({}, nested (depthLimit - 1))); } },
        { "NestedOnePastTheDepthLimit", false, []
            { return textBlock (restorableText ({}, nested (depthLimit))); } },
        { "Nested3300LevelsDeep", false, []
            { return textBlock (restorableText ({}, nested (3300))); } },
        { "Nested26200LevelsDeep", false, []
            { return textBlock (restorableText ({}, nested (26200))); } },

        // Markup that a reader-blind count would miss, each hiding 3 300 levels.
        { "NestingHiddenInAnEntityName", false, []
            { return textBlock (restorableText ({}, "&" + nested (3300) + ";")); } },
        { "NestingAfterAnUnquotedValue", false, []
            { return textBlock (restorableText ({}, "<b c=" + nested (3300) + "/>")); } },
        { "NestingAfterAStrayQuoteInATag", false, []
            { return textBlock (restorableText ({}, "<b \"" + nested (3300) + "\"/>")); } },

        // Document types and entities: the plug-in never writes either.
        { "EntityThatExpandsItself", false, []
            { return textBlock ("<!DOCTYPE d [<!ENTITY a \"&Xa;\">]>" + restorableText (" x=\"&a;\"")); } },
        { "DocumentTypeOf100000EntitiesAnd100000References", false, []
            {
                const auto declarations = repeated (100000, INT_MAX, [] (int i)
                    { return "<!ENTITY e" + std::to_string (i) + " \"x\">"; });
                const auto references = repeated (100000, INT_MAX, [] (int i)
                    { return "&e" + std::to_string (i) + ";"; });
                return textBlock ("<!DOCTYPE d [" + declarations + "]>" + restorableText (" x=\"" + references + "\""));
            } },
        { "HarmlessDocumentType", false, []
            { return textBlock ("<!DOCTYPE Orvanti [<!ENTITY t \"61\">]>" + restorableText (" x=\"&t;\"")); } },
        { "EntityThatIsNotPredefined", false, []
            { return textBlock (restorableText (" x=\"&t;\"")); } },
        { "PredefinedAndNumericEntities", true, []
            { return textBlock (restorableText (" x=\"&amp;&LT;&gt;&quot;&apos;&#65;&#x42;&#000000000067;\"", "&amp;&#10;")); } },

        // Size: the reader's cost grows faster than the text on some shapes.
        { "AtTheSizeLimit", true, []
            { return restorableBlockOfSize (sizeLimit); } },
        { "OnePastTheSizeLimit", false, []
            { return restorableBlockOfSize (sizeLimit + 1); } },
        { "ManyAttributesJustUnderTheSizeLimit", true, []
            { return textBlock (restorableText (manyAttributes (INT_MAX, sizeLimit - 2000))); } },
        { "ManyUnknownChildrenJustUnderTheSizeLimit", true, []
            {
                const auto children = repeated (INT_MAX, sizeLimit - 2000, [] (int i)
                    { return "<PARAM id=\"u" + std::to_string (i) + "\" value=\"0\"/>"; });
                return textBlock (restorableText ({}, children));
            } },
        { "ManyEntitiesJustUnderTheSizeLimit", true, []
            { return textBlock (restorableText (" x=\"" + juce::String::repeatedString ("&amp;", (sizeLimit - 2000) / 5) + "\"")); } },
        { "Attributes100000", false, []
            { return textBlock (restorableText (manyAttributes (100000, INT_MAX))); } },
    };
}

/** What is wrong with a saved state's XML for the setting it should hold, or an empty text:
    the root with only its version, and one PARAM child holding only an ID and a value for
    every parameter, nothing else. */
inline juce::String savedStateFault (const juce::XmlElement* xml, const Setting& expected)
{
    if (xml == nullptr)
        return "the saved block does not parse";

    if (xml->getTagName() != "Orvanti" || xml->getNumAttributes() != 1 || xml->getStringAttribute ("schemaVersion") != "2")
        return "root " + xml->getTagName() + " with " + juce::String (xml->getNumAttributes()) + " attributes";

    if (xml->getNumChildElements() != (int) expected.size())
        return juce::String (xml->getNumChildElements()) + " children";

    for (const auto& [id, value] : expected)
    {
        const auto* child = xml->getChildByAttribute ("id", id);

        if (child == nullptr || child->getTagName() != "PARAM" || child->getNumAttributes() != 2 || ! child->hasAttribute ("value"))
            return id + ": no child of its own, or one with other attributes";

        if (std::abs ((float) child->getDoubleAttribute ("value") - value) > 1.0e-4f * std::max (1.0f, std::abs (value)))
            return id + " saved as " + child->getStringAttribute ("value") + ", not " + juce::String (value);
    }

    return {};
}
} // namespace HostileStateBlocks
