#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <utility>
#include <vector>

/** The hosted plug-in's parameters, found by their text IDs, and settings given
    as the texts a host shows for them. What each parameter holds (its items, its
    range and its grid) comes from the parameter table the plug-in is built from,
    engine/ParameterFacts.h: the renderer reads and sets values, never a display
    text, and checks on loading that the plug-in's parameters are the table's.

    Over VST3 a parameter is known only by its numeric ID, which the plug-in's
    framework derives from the text ID by a hash; the same hash finds it here. */
class PluginParameters
{
public:
    /** Throws RenderError if the plug-in lacks one of the table's parameters or
        has other items, names or defaults than the table gives them. */
    explicit PluginParameters (juce::AudioPluginInstance& plugin);

    /** Checks every setting first and applies them only if all are valid, in
        order; throws RenderError naming the parameter and its valid texts. */
    void apply (const std::vector<std::pair<juce::String, juce::String>>& settings);

    /** The text the plug-in shows for the parameter's current value. */
    juce::String currentText (const juce::String& textId) const;

    /** A choice's current item index, read from its normalised value. */
    int currentIndex (const juce::String& textId) const;

    /** A control's current value in its own units (BPM, percent, decibels). */
    float currentValue (const juce::String& textId) const;

    /** One line per parameter: ID, current text and the valid texts. */
    juce::String describe() const;

    /** The text IDs of the plug-in's parameters, in host order. */
    static juce::StringArray textIds();

private:
    struct Entry
    {
        juce::String textId;
        juce::String name;
        juce::AudioProcessorParameter* parameter = nullptr;
        juce::StringArray items;              // a choice's texts; empty for a control
        juce::NormalisableRange<float> range; // a control's range and grid
        float defaultValue = 0.0f;            // normalised

        juce::String validTexts() const;
    };

    static std::vector<Entry> tableEntries();
    const Entry& find (const juce::String& textId) const;
    static float valueFor (const Entry& entry, const juce::String& text);

    std::vector<Entry> entries;
};
