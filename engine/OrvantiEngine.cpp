#include "OrvantiEngine.h"
#include "SampleStage.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace
{
constexpr auto relaxed = std::memory_order_relaxed;
} // namespace

OrvantiEngine::OrvantiEngine (const StepValues& steps, LiveStatus status)
    : stepValues (steps)
    , currentStep (status.currentStep)
    , currentBpm (status.currentBpm)
    , clockRunning (status.clockRunning)
{
}

bool OrvantiEngine::isValidHostClock (const std::optional<HostPosition>& position) noexcept
{
    if (! position.has_value() || ! position->isPlaying)
        return false;

    const auto& ppq = position->ppqPosition;
    const auto& bpm = position->bpm;

    if (! ppq.has_value() || ! bpm.has_value())
        return false;

    return std::isfinite (*ppq) && std::abs (*ppq) < 1.0e9
           && std::isfinite (*bpm) && *bpm >= 8.0 && *bpm <= 1000.0;
}

//==============================================================================
void OrvantiEngine::prepare (double newSampleRate, const Controls& current, bool hostMode)
{
    // A rate that is not a positive number, or whose four-second history would not
    // fit an int, must not reach the clock: the engine stays unprepared instead.
    const auto historyLengthInSamples = std::max (16.0, std::ceil (4.0 * newSampleRate));

    if (! std::isfinite (newSampleRate) || newSampleRate <= 0.0
        || historyLengthInSamples > (double) std::numeric_limits<int>::max())
    {
        historyBuffer.setSize (0, 0);
        sliceBuffer.setSize (0, 0);
        currentStep.store (-1);
        clockRunning.store (false);
        return;
    }

    sampleRate = newSampleRate;

    const auto historyLength = (int) historyLengthInSamples;
    historyBuffer.setSize (2, historyLength);
    sliceBuffer.setSize (2, historyLength);

    const std::array<float, 4> controlValues { current.tempo, current.gate, current.mix, current.level };

    for (size_t i = 0; i < controlSmoothers.size(); ++i)
    {
        controlSmoothers[i].reset (sampleRate, 0.02);
        controlSmoothers[i].setCurrentAndTargetValue (controlValues[i]);
    }

    engageSmoother.reset (sampleRate, 0.005);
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

    lastStepIndex = -1;
    lastStepMode = -1;
    lastStepsPerBeat = -1;
    lastRepeats = -1;

    hostWasRunning = false;
    lastHostMode = false;

    currentStep.store (-1);
    clockRunning.store (false);
}

//==============================================================================
void OrvantiEngine::process (juce::AudioBuffer<float>& buffer, const BlockSettings& settings) noexcept
{
    const auto numSamples = buffer.getNumSamples();

    if (numSamples == 0 || ! isPrepared())
        return;

    controlSmoothers[tempoSmoother].setTargetValue (settings.controls.tempo);
    controlSmoothers[gateSmoother].setTargetValue (settings.controls.gate);
    controlSmoothers[mixSmoother].setTargetValue (settings.controls.mix);
    controlSmoothers[levelSmoother].setTargetValue (settings.controls.level);

    const auto stepsPerBeat = settings.stepsPerBeat;
    const auto repeatCount = settings.repeatCount;
    const auto hostMode = settings.hostMode;

    auto running = ! hostMode;
    auto blockBpm = 120.0f;
    auto hostStepPosition = 0.0;
    auto hostStepsPerSample = 0.0;

    if (hostMode)
    {
        const auto& position = settings.hostPosition;

        if (isValidHostClock (position))
        {
            const auto hostBpm = *position->bpm;

            running = true;
            blockBpm = (float) hostBpm;
            hostStepPosition = *position->ppqPosition * stepsPerBeat;
            hostStepsPerSample = hostBpm * stepsPerBeat / (sampleRate * 60.0);

            // The prediction was made in the previous block's steps: compare like with like.
            if (stepsPerBeat != lastStepsPerBeat && lastStepsPerBeat > 0)
                expectedHostStepPosition = expectedHostStepPosition * stepsPerBeat / lastStepsPerBeat;

            // Hosts that report the position on a 1/1920-quarter grid disagree with
            // the prediction by up to a tick; only more than two ticks is a jump.
            const auto jumpTolerance = std::max ({ 2.0 * hostStepsPerSample, 0.00001, stepsPerBeat / 960.0 });

            if (! hostWasRunning || std::abs (hostStepPosition - expectedHostStepPosition) > jumpTolerance)
            {
                historyFilled = 0;
                sliceLength = 0;
                lastStepIndex = -1;
                lastStepMode = -1;
            }
        }
    }

    if (stepsPerBeat != lastStepsPerBeat || repeatCount != lastRepeats || hostMode != lastHostMode)
    {
        lastStepIndex = -1;
        lastStepMode = -1;
    }

    lastStepsPerBeat = stepsPerBeat;
    lastRepeats = repeatCount;
    lastHostMode = hostMode;

    hostWasRunning = hostMode && running;
    expectedHostStepPosition = numSamples * hostStepsPerSample + hostStepPosition;

    engageSmoother.setTargetValue (running ? 1.0f : 0.0f);
    clockRunning.store (running, relaxed);

    const BlockClock clock { hostMode, running, stepsPerBeat, repeatCount, blockBpm, hostStepPosition, hostStepsPerSample };

    const auto smoothersSteady = ! engageSmoother.isSmoothing()
                                 && std::none_of (controlSmoothers.begin(), controlSmoothers.end(), [] (const auto& s)
                                     { return s.isSmoothing(); });

    // Steady blocks, the common case, get a loop of their own.
    const auto numChannels = std::min (buffer.getNumChannels(), 2);

    if (smoothersSteady)
    {
        if (numChannels == 2)
            runSamples<true, 2> (buffer, clock);
        else if (numChannels == 1)
            runSamples<true, 1> (buffer, clock);
        else
            runSamples<true, 0> (buffer, clock);
    }
    else
    {
        if (numChannels == 2)
            runSamples<false, 2> (buffer, clock);
        else if (numChannels == 1)
            runSamples<false, 1> (buffer, clock);
        else
            runSamples<false, 0> (buffer, clock);
    }
}

