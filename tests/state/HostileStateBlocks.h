#pragma once

#include "StateBlockText.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <functional>
#include <optional>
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

/** A version-2 block holding `setting`, as the plug-in writes one. */
inline Bytes blockOf (const Setting& setting)
{
    return StateBlocks::blockFromText (StateBlocks::stateText (paramsOf (setting), juce::String ("2")));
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

/** `setting` with one parameter's value changed. */
inline Setting settingWith (Setting setting, const juce::String& id, float value)
{
    for (auto& entry : setting)
        if (entry.first == id)
            entry.second = value;

    return setting;
}

inline Setting restorableSettingWith (const juce::String& id, float value) { return settingWith (restorableSetting(), id, value); }

/** What restorableText brings back when it counts as a version-1 block: its steps as Play
    (above zero) or Off, every other parameter at its default. */
inline Setting restorableSettingMigrated()
{
    Setting setting;

    for (const auto& [id, value] : restorableSetting())
        if (id.startsWith ("step"))
            setting.emplace_back (id, value > 0.0f ? 1.0f : 0.0f);

    for (const auto& entry : StateBlocks::nonStepDefaults())
        setting.push_back (entry);

    return setting;
}

/** restorableText with its "schemaVersion" replaced by `version`. */
inline juce::String withVersion (const juce::String& text, const juce::String& version)
{
    return text.replaceFirstOccurrenceOf ("schemaVersion=\"2\"", "schemaVersion=\"" + version + "\"");
}

/** A stored number that holds none (space other than ASCII space and tab before it, say)
    reads as 0, which Tempo raises to its lowest. */
constexpr float tempoOfNoNumber = 30.0f;

/** restorableText with the attribute `value="..."` of one parameter replaced by `valueMarkup`
    as it stands (its own quotes included). */
inline juce::String restorableTextWithValue (const juce::String& id, const juce::String& valueMarkup)
{
    const auto text = restorableText();
    const auto idAt = text.indexOf ("id=\"" + id + "\"");
    const auto valueAt = text.indexOf (idAt, "value=\"") + 6;
    const auto valueEnd = text.indexOfChar (valueAt + 1, '"') + 1;
    return text.replaceSection (valueAt, valueEnd - valueAt, valueMarkup);
}

struct Row
{
    std::string name;
    std::function<Bytes()> block;
    std::optional<Setting> restored; // what the block brings back; none: it is refused and nothing changes
    bool throughEveryFormat = false; // one row of its shape, run through every format's bundle too

    bool restores() const { return restored.has_value(); }
    friend void PrintTo (const Row& row, std::ostream* out) { *out << row.name; }
};

inline Bytes textBlock (const juce::String& text) { return StateBlocks::blockFromText (text); }

/** Characters that the XML reader skips as space in a UTF-8 locale (iswspace) and not in
    the C locale, and U+00A0, which it skips in neither. */
inline std::vector<std::pair<std::string, juce::juce_wchar>> localeSpaces()
{
    return { { "OghamSpaceMark", 0x1680 }, { "EnQuad", 0x2000 }, { "HairSpace", 0x200a }, { "LineSeparator", 0x2028 }, { "ParagraphSeparator", 0x2029 }, { "MediumMathematicalSpace", 0x205f }, { "IdeographicSpace", 0x3000 }, { "NoBreakSpace", 0x00a0 } };
}

inline juce::String charText (juce::juce_wchar c) { return juce::String::charToString (c); }

/** The rows that the plug-in's own code sees (the VST3 wrapper hands the block on). */
/** The rows that the plug-in's own code sees (the VST3 wrapper hands the block on). */
inline std::vector<Row> xmlRows()
{
    const auto refused = std::optional<Setting>();
    const auto restorable = std::optional<Setting> (restorableSetting());

    std::vector<Row> rows {
        // Nesting: the reader recurses per level, about 320 bytes of stack each.
        { "NestedAtTheDepthLimit", []
            { return textBlock (restorableText ({}, nested (depthLimit - 1))); },
            restorable,
            true },
        { "NestedOnePastTheDepthLimit", []
            { return textBlock (restorableText ({}, nested (depthLimit))); },
            refused },
        { "Nested3300LevelsDeep", []
            { return textBlock (restorableText ({}, nested (3300))); },
            refused },
        { "Nested26200LevelsDeep", []
            { return textBlock (restorableText ({}, nested (26200))); },
            refused,
            true },

        // Markup that a reader-blind count would miss, each hiding 3 300 levels.
        { "NestingHiddenInAnEntityName", []
            { return textBlock (restorableText ({}, "&" + nested (3300) + ";")); },
            refused },
        { "NestingAfterAnUnquotedValue", []
            { return textBlock (restorableText ({}, "<b c=" + nested (3300) + "/>")); },
            refused },
        { "NestingAfterAStrayQuoteInATag", []
            { return textBlock (restorableText ({}, "<b \"" + nested (3300) + "\"/>")); },
            refused },

        // Document types and entities: the plug-in never writes either.
        { "EntityThatExpandsItself", []
            { return textBlock ("<!DOCTYPE d [<!ENTITY a \"&Xa;\">]>" + restorableText (" x=\"&a;\"")); },
            refused,
            true },
        { "DocumentTypeOf100000EntitiesAnd100000References", []
            {
                const auto declarations = repeated (100000, INT_MAX, [] (int i)
                    { return "<!ENTITY e" + std::to_string (i) + " \"x\">"; });
                const auto references = repeated (100000, INT_MAX, [] (int i)
                    { return "&e" + std::to_string (i) + ";"; });
                return textBlock ("<!DOCTYPE d [" + declarations + "]>" + restorableText (" x=\"" + references + "\""));
            },
            refused },
        { "HarmlessDocumentType", []
            { return textBlock ("<!DOCTYPE Orvanti [<!ENTITY t \"61\">]>" + restorableText (" x=\"&t;\"")); },
            refused },
        { "EntityThatIsNotPredefined", []
            { return textBlock (restorableText (" x=\"&t;\"")); },
            refused },
        { "PredefinedAndNumericEntities", []
            { return textBlock (restorableText (" x=\"&amp;&LT;&gt;&quot;&apos;&#65;&#x42;&#000000000067;\"", "&amp;&#10;")); },
            restorable,
            true },

        // Space that only some locales skip, in front of what the reader must never see:
        // 63 bytes that expand an entity without end, 240 KB of nesting, and an entity
        // that expands to a parameter.
        { "SelfReferencingEntityBehindIdeographicSpace", []
            { return textBlock (charText (0x3000) + "<!DOCTYPE d [<!ENTITY a \"&a;\">]><Orvanti a=\"&a;\"/>"); },
            refused,
            true },
        { "NestingBehindIdeographicSpace", []
            { return textBlock (charText (0x3000) + restorableText ({}, nested (34000))); },
            refused,
            true },
        { "EntityThatIsAParameterBehindALineSeparator", []
            { return textBlock (charText (0x2028) + "<!DOCTYPE Orvanti [<!ENTITY p \"<PARAM id='tempo' value='200'/>\">]>" + restorableText ({}, "&p;")); },
            refused,
            true },
        { "IdeographicSpaceInsideTheRootTag", []
            { return textBlock (restorableText().replaceFirstOccurrenceOf (" schemaVersion", charText (0x3000) + "schemaVersion")); },
            refused },
        { "IdeographicSpaceInsideACloseTag", []
            { return textBlock (restorableText ({}, "<b></b" + charText (0x3000) + ">")); },
            refused },
        { "AnythingButTheRootFirst", []
            { return textBlock ("x" + restorableText()); },
            refused },
        { "OtherScriptsInValuesCommentsAndText", []
            { return textBlock (juce::String::fromUTF8 ("<?xml version=\"1.0\" encoding=\"UTF-8\"?><!-- Gitarre \xe2\x80\x94 \xe3\x80\x80 -->")
                                + restorableText (juce::String::fromUTF8 (" note=\"\xc3\xbc\xe3\x80\x80\xf0\x9f\x8e\xb8\""), juce::String::fromUTF8 ("\xc3\xa9t\xc3\xa9\xe3\x80\x80"))); },
            restorable },

        // Ill-formed blocks: the reader would take each for a root without parameters.
        { "UnquotedRootAttribute", []
            { return textBlock (restorableText().replaceFirstOccurrenceOf ("schemaVersion=\"2\"", "schemaVersion=2")); },
            refused,
            true },
        { "RootThatNeverEnds", []
            { return textBlock (restorableText().upToLastOccurrenceOf ("</Orvanti>", false, false)); },
            refused },
        { "RootTagThatNeverEnds", []
            { return textBlock ("<Orvanti schemaVersion=\"2\""); },
            refused },

        // Value texts: the number each reads as is restored, and only the number is saved.
        { "ValueWithTextBehindTheNumber", []
            { return textBlock (restorableTextWithValue ("tempo", "\"150abc\"")); },
            restorableSettingWith ("tempo", 150.0f) },
        { "ValueWithAPlusSign", []
            { return textBlock (restorableTextWithValue ("tempo", "\"+150\"")); },
            restorableSettingWith ("tempo", 150.0f) },
        { "ValueInExponentForm", []
            { return textBlock (restorableTextWithValue ("tempo", "\".5e2\"")); },
            restorableSettingWith ("tempo", 50.0f) },
        { "ValueAfterATab", []
            { return textBlock (restorableTextWithValue ("tempo", "\"\t150\"")); },
            restorableSettingWith ("tempo", 150.0f) },
        { "ValueFollowedBy45000Quotes", []
            { return textBlock (restorableTextWithValue ("tempo", "'150" + juce::String::repeatedString ("\"", 45000) + "'")); },
            restorableSettingWith ("tempo", 150.0f),
            true },
        { "EmptyValueTakesTheDefault", []
            { return textBlock (restorableTextWithValue ("tempo", "\"\"")); },
            restorableSettingWith ("tempo", 120.0f) },
        { "ChoiceBetweenItems", []
            { return textBlock (restorableTextWithValue ("rate", "\"2.6\"")); },
            restorableSettingWith ("rate", 3.0f) },

        // Only ASCII space and tab may come before a number: after any other character a
        // value holds no number and reads as 0, as "e5" does, in every locale (the framework's
        // reading skips whatever the C library counts as space, which follows the locale).
        { "ValueWithoutANumber", []
            { return textBlock (restorableTextWithValue ("tempo", "\"e5\"")); },
            restorableSettingWith ("tempo", tempoOfNoNumber) },
        { "ValueAfterALineFeed", []
            { return textBlock (restorableTextWithValue ("tempo", "\"\n150\"")); },
            restorableSettingWith ("tempo", tempoOfNoNumber) },
        { "ValueOfIdeographicSpaceAlone", []
            { return textBlock (restorableTextWithValue ("tempo", "\"" + charText (0x3000) + "\"")); },
            restorableSettingWith ("tempo", tempoOfNoNumber) },
        { "SchemaVersionAfterALineFeed", []
            { return textBlock (withVersion (restorableText(), "\n2")); },
            restorableSettingMigrated() },
        { "IdeographicSpaceBeforeAVersion1Step", []
            { return textBlock (withVersion (restorableTextWithValue ("step1", "\"" + charText (0x3000) + "1\""), "1")); },
            settingWith (restorableSettingMigrated(), "step1", 0.0f) },

        // Size: the reader's cost grows faster than the text on some shapes.
        { "AtTheSizeLimit", []
            { return restorableBlockOfSize (sizeLimit); },
            restorable },
        { "OnePastTheSizeLimit", []
            { return restorableBlockOfSize (sizeLimit + 1); },
            refused,
            true },
        { "ManyAttributesJustUnderTheSizeLimit", []
            { return textBlock (restorableText (manyAttributes (INT_MAX, sizeLimit - 2000))); },
            restorable },
        { "ManyUnknownChildrenJustUnderTheSizeLimit", []
            {
                const auto children = repeated (INT_MAX, sizeLimit - 2000, [] (int i)
                    { return "<PARAM id=\"u" + std::to_string (i) + "\" value=\"0\"/>"; });
                return textBlock (restorableText ({}, children));
            },
            restorable },
        { "ManyEntitiesJustUnderTheSizeLimit", []
            { return textBlock (restorableText (" x=\"" + juce::String::repeatedString ("&amp;", (sizeLimit - 2000) / 5) + "\"")); },
            restorable },
        { "ManyCharacterReferencesInOneValueJustUnderTheSizeLimit", []
            { return textBlock (restorableText (" x=\"" + juce::String::repeatedString ("&#65536;a", (sizeLimit - 2000) / 9) + "\"")); },
            restorable,
            true },
        { "Attributes100000", []
            { return textBlock (restorableText (manyAttributes (100000, INT_MAX))); },
            refused },
    };

    // Each space before the root, which is refused, and before a number, which then holds
    // none: Tempo comes back at its lowest, and a block so versioned counts as version 1.
    for (const auto& [name, space] : localeSpaces())
    {
        rows.push_back ({ name + "BeforeTheRoot", [space = space]
            { return textBlock (charText (space) + restorableText()); },
            refused });
        rows.push_back ({ name + "BeforeTheTempo", [space = space]
            { return textBlock (restorableTextWithValue ("tempo", "\"" + charText (space) + "150\"")); },
            restorableSettingWith ("tempo", tempoOfNoNumber),
            space == 0x3000 });
        rows.push_back ({ name + "BeforeTheSchemaVersion", [space = space]
            { return textBlock (withVersion (restorableText(), charText (space) + "2")); },
            restorableSettingMigrated(),
            space == 0x3000 });
    }

    return rows;
}

/** Texts for a format that keeps the block as base64 text (the LV2 state, the Standalone's
    settings): MemoryBlock::fromBase64Encoding allocates whatever the count in front says. */
struct TextRow
{
    std::string name;
    std::function<std::string()> text;
    std::optional<Setting> restored; // what the text brings back; none: it is ignored and nothing changes

    friend void PrintTo (const TextRow& row, std::ostream* out) { *out << row.name; }
};

inline std::string base64Of (const Bytes& block)
{
    return juce::MemoryBlock (block.data(), block.size()).toBase64Encoding().toStdString();
}

inline std::vector<TextRow> base64Rows()
{
    const auto restorable = []
    { return base64Of (textBlock (restorableText())); };
    const auto data = [restorable]
    { const auto text = restorable(); return text.substr (text.find ('.')); };
    const auto count = [restorable]
    { const auto text = restorable(); return std::stoul (text.substr (0, text.find ('.'))); };

    std::vector<TextRow> rows {
        { "AsTheFrameworkWritesIt", restorable, restorableSetting() },
        { "CountOfMinusOne", []
            { return std::string ("-1.AAAA"); },
            {} },
        { "CountOf4294967295", []
            { return std::string ("4294967295.AAAA"); },
            {} },
        { "CountOf2147483647", []
            { return std::string ("2147483647.AAAA"); },
            {} },
        { "CountOneMoreThanTheText", [=]
            { return std::to_string (count() + 1) + data(); },
            {} },
        { "CountOneLessThanTheText", [=]
            { return std::to_string (count() - 1) + data(); },
            {} },
        { "CountWithALeadingZero", [=]
            { return "0" + restorable(); },
            {} },
        { "CountWithAPlusSign", [=]
            { return "+" + restorable(); },
            {} },
        { "CharacterOutsideTheAlphabet", [=]
            { auto text = restorable(); text[text.size() / 2] = '='; return text; },
            {} },
        { "NoCount", []
            { return std::string ("AAAA"); },
            {} },
        { "Empty", []
            { return std::string(); },
            {} },
        { "BlockOnePastTheSizeLimit", []
            { return base64Of (restorableBlockOfSize (sizeLimit + 1)); },
            {} },
    };

    for (const auto& row : xmlRows())
        if (row.throughEveryFormat)
            rows.push_back ({ "Xml" + row.name, [block = row.block]
                { return base64Of (block()); },
                row.restored });

    return rows;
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
