#include "ReferenceEngine.h"

#include <algorithm>
#include <climits>
#include <cmath>

ReferenceEngine::ReferenceEngine() = default;

int ReferenceEngine::readChoice (float rawValue, int numChoices)
{
    return juce::jlimit (0, numChoices - 1, juce::roundToInt (rawValue));
}

float ReferenceEngine::stepRawValue (int stepIndex) const
{
    return parameters.steps[(size_t) stepIndex];
}

//==============================================================================
void ReferenceEngine::prepareToPlay (double newSampleRate)
{
    // A rate that is not finite, not above zero, or whose four seconds do not
    // fit a 32-bit count leaves the engine unprepared.
    const bool usable = std::isfinite (newSampleRate) && newSampleRate > 0.0
                        && std::ceil (4.0 * newSampleRate) <= (double) INT_MAX;

    if (! usable)
    {
        historyLength = 0;
        for (int c = 0; c < 2; ++c)
        {
            historyBuffer[c].clear();
            sliceBuffer[c].clear();
        }

        currentStep = -1;
        clockRunning = false;
        return;
    }

    sampleRate = newSampleRate;

    historyLength = std::max (16, (int) std::ceil (4.0 * sampleRate));
    for (int c = 0; c < 2; ++c)
    {
        historyBuffer[c].assign ((size_t) historyLength, 0.0f);
        sliceBuffer[c].assign ((size_t) historyLength, 0.0f);
    }

    const float rawControls[] { parameters.tempo, parameters.gate, parameters.mix, parameters.level };
    for (size_t i = 0; i < 4; ++i)
    {
        controlSmoothers[i].reset (sampleRate, 0.02);
        controlSmoothers[i].setCurrentAndTargetValue (rawControls[i]);
    }

    engageSmoother.reset (sampleRate, 0.005);
    engageSmoother.setCurrentAndTargetValue (parameters.clock < 0.5f ? 1.0f : 0.0f);

    clearBuffersAndCounters();
}

void ReferenceEngine::reset()
{
    clearBuffersAndCounters();
}

void ReferenceEngine::clearBuffersAndCounters()
{
    for (int c = 0; c < 2; ++c)
    {
        std::fill (historyBuffer[c].begin(), historyBuffer[c].end(), 0.0f);
        std::fill (sliceBuffer[c].begin(), sliceBuffer[c].end(), 0.0f);
    }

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

    currentStep = -1;
    clockRunning = false;
}