template <bool smoothersSteady, int numChannels>
void OrvantiEngine::runSamples (juce::AudioBuffer<float>& buffer, const BlockClock& clock) noexcept
{
    const auto numSamples = buffer.getNumSamples();
    const auto historyLength = historyBuffer.getNumSamples();
    auto* const* channels = buffer.getArrayOfWritePointers();

    const auto samplesPerMinute = sampleRate * 60.0;
    const auto stepsPerBeat = clock.stepsPerBeat;
    const auto repeatCount = clock.repeatCount;
    const auto hostMode = clock.hostMode;
    const auto running = clock.running;
    const auto hostStepPosition = clock.hostStepPosition;
    const auto hostStepsPerSample = clock.hostStepsPerSample;

    // The tempo quotients change only when the tempo does; the stage's controls
    // only when a smoother moves.
    auto quotientsBpm = std::numeric_limits<float>::quiet_NaN();
    auto liveIncrement = 0.0;
    auto samplesPerStep = 0.0;

    const auto updateQuotients = [&] (float sampleBpm)
    {
        if (! OrvantiSampleStage::sameValue (sampleBpm, quotientsBpm))
        {
            quotientsBpm = sampleBpm;
            liveIncrement = (double) sampleBpm * stepsPerBeat / samplesPerMinute;
            samplesPerStep = samplesPerMinute / ((double) sampleBpm * stepsPerBeat);
        }
    };

    StageControls controls {};
    auto engage = 0.0f;
    auto steadyBpm = 0.0f;

    if constexpr (smoothersSteady)
    {
        // A smoother that does not ramp gives its target on every draw.
        steadyBpm = hostMode ? clock.blockBpm : controlSmoothers[tempoSmoother].getTargetValue();
        updateQuotients (steadyBpm);
        controls = stageControlsFor (controlSmoothers[gateSmoother].getTargetValue(),
            controlSmoothers[mixSmoother].getTargetValue(),
            controlSmoothers[levelSmoother].getTargetValue(),
            samplesPerStep,
            repeatCount);
        engage = engageSmoother.getTargetValue();

        // The tempo is the same on every sample of the block: one store says it.
        currentBpm.store (steadyBpm, relaxed);
    }

    auto modeRaw = std::numeric_limits<float>::quiet_NaN();
    auto modeOfRaw = OrvantiChoices::readStepMode (modeRaw);

    // A status store that repeats the stored value is left out: no reader can tell.
    auto publishedStep = std::numeric_limits<int>::min();
    auto publishedBpm = std::numeric_limits<float>::quiet_NaN();

    // The clock's own fields, kept in registers for the loop and stored back
    // after it; captureSlice reads none of them.
    SampleClock sampleClock { hostMode, hostStepPosition, hostStepsPerSample, livePhase, liveIncrement };
    auto enteredStep = lastStepIndex;
    auto enteredMode = lastStepMode;

    StageRun run;

    for (int runStart = 0; runStart < numSamples; runStart += StageRun::maxLength)
    {
        const auto runEnd = std::min (numSamples, runStart + StageRun::maxLength);

        // The history holds the input of the samples before this one.
        auto recordedUpTo = runStart;

        for (int k = runStart; k < runEnd;)
        {
            auto sampleBpm = steadyBpm;
            auto gate = 0.0f;
            auto mix = 0.0f;
            auto level = 0.0f;

            if constexpr (! smoothersSteady)
            {
                const auto tempo = controlSmoothers[tempoSmoother].getNextValue();
                gate = controlSmoothers[gateSmoother].getNextValue();
                mix = controlSmoothers[mixSmoother].getNextValue();
                level = controlSmoothers[levelSmoother].getNextValue();

                sampleBpm = hostMode ? clock.blockBpm : tempo;
                updateQuotients (sampleBpm);
                sampleClock.liveIncrement = liveIncrement;
            }

            const auto position = sampleClock.positionAt (k);

            // A position a hair below a whole step already counts as that step.
            const auto stepFloor = std::floor (position + 0.000000001);
            const auto n = (int64_t) stepFloor;
            const auto stepIndex = (int) (((n % 16) + 16) % 16);
            const auto stepFraction = std::max (position - stepFloor, 0.0);

            // The mode is a function of the raw value's bits alone: convert it
            // afresh only when they differ from the last ones read.
            const auto& modeValue = *stepValues[(size_t) stepIndex];
            const auto rawMode = modeValue.load (relaxed);

            if (! OrvantiSampleStage::sameBits (rawMode, modeRaw))
            {
                modeRaw = rawMode;
                modeOfRaw = OrvantiChoices::readStepMode (rawMode);
            }

            const auto stepMode = modeOfRaw;

            if (running && (stepIndex != enteredStep || stepMode != enteredMode))
            {
                if (stepMode == OrvantiChoices::stepStutter)
                {
                    auto length = juce::roundToInt (samplesPerStep / repeatCount);
                    length = length < 1 ? 1 : std::min (length, historyLength);

                    // The slice ends with the input just before this sample.
                    recordInput<numChannels> (channels, recordedUpTo, k);
                    recordedUpTo = k;
                    captureSlice (length, numChannels);
                }

                enteredStep = stepIndex;
                enteredMode = stepMode;
            }

            const auto j = k - runStart;

            if constexpr (! smoothersSteady)
            {
                controls = stageControlsFor (gate, mix, level, samplesPerStep, repeatCount);
                run.mixAmount[j] = controls.mixAmount;
                run.levelGain[j] = controls.levelGain;
                run.engage[j] = engageSmoother.getNextValue();
            }

            gateAndSource<numChannels> (run, j, channels, k, stepMode, stepFraction, repeatCount, controls, currentSlice());
            sampleClock.advance();

            const auto step = running ? stepIndex : -1;

            if (step != publishedStep)
                currentStep.store (publishedStep = step, relaxed);

            if constexpr (! smoothersSteady)
                if (! OrvantiSampleStage::sameBits (sampleBpm, publishedBpm))
                    currentBpm.store (publishedBpm = sampleBpm, relaxed);

            ++k;

            // In a steady block the samples that follow in the same step, with the
            // same raw mode, take the short path of sameStepRun.
            if constexpr (smoothersSteady)
            {
                const SameStep same { stepFloor, modeValue, modeRaw, repeatCount };

                if (stepMode == OrvantiChoices::stepPlay)
                    k = sameStepRun<OrvantiChoices::stepPlay, numChannels> (run, runStart, runEnd, k, channels, sampleClock, same, controls);
                else if (stepMode == OrvantiChoices::stepStutter)
                    k = sameStepRun<OrvantiChoices::stepStutter, numChannels> (run, runStart, runEnd, k, channels, sampleClock, same, controls);
                else
                    k = sameStepRun<OrvantiChoices::stepOff, numChannels> (run, runStart, runEnd, k, channels, sampleClock, same, controls);
            }
        }

        recordInput<numChannels> (channels, recordedUpTo, runEnd);
        mixRun<smoothersSteady, numChannels> (run, channels, runStart, runEnd - runStart, controls, engage);
    }

    livePhase = sampleClock.phase;
    lastStepIndex = enteredStep;
    lastStepMode = enteredMode;
}

