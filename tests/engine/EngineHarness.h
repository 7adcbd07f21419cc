#pragma once

#include "engine/ChoiceReading.h"
#include "engine/LiveStatus.h"
#include "engine/OrvantiEngine.h"
#include "plugin/ParameterLayout.h"
#include "support/ParameterSetting.h"
#include "support/ScriptedPlayHead.h"

#include <array>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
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

/** The engine on its own, fed with inputSample() block by block: it owns the
    raw values the processor would hand over and the live status, and builds
    each block's settings from them and a scripted host transport. */
class EngineHarness
{
public:
    explicit EngineHarness (int channels = 2)
        : numChannels (channels)
    {
        using namespace OrvantiParameters;

        for (int n = 1; n <= numSteps; ++n)
        {
            stepValues[(size_t) (n - 1)] = &values[stepId (n)];
            values[stepId (n)].store ((float) defaultPattern[(size_t) (n - 1)]);
        }

        for (const auto& option : options)
            values[option.id].store ((float) option.defaultIndex);

        // Each control's raw value as the processor's value tree state starts it.
        for (size_t i = 0; i < controls.size(); ++i)
        {
            const auto& control = controls[i];
            auto& parameter = *(controlParameters[i] = std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { control.id, 1 }, control.name, control.minimum, control.maximum, control.defaultValue));
            values[control.id].store (parameter.convertFrom0to1 (parameter.getDefaultValue()));
        }
    }

    /** Sets a parameter in its own units (a choice by item index) to the raw
        value the processor would then read: a control goes through a parameter
        object like the processor's, and is read back as its value tree state
        reads it, which keeps the old value when the new one is approximately equal. */
    void set (const juce::String& id, float value)
    {
        jassert (values.count (id) == 1);

        for (size_t i = 0; i < OrvantiParameters::controls.size(); ++i)
        {
            if (id == OrvantiParameters::controls[i].id)
            {
                auto& parameter = *controlParameters[i];
                parameter.setValueNotifyingHost (parameter.convertTo0to1 (value));
                value = parameter.convertFrom0to1 (parameter.getValue());

                if (juce::approximatelyEqual (values[id].load(), value))
                    return;
            }
        }

        values[id].store (value);
    }

    void setPattern (const std::array<int, OrvantiParameters::numSteps>& modes)
    {
        for (int n = 1; n <= OrvantiParameters::numSteps; ++n)
            set (OrvantiParameters::stepId (n), (float) modes[(size_t) (n - 1)]);
    }

    void setAllSteps (int mode)
    {
        std::array<int, OrvantiParameters::numSteps> modes;
        modes.fill (mode);
        setPattern (modes);
    }

    /** Prepares the engine at `newSampleRate`, at which the transport then moves. */
    void prepare (double newSampleRate)
    {
        sampleRate = newSampleRate;
        prepareEngineOnly (newSampleRate);
    }

    /** Prepares the engine alone: the transport keeps moving at the old rate. */
    void prepareEngineOnly (double newSampleRate) { engine.prepare (newSampleRate, currentControls(), hostMode()); }

    /** Processes the next numSamples of the input and returns the output block. */
    juce::AudioBuffer<float> process (int numSamples)
    {
        juce::ScopedNoDenormals noDenormals;
        juce::AudioBuffer<float> buffer (numChannels, numSamples);

        for (int c = 0; c < numChannels; ++c)
            for (int k = 0; k < numSamples; ++k)
                buffer.setSample (c, k, inputSample (c, inputPosition + k));

        engine.process (buffer, [this]
            { return blockSettings(); });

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
            steps.push_back (status.currentStep.load());
        }

        return steps;
    }

    TestSupport::ScriptedPlayHead playHead;
    bool hasPlayHead = true; // without one, Host mode gets no position at all
    int numChannels;
    double sampleRate = 44100.0;
    int64_t inputPosition = 0;

private:
    float raw (const char* id) const { return values.at (id).load(); }

    bool hostMode() const { return OrvantiChoices::readHostMode (raw ("clock")); }

    OrvantiEngine::Controls currentControls() const { return { raw ("tempo"), raw ("gate"), raw ("mix"), raw ("level") }; }

    /** The block's settings from the raw values and the transport, as the processor reads them. */
    OrvantiEngine::BlockSettings blockSettings() const
    {
        return OrvantiEngine::BlockSettings::of (currentControls(), raw ("rate"), raw ("repeats"), raw ("clock"), hasPlayHead ? &playHead : nullptr);
    }

    std::map<juce::String, std::atomic<float>> values;
    std::array<std::unique_ptr<juce::RangedAudioParameter>, OrvantiParameters::controls.size()> controlParameters; // built as the layout builds them
    OrvantiEngine::StepValues stepValues {};

public:
    LiveStatus status;
    OrvantiEngine engine { stepValues, status };
};
} // namespace EngineTest