//==============================================================================
void ReferenceEngine::processBlock (juce::AudioBuffer<float>& buffer)
{
    // Once per block, in this order.

    // Denormals are flushed for the whole call.
    juce::ScopedNoDenormals noDenormals;

    // An empty block, or one before prepareToPlay, changes nothing.
    const int numSamples = buffer.getNumSamples();
    if (numSamples == 0 || historyLength == 0)
        return;

    // The four controls become the smoothers' targets.
    controlSmoothers[0].setTargetValue (parameters.tempo);
    controlSmoothers[1].setTargetValue (parameters.gate);
    controlSmoothers[2].setTargetValue (parameters.mix);
    controlSmoothers[3].setTargetValue (parameters.level);

    // The three choices, each rounded to its nearest item and clamped.
    const int stepsPerBeatTable[] { 1, 2, 4, 8 };
    const int repeatCountTable[] { 2, 3, 4, 8 };
    const int stepsPerBeat = stepsPerBeatTable[readChoice (parameters.rate, 4)];
    const int repeatCount = repeatCountTable[readChoice (parameters.repeats, 4)];
    const bool hostMode = parameters.clock >= 0.5f;

    // Unless the host clock says otherwise: the Live clock runs, the Host clock does not, at
    // 120 BPM and no host position.
    bool running = ! hostMode;
    float blockBpm = 120.0f;
    double hostStepPosition = 0.0;
    double hostStepsPerSample = 0.0;

    // In Host mode, the host's position.
    if (hostMode)
    {
        juce::Optional<juce::AudioPlayHead::PositionInfo> position;
        if (playHead != nullptr)
            position = playHead->getPosition();

        // The host clock is valid only if every one of these holds.
        const bool positionCameBack = position.hasValue();
        const bool isPlaying = positionCameBack && position->getIsPlaying();
        const bool bothHeld = positionCameBack && position->getPpqPosition().hasValue() && position->getBpm().hasValue();
        const double ppq = bothHeld ? *position->getPpqPosition() : 0.0;
        const double tempo = bothHeld ? *position->getBpm() : 0.0;
        const bool ppqUsable = bothHeld && std::isfinite (ppq) && std::abs (ppq) < 1000000000.0;
        const bool tempoUsable = bothHeld && std::isfinite (tempo) && 8.0 <= tempo && tempo <= 1000.0;

        if (positionCameBack && isPlaying && bothHeld && ppqUsable && tempoUsable)
        {
            // A usable host clock runs at the host's tempo; its position and speed in steps come
            // from the quarter-note position and the tempo.
            running = true;
            blockBpm = (float) tempo;
            hostStepPosition = ppq * stepsPerBeat;
            hostStepsPerSample = tempo * stepsPerBeat / (sampleRate * 60.0);

            // The transport has started, or jumped, when the host clock did not run in the
            // last block or the position is farther from its prediction than the tolerance
            // (two samples' worth of steps, at least 0.00001). With the project's two mends
            // for hosts that round their position: the prediction, made in the previous
            // block's steps, is taken into this block's steps first; and the tolerance is
            // never less than two ticks of a 1/1920-quarter grid.
            double predicted = expectedHostStepPosition;
            if (lastStepsPerBeat != -1 && lastStepsPerBeat != stepsPerBeat)
                predicted = predicted / lastStepsPerBeat * stepsPerBeat;

            const double literalTolerance = std::max (2.0 * hostStepsPerSample, 0.00001);
            const double twoTicks = 2.0 * stepsPerBeat / 1920.0;
            const double tolerance = std::max (literalTolerance, twoTicks);

            const bool startedOrJumped = ! hostWasRunning || std::abs (hostStepPosition - predicted) > tolerance;

            if (startedOrJumped)
            {
                historyFilled = 0;
                sliceLength = 0;
                lastStepIndex = -1;
                lastStepMode = -1;
            }
        }
    }

    // A change of rate, repeats or clock source makes the next sample a step entry.
    const bool rateChanged = stepsPerBeat != lastStepsPerBeat;
    const bool repeatsChanged = repeatCount != lastRepeats;
    const bool sourceChanged = hostMode != lastHostMode;

    if (rateChanged || repeatsChanged || sourceChanged)
    {
        lastStepIndex = -1;
        lastStepMode = -1;
    }

    lastStepsPerBeat = stepsPerBeat;
    lastRepeats = repeatCount;
    lastHostMode = hostMode;

    // Whether the host clock ran, for the next block's start-or-jump test.
    hostWasRunning = hostMode && running;

    // Where the next block should start, in steps: zero whenever the host clock is not valid.
    expectedHostStepPosition = numSamples * hostStepsPerSample + hostStepPosition;

    // The engage fade heads for full while the clock runs and for silence while it does not,
    // and the status says whether it runs.
    engageSmoother.setTargetValue (running ? 1.0f : 0.0f);
    clockRunning = running;

    // Once per sample.
    for (int k = 0; k < numSamples; ++k)
    {
        const float smoothedTempo = controlSmoothers[0].getNextValue();
        const float smoothedGate = controlSmoothers[1].getNextValue();
        const float smoothedMix = controlSmoothers[2].getNextValue();
        const float smoothedLevel = controlSmoothers[3].getNextValue();

        double position;
        float sampleBpm;
        if (hostMode)
        {
            position = k * hostStepsPerSample + hostStepPosition;
            sampleBpm = blockBpm;
        }
        else
        {
            position = livePhase;
            sampleBpm = smoothedTempo;
        }

        const double liveIncrement = (double) sampleBpm * stepsPerBeat / (sampleRate * 60.0);

        const double stepFloor = std::floor (position + 0.000000001);
        const auto n = (int64_t) stepFloor;
        const int stepIndex = (int) (((n % 16) + 16) % 16);
        const double stepFraction = std::max (position - stepFloor, 0.0);

        const int stepMode = readChoice (stepRawValue (stepIndex), 3);

        const double samplesPerStep = sampleRate * 60.0 / ((double) sampleBpm * stepsPerBeat);

        if (running)
        {
            if (stepIndex != lastStepIndex || stepMode != lastStepMode)
            {
                if (stepMode == 2)
                {
                    int length = juce::roundToInt (samplesPerStep / repeatCount);
                    if (length < 1)
                        length = 1;
                    else
                        length = std::min (length, historyLength);

                    captureSlice (length, buffer.getNumChannels());
                }

                lastStepIndex = stepIndex;
                lastStepMode = stepMode;
            }
        }

        runSampleStage (k, buffer, stepMode, stepFraction, samplesPerStep, repeatCount, smoothedGate, smoothedMix, smoothedLevel);

        const double x = livePhase + liveIncrement;
        livePhase = x - 16.0 * std::floor (x * 0.0625);

        currentStep = running ? stepIndex : -1;
        currentBpm = sampleBpm;
    }
}