template <int stepMode, int numChannels>
int OrvantiEngine::sameStepRun (StageRun& run,
    int runStart,
    int runEnd,
    int k,
    float* const* channels,
    SampleClock& sampleClock,
    const SameStep& same,
    const StageControls& controls) noexcept
{
    // Such a sample has the step index and the mode of the one before it: the
    // step-entry test fails and the published step stands, whether the clock runs
    // or not. The tempo, the stage's controls and the slice stay those of the
    // sample before.
    const auto first = k;

    // First the clock alone, sample after sample: it finds where the step ends
    // and keeps the positions for the stage.
    if (! sampleClock.hostMode)
    {
        // A live position x of this step, in (0, 16), is its own next phase
        // (the wrap subtracts 0), and it is within this step's bounds: one test.
        // (NaN bounds stay NaN through max and min, and no phase passes them.)
        const auto& bounds = boundsOfStep (same.stepFloor);
        const auto low = std::max (bounds.low, std::numeric_limits<double>::min());
        const auto high = std::min (bounds.high, 16.0);
        const auto& modeValue = same.modeValue;
        const auto modeRaw = same.modeRaw;
        const auto increment = sampleClock.liveIncrement;
        auto phase = sampleClock.phase;

        if (phase >= low && phase < high)
        {
            for (; k < runEnd; ++k)
            {
                // Still read on every sample; other bits leave it to the full path.
                if (! OrvantiSampleStage::sameBits (modeValue.load (relaxed), modeRaw))
                    break;

                run.position[k - runStart] = phase;

                const auto x = phase + increment;

                if (! (x >= low && x < high))
                {
                    // From this sample's phase, by the full formula.
                    sampleClock.phase = phase;
                    sampleClock.advance();
                    phase = sampleClock.phase;
                    ++k;
                    break;
                }

                phase = x;
            }
        }

        sampleClock.phase = phase;
    }
    else
    {
        auto clock = sampleClock;
        const auto stepFloor = same.stepFloor;
        const auto& modeValue = same.modeValue;
        const auto modeRaw = same.modeRaw;

        for (; k < runEnd; ++k)
        {
            const auto position = clock.positionAt (k);

            if (! juce::exactlyEqual (std::floor (position + 0.000000001), stepFloor))
                break;

            // Still read on every sample; other bits leave it to the full path.
            if (! OrvantiSampleStage::sameBits (modeValue.load (relaxed), modeRaw))
                break;

            run.position[k - runStart] = position;
            clock.advance();
        }

        sampleClock = clock;
    }

    // Then the first half of the sample stage for those samples.
    const auto j0 = first - runStart;
    const auto j1 = k - runStart;

    // A live phase that adds a positive increment never falls; nor does a host
    // position, k times a rate that is not negative plus the start.
    const auto positionsRise = sampleClock.hostMode ? sampleClock.hostStepsPerSample >= 0.0 : sampleClock.liveIncrement > 0.0;

    if constexpr (stepMode == OrvantiChoices::stepPlay)
        playSource<numChannels> (run, j0, j1, channels, first, same.stepFloor, positionsRise, controls);
    else if constexpr (stepMode == OrvantiChoices::stepStutter)
        stutterSource<numChannels> (run, j0, j1, same.stepFloor, positionsRise, same.repeatCount, controls, currentSlice());
    else
        offSource<numChannels> (run, j0, j1);

    return k;
}

