#include "ClockLanes.h"
#include "EngineStages.h"
#include "StepRawReads.h"

#include <algorithm>
#include <cmath>
#include <limits>

using namespace OrvantiStages;

namespace
{
constexpr auto relaxed = std::memory_order_relaxed;

OrvantiSampleStage::SliceView sliceView (const juce::AudioBuffer<float>& slice, int length) noexcept
{
    return { { slice.getReadPointer (0), slice.getReadPointer (1) }, length };
}

/** setTargetValue, with its tolerance test left out for a target equal to the
    current one: a value equal to it is within any tolerance, so the smoother
    ignores it all the same, and nearly every block repeats its targets. */
void retarget (juce::SmoothedValue<float>& smoother, float target) noexcept
{
    if (! juce::exactlyEqual (target, smoother.getTargetValue()))
        smoother.setTargetValue (target);
}

/** The source stage: fills the segment's envelope (and, for Stutter, the read
    slice) for the wet source of the step's mode, and says which source it is.
    Off, and Stutter before any slice was captured, are silence, and need no
    positions. */
template <int numChannels>
OrvantiSampleStage::WetSource wetSourceOf (const StepSegment& segment,
    OrvantiSegmentPositions::SegmentPositions& positions,
    bool positionsRise,
    int repeatCount,
    const OrvantiSampleStage::StageControls& controls,
    const OrvantiSampleStage::SliceView& slice,
    OrvantiSampleStage::SegmentBuffers& buffers) noexcept
{
    using namespace OrvantiSampleStage;
    const auto length = segment.end - segment.start;

    if (segment.stepMode == OrvantiParameters::play)
    {
        playEnvelope (buffers, positions, length, segment.stepFloor, positionsRise, controls);
        return WetSource::input;
    }

    if (segment.stepMode == OrvantiParameters::stutter && slice.length > 0)
    {
        positions.writeOut (length);
        stutterSource<numChannels> (buffers, length, segment.stepFloor, positionsRise, repeatCount, controls, slice);
        return WetSource::slice;
    }

    return WetSource::silence;
}

/** The host path of a segment: its samples after `end`, up to `limit`, while
    they stay within the step's bounds with the mode's bits unchanged. The
    bounds test is the step-floor test, exactly (ReferenceComparison:
    HostExactTransport, HostRoundedToTicks); the positions are the one formula
    the segment's first sample began. The internal clock moves on beside the
    host's position, as many steps as the segment has samples. Returns the
    segment's end. */
int hostSegmentEnd (int end, int limit, const OrvantiStepPosition::StepBounds& bounds, const StepRawReads<std::atomic<float>>& reads, SampleClock& sampleClock) noexcept
{
    const auto inStep = OrvantiClockLanes::hostCount (end, sampleClock.hostStepsPerSample, sampleClock.hostStepPosition, bounds.low, bounds.high, limit - end);
    const auto count = reads.unchanged (inStep);

    sampleClock.phase = OrvantiClockLanes::advancePhase (sampleClock.phase, sampleClock.liveIncrement, count);
    return end + count;
}

/** The live path of a segment (ReferenceComparison: LiveSmootherRamps,
    EveryStepMode, RatesAndRepeats): a live phase x within the step's bounds and
    within (0, numSteps) is its own next wrap, so one test on each next phase both
    keeps the sample in the step and skips the wrap. NaN bounds stay NaN through
    max and min, and no phase passes them. The phases come run by run on their
    binade's grid (ClockLanes.h), one formula to a run, and one by one where no
    run is to be had; a segment with as many runs as `positions` holds ends
    there. Returns the segment's end. */
int liveSegmentEnd (int k, int end, int limit, const OrvantiStepPosition::StepBounds& bounds, const StepRawReads<std::atomic<float>>& reads, SampleClock& sampleClock, OrvantiSegmentPositions::SegmentPositions& positions) noexcept
{
    const auto low = std::max (bounds.low, std::numeric_limits<double>::min());
    const auto high = std::min (bounds.high, (double) OrvantiStepPosition::numSteps);
    const auto increment = sampleClock.liveIncrement;
    auto phase = sampleClock.phase;

    if (phase >= low && phase < high)
    {
        while (end < limit && positions.hasRoomForARun())
        {
            // Samples end onwards: a run on the grid, or this one sample by the chain.
            const auto j = end - k;
            const auto run = OrvantiClockLanes::gridRunFrom (phase, increment);
            const OrvantiSegmentPositions::PositionRun formula { j, -j, run.step, phase, false };
            auto count = 1;

            if (run)
            {
                count = std::max (1, OrvantiClockLanes::gridCount (phase, run.step, std::min (run.top, high), limit - end));
                positions.addRun (formula);
            }
            else
            {
                positions.write (j, phase);
            }

            // The n-th position from here: the run's formula, or the one written.
            const auto positionAt = [&] (int n)
            { return run ? formula.at (j + n) : phase; };

            const auto unchanged = reads.unchanged (count);

            if (unchanged < count)
            {
                end += unchanged;
                phase = positionAt (unchanged);
                break;
            }

            end += count;

            const auto x = positionAt (count - 1) + increment;

            if (! (x >= low && x < high))
            {
                phase = OrvantiStepPosition::wrapPhase (x);
                break;
            }

            phase = x;
        }
    }

    sampleClock.phase = phase;
    return end;
}
} // namespace