//==============================================================================
void ReferenceEngine::captureSlice (int length, int numChannels)
{
    sliceLength = length;
    const int available = std::min (length, historyFilled);

    for (int c = 0; c < numChannels; ++c)
    {
        for (int j = 0; j < length - available; ++j)
            sliceBuffer[c][(size_t) j] = 0.0f;

        for (int j = 0; j < available; ++j)
        {
            const auto slot = ((int64_t) historyWritePosition + historyLength - available + j) % historyLength;
            sliceBuffer[c][(size_t) (length - available + j)] = historyBuffer[c][(size_t) slot];
        }
    }
}

void ReferenceEngine::runSampleStage (int k,
    juce::AudioBuffer<float>& buffer,
    int stepMode,
    double stepFraction,
    double samplesPerStep,
    int repeatCount,
    float gate,
    float mix,
    float level)
{
    const float levelGain = level > -100.0f ? std::pow (10.0f, level * 0.05f) : 0.0f;

    const double repeatPhase = stepFraction * repeatCount - std::floor (stepFraction * repeatCount);

    const double gateFraction = (double) (gate * 0.01f);
    const double fadeCap = gateFraction * 0.25;
    const double fadeSamples = sampleRate * 0.003;

    double unitSamples;
    double t;
    if (stepMode == 2)
    {
        unitSamples = samplesPerStep / repeatCount;
        t = repeatPhase;
    }
    else
    {
        unitSamples = samplesPerStep;
        t = stepFraction;
    }

    double envelopeDouble;
    if (t >= gateFraction)
    {
        envelopeDouble = 0.0;
    }
    else
    {
        const double fade = std::min (fadeSamples / unitSamples, fadeCap);
        const double x = juce::jlimit (0.0, 1.0, std::min ((gateFraction - t) / fade, t / fade));
        envelopeDouble = 0.5 - 0.5 * std::cos (3.141592653589793 * x);
    }
    const auto envelope = (float) envelopeDouble;

    const float engage = engageSmoother.getNextValue();
    const float mixAmount = mix * 0.01f;

    for (int c = 0; c < buffer.getNumChannels(); ++c)
    {
        const float in = buffer.getSample (c, k);

        float wet = 0.0f;
        if (stepMode == 1)
        {
            wet = in * envelope;
        }
        else if (stepMode == 2 && sliceLength > 0)
        {
            const double p = sliceLength * repeatPhase;
            const int i0 = std::min ((int) p, sliceLength - 1);
            const int i1 = std::min (i0 + 1, sliceLength - 1);
            const float s0 = sliceBuffer[c][(size_t) i0];
            const float s1 = sliceBuffer[c][(size_t) i1];
            wet = (s0 + (float) (p - i0) * (s1 - s0)) * envelope;
        }

        const float mixed = (wet - in) * mixAmount + in;
        const float levelled = mixed * levelGain;
        const float out = (levelled - in) * engage + in;

        buffer.setSample (c, k, out);
        historyBuffer[c][(size_t) historyWritePosition] = in;
    }

    historyWritePosition = (historyWritePosition + 1) % historyLength;
    historyFilled = std::min (historyFilled + 1, historyLength);
}
