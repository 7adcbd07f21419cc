#include "PresetOption.h"

#include "RenderError.h"
#include "TextNumbers.h"
#include "presets/FactoryPresets.h"

namespace PresetOption
{
namespace
{
    juce::StringArray names()
    {
        juce::StringArray list;

        for (const auto& preset : FactoryPresets::all)
            list.add (preset.name);

        return list;
    }

    const FactoryPresets::Preset& presetNamed (const juce::String& name)
    {
        if (const auto* preset = FactoryPresets::find (name))
            return *preset;

        throw RenderError ("--preset: no preset \"" + shownValue (name) + "\"; valid presets: " + names().joinIntoString (", "));
    }

    /** The text the plug-in shows for the value, as --set takes it. */
    juce::String textOf (const juce::String& id, float value)
    {
        using namespace OrvantiParameters;

        if (id.startsWith ("step"))
            return stepItems.textOf ((int) value);

        for (const auto& option : options)
            if (id == option.id)
                return option.items.textOf ((int) value);

        return juce::String (value);
    }
} // namespace

juce::String checkedName (const juce::String& name)
{
    return presetNamed (name).name;
}

std::vector<std::pair<juce::String, juce::String>> settingsOf (const juce::String& name)
{
    std::vector<std::pair<juce::String, juce::String>> settings;

    for (const auto& [id, value] : FactoryPresets::valuesOf (presetNamed (name)))
        settings.emplace_back (id, textOf (id, value));

    return settings;
}

juce::String list()
{
    juce::String text;

    for (const auto& preset : FactoryPresets::all)
        text << juce::String (preset.name).paddedRight (' ', 20) << preset.description << "\n";

    return text;
}
} // namespace PresetOption
