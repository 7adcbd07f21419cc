#include "OrvantiEngine.h"

#include <algorithm>
#include <cmath>
#include <limits>

OrvantiEngine::OrvantiEngine (const StepValues& steps, LiveStatus& liveStatus)
    : stepValues (steps)
    , status (liveStatus)
{
}

//==============================================================================
void OrvantiEngine::prepare (double newSampleRate, const Controls& current, bool hostMode)
{
    // A rate that is not a positive number, or whose four-second history would not
    // fit an int, must not reach the clock: the engine stays unprepared instead.
    const auto historyLengthInSamples = std::max ((double) minHistoryLength, std::ceil (historySeconds * newSampleRate));

    if (! std::isfinite (newSampleRate) || newSampleRate <= 0.0
        || historyLengthInSamples > (double) std::numeric_limits<int>::max())
    {
        // An empty history is what isPrepared tests for.
        historyBuffer.setSize (0, 0);
        sliceBuffer.setSize (0, 0);
        status.currentStep.store (-1);
        status.clockRunning.store (false);
        return;
    }

    sampleRate = newSampleRate;

    // 48000 Hz gives 192000 samples; the slice gets the same size because enterStep may capture up
    // to the whole history.
    const auto historyLength = (int) historyLengthInSamples;
    historyBuffer.setSize (2, historyLength);
    sliceBuffer.setSize (2, historyLength);

    // Indexed by ControlSmoother, so the order must match that enum.
    const float values[] { current.tempo, current.gate, current.mix, current.level };

    for (auto smoother : { tempoSmoother, gateSmoother, mixSmoother, levelSmoother })
    {
        controlSmoothers[smoother].reset (sampleRate, controlRampSeconds);
        controlSmoothers[smoother].setCurrentAndTargetValue (values[smoother]);
    }

    engageSmoother.reset (sampleRate, engageRampSeconds);
    // Host mode starts dry and fades in once blockClock finds the transport running.
    engageSmoother.setCurrentAndTargetValue (hostMode ? 0.0f : 1.0f);

    reset();
}

void OrvantiEngine::reset()
{
    historyBuffer.clear();
    sliceBuffer.clear();

    historyWritePosition = 0;
    historyFilled = 0;
    sliceLength = 0;
    livePhase = 0.0;
    expectedHostStepPosition = 0.0;
    lastHostStepPosition = 0.0;
    observedHostStepsPerSample = 0.0;
    hostDriftSteps = 0.0;
    lastHostQuartersPerSample = 0.0;
    lastHostBlockLength = 0;

    lastStepIndex = -1;
    lastStepMode = -1;
    lastStepsPerBeat = -1;
    lastRepeats = -1;

    hostWasRunning = false;
    lastHostMode = false;

    status.currentStep.store (-1);
    status.clockRunning.store (false);
}

//==============================================================================
OrvantiStepPosition::StepBounds OrvantiEngine::boundsFor (double stepFloor) noexcept
{
    // Kept while the step lasts: a search of a few dozen doubles per step, not per segment.
    if (! juce::exactlyEqual (stepFloor, stepBounds.stepFloor))
        stepBounds = OrvantiStepPosition::boundsOfStep (stepFloor);

    return stepBounds;
}
