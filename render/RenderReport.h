#pragma once

#include "AudioFiles.h"
#include "PluginParameters.h"
#include "StepTimeline.h"

/** What the renderer tells the user about a render: the step clock it ran
    with, the settings as the plug-in shows them, and the one-line summary. */

/** The step clock of a render, from the plug-in's settings and the transport. */
ClockSettings clockSettingsFor (const PluginParameters& parameters, double sampleRate, bool hostClock, double hostBpm, double startPpq);

/** The settings line under the plot's title. */
juce::String plotSettingsText (const PluginParameters& parameters, const ClockSettings& clock, bool hostClock, double startPpq);

/** "settings: id=text ...", each parameter that was set, once, as the plug-in now shows it. */
juce::String settingsLine (const PluginParameters& parameters, const std::vector<std::pair<juce::String, juce::String>>& settings);

/** "<output>: length, rate, channels, depth; peaks; steps played; samples clipped". */
juce::String summaryLine (const juce::File& outputFile, const AudioClip& input, const AudioClip& output, const StepTimeline& timeline, int clippedSamples);

/** The largest magnitude over all channels. */
float peakOf (const juce::AudioBuffer<float>& buffer);

/** A peak as "-6.0 dBFS", or "silent" for none. */
juce::String peakText (float peak);
