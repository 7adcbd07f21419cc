#pragma once

// Support for the tests that hold the LV2 bundle and the Standalone app against
// the VST3: loading the LV2 through JUCE's hosting, the plug-in's block inside
// each format's saved state, and one rendering routine that every format goes through.

#include "support/ScriptedPlayHead.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <functional>
#include <memory>
#include <vector>

namespace FormatTestSupport
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;

/** The LV2 bundle folder of the build tree, or ORVANTI_TEST_LV2_BUNDLE when set. */
juce::File bundle();

/** The bundle's module: one library holds the plug-in and its UI. */
juce::File bundleModule();

/** A new instance of the bundle's plug-in through JUCE's LV2 hosting. */
std::unique_ptr<juce::AudioPluginInstance> create();

/** The parameter the host shows under `name`, or null (and a test failure). */
juce::AudioProcessorParameter* parameter (juce::AudioPluginInstance& plugin, const juce::String& name);

/** Every parameter, by its text ID, moved off its default in its own units, differently for each `seed`. */
std::vector<std::pair<juce::String, double>> offDefaultValues (int seed);

/** The plug-in's own state block inside what a format's host saves: JUCE's
    VST3 hosting wraps the component state in XML, its LV2 hosting keeps it
    base64-encoded inside a Turtle document. */
juce::MemoryBlock processorBlock (juce::AudioPluginInstance& plugin);

/** Restores a plug-in's own state block through the format's host, as that
    host would after reading a saved project. */
void restoreProcessorBlock (juce::AudioPluginInstance& plugin, const juce::MemoryBlock& block);

/** Restores an LV2 instance from a saved document whose state text is `text`, whatever it
    holds, as a host does from a project or preset file. */
void restoreLv2StateText (juce::AudioPluginInstance& plugin, const juce::String& text);

//==============================================================================
struct Recording
{
    std::array<std::vector<float>, 2> channels;
    int size() const { return (int) channels[0].size(); }
};

/** The input every rendering feeds: two distinct smooth signals, never exactly zero. */
float inputSample (int channel, juce::int64 n);

/** Prepares the plug-in, calls `afterPrepare` if given, processes numSamples of
    the input in blocks, and returns the output. */
Recording render (juce::AudioPluginInstance& plugin, int numSamples, TestSupport::BlockPlayHead* playHead = nullptr, const std::function<void (juce::AudioPluginInstance&)>& afterPrepare = {});

/** The first sample at which the two recordings differ in any channel, or -1. */
int firstDifference (const Recording& a, const Recording& b, int from = 0);

/** The starts of the sounding stretches in channel 0: each first non-zero sample after a zero. */
std::vector<int> soundStarts (const Recording& r);
} // namespace FormatTestSupport
