#include "PluginParameters.h"

#include "HostedPlugin.h"
#include "RenderError.h"
#include "TextNumbers.h"

#include "engine/ParameterFacts.h"
#include "plugin/ParameterLayout.h"

namespace
{
/** The items of a choice the renderer reads by index; none for the others. */
juce::StringArray itemsReadByIndex (const juce::String& textId)
{
    using namespace OrvantiParameters;

    if (textId.startsWith ("step"))
        return stepItems.texts();

    if (textId == options[rateOption].id)
        return options[rateOption].items.texts();

    if (textId == options[clockOption].id)
        return options[clockOption].items.texts();

    return {};
}
} // namespace

juce::StringArray PluginParameters::textIds()
{
    juce::StringArray ids;

    using namespace OrvantiParameters;

    for (int n = 1; n <= numSteps; ++n)
        ids.add (stepId (n));

    for (const auto& option : options)
        ids.add (option.id);

    for (const auto& control : controls)
        ids.add (control.id);

    return ids;
}

PluginParameters::PluginParameters (juce::AudioPluginInstance& plugin)
{
    const auto& hostedParameters = plugin.getParameters();

    for (const auto& textId : textIds())
    {
        const auto match = std::find_if (hostedParameters.begin(), hostedParameters.end(), [&textId] (auto* p)
            { return isParameterWithId (*p, textId); });

        if (match == hostedParameters.end())
            throw RenderError ("the loaded plug-in has no parameter \"" + textId + "\"; is it The Orvanti?");

        Entry entry;
        entry.textId = textId;
        entry.parameter = *match;

        const auto numValues = entry.parameter->getNumSteps();

        if (entry.parameter->isDiscrete() && numValues >= 2 && numValues <= 64)
        {
            for (int k = 0; k < numValues; ++k)
                entry.items.add (entry.parameter->getText ((float) k / (float) (numValues - 1), 256));
        }
        else
        {
            entry.minimumText = entry.parameter->getText (0.0f, 256);
            entry.maximumText = entry.parameter->getText (1.0f, 256);
            entry.minimum = parseNumber (entry.minimumText).value_or (0.0);
            entry.maximum = parseNumber (entry.maximumText).value_or (0.0);
        }

        if (const auto expected = itemsReadByIndex (textId); ! expected.isEmpty() && entry.items != expected)
            throw RenderError ("the loaded plug-in's \"" + textId + "\" has the choices \"" + entry.items.joinIntoString (", ")
                               + "\", not \"" + expected.joinIntoString (", ") + "\"; is it this version of The Orvanti?");

        entries.push_back (entry);
    }
}

juce::String PluginParameters::Entry::validTexts() const
{
    if (! items.isEmpty())
        return "valid choices: " + items.joinIntoString (", ");

    return "valid: a number from " + minimumText + " to " + maximumText;
}

const PluginParameters::Entry& PluginParameters::find (const juce::String& textId) const
{
    for (const auto& entry : entries)
        if (entry.textId == textId)
            return entry;

    throw RenderError ("unknown parameter \"" + shownValue (textId) + "\"; valid IDs: " + textIds().joinIntoString (", "));
}

float PluginParameters::valueFor (const Entry& entry, const juce::String& text) const
{
    auto& parameter = *entry.parameter;

    if (! entry.items.isEmpty())
    {
        // An item text must survive the plug-in's conversion unchanged; an
        // unknown text would silently become the first item.
        const auto value = parameter.getValueForText (text);

        if (parameter.getText (value, 256) != text)
            throw RenderError (entry.textId + ": \"" + shownValue (text) + "\" is not a choice; " + entry.validTexts());

        return value;
    }

    const auto number = parseNumber (text);

    if (! number)
        throw RenderError (entry.textId + ": \"" + shownValue (text) + "\" is not a number; " + entry.validTexts());

    if (! (*number >= entry.minimum && *number <= entry.maximum))
        throw RenderError (entry.textId + ": " + shownValue (text) + " is out of range; " + entry.validTexts());

    // As plain decimals, which the plug-in's own text conversion reads as the same number.
    return parameter.getValueForText (plainDecimal (*number));
}

void PluginParameters::apply (const std::vector<std::pair<juce::String, juce::String>>& settings)
{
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
    return juce::jlimit (0, last, juce::roundToInt (entry.parameter->getValue() * (float) last));
}

juce::String PluginParameters::describe() const
{
    juce::String text;

    for (const auto& entry : entries)
        text << entry.textId.paddedRight (' ', 9) << entry.parameter->getCurrentValueAsText().paddedRight (' ', 11)
             << entry.parameter->getName (64) << " (" << entry.validTexts() << ")\n";

    return text;
}
