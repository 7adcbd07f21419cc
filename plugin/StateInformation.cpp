#include "OrvantiProcessor.h"

#include "ParameterLayout.h"
#include "StateBlockGuard.h"

#include <cmath>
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

/** A parameter's child as the live tree keeps it: its ID and the stored "value", read as
    text like every property of a block. Attributes named "base64:..." never become
    properties: the framework would decode them as binary data sized by a count in the
    text. A "value" that reads as NaN (as the framework reads it, through a float
    conversion of the var) is left out, so that parameter takes its default like one whose
    value is missing: the framework passes a stored NaN through its range conversion
    unclamped. */
juce::ValueTree storedChild (const juce::String& id, const juce::XmlElement& stored)
{
    juce::ValueTree child ("PARAM");
    child.setProperty (idId, id, nullptr);

    if (stored.hasAttribute (valueId))
        if (const juce::var value (stored.getStringAttribute (valueId)); ! std::isnan ((float) value))
            child.setProperty (valueId, value, nullptr);

    return child;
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

    for (auto* parameter : getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
            ids.add (ranged->getParameterID());

    // The restored tree holds the version and one child per stored parameter, nothing else
    // of the block: what it does not know never sticks to later saves.
    const auto stored = findStoredChildren (*xml, ids);
    const auto version = xml->getIntAttribute (schemaVersionId, 1);
    juce::ValueTree tree (parameters.state.getType());

    if (version < currentSchemaVersion)
    {
        // Schema 1 stored the steps as "off when zero or less"; only they carry over,
        // every other parameter comes back at its default.
        tree = parameters.copyState();

        for (auto* parameter : getParameters())
            if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
            {
                auto child = tree.getChildWithProperty (idId, ranged->getParameterID());

                if (child.isValid())
                    child.setProperty (valueId, (double) ranged->convertFrom0to1 (ranged->getDefaultValue()), nullptr);
            }

        for (int n = 1; n <= OrvantiParameters::numSteps; ++n)
        {
            const auto id = OrvantiParameters::stepId (n);
            const auto* oldChild = stored.first[(size_t) ids.indexOf (id)];
            auto newChild = tree.getChildWithProperty (idId, id);

            if (oldChild != nullptr && newChild.isValid())
                newChild.setProperty (valueId, (float) oldChild->getDoubleAttribute (valueId, 0.0) > 0.0f ? 1 : 0, nullptr);
        }
    }
    else
    {
        // In the block's order, which later saves keep.
        for (const auto* child : xml->getChildIterator())
            if (const auto index = ids.indexOf (child->getStringAttribute (idId)); index >= 0 && stored.last[(size_t) index] == child)
                tree.appendChild (storedChild (ids[index], *child), nullptr);
    }

    tree.setProperty (schemaVersionId, currentSchemaVersion, nullptr);
    parameters.replaceState (tree);
}
