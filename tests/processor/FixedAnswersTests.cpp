/*
 * Pins down what the processor answers without depending on any sound: its fixed properties, its
 * single program, the state of a new instance, and blocks that must pass through untouched. Each
 * test makes its own processor, so none sees settings left by another. The last one follows a
 * single processor from before prepareToPlay to its first real block.
 */
#include "plugin/OrvantiProcessor.h"
#include "support/ParameterSetting.h"
#include "support/ScriptedPlayHead.h"

#include <gtest/gtest.h>

TEST (FixedAnswers, NameTailMidiAndEditor)
{
    OrvantiProcessor processor;

    EXPECT_EQ (processor.getName(), "The Orvanti");
    EXPECT_EQ (processor.getTailLengthSeconds(), 2.0);
    EXPECT_FALSE (processor.acceptsMidi());
    EXPECT_FALSE (processor.producesMidi());
    EXPECT_FALSE (processor.isMidiEffect());
    EXPECT_TRUE (processor.hasEditor());
    EXPECT_FALSE (processor.supportsDoublePrecisionProcessing());
    EXPECT_EQ (processor.getLatencySamples(), 0);
    EXPECT_EQ (processor.getBypassParameter(), nullptr);
}

TEST (FixedAnswers, ExactlyOneProgramWithAnEmptyName)
{
    OrvantiProcessor processor;

    EXPECT_EQ (processor.getNumPrograms(), 1);
    EXPECT_EQ (processor.getCurrentProgram(), 0);
    EXPECT_TRUE (processor.getProgramName (0).isEmpty());
    // Index 7 lies past the only program and must give an empty name as well.
    EXPECT_TRUE (processor.getProgramName (7).isEmpty());

    // Selecting a program that does not exist must leave 0 current.
    processor.setCurrentProgram (3);
    EXPECT_EQ (processor.getCurrentProgram(), 0);

    processor.changeProgramName (0, "My Riff");
    EXPECT_TRUE (processor.getProgramName (0).isEmpty());
}

TEST (FixedAnswers, NewInstanceIsUnprepared)
{
    OrvantiProcessor processor;

    // -1 stands for no current step, since 0 could be a real one.
    EXPECT_EQ (processor.getLiveStatus().currentStep.load(), -1);
    EXPECT_EQ (processor.getLiveStatus().currentBpm.load(), 120.0f);
    EXPECT_FALSE (processor.getLiveStatus().clockRunning.load());
    EXPECT_EQ (processor.getEngine().getSampleRate(), 44100.0);
    EXPECT_EQ (processor.getEngine().getHistoryBuffer().getNumSamples(), 0);
    EXPECT_EQ (processor.getEngine().getSliceBuffer().getNumSamples(), 0);
    EXPECT_EQ (processor.getEngine().getHistoryBuffer().getNumChannels(), 0);
    EXPECT_EQ (processor.getEngine().getSliceBuffer().getNumChannels(), 0);
}

TEST (FixedAnswers, ABlockBeforePrepareOrAnEmptyOnePassesUnchangedAndPublishesNothing)
{
    // In Host mode with a playing transport: the path that reads the most before the engine runs.
    // Such a block returns before anything is read: the host is not asked for its transport.
    struct CountingPlayHead : TestSupport::ScriptedPlayHead
    {
        // Mutable because getPosition is const in the base class.
        mutable int asked = 0;

        juce::Optional<PositionInfo> getPosition() const override
        {
            ++asked;
            return ScriptedPlayHead::getPosition();
        }
    };

    OrvantiProcessor processor;
    CountingPlayHead playHead;
    processor.setPlayHead (&playHead);
    TestSupport::setInOwnUnits (processor, "clock", 1.0f);

    const auto expectUnchanged = [&] (int numSamples)
    {
        // Each channel gets its own falling ramp, from 0.25 and from 0.5, so silence, a gain or a
        // shift by one sample would show up.
        juce::AudioBuffer<float> buffer (2, numSamples);
        for (int c = 0; c < 2; ++c)
            for (int k = 0; k < numSamples; ++k)
                buffer.setSample (c, k, 0.25f * (float) (c + 1) - 0.001f * (float) k);

        const auto input = buffer;
        juce::MidiBuffer midi;
        processor.processBlock (buffer, midi);

        // A failed assertion leaves only this lambda; the test itself goes on.
        for (int c = 0; c < 2; ++c)
            for (int k = 0; k < numSamples; ++k)
                ASSERT_EQ (buffer.getSample (c, k), input.getSample (c, k)) << "channel " << c << ", sample " << k;

        EXPECT_EQ (processor.getLiveStatus().currentStep.load(), -1);
        EXPECT_FALSE (processor.getLiveStatus().clockRunning.load());
    };

    // Nothing has been prepared yet, so this block has samples but no engine to run them.
    expectUnchanged (256);

    processor.prepareToPlay (48000.0, 512);
    // Now prepared, but with no samples: the other reason for returning early.
    expectUnchanged (0);
    EXPECT_EQ (playHead.asked, 0);

    // The counterpart: a prepared, filled block does ask, exactly once. Without it, a count of 0
    // could also mean that the play head was never connected.
    juce::AudioBuffer<float> block (2, 256);
    block.clear();
    juce::MidiBuffer midi;
    processor.processBlock (block, midi);
    EXPECT_EQ (playHead.asked, 1);
}
