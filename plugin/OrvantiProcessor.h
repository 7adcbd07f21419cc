#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>

/** The plug-in's audio processor: buses, parameters, the sound engine and the
    live status that the editor shows.

    The engine's callbacks (prepareToPlay, reset, processBlock and the stages
    they run) are members of this class and live in engine/; saving and
    restoring state lives in plugin/StateInformation.cpp.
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
    juce::AudioProcessorValueTreeState parameters;

    juce::AudioBuffer<float> historyBuffer;
    juce::AudioBuffer<float> sliceBuffer;

    std::array<std::atomic<float>*, 16> stepValues {};
    std::atomic<float>* tempoValue = nullptr;
    std::atomic<float>* gateValue = nullptr;
    std::atomic<float>* mixValue = nullptr;
    std::atomic<float>* levelValue = nullptr;
    std::atomic<float>* clockValue = nullptr;
    std::atomic<float>* rateValue = nullptr;
    std::atomic<float>* repeatsValue = nullptr;

    /** Smoothed tempo, gate, mix and level, in that order. */
    std::array<juce::SmoothedValue<float>, 4> controlSmoothers;
    /** 1 passes the processed signal, 0 the dry input. */
    juce::SmoothedValue<float> engageSmoother;

    std::atomic<int> currentStep { -1 };
    std::atomic<float> currentBpm { 120.0f };
    std::atomic<bool> clockRunning { false };

    double sampleRate = 44100.0;
    double livePhase = 0.0;
    double expectedHostStepPosition = 0.0;
    int historyWritePosition = 0;
    int historyFilled = 0;
    int sliceLength = 0;
    int lastStepIndex = -1;
    int lastStepMode = -1;
    int lastStepsPerBeat = -1;
    int lastRepeats = -1;
    bool hostWasRunning = false;
    bool lastHostMode = false;

    //==============================================================================
    /** Copies the newest `length` samples of history into the slice, padding the
        front with silence where the history holds less. */
    void captureSlice (int length, int numChannels);

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OrvantiProcessor)
};
