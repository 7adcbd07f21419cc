/*
 * Checks how the engine shapes its output level: the gate window on Play steps, the dry and wet
 * blend, the level gain and one-channel operation. Each test sets parameters on a harness, calls
 * prepare, runs a number of samples and compares them with values worked out from inputSample.
 * Output index and input index match only because each harness is new and its input starts at
 * sample 0.
 */
#include "EngineHarness.h"

#include <gtest/gtest.h>

using namespace EngineTest;

TEST (Gate, PlayStepsOpenForTheGateWithRaisedCosineFades)
{
    struct Case
    {
        double sampleRate, bpm;
        int rateIndex;
        float gate;
        int stepSamples;
        int windowSamples;
        double fadeSamples;
    };

    // Fades last 3 ms (144 samples at 48 kHz), or a quarter of the window if shorter.
    const Case cases[] {
        { 48000.0, 120.0, 2, 100.0f, 6000, 6000, 144.0 },
        { 48000.0, 120.0, 2, 50.0f, 6000, 3000, 144.0 },
        { 48000.0, 240.0, 3, 10.0f, 1500, 150, 37.5 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE ("gate " + std::to_string (c.gate) + ", " + std::to_string (c.stepSamples) + "-sample steps");

        EngineHarness harness;
        harness.setAllSteps (play);
        harness.set ("tempo", (float) c.bpm);
        harness.set ("rate", (float) c.rateIndex);
        harness.set ("gate", c.gate);
        harness.prepare (c.sampleRate);

        const auto output = harness.run (3 * c.stepSamples, { 256, 1000 });

        for (int ch = 0; ch < 2; ++ch)
        {
            for (int k = 0; k < 3 * c.stepSamples; ++k)
            {
                // Three whole steps run, so s restarts twice and the window has to reopen at every
                // step.
                const auto s = k % c.stepSamples;
                const auto in = inputSample (ch, k);
                const auto out = output[(size_t) ch][(size_t) k];

                // In the third case (window 150, fade 37.5) samples 38 to 112 must equal the input
                // exactly and samples from 151 on must be exactly 0. Sample 150 itself goes to the
                // last branch, where the envelope is 0.
                if (s == 0)
                    ASSERT_NEAR (out, 0.0f, 1.0e-9) << "a step's first sample is silent";
                else if (s > c.windowSamples)
                    ASSERT_EQ (out, 0.0f) << "past the gate, sample " << k;
                else if (s > c.fadeSamples && s < c.windowSamples - c.fadeSamples)
                    ASSERT_EQ (out, in) << "inside the window, sample " << k;
                else
                {
                    // x is the distance to the nearer window edge as a share of the fade, at most
                    // 1. With a 144-sample fade, s = 72 gives x = 0.5 and an envelope of 0.5.
                    const auto x = std::min (1.0, std::min ((double) s, (double) (c.windowSamples - s)) / c.fadeSamples);
                    const auto envelope = 0.5 - 0.5 * std::cos (juce::MathConstants<double>::pi * x);
                    ASSERT_NEAR (out, in * envelope, 2.0e-6) << "in a fade, sample " << k;
                }
            }
        }
    }
}

TEST (Mix, OffStepsAreSilentAtMix100AndMixCrossfadesLinearly)
{
    struct Case
    {
        float mix;
        double wetShare;
    };

    const Case cases[] { { 100.0f, 1.0 }, { 50.0f, 0.5 }, { 25.0f, 0.25 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE ("mix " + std::to_string (c.mix));

        EngineHarness harness;
        harness.setAllSteps (off);
        harness.set ("mix", c.mix);
        harness.prepare (48000.0);

        const auto output = harness.run (20000);

        // Off steps add no wet sound, so only the dry share remains: at mix 25 the output is 0.75
        // of the input.
        for (int ch = 0; ch < 2; ++ch)
            for (int k = 0; k < 20000; ++k)
                ASSERT_FLOAT_EQ (output[(size_t) ch][(size_t) k], (float) (inputSample (ch, k) * (1.0 - c.wetShare))) << "sample " << k;
    }
}

TEST (Mix, AtMix0TheLevelAppliesToTheDryGuitarOnEveryStep)
{
    EngineHarness harness;
    harness.set ("mix", 0.0f);
    harness.set ("level", -6.0f);
    // At 6000 samples per step, the 96000 samples run below cover all 16 steps once.
    harness.prepare (48000.0);

    const auto gain = std::pow (10.0, -6.0 / 20.0);
    ASSERT_NEAR (gain, 0.501, 0.001);

    // The whole default pattern: Play, Off and Stutter steps alike.
    const auto output = harness.run (96000);

    for (int ch = 0; ch < 2; ++ch)
        for (int k = 0; k < 96000; ++k)
            ASSERT_NEAR (output[(size_t) ch][(size_t) k], inputSample (ch, k) * gain, 1.0e-6) << "sample " << k;
}

TEST (Mix, AMonoBufferIsProcessedRecordedAndCapturedOnItsOneChannel)
{
    EngineHarness mono (1), stereo (2);

    for (auto* harness : { &mono, &stereo })
    {
        harness->set ("gate", 90.0f);
        harness->prepare (48000.0);
    }

    // 40000 samples reach past step 4, a Stutter step entered at sample 18000, so a slice has been
    // captured by the end.
    const auto monoOutput = mono.run (40000);
    const auto stereoOutput = stereo.run (40000);

    EXPECT_EQ (monoOutput[0], stereoOutput[0]);

    const auto& history = mono.engine.getHistoryBuffer();
    const auto& slice = mono.engine.getSliceBuffer();
    ASSERT_EQ (history.getNumChannels(), 2);
    // An empty range means that the lowest and highest sample are both 0, so the unused second
    // channel was never written with sound.
    EXPECT_EQ (history.findMinMax (1, 0, history.getNumSamples()), juce::Range<float>());
    EXPECT_EQ (slice.findMinMax (1, 0, slice.getNumSamples()), juce::Range<float>());
    // Channel 0 must hold sound, or the silence found on channel 1 would prove nothing.
    EXPECT_NE (history.findMinMax (0, 0, history.getNumSamples()), juce::Range<float>());
    EXPECT_NE (slice.findMinMax (0, 0, slice.getNumSamples()), juce::Range<float>());
}
