#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <utility>
#include <vector>

/** The hosted plug-in's parameters, found by their text IDs, and settings given
    as the texts a host shows for them.

    Over VST3 a parameter is known only by its numeric ID, which the plug-in's
    framework derives from the text ID by a hash; the same hash finds it here. */
class PluginParameters
{
public:
    /** Throws RenderError if the plug-in lacks one of its text IDs. */
    explicit PluginParameters (juce::AudioPluginInstance& plugin);

    /** Checks every setting first and applies them only if all are valid, in
        order; throws RenderError naming the parameter and its valid texts. */
    void apply (const std::vector<std::pair<juce::String, juce::String>>& settings);

    /** The text the plug-in shows for the parameter's current value. */
    juce::String currentText (const juce::String& textId) const;

    /** A choice's current item index, read from its normalised value. The
        steps', the rate's and the clock's items are checked on loading to be
        those of engine/ParameterFacts.h, so their indexes mean what the engine's mean. */
    int currentIndex (const juce::String& textId) const;

    /** One line per parameter: ID, current text and the valid texts. */
    juce::String describe() const;

    /** The text IDs of the plug-in's parameters, in host order. */
    static juce::StringArray textIds();

private:
    struct Entry
    {
        juce::String textId;
        juce::AudioProcessorParameter* parameter = nullptr;
        juce::StringArray items; // a choice's texts; empty for a number
        double minimum = 0.0, maximum = 0.0;
        juce::String minimumText, maximumText; // the range ends as the plug-in shows them

        juce::String validTexts() const;
    };

    const Entry& find (const juce::String& textId) const;
    float valueFor (const Entry& entry, const juce::String& text) const;

    std::vector<Entry> entries;
};
