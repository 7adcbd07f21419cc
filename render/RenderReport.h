#pragma once

#include "PluginParameters.h"
#include "StepTimeline.h"
#include "io/SampleFormat.h"

#include <juce_audio_basics/juce_audio_basics.h>

/** What the renderer tells the user about a render: the step clock it ran
    with, the settings as the plug-in shows them, and the one-line summary. */

/** The step clock of a render, from the plug-in's settings and the transport. */
ClockSettings clockSettingsFor (const PluginParameters& parameters, double sampleRate, bool hostClock, double hostBpm, double startPpq);

/** The settings line under the plot's title. */
juce::String plotSettingsText (const PluginParameters& parameters, const ClockSettings& clock, bool hostClock, double startPpq);

/** "settings: id=text ...", each parameter that was set, once, as the plug-in now shows it. */
juce::String settingsLine (const PluginParameters& parameters, const std::vector<std::pair<juce::String, juce::String>>& settings);

/** The peak of a signal, gathered block by block, and how many of its
    samples were not finite (NaN or infinity), which the peak leaves out. */
struct SignalStats
{
    float peak = 0.0f;
    juce::int64 nonFinite = 0;

    void add (const juce::AudioBuffer<float>& block, int numSamples);
};

/** What the summary line reports of a finished render. */
struct RenderSummary
{
    juce::String outputPath; // as messages show it
    double sampleRate;
    int numChannels;
    juce::int64 length;
    SampleFormat inputFormat, outputFormat;
    SignalStats input, output;
    juce::int64 clippedSamples;
    bool inputLengthStated = true;
    juce::int64 inputLength = 0;
    juce::StringArray inputNotes;
};

/** "<output>: length, rate, channels, depth (and the input's, where the output
    holds another); peaks; steps by mode; samples clipped", and the counts of
    non-finite input and output samples where there were any. */
juce::String summaryLine (const RenderSummary& summary, const StepTimeline& timeline);

/** A peak as "-6.0 dBFS", "silent" for none, or "no finite signal" when only
    NaN or infinite samples were not silent. */
juce::String peakText (const SignalStats& stats);

/** "1 step", "2 steps". */
juce::String countText (juce::int64 count, const char* one, const char* many);
