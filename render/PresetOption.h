#pragma once

#include <juce_core/juce_core.h>

#include <utility>
#include <vector>

/** --preset and --list-presets: the factory presets (presets/FactoryPresets.h)
    as settings the renderer applies before any --set, --pattern or --clock. */
namespace PresetOption
{
/** The preset's name as the table writes it; throws RenderError naming the
    valid ones when there is no preset of that name (letter case ignored). */
juce::String checkedName (const juce::String& name);

/** Every one of the preset's twenty-three values, as --set would give them. */
std::vector<std::pair<juce::String, juce::String>> settingsOf (const juce::String& name);

/** One line per preset: its name and what it does. */
juce::String list();
} // namespace PresetOption
