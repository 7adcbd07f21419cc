#pragma once

// The working types of the engine's stages, for the engine's own files only:
// the sample stage they lead to needs intrinsics (SampleStageLanes.h), which
// code that merely holds an engine must not compile.

#include "ChoiceReading.h"
#include "ExactCompare.h"
#include "OrvantiEngine.h"
#include "SampleStage.h"
#include "SegmentPositions.h"
#include "StepPosition.h"

#include <limits>

namespace OrvantiStages
{
/** What the per-sample part takes from the per-block part of process. */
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

/** Where a sample's position comes from, and the internal clock, which moves
    on every sample in both modes. */
struct SampleClock
{
    bool hostMode;
    double hostStepPosition;
    double hostStepsPerSample;
    double phase;         // livePhase while the block runs
    double liveIncrement; // steps per sample at this sample's tempo

    /** Host positions are computed afresh from the block start, not accumulated. */
    double positionAt (int k) const noexcept { return hostMode ? k * hostStepsPerSample + hostStepPosition : phase; }

    void advance() noexcept { phase = OrvantiStepPosition::wrapPhase (phase + liveIncrement); }
};

/** Samples `start` to `end` - 1 of the block: one step, one mode. */
struct StepSegment
{
    int start;
    int end;
    double stepFloor;
    int stepIndex;
    int stepMode;
};

/** The step and mode last entered; -1 for none. */
struct StepEntry
{
    int stepIndex;
    int stepMode;

    bool isEntry (const StepSegment& segment) const noexcept { return segment.stepIndex != stepIndex || segment.stepMode != stepMode; }
};

/** The step mode of a raw value, converted afresh only when its bits change
    (ReferenceComparison: RawValuesAtTheEdges). */
struct StepModeReader
{
    float raw = std::numeric_limits<float>::quiet_NaN();
    int mode = OrvantiChoices::readStepMode (raw);

    int read (float newRaw) noexcept
    {
        if (! OrvantiExact::sameBits (newRaw, raw))
            mode = OrvantiChoices::readStepMode (raw = newRaw);

        return mode;
    }
};

/** liveIncrement and samplesPerStep, worked out afresh only when the tempo
    changes (ReferenceComparison: LiveSmootherRamps). */
struct TempoQuotients
{
    double samplesPerMinute;
    int stepsPerBeat;
    float bpm = std::numeric_limits<float>::quiet_NaN();
    double liveIncrement = 0.0;
    double samplesPerStep = 0.0;

    void update (float sampleBpm) noexcept
    {
        if (! OrvantiExact::sameValue (sampleBpm, bpm))
        {
            bpm = sampleBpm;
            liveIncrement = (double) sampleBpm * stepsPerBeat / samplesPerMinute;
            samplesPerStep = samplesPerMinute / ((double) sampleBpm * stepsPerBeat);
        }
    }
};

/** The status as this block last stored it. A store that repeats the stored
    value is left out: no reader can tell. */
class StatusPublisher
{
public:
    explicit StatusPublisher (LiveStatus& liveStatus) noexcept
        : status (liveStatus)
    {
    }

    void publish (int step, float bpm) noexcept
    {
        if (step != publishedStep)
            status.currentStep.store (publishedStep = step, std::memory_order_relaxed);

        if (! OrvantiExact::sameBits (bpm, publishedBpm))
            status.currentBpm.store (publishedBpm = bpm, std::memory_order_relaxed);
    }

private:
    LiveStatus& status;
    int publishedStep = std::numeric_limits<int>::min();
    float publishedBpm = std::numeric_limits<float>::quiet_NaN();
};
} // namespace OrvantiStages
