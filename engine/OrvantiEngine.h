#pragma once

#include "ChoiceReading.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <atomic>
#include <cmath>
#include <limits>
#include <optional>

/** The sound engine: the step clock and sequencer, and the gate, stutter and mix
    stages, evaluated sample by sample in place in the host's buffer.

    It knows nothing of the plug-in framework's processor or parameters: the
    processor hands it plain values once per block, and the step modes through
    the raw values of the step parameters, which the clock reads on every sample.
    It writes the live status into three atomics that the processor owns and the
    editor polls.
*/
class OrvantiEngine
{
public:
    /** The raw values of "step1" to "step16". */
    using StepValues = std::array<std::atomic<float>*, 16>;

    /** The live status: written here, read by the editor. */
    struct LiveStatus
    {
        std::atomic<int>& currentStep;
        std::atomic<float>& currentBpm;
        std::atomic<bool>& clockRunning;
    };

    /** The continuous controls' raw values: BPM, percent, percent and decibels. */
    struct Controls
    {
        float tempo;
        float gate;
        float mix;
        float level;
    };

    /** What the host's play head reported. */
    struct HostPosition
    {
        bool isPlaying = false;
        std::optional<double> ppqPosition;
        std::optional<double> bpm;
    };

    /** One block's settings, read by the processor from its parameters and play head. */
    struct BlockSettings
    {
        Controls controls;
        int stepsPerBeat;
        int repeatCount;
        bool hostMode;
        std::optional<HostPosition> hostPosition; // asked for in Host mode only; none without a play head or position
    };

    /** Indexes of controlSmoothers. */
    enum ControlSmoother
    {
        tempoSmoother = 0,
        gateSmoother,
        mixSmoother,
        levelSmoother
    };

    /** `stepValues` is read while the engine runs, so it must outlive it; the
        status fields too. */
    OrvantiEngine (const StepValues& stepValues, LiveStatus status);

    //==============================================================================
    /** Sizes the buffers for `sampleRate` and restarts everything, the smoothers
        at `current` with no ramp. */
    void prepare (double sampleRate, const Controls& current, bool hostMode);

    /** Back to the start of playback; the sizes and the smoothers stay. */
    void reset();

    /** Processes the buffer in place; a block before prepare passes unchanged. */
    void process (juce::AudioBuffer<float>& buffer, const BlockSettings& settings) noexcept;

    //==============================================================================
    /** Read-only view, for tests and benchmarks. */
    bool isPrepared() const noexcept { return historyBuffer.getNumSamples() > 0; }
    double getSampleRate() const noexcept { return sampleRate; }
    const juce::AudioBuffer<float>& getHistoryBuffer() const noexcept { return historyBuffer; }
    int getHistoryFilled() const noexcept { return historyFilled; }
    const juce::AudioBuffer<float>& getSliceBuffer() const noexcept { return sliceBuffer; }
    int getSliceLength() const noexcept { return sliceLength; }

private:
    /** Copies the newest `length` samples of history into the slice, padding the
        front with silence where the history holds less. */
    void captureSlice (int length, int numChannels);

