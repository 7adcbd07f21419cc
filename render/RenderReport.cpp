#include "RenderReport.h"

#include "TextNumbers.h"

namespace
{
int stepsPerBeatFor (const juce::String& rateText)
{
    // "1/4" is one step per beat, "1/16" four.
    return juce::jmax (1, rateText.fromFirstOccurrenceOf ("/", false, false).getIntValue() / 4);
}

StepTimeline::Mode modeFor (const juce::String& stepText)
{
    return stepText == "Play" ? StepTimeline::play : (stepText == "Stutter" ? StepTimeline::stutter : StepTimeline::off);
}

juce::String patternText (const ClockSettings& clock)
{
    juce::String pattern;

    for (const auto mode : clock.modes)
        pattern << (mode == StepTimeline::play ? "P" : (mode == StepTimeline::stutter ? "S" : "O"));

    return pattern;
}

} // namespace

ClockSettings clockSettingsFor (const PluginParameters& parameters, double sampleRate, bool hostClock, double hostBpm, double startPpq)
{
    ClockSettings clock;
    clock.sampleRate = sampleRate;
    clock.stepsPerBeat = stepsPerBeatFor (parameters.currentText ("rate"));
    clock.bpm = hostClock ? hostBpm : parseWholeNumber (parameters.currentText ("tempo")).value_or (120.0);
    clock.startPosition = hostClock ? startPpq * clock.stepsPerBeat : 0.0;

    for (int n = 1; n <= 16; ++n)
        clock.modes[(size_t) (n - 1)] = modeFor (parameters.currentText ("step" + juce::String (n)));

    return clock;
}

juce::String plotSettingsText (const PluginParameters& parameters, const ClockSettings& clock, bool hostClock, double startPpq)
{
    const auto clockText = hostClock ? "host transport at " + juce::String (clock.bpm, 2) + " BPM from PPQ " + juce::String (startPpq, 2)
                                     : "own clock at " + parameters.currentText ("tempo") + " BPM";

    return "steps " + patternText (clock) + "   rate " + parameters.currentText ("rate") + "   " + clockText
           + "   " + parameters.currentText ("repeats") + "   gate " + parameters.currentText ("gate") + " %   mix "
           + parameters.currentText ("mix") + " %   level " + parameters.currentText ("level") + " dB";
}

juce::String settingsLine (const PluginParameters& parameters, const std::vector<std::pair<juce::String, juce::String>>& settings)
{
    juce::StringArray ids, applied;

    for (const auto& setting : settings)
        ids.addIfNotAlreadyThere (setting.first);

    for (const auto& textId : ids)
        applied.add (textId + "=" + parameters.currentText (textId));

    return "settings: " + applied.joinIntoString (" ");
}

juce::String summaryLine (const juce::File& outputFile, const AudioClip& input, const AudioClip& output, const StepTimeline& timeline, int clippedSamples)
{
    const auto bits = wavBitsFor (output);
    const auto numChannels = output.samples.getNumChannels();
    juce::String line;

    line << outputFile.getFullPathName() << ": " << juce::String ((double) output.samples.getNumSamples() / output.sampleRate, 2) << " s, "
         << juce::String (output.sampleRate, 0) << " Hz, " << (numChannels == 1 ? "mono" : "stereo") << ", "
         << (bits == 32 ? juce::String ("32-bit float") : juce::String (bits) + "-bit")
         << "; peak in " << peakText (peakOf (input.samples)) << ", out " << peakText (peakOf (output.samples))
         << "; " << (int) timeline.steps.size() << " steps played (" << timeline.count (StepTimeline::play) << " Play, "
         << timeline.count (StepTimeline::stutter) << " Stutter, " << timeline.count (StepTimeline::off) << " Off); "
         << clippedSamples << " samples clipped";

    return line;
}

float peakOf (const juce::AudioBuffer<float>& buffer)
{
    float peak = 0.0f;

    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
        peak = juce::jmax (peak, buffer.getMagnitude (channel, 0, buffer.getNumSamples()));

    return peak;
}

juce::String peakText (float peak)
{
    return peak > 0.0f ? juce::String (juce::Decibels::gainToDecibels (peak), 1) + " dBFS" : "silent";
}
