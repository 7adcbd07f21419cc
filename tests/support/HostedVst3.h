#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

/** The built bundle as a VST3 host sees it, through JUCE's VST3 hosting. */
namespace HostedVst3
{
/** The bundle folder of the build tree, or ORVANTI_TEST_VST3_BUNDLE when set. */
juce::File bundle();

/** The module inside the bundle (Contents/x86_64-linux/<name>.so). */
juce::File moduleFile();

/** The dynamic symbols a module defines (what `nm -D --defined-only` lists), sorted. */
juce::StringArray exportedSymbols (const juce::File& module);

/** Every plug-in type that the host's scan finds in the bundle. */
juce::OwnedArray<juce::PluginDescription> scan();

/** The single type the bundle offers; fails the test if there is not exactly one. */
juce::PluginDescription description();

/** The parameter a host shows under `name`, or null (and a test failure). */
juce::AudioProcessorParameter* parameterNamed (juce::AudioPluginInstance& plugin, const juce::String& name);

/** A new instance, created synchronously on the message thread. */
std::unique_ptr<juce::AudioPluginInstance> create (double sampleRate = 48000.0, int blockSize = 512);
} // namespace HostedVst3