    static bool isValidHostClock (const std::optional<HostPosition>& position) noexcept;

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
        double position[maxLength];    // in steps, for the samples that stay in one step
        double repeatPhase[maxLength]; // of a Stutter step
    };

    StageControls stageControlsFor (float gate, float mix, float level, double samplesPerStep, int repeatCount) noexcept;

    /** The slice as the stage reads it, taken afresh after each capture. */
    struct SliceView
    {
        const float* channels[StageRun::maxChannels];
        int length;
    };

    SliceView currentSlice() const noexcept
    {
        return { { sliceBuffer.getReadPointer (0), sliceBuffer.getReadPointer (1) }, sliceLength };
    }

    /** First half of the sample stage for sample `k` of the block (`j` of the run). */
    template <int numChannels>
    static void gateAndSource (StageRun& run,
        int j,
        float* const* channels,
        int k,
        int stepMode,
        double stepFraction,
        int repeatCount,
        const StageControls& controls,
        const SliceView& slice) noexcept;

    /** The first half of the sample stage for samples `j0` to `j1` - 1 of the run
        (block samples from `k0`), all in one Play step; with `positionsRise` their
        positions never fall. */
    template <int numChannels>
    static void playSource (StageRun& run, int j0, int j1, float* const* channels, int k0, double stepFloor, bool positionsRise, const StageControls& controls) noexcept;

    /** The same for one Off step. */
    template <int numChannels>
    static void offSource (StageRun& run, int j0, int j1) noexcept;

    /** The same for one Stutter step. */
    template <int numChannels>
    static void stutterSource (StageRun& run, int j0, int j1, double stepFloor, bool positionsRise, int repeatCount, const StageControls& controls, const SliceView& slice) noexcept;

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

    /** What the per-sample loop takes from the per-block part of process. */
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

    /** Where the per-sample loop takes the position from, and the internal clock,
        which moves on every sample in both modes. */
    struct SampleClock
    {
        bool hostMode;
        double hostStepPosition;
        double hostStepsPerSample;
        double phase;         // livePhase while the loop runs
        double liveIncrement; // steps per sample at this sample's tempo

        /** Host positions are computed afresh from the block start, not accumulated. */
        double positionAt (int k) const noexcept
        {
            return hostMode ? k * hostStepsPerSample + hostStepPosition : phase;
        }

        void advance() noexcept
        {
            // Below 16 the wrap subtracts 16 * floor (x / 16) = 0, so x stands.
            const auto x = phase + liveIncrement;
            phase = (x > 0.0 && x < 16.0) ? x : x - 16.0 * std::floor (x * 0.0625);
        }
    };

    /** The step a sample has just played, for the samples after it. */
    struct SameStep
    {
        double stepFloor;
        const std::atomic<float>& modeValue; // the step's parameter
        float modeRaw;                       // its raw value as that sample read it
        int repeatCount;
    };

    /** The positions whose step floor is `stepFloor`: from `low` up to but not
        including `high`. NaN bounds hold no position. */
    struct StepBounds
    {
        double stepFloor = std::numeric_limits<double>::quiet_NaN();
        double low = std::numeric_limits<double>::quiet_NaN();
        double high = std::numeric_limits<double>::quiet_NaN();
    };

    StepBounds stepBounds;

    /** The bounds of the step of `stepFloor`, kept while the step lasts. */
    const StepBounds& boundsOfStep (double stepFloor) noexcept;

    /** Renders the samples from `k` (before `runEnd`) whose position floors to the
        same step and whose step parameter still holds the same bits; returns the
        first sample that does not. */
    template <int stepMode, int numChannels>
    int sameStepRun (StageRun& run,
        int runStart,
        int runEnd,
        int k,
        float* const* channels,
        SampleClock& sampleClock,
        const SameStep& same,
        const StageControls& controls) noexcept;

    /** The per-sample loop. With `smoothersSteady` no smoother ramps in this block,
        so each one's value is its target on every sample. At most two channels:
        the history has two. */
    template <bool smoothersSteady, int numChannels>
    void runSamples (juce::AudioBuffer<float>& buffer, const BlockClock& clock) noexcept;

    //==============================================================================
    const StepValues& stepValues;
    std::atomic<int>& currentStep;
    std::atomic<float>& currentBpm;
    std::atomic<bool>& clockRunning;

    juce::AudioBuffer<float> historyBuffer;
    juce::AudioBuffer<float> sliceBuffer;

    /** Smoothed tempo, gate, mix and level, in that order (ControlSmoother). */
    std::array<juce::SmoothedValue<float>, 4> controlSmoothers;
    /** 1 passes the processed signal, 0 the dry input. */
    juce::SmoothedValue<float> engageSmoother;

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

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OrvantiEngine)
};
