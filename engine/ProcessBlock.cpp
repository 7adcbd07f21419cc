#include "OrvantiEngine.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
constexpr auto relaxed = std::memory_order_relaxed;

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
} // namespace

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
void OrvantiEngine::process (juce::AudioBuffer<float>& buffer, const BlockSettings& settings) noexcept
{
    const auto numSamples = buffer.getNumSamples();

    if (numSamples == 0 || ! isPrepared())
        return;

    const auto clock = blockClock (settings, numSamples);

    const auto smoothersRamp = engageSmoother.isSmoothing()
                               || std::any_of (controlSmoothers.begin(), controlSmoothers.end(), [] (const auto& s)
                                   { return s.isSmoothing(); });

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

OrvantiEngine::BlockClock OrvantiEngine::blockClock (const BlockSettings& settings, int numSamples) noexcept
{
    controlSmoothers[tempoSmoother].setTargetValue (settings.controls.tempo);
    controlSmoothers[gateSmoother].setTargetValue (settings.controls.gate);
    controlSmoothers[mixSmoother].setTargetValue (settings.controls.mix);
    controlSmoothers[levelSmoother].setTargetValue (settings.controls.level);

    const auto stepsPerBeat = settings.stepsPerBeat;
    const auto repeatCount = settings.repeatCount;
    const auto hostMode = settings.hostMode;

    auto running = ! hostMode;
    auto blockBpm = defaultBpm;
    auto hostStepPosition = 0.0;
    auto hostStepsPerSample = 0.0;

    if (hostMode && isValidHostClock (settings.hostPosition))
    {
        const auto hostBpm = *settings.hostPosition->bpm;

        running = true;
        blockBpm = (float) hostBpm;
        hostStepPosition = *settings.hostPosition->ppqPosition * stepsPerBeat;
        hostStepsPerSample = hostBpm * stepsPerBeat / (sampleRate * 60.0);

        // The prediction was made in the previous block's steps: compare like with like.
        if (stepsPerBeat != lastStepsPerBeat && lastStepsPerBeat > 0)
            expectedHostStepPosition = expectedHostStepPosition * stepsPerBeat / lastStepsPerBeat;

        const auto jumpTolerance = std::max ({ 2.0 * hostStepsPerSample, minJumpSteps, stepsPerBeat * toleratedTicks / hostTicksPerQuarter });

        // A start or a jump of the transport forgets the history.
        if (! hostWasRunning || std::abs (hostStepPosition - expectedHostStepPosition) > jumpTolerance)
        {
            historyFilled = 0;
            sliceLength = 0;
            lastStepIndex = -1;
            lastStepMode = -1;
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

    return { hostMode, running, stepsPerBeat, repeatCount, blockBpm, hostStepPosition, hostStepsPerSample };
}

//==============================================================================
template <int numChannels>
void OrvantiEngine::processSegments (juce::AudioBuffer<float>& buffer, const BlockClock& clock, bool smoothersRamp) noexcept
{
    using namespace OrvantiSampleStage;

    const auto numSamples = buffer.getNumSamples();
    const auto historyLength = historyBuffer.getNumSamples();
    auto* const* channels = buffer.getArrayOfWritePointers();
    const auto repeatCount = clock.repeatCount;
    const auto fadeSamples = sampleRate * fadeSeconds;

    TempoQuotients quotients { sampleRate * 60.0, clock.stepsPerBeat };
    SampleClock sampleClock { clock.hostMode, clock.hostStepPosition, clock.hostStepsPerSample, livePhase, 0.0 };
    StageControls controls {};
    auto engage = 0.0f;
    auto sampleBpm = 0.0f;

    // One sample's smoothed values and what follows from them. A smoother that
    // does not ramp gives its target on every draw and its state stands, so in a
    // block where none ramps the first draw holds for every sample.
    const auto drawControls = [&]
    {
        const auto tempo = controlSmoothers[tempoSmoother].getNextValue();
        const auto gate = controlSmoothers[gateSmoother].getNextValue();
        const auto mix = controlSmoothers[mixSmoother].getNextValue();
        const auto level = controlSmoothers[levelSmoother].getNextValue();
        engage = engageSmoother.getNextValue();

        sampleBpm = clock.hostMode ? clock.blockBpm : tempo;
        quotients.update (sampleBpm);
        sampleClock.liveIncrement = quotients.liveIncrement;
        controls = stageControlCache.controlsFor (gate, mix, level, quotients.samplesPerStep, repeatCount, fadeSamples);
    };

    // While a smoother ramps, every sample is a segment of its own with its own values.
    const auto segmentLimit = smoothersRamp ? 1 : SegmentBuffers::maxLength;

    if (! smoothersRamp)
        drawControls();

    // A status store that repeats the stored value is left out: no reader can tell.
    auto publishedStep = std::numeric_limits<int>::min();
    auto publishedBpm = std::numeric_limits<float>::quiet_NaN();

    auto enteredStep = lastStepIndex;
    auto enteredMode = lastStepMode;
    StepModeReader modes;
    SegmentBuffers segmentBuffers;

    for (int k = 0; k < numSamples;)
    {
        if (smoothersRamp)
            drawControls();

        // The clock: the samples from k that stay in one step with one mode.
        const auto segment = clockSegment (k, std::min (numSamples, k + segmentLimit), sampleClock, modes, segmentBuffers.position);
        const auto length = segment.end - segment.start;

        // A step entry; a Stutter step captures the input just before it.
        if (clock.running && (segment.stepIndex != enteredStep || segment.stepMode != enteredMode))
        {
            if (segment.stepMode == OrvantiSteps::stutter)
            {
                const auto sliceLengthWanted = juce::roundToInt (quotients.samplesPerStep / repeatCount);
                captureSlice (sliceLengthWanted < 1 ? 1 : std::min (sliceLengthWanted, historyLength), numChannels);
            }

            enteredStep = segment.stepIndex;
            enteredMode = segment.stepMode;
        }

        // A live phase that adds a positive increment never falls; nor does a host
        // position, k times a rate that is not negative plus the start.
        const auto positionsRise = clock.hostMode ? clock.hostStepsPerSample >= 0.0 : sampleClock.liveIncrement > 0.0;

        // The wet source of the step's mode; then the input goes into the history
        // before the mix overwrites it in place.
        auto wetSource = WetSource::silence;

        if (segment.stepMode == OrvantiSteps::play)
        {
            playEnvelope (segmentBuffers, length, segment.stepFloor, positionsRise, controls);
            wetSource = WetSource::input;
        }
        else if (segment.stepMode == OrvantiSteps::stutter && sliceLength > 0)
        {
            stutterSource<numChannels> (segmentBuffers, length, segment.stepFloor, positionsRise, repeatCount, controls, currentSlice());
            wetSource = WetSource::slice;
        }

        recordInput (channels, numChannels, segment.start, segment.end);
        mixSegment<numChannels> (channels, segment.start, length, wetSource, segmentBuffers, controls, engage);

        const auto step = clock.running ? segment.stepIndex : -1;

        if (step != publishedStep)
            currentStep.store (publishedStep = step, relaxed);

        if (! OrvantiExact::sameBits (sampleBpm, publishedBpm))
            currentBpm.store (publishedBpm = sampleBpm, relaxed);

        k = segment.end;
    }

    livePhase = sampleClock.phase;
    lastStepIndex = enteredStep;
    lastStepMode = enteredMode;
}

OrvantiEngine::StepSegment OrvantiEngine::clockSegment (int k, int limit, SampleClock& sampleClock, StepModeReader& modes, double* position) noexcept
{
    using namespace OrvantiStepPosition;

    // The first sample, by the formulas.
    const auto first = sampleClock.positionAt (k);
    const auto stepFloor = stepFloorOf (first);
    const auto stepIndex = stepIndexOf (stepFloor);
    const auto& modeValue = *stepValues[(size_t) stepIndex];
    const auto modeRaw = modeValue.load (relaxed);
    const StepSegment segment { k, k + 1, stepFloor, stepIndex, modes.read (modeRaw) };

    position[0] = first;
    sampleClock.advance();

    if (segment.end == limit)
        return segment;

    // The samples after it keep its step index, its mode and, in the same step,
    // its fraction formula: they lie within the step's exact bounds, and the
    // step's raw value, still read on every sample, keeps its bits.
    const auto bounds = boundsFor (stepFloor);
    const auto sameMode = [&]
    { return OrvantiExact::sameBits (modeValue.load (relaxed), modeRaw); };

    auto end = segment.end;

    if (sampleClock.hostMode)
    {
        // The bounds test is the step-floor test, exactly (ReferenceComparison:
        // HostExactTransport, HostRoundedToTicks). The internal clock moves on
        // beside the host's position.
        const auto rate = sampleClock.hostStepsPerSample;
        const auto start = sampleClock.hostStepPosition;
        const auto increment = sampleClock.liveIncrement;
        auto phase = sampleClock.phase;

        for (; end < limit; ++end)
        {
            const auto p = end * rate + start;

            if (! bounds.contains (p) || ! sameMode())
                break;

            position[end - k] = p;
            phase = wrapPhase (phase + increment);
        }

        sampleClock.phase = phase;
    }
    else
    {
        // Fast path (ReferenceComparison: LiveSmootherRamps, EveryStepMode,
        // RatesAndRepeats): a live phase x within the step's bounds and within
        // (0, 16) is its own next wrap, so one test on each next phase both keeps
        // the sample in the step and skips the wrap. NaN bounds stay NaN through
        // max and min, and no phase passes them.
        const auto low = std::max (bounds.low, std::numeric_limits<double>::min());
        const auto high = std::min (bounds.high, (double) numSteps);
        const auto increment = sampleClock.liveIncrement;
        auto phase = sampleClock.phase;

        if (phase >= low && phase < high)
        {
            for (; end < limit; ++end)
            {
                if (! sameMode())
                    break;

                position[end - k] = phase;

                const auto x = phase + increment;

                if (! (x >= low && x < high))
                {
                    phase = wrapPhase (x);
                    ++end;
                    break;
                }

                phase = x;
            }
        }

        sampleClock.phase = phase;
    }

    return { segment.start, end, stepFloor, stepIndex, segment.stepMode };
}
