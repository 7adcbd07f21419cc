#include "OrvantiEngine.h"

#include <algorithm>
#include <cstring>

void OrvantiEngine::recordInput (const float* const* channels, int numChannels, int first, int end) noexcept
{
    const auto historyLength = historyBuffer.getNumSamples();
    auto count = end - first;

    historyFilled = historyLength - historyFilled > count ? historyFilled + count : historyLength;

    // In ring order, piece by piece; a run longer than the ring overwrites itself
    // just as sample-by-sample writes would.
    while (count > 0)
    {
        const auto piece = std::min (count, historyLength - historyWritePosition);

        for (int c = 0; c < numChannels; ++c)
            std::memcpy (historyBuffer.getWritePointer (c, historyWritePosition), channels[c] + first, (size_t) piece * sizeof (float));

        historyWritePosition += piece;

        if (historyWritePosition == historyLength)
            historyWritePosition = 0;

        first += piece;
        count -= piece;
    }
}

void OrvantiEngine::captureSlice (int length, int numChannels) noexcept
{
    sliceLength = length;

    const auto available = std::min (length, historyFilled);
    const auto historyLength = historyBuffer.getNumSamples();
    const auto silentFront = length - available;

    // The newest `available` samples end just before historyWritePosition; where
    // they wrap round the ring's end they come in two pieces.
    const auto firstSlot = historyWritePosition >= available ? historyWritePosition - available
                                                             : historyWritePosition - available + historyLength;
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
