#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>

namespace TestSupport
{
/** A host transport that a test scripts block by block: it reports what the
    fields say, moves on by each block while playing, can loop, can leave out
    any part of its report, and can round its position to a grid of ticks per
    quarter note, as some hosts do. */
struct ScriptedPlayHead : public juce::AudioPlayHead
{
    juce::Optional<PositionInfo> getPosition() const override
    {
        if (! hasPosition)
            return {};

        PositionInfo info;
        info.setIsPlaying (playing);

        if (hasPpq)
            info.setPpqPosition (ticksPerQuarter > 0 ? std::round (ppq * ticksPerQuarter) / ticksPerQuarter : ppq);

        if (hasBpm)
            info.setBpm (bpm);

        if (timeInSamples >= 0)
            info.setTimeInSamples (timeInSamples);

        return info;
    }

    /** Moves the position on by one block while playing, as a host would. */
    void advance (int numSamples, double sampleRate)
    {
        if (! playing)
            return;

        ppq += numSamples * bpm / (60.0 * sampleRate);

        if (loopEnd > loopStart && ppq >= loopEnd)
            ppq -= loopEnd - loopStart;

        if (timeInSamples >= 0)
            timeInSamples += numSamples;
    }

    bool hasPosition = true;
    bool playing = true;
    bool hasPpq = true;
    bool hasBpm = true;
    double ppq = 0.0;
    double bpm = 120.0;
    int ticksPerQuarter = 0; // 0: exact positions
    double loopStart = 0.0;
    double loopEnd = 0.0;           // a loop runs while loopEnd > loopStart
    juce::int64 timeInSamples = -1; // below 0: not reported
};
} // namespace TestSupport
