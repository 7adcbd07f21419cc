#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>

namespace TestSupport
{
/** A host transport that whoever plays the blocks moves on after each block. */
struct BlockPlayHead : public juce::AudioPlayHead
{
    virtual void advance (int numSamples, double sampleRate) = 0;
};

/** A host transport that a test scripts block by block: it reports what the
    fields say, moves on by each block while playing, can loop, can leave out
    any part of its report, can round its position to a grid of ticks per
    quarter note and can report a tempo other than the one it moves at, as
    some hosts and formats do. */
struct ScriptedPlayHead : public BlockPlayHead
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
            info.setBpm (reportedBpm > 0.0 ? reportedBpm : bpm);

        if (timeInSamples >= 0)
            info.setTimeInSamples (timeInSamples);

        return info;
    }

    /** Moves the position on by one block while playing, as a host would. */
    void advance (int numSamples, double sampleRate) override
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
    double reportedBpm = 0.0; // above 0: the tempo reported in place of bpm (LV2 carries a 32-bit float)
    int ticksPerQuarter = 0;  // 0: exact positions
    double loopStart = 0.0;
    double loopEnd = 0.0;           // a loop runs while loopEnd > loopStart
    juce::int64 timeInSamples = -1; // below 0: not reported
};
} // namespace TestSupport
