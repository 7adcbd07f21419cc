#include "RenderReport.h"

#include "TextNumbers.h"
#include "engine/ParameterFacts.h"

namespace
{
/** "3 Play, 1 Stutter, 0 Off". */
juce::String modeCountsText (const StepTimeline& timeline)
{
    juce::StringArray counts;

    for (const auto mode : { OrvantiParameters::play, OrvantiParameters::stutter, OrvantiParameters::off })
        counts.add (juce::String (timeline.count (mode)) + " " + OrvantiParameters::stepItems.textOf (mode));

    return counts.joinIntoString (", ");
}

juce::String patternText (const ClockSettings& clock)
{
    juce::String pattern;

    for (const auto mode : clock.modes)
        pattern << letterOf (mode);

    return pattern;
}

} // namespace

ClockSettings clockSettingsFor (const PluginParameters& parameters, double sampleRate, bool hostClock, double hostBpm, double startPpq)
{
    ClockSettings clock;
    clock.sampleRate = sampleRate;
    clock.stepsPerBeat = OrvantiParameters::options[OrvantiParameters::rateOption].items.meaningOf (parameters.currentIndex ("rate"));
    clock.bpm = hostClock ? hostBpm : (double) parameters.currentValue ("tempo");
    clock.startPosition = hostClock ? startPpq * clock.stepsPerBeat : 0.0;

    for (int n = 1; n <= OrvantiParameters::numSteps; ++n)
        clock.modes[(size_t) (n - 1)] = (OrvantiParameters::Mode) parameters.currentIndex (OrvantiParameters::stepId (n));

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

    // A parameter set twice keeps its first place but shows its current value: gate, mix, then
    // gate again gives one gate entry, followed by mix.
    for (const auto& setting : settings)
        ids.addIfNotAlreadyThere (setting.first);

    for (const auto& textId : ids)
        applied.add (textId + "=" + parameters.currentText (textId));

    return "settings: " + applied.joinIntoString (" ");
}

juce::String summaryLine (const RenderSummary& summary, const StepTimeline& timeline)
{
    juce::String line;

    line << summary.outputPath << ": " << juce::String ((double) summary.length / summary.sampleRate, 2) << " s, "
         << juce::String (summary.sampleRate, 0) << " Hz, " << (summary.numChannels == 1 ? "mono" : "stereo") << ", "
         << summary.outputFormat.describe();

    if (summary.outputFormat != summary.inputFormat)
        line << " (the input is " << summary.inputFormat.describe() << ")";

    line << "; peak in " << peakText (summary.input) << ", out " << peakText (summary.output)
         << "; " << countText ((juce::int64) timeline.steps.size(), "step", "steps") << " (" << modeCountsText (timeline) << "); "
         << countText (summary.clippedSamples, "sample", "samples") << " clipped";

    if (! summary.inputLengthStated)
        line << "; length not stated in the header: read to the end, " << countText (summary.inputLength, "sample", "samples");

    for (const auto& note : summary.inputNotes)
        line << "; " << note;

    if (summary.input.nonFinite > 0)
        line << "; input: " << countText (summary.input.nonFinite, "sample", "samples") << " NaN or infinite, passed to the plug-in as they are";

    if (summary.output.nonFinite > 0)
        line << "; output: " << countText (summary.output.nonFinite, "sample", "samples") << " NaN or infinite"
             << (summary.outputFormat.floatingPoint ? "" : " (NaN written as 0, infinity as full scale)");

    return line;
}

juce::String countText (juce::int64 count, const char* one, const char* many)
{
    return juce::String (count) + " " + (count == 1 ? one : many);
}

// Adds to what earlier calls gathered. The peak is shared by the channels, while non-finite values
// count per channel, so a NaN at the same place in both channels of a stereo block adds 2.
// numSamples must not exceed the block's length.
void SignalStats::add (const juce::AudioBuffer<float>& block, int numSamples)
{
    for (int channel = 0; channel < block.getNumChannels(); ++channel)
    {
        const auto* data = block.getReadPointer (channel);

        for (int i = 0; i < numSamples; ++i)
        {
            // Tested first, because one infinity would otherwise stay as the peak for good.
            if (std::isfinite (data[i]))
                peak = juce::jmax (peak, std::abs (data[i]));
            else
                ++nonFinite;
        }
    }
}

juce::String peakText (const SignalStats& stats)
{
    // Zero has no level in decibels, so it gets words instead. gainToDecibels stops at -100 dB, so
    // a peak of 0.000001 reads "-100.0 dBFS".
    if (stats.peak > 0.0f)
        return juce::String (juce::Decibels::gainToDecibels (stats.peak), 1) + " dBFS";

    return stats.nonFinite > 0 ? "no finite signal" : "silent";
}
