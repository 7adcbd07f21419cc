#pragma once

#include "plugin/OrvantiProcessor.h"
#include "support/ParameterSetting.h"
#include "support/ScriptedPlayHead.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

namespace EngineTest
{
constexpr int off = 0;
constexpr int play = 1;
constexpr int stutter = 2;

/** A distinct, repeatable input value for every channel and sample, so that a
    replayed slice can be traced back to the exact samples it came from. */
inline float inputSample (int channel, int64_t n)
{
    auto x = (uint32_t) n * 2654435761u + (uint32_t) channel * 40503u + 12345u;
    x ^= x >> 15;
    x *= 2246822519u;
    x ^= x >> 13;
    return (float) (x & 0xffffffu) / 16777216.0f - 0.5f;
}

/** The raised-cosine gate of one unit (a step, or a repeat of a Stutter step)
    at fraction t of the unit, from the design's formula. */
inline double gateEnvelope (double t, double gatePercent, double unitSamples, double sampleRate)
{
    const auto gateFraction = gatePercent / 100.0;

    if (t >= gateFraction)
        return 0.0;

    const auto fade = std::min (sampleRate * 0.003 / unitSamples, gateFraction * 0.25);
    const auto x = std::clamp (std::min ((gateFraction - t) / fade, t / fade), 0.0, 1.0);
    return 0.5 - 0.5 * std::cos (juce::MathConstants<double>::pi * x);
}

/** A processor fed with inputSample(), block by block, with a play head. */
class EngineHarness
{
public:
    explicit EngineHarness (int channels = 2)
        : numChannels (channels)
    {
        processor.setPlayHead (&playHead);
    }

    /** Sets a parameter through its own object, in its own units (a choice by item index). */
    void set (const juce::String& id, float value) { TestSupport::setInOwnUnits (processor, id, value); }

    void setPattern (const std::array<int, 16>& modes)
    {
        for (int n = 1; n <= 16; ++n)
            set ("step" + juce::String (n), (float) modes[(size_t) (n - 1)]);
    }

    void setAllSteps (int mode)
    {
        std::array<int, 16> modes;
        modes.fill (mode);
        setPattern (modes);
    }

    void prepare (double newSampleRate)
    {
        sampleRate = newSampleRate;
        processor.prepareToPlay (newSampleRate, 512);
    }

    /** Processes the next numSamples of the input and returns the output block. */
    juce::AudioBuffer<float> process (int numSamples)
    {
        juce::AudioBuffer<float> buffer (numChannels, numSamples);

        for (int c = 0; c < numChannels; ++c)
            for (int k = 0; k < numSamples; ++k)
                buffer.setSample (c, k, inputSample (c, inputPosition + k));

        juce::MidiBuffer midi;
        processor.processBlock (buffer, midi);

        inputPosition += numSamples;
        playHead.advance (numSamples, sampleRate);
        return buffer;
    }

    using Output = std::vector<std::vector<float>>;

    /** Processes numSamples in blocks whose sizes cycle through blockSizes;
        returns the output, one vector per channel. */
    Output run (int numSamples, const std::vector<int>& blockSizes = { 512 })
    {
        Output output ((size_t) numChannels);

        for (auto& channel : output)
            channel.reserve ((size_t) numSamples);

        for (size_t b = 0, done = 0; (int) done < numSamples; ++b)
        {
            const auto length = std::min (blockSizes[b % blockSizes.size()], numSamples - (int) done);
            const auto block = process (length);

            for (int c = 0; c < numChannels; ++c)
                output[(size_t) c].insert (output[(size_t) c].end(), block.getReadPointer (c), block.getReadPointer (c) + length);

            done += (size_t) length;
        }

        return output;
    }

    /** Processes numSamples one sample per block and returns currentStep after each. */
    std::vector<int> stepsPerSample (int numSamples)
    {
        std::vector<int> steps;

        for (int k = 0; k < numSamples; ++k)
        {
            process (1);
            steps.push_back (processor.currentStep.load());
        }

        return steps;
    }

    OrvantiProcessor processor;
    TestSupport::ScriptedPlayHead playHead;
    int numChannels;
    double sampleRate = 44100.0;
    int64_t inputPosition = 0;
};
} // namespace EngineTest
