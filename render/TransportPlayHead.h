#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

/** A host transport that plays from `startPpq` at a fixed tempo in 4/4; the
    renderer moves it to the first sample of each block before processing it. */
class TransportPlayHead : public juce::AudioPlayHead
{
public:
    TransportPlayHead (double rate, double tempo, double startPosition)
        : sampleRate (rate)
        , bpm (tempo)
        , startPpq (startPosition)
    {
    }

    void moveTo (juce::int64 samplePosition) { position = samplePosition; }

    /** The transport's position in quarter notes at a sample. */
    double ppqAt (juce::int64 samplePosition) const { return startPpq + (double) samplePosition / sampleRate * bpm / 60.0; }

    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setIsPlaying (true);
        info.setBpm (bpm);
        info.setTimeSignature (TimeSignature { 4, 4 });
        info.setTimeInSamples (position);
        info.setTimeInSeconds ((double) position / sampleRate);
        info.setPpqPosition (ppqAt (position));
        info.setPpqPositionOfLastBarStart (std::floor (ppqAt (position) / 4.0) * 4.0);
        return info;
    }

private:
    double sampleRate, bpm, startPpq;
    juce::int64 position = 0;
};
