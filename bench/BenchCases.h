#pragma once

#include "ReferenceEngine.h"
#include "engine/ParameterFacts.h"
#include "support/ScriptedPlayHead.h"

#include <cmath>
#include <cstring>
#include <vector>

/** What the benchmarks play: the default pattern, every step Play, every step
    Stutter with 8 repeats at 1/32, and the default pattern on a playing host
    transport. */
enum class BenchCase
{
    defaultPattern,
    allPlay,
    allStutter8At32,
    hostPlaying
};

struct NamedBenchCase
{
    const char* name;
    BenchCase benchCase;
};

/** The cases under the names the benchmarks and callgrind.sh give them. */
inline constexpr NamedBenchCase namedBenchCases[] {
    { "Default", BenchCase::defaultPattern },
    { "AllPlay", BenchCase::allPlay },
    { "AllStutter8At1_32", BenchCase::allStutter8At32 },
    { "HostPlaying", BenchCase::hostPlaying },
};

/** A second of guitar-like input (tones and noise), looped block by block. */
class BenchInput
{
public:
    explicit BenchInput (double sampleRate)
        : length ((int) sampleRate)
    {
        for (auto& channel : channels)
            channel.resize ((size_t) length);

        uint32_t noise = 22222;
        for (int k = 0; k < length; ++k)
            for (int c = 0; c < 2; ++c)
            {
                noise = noise * 1664525u + 1013904223u;
                const auto t = k / sampleRate;
                channels[c][(size_t) k] = 0.4f * (float) std::sin (6.283185307179586 * (110.0 + 36.7 * c) * t)
                                          + 0.1f * ((float) (noise >> 9) / 8388608.0f - 1.0f);
            }
    }

    /** Copies the next block of input into `buffer`. */
    void fill (juce::AudioBuffer<float>& buffer)
    {
        const int n = buffer.getNumSamples();
        if (position + n > length)
            position = 0;

        for (int c = 0; c < buffer.getNumChannels(); ++c)
            std::memcpy (buffer.getWritePointer (c), channels[c].data() + position, sizeof (float) * (size_t) n);

        position += n;
    }

private:
    std::vector<float> channels[2];
    int length;
    int position = 0;
};

/** The parameters a case sets (by text ID, in their own units) before it
    is prepared, and whether it plays on a moving host transport. */
template <typename Set>
bool setUpCase (BenchCase benchCase, Set&& set)
{
    if (benchCase == BenchCase::allPlay || benchCase == BenchCase::allStutter8At32)
        for (int n = 1; n <= OrvantiParameters::numSteps; ++n)
            set (OrvantiParameters::stepId (n), benchCase == BenchCase::allPlay ? 1.0f : 2.0f);

    if (benchCase == BenchCase::allStutter8At32)
    {
        set ("rate", 3.0f);
        set ("repeats", 3.0f);
    }

    if (benchCase == BenchCase::hostPlaying)
        set ("clock", 1.0f);

    return benchCase == BenchCase::hostPlaying;
}

/** The literal reference implementation, set up for one case. */
class ReferenceBench
{
public:
    ReferenceBench (BenchCase benchCase, double rate, int blockSize)
        : sampleRate (rate)
        , buffer (2, blockSize)
        , input (rate)
    {
        hostPlaying = setUpCase (benchCase, [this] (const juce::String& id, float plainValue)
            { setReferenceParameter (id, plainValue); });

        if (hostPlaying)
            reference.playHead = &playHead;

        reference.prepareToPlay (sampleRate);
    }

    void processNextBlock()
    {
        input.fill (buffer);
        reference.processBlock (buffer);

        if (hostPlaying)
            playHead.advance (buffer.getNumSamples(), sampleRate);
    }

private:
    void setReferenceParameter (const juce::String& id, float plainValue)
    {
        auto& p = reference.parameters;

        if (id.startsWith ("step"))
            p.steps[(size_t) (id.substring (4).getIntValue() - 1)] = plainValue;
        else if (id == "rate")
            p.rate = plainValue;
        else if (id == "repeats")
            p.repeats = plainValue;
        else if (id == "clock")
            p.clock = plainValue;
    }

    const double sampleRate;
    ReferenceEngine reference;
    TestSupport::ScriptedPlayHead playHead; // at 120 BPM, moved on by every block
    bool hostPlaying = false;
    juce::AudioBuffer<float> buffer;
    BenchInput input;
};
