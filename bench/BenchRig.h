#pragma once

#include "ReferenceEngine.h"
#include "plugin/OrvantiProcessor.h"
#include "plugin/ParameterLayout.h"
#include "support/ParameterSetting.h"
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

/** The plug-in's processor, set up for one case. */
class ProcessorBench
{
public:
    ProcessorBench (BenchCase benchCase, double rate, int blockSize)
        : sampleRate (rate)
        , buffer (2, blockSize)
        , input (rate)
    {
        auto set = [this] (const juce::String& id, float plainValue)
        { TestSupport::setInOwnUnits (processor, id, plainValue); };

        if (benchCase == BenchCase::allPlay || benchCase == BenchCase::allStutter8At32)
            for (int n = 1; n <= OrvantiParameters::numSteps; ++n)
                set (OrvantiParameters::stepId (n), benchCase == BenchCase::allPlay ? 1.0f : 2.0f);

        if (benchCase == BenchCase::allStutter8At32)
        {
            set ("rate", 3.0f);
            set ("repeats", 3.0f);
        }

        if (benchCase == BenchCase::hostPlaying)
        {
            set ("clock", 1.0f);
            hostPlaying = true;
            processor.setPlayHead (&playHead);
        }

        processor.setRateAndBufferSizeDetails (sampleRate, blockSize);
        processor.prepareToPlay (sampleRate, blockSize);
    }

    void processNextBlock()
    {
        input.fill (buffer);
        processor.processBlock (buffer, midi);

        if (hostPlaying)
            playHead.advance (buffer.getNumSamples(), sampleRate);
    }

    /** Plays on for `seconds` before anything is measured. */
    void preroll (double seconds)
    {
        for (double done = 0.0; done < seconds; done += buffer.getNumSamples() / sampleRate)
            processNextBlock();
    }

private:
    const double sampleRate;
    OrvantiProcessor processor;
    TestSupport::ScriptedPlayHead playHead; // at 120 BPM, moved on by every block
    bool hostPlaying = false;
    juce::AudioBuffer<float> buffer;
    juce::MidiBuffer midi;
    BenchInput input;
};

/** The literal reference implementation, set up for one case. */
class ReferenceBench
{
public:
    ReferenceBench (BenchCase benchCase, double rate, int blockSize)
        : sampleRate (rate)
        , buffer (2, blockSize)
        , input (rate)
    {
        auto& p = reference.parameters;

        if (benchCase == BenchCase::allPlay || benchCase == BenchCase::allStutter8At32)
            p.steps.fill (benchCase == BenchCase::allPlay ? 1.0f : 2.0f);

        if (benchCase == BenchCase::allStutter8At32)
        {
            p.rate = 3.0f;
            p.repeats = 3.0f;
        }

        if (benchCase == BenchCase::hostPlaying)
        {
            p.clock = 1.0f;
            hostPlaying = true;
            reference.playHead = &playHead;
        }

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
    const double sampleRate;
    ReferenceEngine reference;
    TestSupport::ScriptedPlayHead playHead; // at 120 BPM, moved on by every block
    bool hostPlaying = false;
    juce::AudioBuffer<float> buffer;
    BenchInput input;
};