OrvantiEngine::BlockSettings OrvantiEngine::BlockSettings::of (const Controls& controls, float rateRaw, float repeatsRaw, float clockRaw, const juce::AudioPlayHead* playHead)
{
    BlockSettings settings { controls,
        OrvantiChoices::readStepsPerBeat (rateRaw),
        OrvantiChoices::readRepeatCount (repeatsRaw),
        OrvantiChoices::readHostMode (clockRaw),
        {} };

    if (settings.hostMode && playHead != nullptr)
        if (const auto position = playHead->getPosition())
            settings.hostPosition = HostPosition::of (*position);

    return settings;
}

bool OrvantiEngine::isValidHostClock (const std::optional<HostPosition>& position) noexcept
{
    if (! position.has_value() || ! position->isPlaying)
        return false;

    const auto& ppq = position->ppqPosition;
    const auto& bpm = position->bpm;

    if (! ppq.has_value() || ! bpm.has_value())
        return false;

    return std::isfinite (*ppq) && std::abs (*ppq) < hostPpqLimit
           && std::isfinite (*bpm) && *bpm >= minHostBpm && *bpm <= maxHostBpm;
}

//==============================================================================
void OrvantiEngine::processPrepared (juce::AudioBuffer<float>& buffer, const BlockSettings& settings) noexcept
{
    const auto clock = blockClock (settings, buffer.getNumSamples());

    // Five flags or'ed, not a search that stops at the first.
    const auto smoothersRamp = engageSmoother.isSmoothing() | controlSmoothers[tempoSmoother].isSmoothing()
                               | controlSmoothers[gateSmoother].isSmoothing() | controlSmoothers[mixSmoother].isSmoothing()
                               | controlSmoothers[levelSmoother].isSmoothing();

    // At most two channels: the history has two.
    switch (std::min (buffer.getNumChannels(), 2))
    {
        case 2:
            processSegments<2> (buffer, clock, smoothersRamp);
            break;
        case 1:
            processSegments<1> (buffer, clock, smoothersRamp);
            break;
        default:
            processSegments<0> (buffer, clock, smoothersRamp);
            break;
    }
}

//==============================================================================
BlockClock OrvantiEngine::blockClock (const BlockSettings& settings, int numSamples) noexcept
{
    retarget (controlSmoothers[tempoSmoother], settings.controls.tempo);
    retarget (controlSmoothers[gateSmoother], settings.controls.gate);
    retarget (controlSmoothers[mixSmoother], settings.controls.mix);
    retarget (controlSmoothers[levelSmoother], settings.controls.level);

    // The live clock always runs; in Host mode the clock stands until the
    // transport plays with a position and tempo it can follow.
    auto clock = BlockClock { settings.hostMode, ! settings.hostMode, settings.stepsPerBeat, settings.repeatCount, defaultBpm, 0.0, 0.0 };

    if (settings.hostMode && isValidHostClock (settings.hostPosition))
    {
        clock = hostBlockClock (*settings.hostPosition, settings);

        if (transportStartedOrJumped (clock))
            forgetHistory();
    }

    if (clock.stepsPerBeat != lastStepsPerBeat || clock.repeatCount != lastRepeats || clock.hostMode != lastHostMode)
        forgetEnteredStep();

    lastStepsPerBeat = clock.stepsPerBeat;
    lastRepeats = clock.repeatCount;
    lastHostMode = clock.hostMode;

    hostWasRunning = clock.hostMode && clock.running;
    expectedHostStepPosition = numSamples * clock.hostStepsPerSample + clock.hostStepPosition;
    lastHostStepPosition = clock.hostStepPosition;
    lastHostBlockLength = numSamples;

    retarget (engageSmoother, clock.running ? 1.0f : 0.0f);
    status.clockRunning.store (clock.running, relaxed);

    return clock;
}

BlockClock OrvantiEngine::hostBlockClock (const HostPosition& position, const BlockSettings& settings) const noexcept
{
    const auto hostBpm = *position.bpm;
    const auto stepsPerBeat = settings.stepsPerBeat;

    return { true, true, stepsPerBeat, settings.repeatCount, (float) hostBpm, *position.ppqPosition * stepsPerBeat, hostBpm * stepsPerBeat / (sampleRate * 60.0) };
}