const OrvantiEngine::StepBounds& OrvantiEngine::boundsOfStep (double stepFloor) noexcept
{
    if (juce::exactlyEqual (stepFloor, stepBounds.stepFloor))
        return stepBounds;

    // floor (p + 1e-9) >= m exactly when p + 1e-9, rounded, is at least m: a test
    // that is monotone in p. The first p that passes lies a few doubles from
    // m - 1e-9; it is found by stepping from there.
    const auto firstPositionOf = [] (double m)
    {
        const auto passes = [m] (double p)
        { return p + 0.000000001 >= m; };
        const auto lowest = -std::numeric_limits<double>::infinity();
        const auto highest = std::numeric_limits<double>::infinity();

        auto p = m - 0.000000001;

        for (int i = 0; i < 64 && passes (p); ++i)
            p = std::nextafter (p, lowest);

        for (int i = 0; i < 64 && ! passes (p); ++i)
            p = std::nextafter (p, highest);

        // Not found within the steps: no bound, so every sample takes the full path.
        return passes (p) && ! passes (std::nextafter (p, lowest)) ? p : std::numeric_limits<double>::quiet_NaN();
    };

    stepBounds = { stepFloor, firstPositionOf (stepFloor), firstPositionOf (stepFloor + 1.0) };
    return stepBounds;
}
