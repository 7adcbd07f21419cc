#include "OrvantiProcessor.h"

#include "ParameterLayout.h"

#include <cmath>

namespace
{
const juce::Identifier schemaVersionId ("schemaVersion");
const juce::Identifier idId ("id");
const juce::Identifier valueId ("value");

constexpr int currentSchemaVersion = 2;

/** The framework copies a block's text unchecked, and its UTF-8 reading trusts every lead
    byte, so a text that is not valid UTF-8 would be read past its end. Such a text never
    comes from getStateInformation; the block is ignored like one that does not parse. The
    bytes checked are those getXmlFromBinary reads: from 8 up to the stated length. */
bool textIsValidUtf8 (const void* data, int sizeInBytes)
{
    if (sizeInBytes <= 8)
        return true;

    const auto statedLength = (int) juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (data, 4));

    return statedLength <= 0
           || juce::CharPointer_UTF8::isValidString (static_cast<const char*> (data) + 8, juce::jmin (sizeInBytes - 8, statedLength));
}

/** fromXml decodes an attribute named "base64:..." as binary data and sizes the buffer
    from a byte count written in the text: a hostile count throws or asks for gigabytes.
    This plug-in never saves binary properties, so such attributes are dropped unread. */
void dropBinaryAttributes (juce::XmlElement& element)
{
    for (int i = element.getNumAttributes(); --i >= 0;)
        if (element.getAttributeName (i).startsWith ("base64:"))
            element.removeAttribute (element.getAttributeName (i));

    for (auto* child : element.getChildIterator())
        dropBinaryAttributes (*child);
}

/** The framework passes a stored NaN through its range conversion unclamped, and the
    parameter's raw value would become NaN. A "value" that reads as NaN (as the framework
    reads it, through a float conversion of the var) is dropped, so that parameter takes
    its default like one whose value is missing. */
void dropValuesThatReadAsNaN (juce::ValueTree& tree)
{
    for (auto child : tree)
        if (child.hasProperty (valueId) && std::isnan ((float) child.getProperty (valueId)))
            child.removeProperty (valueId, nullptr);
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
    if (! textIsValidUtf8 (data, sizeInBytes))
        return;

    auto xml = getXmlFromBinary (data, sizeInBytes);

    if (xml == nullptr || ! xml->hasTagName (parameters.state.getType()))
        return;

    dropBinaryAttributes (*xml);
    auto tree = juce::ValueTree::fromXml (*xml);
    const auto version = (int) tree.getProperty (schemaVersionId, 1);

    if (version < currentSchemaVersion)
    {
        // Schema 1 stored the steps as "off when zero or less"; only they carry over,
        // every other parameter comes back at its default.
        auto migrated = parameters.copyState();

        for (auto* parameter : getParameters())
            if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
            {
                auto child = migrated.getChildWithProperty (idId, ranged->getParameterID());

                if (child.isValid())
                    child.setProperty (valueId, (double) ranged->convertFrom0to1 (ranged->getDefaultValue()), nullptr);
            }

        for (int n = 1; n <= OrvantiParameters::numSteps; ++n)
        {
            const auto id = OrvantiParameters::stepId (n);
            const auto oldChild = tree.getChildWithProperty (idId, id);
            auto newChild = migrated.getChildWithProperty (idId, id);

            if (oldChild.isValid() && newChild.isValid())
                newChild.setProperty (valueId, (float) oldChild.getProperty (valueId, 0.0f) > 0.0f ? 1 : 0, nullptr);
        }

        tree = migrated;
    }

    dropValuesThatReadAsNaN (tree);
    tree.setProperty (schemaVersionId, currentSchemaVersion, nullptr);
    parameters.replaceState (tree);
}