bool OrvantiEngine::transportStartedOrJumped (const BlockClock& clock) noexcept
{
    const auto stepsPerBeat = clock.stepsPerBeat;

    // The predictions were made in the previous block's steps: compare like with like.
    if (stepsPerBeat != lastStepsPerBeat && lastStepsPerBeat > 0)
    {
        expectedHostStepPosition = expectedHostStepPosition * stepsPerBeat / lastStepsPerBeat;
        lastHostStepPosition = lastHostStepPosition * stepsPerBeat / lastStepsPerBeat;
        observedHostStepsPerSample = observedHostStepsPerSample * stepsPerBeat / lastStepsPerBeat;
        hostDriftSteps = hostDriftSteps * stepsPerBeat / lastStepsPerBeat;
    }

    const auto misses = [&] (double predicted, double ticks)
    {
        const auto tolerance = std::max ({ 2.0 * clock.hostStepsPerSample, minJumpSteps, stepsPerBeat * ticks / hostTicksPerQuarter });
        return std::abs (clock.hostStepPosition - predicted) > tolerance;
    };

    // A transport that keeps moving at the speed it was seen to move has not
    // jumped, whatever tempo it reports (Ardour keeps reporting a ramp's start tempo).
    // Where it has drifted off its reported tempo, that speed carries the rounding of
    // the host's tick grid, so the tolerance is wider. A host moving at its tempo never
    // drifts: the misses of its rounded positions add up to the difference of two
    // roundings, at most a tick, so it is held to the tighter tolerance.
    const auto driftedOffTempo = std::abs (hostDriftSteps) > stepsPerBeat * toleratedTicks / hostTicksPerQuarter;
    const auto startedOrJumped = ! hostWasRunning
                                 || (misses (expectedHostStepPosition, toleratedTicks)
                                     && (observedHostStepsPerSample <= 0.0
                                         || misses (lastHostBlockLength * observedHostStepsPerSample + lastHostStepPosition,
                                             driftedOffTempo ? toleratedTicksAtObservedSpeed : toleratedTicks)));

    // The drift counts from the last start, jump or change of the reported tempo.
    const auto quartersPerSample = clock.hostStepsPerSample / stepsPerBeat;
    const auto sameTempo = juce::exactlyEqual (quartersPerSample, lastHostQuartersPerSample);
    hostDriftSteps = startedOrJumped || ! sameTempo ? 0.0 : hostDriftSteps + clock.hostStepPosition - expectedHostStepPosition;
    lastHostQuartersPerSample = quartersPerSample;

    observedHostStepsPerSample = hostWasRunning ? observedHostSpeed (clock) : 0.0;
    return startedOrJumped;
}

double OrvantiEngine::observedHostSpeed (const BlockClock& clock) const noexcept
{
    const auto speed = (clock.hostStepPosition - lastHostStepPosition) / lastHostBlockLength;
    const auto reported = clock.hostStepsPerSample;

    return speed >= reported / maxTempoDisagreement && speed <= reported * maxTempoDisagreement ? speed : 0.0;
}

void OrvantiEngine::forgetHistory() noexcept
{
    historyFilled = 0;
    sliceLength = 0;
    forgetEnteredStep();
}

void OrvantiEngine::forgetEnteredStep() noexcept
{
    lastStepIndex = -1;
    lastStepMode = -1;
}

