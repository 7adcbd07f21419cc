#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

/** The bundle to load: `requested` if given, else the build tree's bundle, else
    the one installed in ~/.vst3. */
juce::File resolvePluginBundle (const juce::String& requested);

/** Loads the first plug-in of a VST3 bundle through JUCE's VST3 hosting, as a
    DAW does; throws RenderError if the bundle is missing or cannot be loaded. */
std::unique_ptr<juce::AudioPluginInstance> loadPlugin (const juce::File& bundle, double sampleRate, int blockSize);

/** Puts the plug-in's main buses on mono or stereo, by the channel count;
    throws RenderError if the plug-in refuses. */
void setMainBuses (juce::AudioPluginInstance& plugin, int numChannels);
