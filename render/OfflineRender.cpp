/*
 * Pulls the input in blocks, adds the silent tail, runs each block through the plug-in in place
 * and passes it to the sinks. The unprocessed samples go to their sinks before the plug-in runs
 * and the processed ones after it. Until the end of a pass, totals.length is the position of the
 * block's first sample.
 */
#include "OfflineRender.h"

RenderTotals renderThrough (juce::AudioProcessor& plugin,
    AudioInput& input,
    juce::int64 extraSamples,
    int blockSize,
    TransportPlayHead* playHead,
    const RenderSinks& sinks)
{
    const auto numChannels = input.numChannels;
    juce::AudioBuffer<float> block (numChannels, blockSize), part (numChannels, blockSize);
    juce::MidiBuffer midi;
    RenderTotals totals;
    auto inputEnded = false;

    for (;;)
    {
        // Fill the block with input while there is any, then with silence.
        auto fromInput = 0;

        // A short read does not end the input; only a read of 0 does.
        while (! inputEnded && fromInput < blockSize)
        {
            const auto count = input.read (part, blockSize - fromInput);

            for (int channel = 0; channel < numChannels; ++channel)
                block.copyFrom (channel, fromInput, part, channel, 0, count);

            fromInput += count;
            inputEnded = count == 0;
        }

        const auto tailDone = totals.length - totals.inputLength;
        // With blocks of 512, 1000 input samples and 300 extra, the passes are 512 input, then 488
        // input and 24 silence, then 276 silence.
        const auto silence = inputEnded ? (int) juce::jmin ((juce::int64) (blockSize - fromInput), extraSamples - tailDone) : 0;
        const auto numSamples = fromInput + silence;

        if (numSamples == 0)
            break;

        block.clear (fromInput, silence);

        // Must come before processBlock, which overwrites these samples.
        if (sinks.inputCopy != nullptr)
            sinks.inputCopy->write (block, fromInput);

        totals.input.add (block, fromInput);
        sinks.inputPeaks.add (block, fromInput, totals.length);

        if (playHead != nullptr)
            playHead->moveTo (totals.length);

        // Shares the block's memory and shows the plug-in just numSamples, which matters for a
        // shorter last block.
        juce::AudioBuffer<float> view (block.getArrayOfWritePointers(), numChannels, numSamples);
        plugin.processBlock (view, midi);
        // Events the plug-in put out would otherwise be fed back to it with the next block.
        midi.clear();

        totals.output.add (view, numSamples);
        sinks.outputPeaks.add (view, numSamples, totals.length);
        sinks.output.write (view, numSamples);

        totals.inputLength += fromInput;
        totals.length += numSamples;
        sinks.progress.update (totals.length);
    }

    return totals;
}
