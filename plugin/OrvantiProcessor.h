#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <limits>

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
    /** The sample stage's values that follow from the smoothed gate, mix and level
        and the step length: fractions, gains and the fade of each unit. */
    struct StageControls
    {
        float levelGain;
        float mixAmount;
        double gateFraction;
        double stepFade;   // fade of a step, as a fraction of it
        double repeatFade; // fade of a Stutter repeat, as a fraction of it
    };

    /** The sample stage for a run of up to `maxLength` samples, in two halves: per
        sample, the gate envelope and the wet source before the envelope; then per
        channel, the mix, level and engage fade of the whole run. */
    struct StageRun
    {
        static constexpr int maxLength = 256;
        static constexpr int maxChannels = 2;

        float envelope[maxLength];
        float source[maxChannels][maxLength]; // the input (Play), the read slice (Stutter) or 0
        float mixAmount[maxLength];           // the last three only while a smoother ramps
        float levelGain[maxLength];
        float engage[maxLength];
    };

    StageControls stageControlsFor (float gate, float mix, float level, double samplesPerStep, int repeatCount) noexcept;

    /** First half of the sample stage for sample `k` of the block (`j` of the run). */
    template <int numChannels>
    void gateAndSource (StageRun& run,
        int j,
        float* const* channels,
        int k,
        int stepMode,
        double stepFraction,
        int repeatCount,
        const StageControls& controls) noexcept;

    /** Records the input of block samples `first` to `end` - 1 into the history ring. */
    template <int numChannels>
    void recordInput (float* const* channels, int first, int end) noexcept;

    /** Second half of the sample stage: mix, level and engage for `length` samples
        of the block from `first`. */
    template <bool smoothersSteady, int numChannels>
    void mixRun (const StageRun& run, float* const* channels, int first, int length, const StageControls& controls, float engage) noexcept;

    /** Caches of the sample stage. Each keeps a result of the stage's formulas with
        the exact inputs it came from, so a hit gives the same bits as computing it
        afresh; a key that is NaN never hits. */
    struct SampleStageCache
    {
        float levelKey = std::numeric_limits<float>::quiet_NaN();
        float levelGain = 0.0f;

        double samplesPerStepKey = std::numeric_limits<double>::quiet_NaN();
        double fadeSamplesKey = std::numeric_limits<double>::quiet_NaN();
        int repeatCountKey = 0;
        double stepFadeRatio = 0.0;   // fadeSamples / samplesPerStep
        double repeatSamples = 0.0;   // samplesPerStep / repeatCount
        double repeatFadeRatio = 0.0; // fadeSamples / repeatSamples
    };

    SampleStageCache stageCache;

    /** What the per-sample loop takes from the per-block part of processBlock. */
    struct BlockClock
    {
        bool hostMode;
        bool running;
        int stepsPerBeat;
        int repeatCount;
        float blockBpm;
        double hostStepPosition;
        double hostStepsPerSample;
    };

    /** The per-sample loop. With `smoothersSteady` no smoother ramps in this block,
        so each one's value is its target on every sample. At most two channels:
        the history has two. */
    template <bool smoothersSteady, int numChannels>
    void runSamples (juce::AudioBuffer<float>& buffer, const BlockClock& clock) noexcept;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OrvantiProcessor)
};
