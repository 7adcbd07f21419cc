#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

/** The bundle to load: `requested` if given; else, run from the build tree, that
    build's bundle; else the first installed one of <prefix>/lib/vst3 beside the
    <prefix>/bin the program's file is in (symlinks followed; never the current
    folder), ~/.vst3, /usr/local/lib/vst3 and /usr/lib/vst3. */
juce::File resolvePluginBundle (const juce::String& requested);

/** Loads the first plug-in of a bundle, as a DAW does: an LV2 bundle (a folder
    with a manifest.ttl) through JUCE's LV2 hosting, anything else through its
    VST3 hosting; throws RenderError if the bundle cannot be loaded. */
std::unique_ptr<juce::AudioPluginInstance> loadPlugin (const juce::File& bundle, double sampleRate, int blockSize);

/** Whether a hosted parameter is the plug-in's parameter `textId`, under the ID
    the format gives it (VST3: a hash of the text ID; LV2: <plug-in URI>:<text ID>). */
bool isParameterWithId (const juce::AudioProcessorParameter& parameter, const juce::String& textId);

/** Puts the plug-in's main buses on mono or stereo, by the channel count;
    throws RenderError if the plug-in refuses. */
void setMainBuses (juce::AudioPluginInstance& plugin, int numChannels);
