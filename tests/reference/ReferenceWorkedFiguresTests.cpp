#include "ReferenceEngine.h"

#include <gtest/gtest.h>

#include <cmath>

// The reference itself held to figures worked out by hand from the formulas, so that
// the comparison does not rest on a misreading shared by both implementations.

namespace
{
juce::AudioBuffer<float> constantBlock (int numSamples, float value)
{
    juce::AudioBuffer<float> buffer (2, numSamples);
    for (int c = 0; c < 2; ++c)
        juce::FloatVectorOperations::fill (buffer.getWritePointer (c), value, numSamples);
    return buffer;
}
} // namespace

TEST (ReferenceWorkedFigures, LiveStepsLast6000SamplesAt48kHz120BpmSixteenths)
{
    ReferenceEngine reference;
    reference.prepareToPlay (48000.0);

    for (int sample = 0; sample < 96000 + 12000; ++sample)
    {
        auto block = constantBlock (1, 0.5f);
        reference.processBlock (block);
        ASSERT_EQ (reference.currentStep, (sample / 6000) % 16) << "sample " << sample;
    }

    EXPECT_TRUE (reference.clockRunning);
    EXPECT_EQ (reference.currentBpm, 120.0f);
}

TEST (ReferenceWorkedFigures, PlayStepAtGate100FadesOver144Samples)
{
    ReferenceEngine reference;
    reference.parameters.steps.fill (1.0f);
    reference.parameters.gate = 100.0f;
    reference.prepareToPlay (48000.0);

    auto block = constantBlock (6000, 1.0f);
    reference.processBlock (block);
    const auto* out = block.getReadPointer (0);

    EXPECT_EQ (out[0], 0.0f);
    for (int k = 1; k < 144; ++k)
    {
        const auto expected = (float) (0.5 - 0.5 * std::cos (juce::MathConstants<double>::pi * k / 144.0));
        EXPECT_NEAR (out[k], expected, 1.0e-6f) << "fade-in sample " << k;
    }
    for (int k = 144; k <= 6000 - 144; ++k)
        ASSERT_EQ (out[k], 1.0f) << "sample " << k;
    EXPECT_NEAR (out[5999], (float) (0.5 - 0.5 * std::cos (juce::MathConstants<double>::pi / 144.0)), 1.0e-6f);
}

TEST (ReferenceWorkedFigures, SliceLengthRoundsHalfToEven)
{
    // 44100 Hz, 120 BPM, 1/8, 2 repeats: a 5512.5-sample slice is 5512.
    ReferenceEngine reference;
    reference.parameters.steps.fill (2.0f);
    reference.parameters.rate = 1.0f;
    reference.parameters.repeats = 0.0f;
    reference.prepareToPlay (44100.0);

    auto block = constantBlock (1, 0.25f);
    reference.processBlock (block);
    EXPECT_EQ (reference.sliceLength, 5512);
}

TEST (ReferenceWorkedFigures, StutterReplaysThe1500SamplesBeforeTheStepFourTimes)
{
    ReferenceEngine reference;
    reference.parameters.steps.fill (1.0f);
    reference.parameters.steps[1] = 2.0f;
    reference.parameters.gate = 100.0f;
    reference.prepareToPlay (48000.0);

    // Step 1 hears a ramp; step 2 replays its last 1500 samples four times.
    juce::AudioBuffer<float> block (2, 12000);
    for (int c = 0; c < 2; ++c)
        for (int k = 0; k < 12000; ++k)
            block.setSample (c, k, (float) k / 12000.0f);

    const juce::AudioBuffer<float> input (block);
    reference.processBlock (block);

    for (int repeat = 0; repeat < 4; ++repeat)
        for (int j = 300; j < 1200; ++j) // inside the gate window, away from the fades
            // A sample off would be 1/12000 away; the read position's rounding is far less.
            ASSERT_NEAR (block.getSample (0, 6000 + 1500 * repeat + j), input.getSample (0, 4500 + j), 1.0e-6f)
                << "repeat " << repeat << ", sample " << j;
}
