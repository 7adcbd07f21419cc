/*
 * Copies the newest input from the history ring into the slice buffer in time order, with silence
 * in front when the history is still too short.
 */
#include "OrvantiEngine.h"

void OrvantiEngine::captureSlice (int length, int numChannels)
{
    sliceLength = length;

    const auto available = std::min (length, historyFilled);
    const auto historyLength = historyBuffer.getNumSamples();
    const auto silentFront = length - available;

    // The newest `available` samples end just before historyWritePosition; where
    // they wrap round the ring's end they come in two pieces.
    const auto firstSlot = historyWritePosition >= available ? historyWritePosition - available
                                                             : historyWritePosition - available + historyLength;
    // In a ring of 100 with the write position at 10 and 30 available, firstSlot is 80: 20 samples
    // come from there and 10 from slot 0 on.
    const auto firstPiece = std::min (available, historyLength - firstSlot);

    for (int c = 0; c < numChannels; ++c)
    {
        sliceBuffer.clear (c, 0, silentFront);

        auto* slice = sliceBuffer.getWritePointer (c, silentFront);
        const auto* history = historyBuffer.getReadPointer (c);

        juce::FloatVectorOperations::copy (slice, history + firstSlot, firstPiece);
        juce::FloatVectorOperations::copy (slice + firstPiece, history, available - firstPiece);
    }
}
