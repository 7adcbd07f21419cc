#include "OfflineRender.h"

#include "ProgressBar.h"

juce::AudioBuffer<float> renderThrough (juce::AudioProcessor& plugin,
    const juce::AudioBuffer<float>& input,
    int extraSamples,
    int blockSize,
    TransportPlayHead* playHead,
    bool showProgress)
{
    const auto numChannels = input.getNumChannels();
    const auto length = input.getNumSamples() + extraSamples;

    // The plug-in works in place on the output, which starts as the input
    // followed by silence.
    juce::AudioBuffer<float> output (numChannels, length);
    output.clear();

    for (int channel = 0; channel < numChannels; ++channel)
        output.copyFrom (channel, 0, input, channel, 0, input.getNumSamples());

    juce::MidiBuffer midi;
    ProgressBar progress (length, showProgress);

    for (int start = 0; start < length; start += blockSize)
    {
        const auto numSamples = juce::jmin (blockSize, length - start);
        juce::AudioBuffer<float> block (output.getArrayOfWritePointers(), numChannels, start, numSamples);

        if (playHead != nullptr)
            playHead->moveTo (start);

        plugin.processBlock (block, midi);
        midi.clear();
        progress.update (start + numSamples);
    }

    return output;
}
