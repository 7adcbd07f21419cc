/*
 * Runs a 16-step sequencer over audio blocks, on its own tempo or the host's transport.
 * prepareToPlay sizes the buffers, sets the smoothers and then calls reset; an empty history makes
 * processBlock leave the audio untouched. For a block, processBlock settles the clock and whether
 * the current step must be entered afresh, and hands the result to runSamples as a BlockClock.
 * There a position gives a step, the step gives a mode, and entering a Stutter step calls
 * captureSlice. Step, tempo and running state are published through atomics.
 */
#include "SampleStage.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace
{
constexpr auto relaxed = std::memory_order_relaxed;

bool isValidHostClock (const juce::Optional<juce::AudioPlayHead::PositionInfo>& position)
{
    if (! position.hasValue() || ! position->getIsPlaying())
        return false;

    const auto ppq = position->getPpqPosition();
    const auto bpm = position->getBpm();

    if (! ppq.hasValue() || ! bpm.hasValue())
        return false;

    // Even at eight steps per beat, a position under 1e9 quarters stays below 8e9 steps: too many
    // for an int, but well within the int64_t that runSamples uses. The tempo becomes a divisor
    // there, so zero must not pass.
    return std::isfinite (*ppq) && std::abs (*ppq) < 1.0e9
           && std::isfinite (*bpm) && *bpm >= 8.0 && *bpm <= 1000.0;
}
} // namespace

//==============================================================================
void OrvantiProcessor::prepareToPlay (double newSampleRate, int)
{
    // A rate that is not a positive number, or whose four-second history would not
    // fit an int, must not reach the clock: the engine stays unprepared instead.
    const auto historyLengthInSamples = std::max (16.0, std::ceil (4.0 * newSampleRate));

    // A NaN rate gives a length of 16 above, because std::max keeps its first argument when the
    // comparison fails. The length test alone would let it through.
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

    // This order fixes the smoother indexes used in processBlock and runSamples: 0 tempo, 1 gate,
    // 2 mix, 3 level.
    const std::array<std::atomic<float>*, 4> controlValues { tempoValue, gateValue, mixValue, levelValue };

    for (size_t i = 0; i < controlSmoothers.size(); ++i)
    {
        controlSmoothers[i].reset (sampleRate, 0.02);
        // Snaps to the parameter's value, so playback does not open with a ramp. Later changes
        // take 20 ms, or 960 samples at 48 kHz.
        controlSmoothers[i].setCurrentAndTargetValue (controlValues[i]->load());
    }

    engageSmoother.reset (sampleRate, 0.005);
    // Live starts fully engaged because its clock needs no transport. Host starts at 0 and fades
    // in over 5 ms once processBlock finds a valid position.
    engageSmoother.setCurrentAndTargetValue (clockValue->load() < 0.5f ? 1.0f : 0.0f);

    // The qualified name runs this class's reset even if a derived class overrides it. It follows
    // the setSize calls because they do not promise zeroed samples.
    OrvantiProcessor::reset();
}