//==============================================================================
template <int numChannels>
void OrvantiEngine::processSegments (juce::AudioBuffer<float>& buffer, const BlockClock& clock, bool smoothersRamp) noexcept
{
    using namespace OrvantiSampleStage;

    const auto numSamples = buffer.getNumSamples();
    auto* const* channels = buffer.getArrayOfWritePointers();
    const auto fadeSamples = sampleRate * fadeSeconds;

    TempoQuotients quotients { sampleRate * 60.0, clock.stepsPerBeat };
    SampleClock sampleClock { clock.hostMode, clock.hostStepPosition, clock.hostStepsPerSample, livePhase, 0.0 };
    StepEntry entered { lastStepIndex, lastStepMode };
    StepModeReader modes;
    StatusPublisher publisher { status };
    SegmentBuffers segmentBuffers;

    // A smoother that does not ramp gives its target on every draw and its
    // state stands, so in a block where none ramps the first draw holds for
    // every sample; while one ramps, every sample is a segment of its own with
    // its own values.
    const auto segmentLimit = smoothersRamp ? 1 : SegmentBuffers::maxLength;
    SampleValues values {};

    if (! smoothersRamp)
        values = drawSampleValues (clock, quotients, fadeSamples);

    for (int k = 0; k < numSamples;)
    {
        if (smoothersRamp)
            values = drawSampleValues (clock, quotients, fadeSamples);

        sampleClock.liveIncrement = quotients.liveIncrement;

        OrvantiSegmentPositions::SegmentPositions positions { segmentBuffers.position };
        const auto segment = clockSegment (k, std::min (numSamples, k + segmentLimit), sampleClock, modes, positions);

        if (clock.running)
            enterStep<numChannels> (segment, entered, quotients.samplesPerStep, clock.repeatCount);

        // A live phase that adds a positive increment never falls; nor does a host
        // position, k times a rate that is not negative plus the start.
        const auto positionsRise = clock.hostMode ? clock.hostStepsPerSample >= 0.0 : sampleClock.liveIncrement > 0.0;
        const auto wetSource = wetSourceOf<numChannels> (segment, positions, positionsRise, clock.repeatCount, values.controls, sliceView (sliceBuffer, sliceLength), segmentBuffers);

        // The input goes into the history before the mix overwrites it in place.
        recordInput (channels, numChannels, segment.start, segment.end);
        mixSegment<numChannels> (channels, segment.start, segment.end - segment.start, wetSource, segmentBuffers, values.controls, values.engage);

        publisher.publish (clock.running ? segment.stepIndex : -1, values.bpm);
        k = segment.end;
    }

    livePhase = sampleClock.phase;
    lastStepIndex = entered.stepIndex;
    lastStepMode = entered.stepMode;
}

OrvantiEngine::SampleValues OrvantiEngine::drawSampleValues (const BlockClock& clock, TempoQuotients& quotients, double fadeSamples) noexcept
{
    const auto tempo = controlSmoothers[tempoSmoother].getNextValue();
    const auto gate = controlSmoothers[gateSmoother].getNextValue();
    const auto mix = controlSmoothers[mixSmoother].getNextValue();
    const auto level = controlSmoothers[levelSmoother].getNextValue();
    const auto engage = engageSmoother.getNextValue();

    const auto bpm = clock.hostMode ? clock.blockBpm : tempo;
    quotients.update (bpm);

    return { stageControlCache.controlsFor (gate, mix, level, quotients.samplesPerStep, clock.repeatCount, fadeSamples), engage, bpm };
}

template <int numChannels>
void OrvantiEngine::enterStep (const StepSegment& segment, StepEntry& entered, double samplesPerStep, int repeatCount) noexcept
{
    if (! entered.isEntry (segment))
        return;

    if (segment.stepMode == OrvantiParameters::stutter)
    {
        const auto sliceLengthWanted = juce::roundToInt (samplesPerStep / repeatCount);
        captureSlice (sliceLengthWanted < 1 ? 1 : std::min (sliceLengthWanted, historyBuffer.getNumSamples()), numChannels);
    }

    entered = { segment.stepIndex, segment.stepMode };
}

//==============================================================================
StepSegment OrvantiEngine::clockSegment (int k, int limit, SampleClock& sampleClock, StepModeReader& modes, OrvantiSegmentPositions::SegmentPositions& positions) noexcept
{
    using namespace OrvantiStepPosition;

    // The first sample, by the formulas.
    const auto first = sampleClock.positionAt (k);
    const auto stepFloor = stepFloorOf (first);
    const auto stepIndex = stepIndexOf (stepFloor);
    const auto& modeValue = *stepValues[(size_t) stepIndex];
    const auto modeRaw = modeValue.load (relaxed);
    const auto stepMode = modes.read (modeRaw);

    // Host positions are one formula from the block's start, the first sample's
    // included (positionAt's own); the live phase comes by the chain.
    if (sampleClock.hostMode)
        positions.addRun (0, k, sampleClock.hostStepsPerSample, sampleClock.hostStepPosition);
    else
        positions.write (0, first);

    sampleClock.advance();

    if (k + 1 == limit)
        return { k, k + 1, stepFloor, stepIndex, stepMode };

    // The samples after it keep its step index, its mode and, in the same step,
    // its fraction formula: they lie within the step's exact bounds, and the
    // step's raw value, still read on every sample, keeps its bits.
    const auto bounds = boundsFor (stepFloor);
    const StepRawReads<std::atomic<float>> reads { modeValue, OrvantiExact::bitsOf (modeRaw) };

    if (sampleClock.hostMode)
        return { k, hostSegmentEnd (k + 1, limit, bounds, reads, sampleClock), stepFloor, stepIndex, stepMode };

    const auto end = liveSegmentEnd (k, k + 1, limit, bounds, reads, sampleClock, positions);
    positions.joinTheFirstSample();

    return { k, end, stepFloor, stepIndex, stepMode };
}
