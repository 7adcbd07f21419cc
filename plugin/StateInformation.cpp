#include "OrvantiProcessor.h"

#include "ParameterLayout.h"
#include "StateBlockGuard.h"

#include <cmath>
#include <optional>
#include <vector>

namespace
{
const juce::Identifier schemaVersionId ("schemaVersion");
const juce::Identifier idId ("id");
const juce::Identifier valueId ("value");

constexpr int currentSchemaVersion = 2;

/** The children of the block's root that name a parameter, found in one pass over the
    children and their attributes: a block may hold any number of children, each with any
    number of attributes, and nothing else of them is read. For each parameter (in the
    processor's order) the first such child, which a lookup by ID finds, and the last, which
    the framework's state object takes when several name the same parameter. */
struct StoredChildren
{
    std::vector<const juce::XmlElement*> first, last;
};

StoredChildren findStoredChildren (const juce::XmlElement& root, const juce::StringArray& ids)
{
    StoredChildren found { std::vector<const juce::XmlElement*> ((size_t) ids.size()),
        std::vector<const juce::XmlElement*> ((size_t) ids.size()) };

    for (const auto* child : root.getChildIterator())
    {
        if (const auto index = ids.indexOf (child->getStringAttribute (idId)); index >= 0)
        {
            if (found.first[(size_t) index] == nullptr)
                found.first[(size_t) index] = child;

            found.last[(size_t) index] = child;
        }
    }

    return found;
}

bool isAsciiSpaceOrTab (juce::juce_wchar c) { return c == ' ' || c == '\t'; }

/** The stored text of a number from where its number begins: past the ASCII space and
    tab in front of it. The framework's number reading skips whatever the C library counts
    as space, which follows the locale (GTK and Qt hosts set the user's): an ideographic
    space before "150" read as 150 in a UTF-8 locale and as no number in the C locale. So a
    text in which any other character comes first (another control character, anything
    outside ASCII) holds no number, in every locale: it becomes the empty text, which every
    reading takes for 0, as it takes "e5". */
juce::String numberText (const juce::String& text)
{
    auto start = text.getCharPointer();

    while (isAsciiSpaceOrTab (*start))
        ++start;

    if (const auto first = *start; first > ' ' && first < 0x7f)
        return juce::String (start);

    return {};
}

/** A stored "value" as the number the framework reads from its text; nothing when it is
    missing, holds only ASCII space and tab or is NaN, so that parameter takes its default.
    Attributes named "base64:..." are never read: the framework would decode them as binary
    data sized by a count in the text. */
std::optional<float> storedNumber (const juce::XmlElement* stored)
{
    if (stored == nullptr || ! stored->hasAttribute (valueId))
        return {};

    const auto text = stored->getStringAttribute (valueId);

    if (text.containsOnly (" \t"))
        return {};

    if (const auto number = (float) numberText (text).getDoubleValue(); ! std::isnan (number))
        return number;

    return {};
}

/** The value a parameter settles at when the state object sets it to `value` in its own
    units: clamped, snapped to a legal value (a choice's index), and read back through its
    normalised form, as the state object keeps it and writes it into every save. */
float settledValue (const juce::RangedAudioParameter& parameter, float value)
{
    for (int pass = 0; pass < 2; ++pass) // set, then read back
        value = parameter.convertFrom0to1 (parameter.convertTo0to1 (value));

    return value;
}
} // namespace

void OrvantiProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    auto state = parameters.copyState();
    state.setProperty (schemaVersionId, currentSchemaVersion, nullptr);

    if (auto xml = state.createXml())
        copyXmlToBinary (*xml, destData);
}

void OrvantiProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    if (! StateBlockGuard::mayParse (data, sizeInBytes))
        return;

    const auto xml = getXmlFromBinary (data, sizeInBytes);

    if (xml == nullptr || ! xml->hasTagName (parameters.state.getType()))
        return;

    juce::StringArray ids;
    std::vector<const juce::RangedAudioParameter*> ranged;

    for (auto* parameter : getParameters())
        if (auto* asRanged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
        {
            ids.add (asRanged->getParameterID());
            ranged.push_back (asRanged);
        }

    juce::StringArray stepIds;

    for (int n = 1; n <= OrvantiParameters::numSteps; ++n)
        stepIds.add (OrvantiParameters::stepId (n));

    const auto stored = findStoredChildren (*xml, ids);
    const auto version = xml->hasAttribute (schemaVersionId) ? numberText (xml->getStringAttribute (schemaVersionId)).getIntValue() : 1;

    // Schema 1 stored the steps as "off when zero or less"; only they carry over, every
    // other parameter comes back at its default.
    const auto numberFor = [&] (int index) -> std::optional<float>
    {
        if (version >= currentSchemaVersion)
            return storedNumber (stored.last[(size_t) index]);

        if (const auto* oldChild = stored.first[(size_t) index]; oldChild != nullptr && stepIds.contains (ids[index]))
            return (float) numberText (oldChild->getStringAttribute (valueId)).getDoubleValue() > 0.0f ? 1.0f : 0.0f;

        return {};
    };

    // The restored tree is the live one rebuilt: its children in its order, each holding
    // the ID and the number restored, nothing else of the block. Neither the block's other
    // content nor the text of its values sticks to later saves, so the next save is the
    // one the plug-in writes for these values.
    const auto live = parameters.copyState();
    juce::ValueTree tree (live.getType());

    for (const auto& liveChild : live)
    {
        const auto index = ids.indexOf (liveChild.getProperty (idId).toString());

        if (index < 0)
            continue;

        const auto& parameter = *ranged[(size_t) index];
        juce::ValueTree child (liveChild.getType());
        child.setProperty (idId, ids[index], nullptr);
        child.setProperty (valueId, (double) settledValue (parameter, numberFor (index).value_or (parameter.convertFrom0to1 (parameter.getDefaultValue()))), nullptr);
        tree.appendChild (child, nullptr);
    }

    tree.setProperty (schemaVersionId, currentSchemaVersion, nullptr);
    parameters.replaceState (tree);
}