void OrvantiProcessor::reset()
{
    historyBuffer.clear();
    sliceBuffer.clear();

    historyWritePosition = 0;
    historyFilled = 0;
    sliceLength = 0;
    livePhase = 0.0;
    expectedHostStepPosition = 0.0;

    // No step index is -1, so the next running sample enters its step afresh, whatever its mode.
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
void OrvantiProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    juce::ScopedNoDenormals noDenormals;

    const auto numSamples = buffer.getNumSamples();

    if (numSamples == 0 || historyBuffer.getNumSamples() == 0)
        return;

    // Setting an unchanged target starts no new ramp, which is what lets the steady loop be chosen
    // below.
    controlSmoothers[0].setTargetValue (tempoValue->load());
    controlSmoothers[1].setTargetValue (gateValue->load());
    controlSmoothers[2].setTargetValue (mixValue->load());
    controlSmoothers[3].setTargetValue (levelValue->load());

    const auto stepsPerBeat = OrvantiParameters::readStepsPerBeat (rateValue->load());
    const auto repeatCount = OrvantiParameters::readRepeatCount (repeatsValue->load());
    const auto hostMode = OrvantiParameters::readHostMode (clockValue->load());

    // Live runs unconditionally; Host must earn it below. Without a valid transport the position
    // and increment stay 0, and 120 stands in as the tempo.
    auto running = ! hostMode;
    auto blockBpm = 120.0f;
    auto hostStepPosition = 0.0;
    auto hostStepsPerSample = 0.0;

    if (hostMode)
    {
        juce::Optional<juce::AudioPlayHead::PositionInfo> position;

        // With no play head the position stays empty, and isValidHostClock rejects it.
        if (auto* hostPlayHead = getPlayHead())
            position = hostPlayHead->getPosition();

        if (isValidHostClock (position))
        {
            const auto hostBpm = *position->getBpm();

            running = true;
            blockBpm = (float) hostBpm;
            // Quarter 2.5 at four steps per beat is step position 10.
            hostStepPosition = *position->getPpqPosition() * stepsPerBeat;
            hostStepsPerSample = hostBpm * stepsPerBeat / (sampleRate * 60.0);

            // The prediction was made in the previous block's steps: compare like with like.
            if (stepsPerBeat != lastStepsPerBeat && lastStepsPerBeat > 0)
                expectedHostStepPosition = expectedHostStepPosition * stepsPerBeat / lastStepsPerBeat;

            // Hosts that report the position on a 1/1920-quarter grid disagree with
            // the prediction by up to a tick; only more than two ticks is a jump.
            const auto jumpTolerance = std::max ({ 2.0 * hostStepsPerSample, 0.00001, stepsPerBeat / 960.0 });

            // At 120 BPM, 48 kHz and four steps per beat the tolerance is 4 / 960 = 0.00417 steps,
            // about 25 samples. Past it, the older input belongs to another place in the song: the
            // counts drop to 0 without clearing the buffers, and the step is entered again.
            if (! hostWasRunning || std::abs (hostStepPosition - expectedHostStepPosition) > jumpTolerance)
            {
                historyFilled = 0;
                sliceLength = 0;
                lastStepIndex = -1;
                lastStepMode = -1;
            }
        }
    }

    // A new rate gives the same step index another stretch of time, and a new repeat count another
    // slice length, so the step entered earlier no longer stands. This must come before the last
    // values are overwritten.
    if (stepsPerBeat != lastStepsPerBeat || repeatCount != lastRepeats || hostMode != lastHostMode)
    {
        lastStepIndex = -1;
        lastStepMode = -1;
    }

    lastStepsPerBeat = stepsPerBeat;
    lastRepeats = repeatCount;
    lastHostMode = hostMode;

    hostWasRunning = hostMode && running;
    // Where the next block should start if the tempo holds: 512 samples at 1/6000 step each take
    // position 10 to about 10.085. When the host clock is not running the value goes unused, since
    // hostWasRunning is then false and decides the jump test by itself.
    expectedHostStepPosition = numSamples * hostStepsPerSample + hostStepPosition;

    engageSmoother.setTargetValue (running ? 1.0f : 0.0f);
    clockRunning.store (running, relaxed);

    const BlockClock clock { hostMode, running, stepsPerBeat, repeatCount, blockBpm, hostStepPosition, hostStepsPerSample };

    // Tested only after all five targets are set; any earlier, a ramp starting in this block would
    // be missed.
    const auto smoothersSteady = ! engageSmoother.isSmoothing()
                                 && std::none_of (controlSmoothers.begin(), controlSmoothers.end(), [] (const auto& s)
                                     { return s.isSmoothing(); });

    // Steady blocks, the common case, get a loop of their own.
    const auto numChannels = std::min (buffer.getNumChannels(), 2);

    // Channels past the second are not processed. With no channels the loop still runs, so the
    // clock advances and the step is still published.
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

// Works in runs of at most StageRun::maxLength samples. Within a run the order matters:
// recordInput must take the input from the channels before mixRun gets them for the output.
template <bool smoothersSteady, int numChannels>
void OrvantiProcessor::runSamples (juce::AudioBuffer<float>& buffer, const BlockClock& clock) noexcept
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
            // At 120 BPM, four steps per beat and 48 kHz: 480 / 2880000 = 1/6000 step per sample,
            // and 6000 samples per step.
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
        steadyBpm = hostMode ? clock.blockBpm : controlSmoothers[0].getTargetValue();
        // Must precede stageControlsFor, which takes the samplesPerStep set here.
        updateQuotients (steadyBpm);
        controls = stageControlsFor (controlSmoothers[1].getTargetValue(),
            controlSmoothers[2].getTargetValue(),
            controlSmoothers[3].getTargetValue(),
            samplesPerStep,
            repeatCount);
        engage = engageSmoother.getTargetValue();

        // The tempo is the same on every sample of the block: one store says it.
        currentBpm.store (steadyBpm, relaxed);
    }

    auto modeRaw = std::numeric_limits<float>::quiet_NaN();
    // Key and mode start as a true pair, so even a stored value with these very NaN bits gets its
    // right mode.
    auto modeOfRaw = OrvantiParameters::readStepMode (modeRaw);

    // A status store that repeats the stored value is left out: no reader can tell.
    auto publishedStep = std::numeric_limits<int>::min();
    auto publishedBpm = std::numeric_limits<float>::quiet_NaN();

    // The clock's own fields, kept in registers for the loop and stored back
    // after it; captureSlice reads none of them.
    auto phase = livePhase;
    auto enteredStep = lastStepIndex;
    auto enteredMode = lastStepMode;

    StageRun run;

    for (int runStart = 0; runStart < numSamples; runStart += StageRun::maxLength)
    {
        const auto runEnd = std::min (numSamples, runStart + StageRun::maxLength);

        // The history holds the input of the samples before this one.
        auto recordedUpTo = runStart;

        for (int k = runStart; k < runEnd; ++k)
        {
            auto sampleBpm = steadyBpm;
            auto gate = 0.0f;
            auto mix = 0.0f;
            auto level = 0.0f;

            if constexpr (! smoothersSteady)
            {
                // Drawn in Host mode too, where the value goes unused; otherwise a tempo ramp
                // would never finish there and the steady loop would stay out of reach.
                const auto tempo = controlSmoothers[0].getNextValue();
                gate = controlSmoothers[1].getNextValue();
                mix = controlSmoothers[2].getNextValue();
                level = controlSmoothers[3].getNextValue();

                sampleBpm = hostMode ? clock.blockBpm : tempo;
                updateQuotients (sampleBpm);
            }

            // The host position is multiplied out from the block's start, so rounding errors do
            // not add up from sample to sample.
            const auto position = hostMode ? k * hostStepsPerSample + hostStepPosition : phase;

            // A position a hair below a whole step already counts as that step.
            const auto stepFloor = std::floor (position + 0.000000001);
            const auto n = (int64_t) stepFloor;
            // In C++ % keeps the sign, so positions before zero need the second wrap: -0.5 floors
            // to -1, and (-1 + 16) % 16 is step 15.
            const auto stepIndex = (int) (((n % 16) + 16) % 16);
            // Position 3.9999999995 already counts as step 4, which would leave a fraction just
            // below 0; the clamp makes it 0.
            const auto stepFraction = std::max (position - stepFloor, 0.0);

            // The mode is a function of the raw value's bits alone: convert it
            // afresh only when they differ from the last ones read.
            const auto rawMode = stepValues[(size_t) stepIndex]->load();

            if (! OrvantiSampleStage::sameBits (rawMode, modeRaw))
            {
                modeRaw = rawMode;
                modeOfRaw = OrvantiParameters::readStepMode (rawMode);
            }

            const auto stepMode = modeOfRaw;

            // A mode changed in the middle of a step counts as an entry too, so switching to
            // Stutter captures at once.
            if (running && (stepIndex != enteredStep || stepMode != enteredMode))
            {
                if (stepMode == OrvantiParameters::stepStutter)
                {
                    // A 6000-sample step with four repeats gives 1500. The cap matters at slow
                    // tempos: at 8 BPM, one step per beat and 48 kHz, a step is 360000 samples
                    // against a history of 192000.
                    auto length = juce::roundToInt (samplesPerStep / repeatCount);
                    length = length < 1 ? 1 : std::min (length, historyLength);

                    // The slice ends with the input just before this sample.
                    recordInput<numChannels> (channels, recordedUpTo, k);
                    // The next recordInput resumes at k, so no sample is recorded twice.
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
                // Mixing waits until the run is complete, so the ramped values are kept per
                // sample.
                run.mixAmount[j] = controls.mixAmount;
                run.levelGain[j] = controls.levelGain;
                run.engage[j] = engageSmoother.getNextValue();
            }

            gateAndSource<numChannels> (run, j, channels, k, stepMode, stepFraction, repeatCount, controls);

            // Below 16 the wrap subtracts 16 * floor (x / 16) = 0, so x stands.
            const auto x = phase + liveIncrement;
            // 16.25 wraps to 16.25 - 16 * 1 = 0.25. The phase moves on in Host mode too, at the
            // block's tempo, and Live later continues from there.
            phase = (x > 0.0 && x < 16.0) ? x : x - 16.0 * std::floor (x * 0.0625);

            const auto step = running ? stepIndex : -1;

            if (step != publishedStep)
                currentStep.store (publishedStep = step, relaxed);

            if constexpr (! smoothersSteady)
                if (! OrvantiSampleStage::sameBits (sampleBpm, publishedBpm))
                    currentBpm.store (publishedBpm = sampleBpm, relaxed);
        }

        recordInput<numChannels> (channels, recordedUpTo, runEnd);
        mixRun<smoothersSteady, numChannels> (run, channels, runStart, runEnd - runStart, controls, engage);
    }

    livePhase = phase;
    lastStepIndex = enteredStep;
    lastStepMode = enteredMode;
}
