#include "PluginParameters.h"

#include "HostedPlugin.h"
#include "RenderError.h"
#include "TextNumbers.h"

#include "ControlValues.h"

namespace
{
/** The same normalised value, as far as a host's float carries it. */
bool sameNormalised (float a, float b) { return std::abs (a - b) <= 1.0e-6f; }
} // namespace

std::vector<PluginParameters::Entry> PluginParameters::tableEntries()
{
    using namespace OrvantiParameters;

    std::vector<Entry> table;

    const auto addChoice = [&table] (const juce::String& textId, const juce::String& name, const ItemList& items, int defaultIndex)
    {
        Entry entry;
        entry.textId = textId;
        entry.name = name;
        entry.items = items.texts();
        entry.defaultValue = (float) defaultIndex / (float) (items.size - 1);
        table.push_back (entry);
    };

    for (int n = 1; n <= numSteps; ++n)
        addChoice (stepId (n), stepName (n), stepItems, defaultPattern[(size_t) (n - 1)]);

    for (const auto& option : options)
        addChoice (option.id, option.name, option.items, option.defaultIndex);

    for (const auto& control : controls)
    {
        Entry entry;
        entry.textId = control.id;
        entry.name = control.name;
        entry.range = ControlValues::rangeOf (control);
        entry.defaultValue = entry.range.convertTo0to1 (control.defaultValue);
        table.push_back (entry);
    }

    return table;
}

juce::StringArray PluginParameters::textIds()
{
    juce::StringArray ids;

    for (const auto& entry : tableEntries())
        ids.add (entry.textId);

    return ids;
}

PluginParameters::PluginParameters (juce::AudioPluginInstance& plugin)
    : entries (tableEntries())
{
    const auto& hostedParameters = plugin.getParameters();
    const auto otherBuild = [] (const Entry& entry, const juce::String& what)
    { return RenderError ("the loaded plug-in's \"" + entry.textId + "\" " + what + "; is it this version of The Orvanti?"); };

    for (auto& entry : entries)
    {
        const auto match = std::find_if (hostedParameters.begin(), hostedParameters.end(), [&entry] (auto* p)
            { return isParameterWithId (*p, entry.textId); });

        if (match == hostedParameters.end())
            throw RenderError ("the loaded plug-in has no parameter \"" + entry.textId + "\"; is it The Orvanti?");

        entry.parameter = *match;

        if (const auto name = entry.parameter->getName (256); name != entry.name)
            throw otherBuild (entry, "is named \"" + name + "\", not \"" + entry.name + "\"");

        if (! entry.items.isEmpty())
        {
            juce::StringArray hostedItems;
            const auto numValues = entry.parameter->getNumSteps();

            if (entry.parameter->isDiscrete() && numValues >= 2 && numValues <= 64)
                for (int k = 0; k < numValues; ++k)
                    hostedItems.add (entry.parameter->getText ((float) k / (float) (numValues - 1), 256));

            if (hostedItems != entry.items)
                throw otherBuild (entry, "has the choices \"" + hostedItems.joinIntoString (", ") + "\", not \"" + entry.items.joinIntoString (", ") + "\"");
        }

        if (! sameNormalised (entry.parameter->getDefaultValue(), entry.defaultValue))
            throw otherBuild (entry, "has another default");
    }
}

juce::String PluginParameters::Entry::validTexts() const
{
    if (! items.isEmpty())
        return "valid choices: " + items.joinIntoString (", ");

    return "valid: a number from " + juce::String (range.start, 2) + " to " + juce::String (range.end, 2);
}

const PluginParameters::Entry& PluginParameters::find (const juce::String& textId) const
{
    for (const auto& entry : entries)
        if (entry.textId == textId)
            return entry;

    throw RenderError ("unknown parameter \"" + shownValue (textId) + "\"; valid IDs: " + textIds().joinIntoString (", "));
}

float PluginParameters::valueFor (const Entry& entry, const juce::String& text)
{
    if (! entry.items.isEmpty())
    {
        const auto index = entry.items.indexOf (text);

        if (index < 0)
            throw RenderError (entry.textId + ": \"" + shownValue (text) + "\" is not a choice; " + entry.validTexts());

        return (float) index / (float) (entry.items.size() - 1);
    }

    const auto number = parseNumber (text);

    if (! number)
        throw RenderError (entry.textId + ": \"" + shownValue (text) + "\" is not a number; " + entry.validTexts());

    if (! (*number >= entry.range.start && *number <= entry.range.end))
        throw RenderError (entry.textId + ": " + shownValue (text) + " is out of range; " + entry.validTexts());

    return ControlValues::normalised (*ControlValues::find (entry.textId), *number);
}

void PluginParameters::apply (const std::vector<std::pair<juce::String, juce::String>>& settings)
{
    // Two passes: a bad setting throws while values is being filled, before the plug-in has
    // changed. If an ID appears twice, the later one wins.
    std::vector<std::pair<juce::AudioProcessorParameter*, float>> values;

    for (const auto& [textId, text] : settings)
    {
        const auto& entry = find (textId);
        values.emplace_back (entry.parameter, valueFor (entry, text));
    }

    for (const auto& [parameter, value] : values)
        parameter->setValueNotifyingHost (value);
}

juce::String PluginParameters::currentText (const juce::String& textId) const
{
    return find (textId).parameter->getCurrentValueAsText();
}

int PluginParameters::currentIndex (const juce::String& textId) const
{
    const auto& entry = find (textId);

    if (entry.items.isEmpty())
        throw RenderError ("\"" + textId + "\" is a number, not a choice");

    const auto last = entry.items.size() - 1;
    // Undoes the k / (numValues - 1) spacing of the constructor: with 5 choices last is 4, and
    // 0.75 gives 3. The limit keeps the index inside the list.
    return juce::jlimit (0, last, juce::roundToInt (entry.parameter->getValue() * (float) last));
}

float PluginParameters::currentValue (const juce::String& textId) const
{
    const auto& entry = find (textId);

    if (! entry.items.isEmpty())
        throw RenderError ("\"" + textId + "\" is a choice, not a number");

    return entry.range.snapToLegalValue (entry.range.convertFrom0to1 (entry.parameter->getValue()));
}

juce::String PluginParameters::describe() const
{
    juce::String text;

    // Padding never cuts, so a longer ID or value pushes the columns after it to the right.
    for (const auto& entry : entries)
        text << entry.textId.paddedRight (' ', 9) << entry.parameter->getCurrentValueAsText().paddedRight (' ', 11)
             << entry.parameter->getName (64) << " (" << entry.validTexts() << ")\n";

    return text;
}
