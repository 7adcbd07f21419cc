#pragma once

#include "engine/OrvantiEngine.h"

#include <juce_audio_processors/juce_audio_processors.h>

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
    /** The engine, read-only: for tests and benchmarks. */
    const OrvantiEngine& getEngine() const noexcept { return engine; }

    //==============================================================================
    juce::AudioProcessorValueTreeState parameters;

    OrvantiEngine::StepValues stepValues {};
    std::atomic<float>* tempoValue = nullptr;
    std::atomic<float>* gateValue = nullptr;
    std::atomic<float>* mixValue = nullptr;
    std::atomic<float>* levelValue = nullptr;
    std::atomic<float>* clockValue = nullptr;
    std::atomic<float>* rateValue = nullptr;
    std::atomic<float>* repeatsValue = nullptr;

    std::atomic<int> currentStep { -1 };
    std::atomic<float> currentBpm { 120.0f };
    std::atomic<bool> clockRunning { false };

private:
    OrvantiEngine::Controls currentControls() const noexcept;

    OrvantiEngine engine { stepValues, { currentStep, currentBpm, clockRunning } };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OrvantiProcessor)
};
