#pragma once

#include "engine/LiveStatus.h"
#include "engine/OrvantiEngine.h"
#include "engine/ParameterFacts.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>

/** The plug-in's audio processor: buses, parameters, the live status that the
    editor shows, and the host's side of the sound engine, which it owns.

    The audio callbacks read the parameters and the play head and hand the
    engine plain values; saving and restoring state lives in
    plugin/StateInformation.cpp.
*/
class OrvantiProcessor : public juce::AudioProcessor
{
public:
    OrvantiProcessor();
    ~OrvantiProcessor() override;

    //==============================================================================
    const juce::String getName() const override;

    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midiMessages) override;
    using juce::AudioProcessor::processBlock;

    double getTailLengthSeconds() const override { return 2.0; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    void reset() override;

    //==============================================================================
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override { return true; }

    //==============================================================================
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}

    //==============================================================================
    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    //==============================================================================
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    //==============================================================================
    /** The parameters, for tests and benchmarks. */
    juce::AudioProcessorValueTreeState& getValueTreeState() noexcept { return parameters; }

    /** The engine and the live status it writes, read-only: for tests and benchmarks. */
    const OrvantiEngine& getEngine() const noexcept { return engine; }
    const LiveStatus& getLiveStatus() const noexcept { return liveStatus; }

private:
    /** The raw values the audio callbacks read, filled in this order: the engine's
        step values, then the controls (tempo, gate, mix, level: the group the engine
        smooths) and the options (clock, rate, repeats) read once per block, each
        indexed as its table in engine/ParameterFacts.h. */
    struct RawValues
    {
        OrvantiEngine::StepValues steps {};
        std::array<std::atomic<float>*, OrvantiParameters::controls.size()> controls {};
        std::array<std::atomic<float>*, OrvantiParameters::options.size()> options {};

        float load (OrvantiParameters::Control control) const noexcept { return controls[(size_t) control]->load(); }
        float load (OrvantiParameters::Option option) const noexcept { return options[(size_t) option]->load(); }
    };

    // Tests reach the raw values and write the status through tests/support/ProcessorInternals.h.
    friend struct ProcessorInternals;

    /** This block's settings from the parameters and, in Host mode, the play head. */
    OrvantiEngine::BlockSettings readBlockSettings() noexcept;
    OrvantiEngine::Controls currentControls() const noexcept;

    juce::AudioProcessorValueTreeState parameters;
    RawValues rawValues;
    LiveStatus liveStatus;
    OrvantiEngine engine { rawValues.steps, liveStatus };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OrvantiProcessor)
};
