#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <cstdint>
#include <vector>

/** The parameters as the engine reads them: each one's raw value in its own
    units (choices as item indexes, floats in BPM, percent or decibels). */
struct ReferenceParameters
{
    std::array<float, 16> steps { 1, 1, 0, 2, 1, 0, 1, 2, 1, 1, 0, 2, 1, 1, 2, 2 };
    float clock = 0.0f;
    float rate = 2.0f;
    float repeats = 2.0f;
    float tempo = 120.0f;
    float gate = 80.0f;
    float mix = 100.0f;
    float level = 0.0f;
};

/** A slow, literal implementation of the step clock, sequencer, gate, stutter
    and mix, written formula by formula and precision by precision, with no
    shortcut of any kind. It shares no code with the plug-in: tests hold the
    real engine against it sample for sample.

    Two deliberate mends of the literal text are included: an unusable sample
    rate leaves the engine unprepared, and the host jump test tolerates two
    ticks of a 1/1920-quarter grid and compares like with like across a change
    of step rate.
*/
class ReferenceEngine
{
public:
    ReferenceEngine();

    void prepareToPlay (double newSampleRate);
    void reset();
    void processBlock (juce::AudioBuffer<float>& buffer);

    ReferenceParameters parameters;
    juce::AudioPlayHead* playHead = nullptr;

    // Status, as the processor publishes it.
    int currentStep = -1;
    float currentBpm = 120.0f;
    bool clockRunning = false;

    // Engine state, public so that a failing comparison can show it.
    std::vector<float> historyBuffer[2];
    std::vector<float> sliceBuffer[2];
    int historyLength = 0;
    std::array<juce::SmoothedValue<float>, 4> controlSmoothers;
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

private:
    static int readChoice (float rawValue, int numChoices);
    float stepRawValue (int stepIndex) const;

    void clearBuffersAndCounters();
    void captureSlice (int length, int numChannels);
    void runSampleStage (int k,
        juce::AudioBuffer<float>& buffer,
        int stepMode,
        double stepFraction,
        double samplesPerStep,
        int repeatCount,
        float gate,
        float mix,
        float level);
};
