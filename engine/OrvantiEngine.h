#pragma once

#include "LiveStatus.h"
#include "StageControls.h"
#include "StepPosition.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <atomic>
#include <optional>

/** The working types of the engine's stages, defined in engine/EngineStages.h,
    which only the engine's own files include. */
namespace OrvantiStages
{
struct BlockClock;
struct SampleClock;
struct StepSegment;
struct StepModeReader;
struct StepEntry;
struct TempoQuotients;
} // namespace OrvantiStages

namespace OrvantiSegmentPositions
{
class SegmentPositions;
}

/** The sound engine: the step clock and sequencer, and the gate, stutter and mix
    stages, evaluated sample by sample in place in the host's buffer.

    It knows nothing of the plug-in framework's processor or parameters: the
    processor hands it plain values once per block, and the step modes through
    the raw values of the step parameters, which the clock reads on every sample.
    It writes the live status that the processor owns and the editor polls.
*/
class OrvantiEngine
{
public:
    /** The raw values of "step1" to "step16". */
    using StepValues = std::array<std::atomic<float>*, OrvantiParameters::numSteps>;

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

        /** The parts of the host's report that the clock reads. */
        static HostPosition of (const juce::AudioPlayHead::PositionInfo& position)
        {
            const auto ppq = position.getPpqPosition();
            const auto tempo = position.getBpm();
            return { position.getIsPlaying(), ppq ? std::optional<double> (*ppq) : std::nullopt, tempo ? std::optional<double> (*tempo) : std::nullopt };
        }
    };

    /** One block's settings, read by the processor from its parameters and play head. */
    struct BlockSettings
    {
        Controls controls;
        int stepsPerBeat;
        int repeatCount;
        bool hostMode;
        std::optional<HostPosition> hostPosition; // asked for in Host mode only; none without a play head or position

        /** The settings of the choices' raw values ("rate", "repeats", "clock"), with
            the transport asked of `playHead` only when the clock follows it. */
        static BlockSettings of (const Controls& controls, float rateRaw, float repeatsRaw, float clockRaw, const juce::AudioPlayHead* playHead);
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
        status too. */
    OrvantiEngine (const StepValues& stepValues, LiveStatus& status);

    //==============================================================================
    /** Sizes the buffers for `sampleRate` and restarts everything, the smoothers
        at `current` with no ramp. */
    void prepare (double sampleRate, const Controls& current, bool hostMode);

    /** Back to the start of playback; the sizes and the smoothers stay. */
    void reset();

    /** Processes the buffer in place with the settings `readSettings()` returns.
        A block of no samples, or one before prepare, passes unchanged before they
        are read, so the host's play head is not asked for it. */
    template <typename ReadSettings>
    void process (juce::AudioBuffer<float>& buffer, ReadSettings&& readSettings) noexcept
    {
        if (buffer.getNumSamples() > 0 && isPrepared())
            processPrepared (buffer, readSettings());
    }

    //==============================================================================
    /** Read-only view, for tests and benchmarks. */
    bool isPrepared() const noexcept { return historyBuffer.getNumSamples() > 0; }
    double getSampleRate() const noexcept { return sampleRate; }
    const juce::AudioBuffer<float>& getHistoryBuffer() const noexcept { return historyBuffer; }
    int getHistoryFilled() const noexcept { return historyFilled; }
    const juce::AudioBuffer<float>& getSliceBuffer() const noexcept { return sliceBuffer; }
    int getSliceLength() const noexcept { return sliceLength; }

private:
    void processPrepared (juce::AudioBuffer<float>& buffer, const BlockSettings& settings) noexcept;

    //==============================================================================
    // The clock's and the buffers' constants.
    static constexpr double controlRampSeconds = 0.02;
    static constexpr double engageRampSeconds = 0.005;
    static constexpr double historySeconds = 4.0;
    static constexpr int minHistoryLength = 16;
    static constexpr float defaultBpm = 120.0f;
    static constexpr double minHostBpm = 8.0, maxHostBpm = 1000.0;
    static constexpr double hostPpqLimit = 1.0e9;
    static constexpr double minJumpSteps = 0.00001;
    // Hosts that report the position on a grid of 1/1920 quarter disagree with
    // the prediction by up to a tick; only more than two ticks is a jump.
    static constexpr double hostTicksPerQuarter = 1920.0, toleratedTicks = 2.0;
    // Hosts inside a tempo ramp may report a stale tempo while the position moves
    // at the true one; a transport that moved this much faster or slower than
    // reported still counts as moving on, not as jumping. Such a host's positions
    // are rounded to its tick grid too, and a speed seen over one block carries
    // that rounding into the prediction: there, only more than four ticks is a jump.
    static constexpr double maxTempoDisagreement = 4.0, toleratedTicksAtObservedSpeed = 4.0;

    static bool isValidHostClock (const std::optional<HostPosition>& position) noexcept;

    /** The per-block part of process: the control targets, the clock source and
        the resets a change of the settings or of the host's transport calls for. */
    OrvantiStages::BlockClock blockClock (const BlockSettings& settings, int numSamples) noexcept;

    /** The clock of a block that follows a playing host transport with a valid position. */
    OrvantiStages::BlockClock hostBlockClock (const HostPosition& position, const BlockSettings& settings) const noexcept;

    /** Whether the host's transport has just started or jumped away from where
        the previous block predicted it, at the reported tempo or at the speed
        the transport was last seen to move; the predictions are first brought
        into this block's steps. */
    bool transportStartedOrJumped (const OrvantiStages::BlockClock& clock) noexcept;

    /** The speed, in steps per sample, at which the transport moved from the last
        block's start to this one's, if it lies within maxTempoDisagreement of the
        reported speed; 0 otherwise. */
    double observedHostSpeed (const OrvantiStages::BlockClock& clock) const noexcept;

    /** Forgets the recorded input and the slice, as a start or jump of the transport does. */
    void forgetHistory() noexcept;

    /** Forgets the step last entered, so that the next segment enters its step afresh. */
    void forgetEnteredStep() noexcept;

    /** Segment by segment: the clock, the step entry, the source, then recording, the mix and the status. */
    template <int numChannels>
    void processSegments (juce::AudioBuffer<float>& buffer, const OrvantiStages::BlockClock& clock, bool smoothersRamp) noexcept;

    /** One sample's smoothed values: the stage's controls, the engage gain and
        the tempo, with the live clock's increment in `quotients`. */
    struct SampleValues
    {
        OrvantiSampleStage::StageControls controls;
        float engage;
        float bpm;
    };

    SampleValues drawSampleValues (const OrvantiStages::BlockClock& clock, OrvantiStages::TempoQuotients& quotients, double fadeSamples) noexcept;

    /** A step entry: on entering a Stutter step, the slice is captured from the
        input just before it. */
    template <int numChannels>
    void enterStep (const OrvantiStages::StepSegment& segment, OrvantiStages::StepEntry& entered, double samplesPerStep, int repeatCount) noexcept;

    /** The clock for the samples from `k` up to `limit`: the first by the formulas,
        then those that follow in its step with its mode's raw bits unchanged.
        Gives their positions to `positions` and moves `sampleClock` past the segment. */
    OrvantiStages::StepSegment clockSegment (int k, int limit, OrvantiStages::SampleClock& sampleClock, OrvantiStages::StepModeReader& modes, OrvantiSegmentPositions::SegmentPositions& positions) noexcept;

    /** The exact bounds of the step of `stepFloor`, cached. */
    OrvantiStepPosition::StepBounds boundsFor (double stepFloor) noexcept;

    /** Copies the newest `length` samples of history into the slice, padding the
        front with silence where the history holds less. */
    void captureSlice (int length, int numChannels) noexcept;

    /** Records the input of block samples `first` to `end` - 1 into the history ring. */
    void recordInput (const float* const* channels, int numChannels, int first, int end) noexcept;

    //==============================================================================
    const StepValues& stepValues;
    LiveStatus& status;

    juce::AudioBuffer<float> historyBuffer;
    juce::AudioBuffer<float> sliceBuffer;

    /** Smoothed tempo, gate, mix and level, in that order (ControlSmoother). */
    std::array<juce::SmoothedValue<float>, 4> controlSmoothers;
    /** 1 passes the processed signal, 0 the dry input. */
    juce::SmoothedValue<float> engageSmoother;

    OrvantiSampleStage::StageControlCache stageControlCache;
    OrvantiStepPosition::StepBounds stepBounds; // of the last segment's step

    double sampleRate = 44100.0;
    double livePhase = 0.0;
    double expectedHostStepPosition = 0.0;
    double lastHostStepPosition = 0.0;       // where the last block started, in steps
    double observedHostStepsPerSample = 0.0; // how fast it was seen to move before; 0: unknown
    double hostDriftSteps = 0.0;             // how far it moved off its reported tempo since that last changed
    double lastHostQuartersPerSample = 0.0;  // the tempo reported for the last block
    int lastHostBlockLength = 0;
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
