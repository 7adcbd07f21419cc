/*
 * Checks which step the engine is on, which tempo it reports and whether its clock runs, with the
 * internal clock (Live mode) and with the host's. The tests set parameters and play head fields,
 * call prepare, process blocks and then read the harness's status values, which describe the
 * engine after the latest block. One-sample blocks are used where the state at an exact sample
 * matters. Later tests cover reset, empty blocks, block sizes and unusable sample rates, mostly by
 * comparing output with the plain input or with a second harness.
 */
#include "EngineHarness.h"

#include <gtest/gtest.h>

#include <limits>

using namespace EngineTest;

namespace
{
constexpr int rate1_16 = 2;
constexpr int clockHost = 1;

const auto notANumber = std::numeric_limits<double>::quiet_NaN();
const auto infinity = std::numeric_limits<double>::infinity();

// Turns a position in steps into the zero-based index, 0 to 15, that the engine should report.
int stepIndexAt (double stepPosition)
{
    // The small addition lifts a position a hair below a boundary onto it: 3.9999999995 becomes
    // step index 4. The result needs 64 bits, since a PPQ position near 1e9 gives about 4e9 steps,
    // more than an int holds.
    const auto n = (int64_t) std::floor (stepPosition + 1.0e-9);
    // In C++ the remainder of a negative number is negative or zero, so 16 is added and the
    // remainder taken again: -1 gives -1, then 15, which is step 16.
    return (int) (((n % 16) + 16) % 16);
}
} // namespace

TEST (StepClock, LiveModeMovesOneStepEvery6000SamplesAndWrapsAfterTwoSeconds)
{
    EngineHarness harness;
    harness.set ("rate", rate1_16);
    harness.prepare (48000.0);

    // 204000 samples are two full patterns of 96000 plus two steps, so the wrap from index 15 to 0
    // is seen twice.
    const auto steps = harness.stepsPerSample (2 * 96000 + 12000);

    for (size_t k = 0; k < steps.size(); ++k)
        ASSERT_EQ (steps[k], (int) (k / 6000) % 16) << "sample " << k;

    EXPECT_TRUE (harness.status.clockRunning.load());
    EXPECT_EQ (harness.status.currentBpm.load(), 120.0f);
}

TEST (StepClock, TempoMoveRampsOverTwentyMillisecondsAndShortensTheSteps)
{
    EngineHarness harness;
    harness.set ("rate", rate1_16);
    harness.prepare (48000.0);
    harness.run (1000);

    harness.set ("tempo", 240.0f);
    // The ramp takes 0.02 * 48000 = 960 samples.
    const auto rampLength = (int) std::floor (0.02 * 48000.0);

    // The clock integrates the smoothed tempo sample by sample.
    auto phase = 1000.0 / 6000.0;

    for (int k = 0; k < 40000; ++k)
    {
        // Blocks of one sample let the status be read after every sample of the ramp.
        harness.process (1);

        // The first sample after the change already moves one 960th of the way, to 120.125 BPM,
        // and k = 959 reaches 240.
        const auto bpm = k < rampLength ? 120.0 + 120.0 * (k + 1) / rampLength : 240.0;
        ASSERT_NEAR (harness.status.currentBpm.load(), bpm, 1.0e-3) << "sample " << k;
        ASSERT_EQ (harness.status.currentStep.load(), stepIndexAt (phase)) << "sample " << k;

        // The phase moves on only after the comparison, because a sample belongs to the step at
        // which it starts. At 240 BPM it grows by 960 / 2880000 = 1/3000 step per sample, so steps
        // last 3000 samples.
        phase += bpm * 4 / (48000.0 * 60.0);
        phase -= 16.0 * std::floor (phase / 16.0);
    }

    EXPECT_EQ (harness.status.currentBpm.load(), 240.0f);
}

TEST (StepClock, HostClockIsUsableOnlyWhenPlayingWithAFinitePositionAndATempoFrom8To1000)
{
    struct Case
    {
        const char* name;
        bool hasPlayHead, hasPosition, playing;
        juce::Optional<double> ppq, bpm;
        bool runs;
    };

    // Apart from the two cases that name a step, each row varies one condition. Both limits of the
    // tempo range count as usable, while a position of exactly 1e9 in either direction does not.
    const Case cases[] {
        { "no play head", false, true, true, 0.0, 120.0, false },
        { "no position", true, false, true, 0.0, 120.0, false },
        { "stopped", true, true, false, 0.0, 120.0, false },
        { "no PPQ position", true, true, true, {}, 120.0, false },
        { "no tempo", true, true, true, 0.0, {}, false },
        { "NaN PPQ", true, true, true, notANumber, 120.0, false },
        { "infinite PPQ", true, true, true, -infinity, 120.0, false },
        { "PPQ 1e9", true, true, true, 1.0e9, 120.0, false },
        { "PPQ -1e9", true, true, true, -1.0e9, 120.0, false },
        { "PPQ just below 1e9", true, true, true, 999999999.9, 120.0, true },
        { "NaN tempo", true, true, true, 0.0, notANumber, false },
        { "infinite tempo", true, true, true, 0.0, infinity, false },
        { "7.9 BPM", true, true, true, 0.0, 7.9, false },
        { "8 BPM", true, true, true, 0.0, 8.0, true },
        { "1000 BPM", true, true, true, 2.5, 1000.0, true },
        { "1000.1 BPM", true, true, true, 0.0, 1000.1, false },
        { "PPQ 2.5 is step 11", true, true, true, 2.5, 97.3, true },
        { "PPQ -0.25 is step 16", true, true, true, -0.25, 120.0, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);

        EngineHarness harness;
        harness.set ("rate", rate1_16);
        harness.set ("clock", clockHost);
        // With every step on Stutter, a running clock would capture a slice on the first sample,
        // so a slice length of 0 shows that no step was entered.
        harness.setAllSteps (stutter);
        harness.playHead.hasPosition = c.hasPosition;
        harness.playHead.playing = c.playing;
        harness.playHead.hasPpq = c.ppq.hasValue();
        // The fallback only fills the field. The hasPpq and hasBpm flags tell the play head
        // whether there is a value.
        harness.playHead.ppq = c.ppq.orFallback (0.0);
        harness.playHead.hasBpm = c.bpm.hasValue();
        harness.playHead.bpm = c.bpm.orFallback (0.0);

        if (! c.hasPlayHead)
            harness.hasPlayHead = false;

        harness.prepare (48000.0);
        harness.process (1);

        EXPECT_EQ (harness.status.clockRunning.load(), c.runs);

        if (c.runs)
        {
            // The position counts quarter notes and 1/16 has four steps in each, so PPQ 2.5 is
            // position 10, which is step 11.
            EXPECT_EQ (harness.status.currentStep.load(), stepIndexAt (*c.ppq * 4));
            EXPECT_EQ (harness.status.currentBpm.load(), (float) *c.bpm);
        }
        else
        {
            EXPECT_EQ (harness.status.currentStep.load(), -1);
            // Without a usable host clock the reported tempo is the tempo parameter, here left at
            // 120, and not the host's value.
            EXPECT_EQ (harness.status.currentBpm.load(), 120.0f);
            EXPECT_EQ (harness.engine.getSliceLength(), 0) << "no capture while stopped";
        }
    }
}

TEST (StepClock, HostStoppedFadesToTheDryInputWithin5Milliseconds)
{
    EngineHarness harness;
    harness.set ("rate", rate1_16);
    harness.prepare (48000.0);
    harness.run (10000);

    harness.set ("clock", clockHost);
    harness.playHead.playing = false;

    // The input position moves on with each run, so it is taken first to pair output sample k with
    // input sample start + k.
    const auto start = harness.inputPosition;
    const auto output = harness.run (2000);
    const auto fadeLength = (int) std::floor (0.005 * 48000.0);

    // Stopped, the position rests at the start of step 1 (a Play step), where the
    // gate is shut: the output is the input scaled by the falling engage amount.
    for (int c = 0; c < 2; ++c)
    {
        for (int k = 0; k < 2000; ++k)
        {
            const auto in = inputSample (c, start + k);
            const auto out = output[(size_t) c][(size_t) k];

            // The fade lasts 240 samples and sample k has a dry share of (k + 1) / 240: 1/240 at k
            // = 0, a half at k = 119 and all of it at k = 239. From there on the output must equal
            // the input exactly.
            if (k >= fadeLength - 1)
                ASSERT_EQ (out, in) << "channel " << c << ", sample " << k;
            else
                ASSERT_NEAR (out, in * (k + 1.0) / fadeLength, 1.0e-6) << "channel " << c << ", sample " << k;
        }
    }

    EXPECT_FALSE (harness.status.clockRunning.load());
    EXPECT_EQ (harness.status.currentStep.load(), -1);
    EXPECT_EQ (harness.status.currentBpm.load(), 120.0f);
}

TEST (StepClock, APositionAHairBelowAStepBoundaryPlaysTheNextStepFromItsStart)
{
    EngineHarness harness;
    harness.set ("rate", rate1_16);
    harness.set ("clock", clockHost);
    harness.setAllSteps (play);
    harness.prepare (48000.0);
    harness.run (2000);

    // This is step position 3.9999999995, half of the 1e-9 tolerance below step index 4.
    harness.playHead.ppq = 3.9999999995 / 4.0;
    const auto block = harness.process (1);

    EXPECT_EQ (harness.status.currentStep.load(), 4);
    // Exact zero is required: the fraction within the step has to be 0 too, not a tiny distance
    // before the end of the step.
    EXPECT_EQ (block.getSample (0, 0), 0.0f) << "fraction 0: the gate is shut on a step's first sample";
    EXPECT_EQ (block.getSample (1, 0), 0.0f);
}

TEST (StepClock, TheInternalClockRunsInHostModeAndLiveModeContinuesFromIt)
{
    struct Case
    {
        const char* name;
        bool playing;
        double hostBpm;
        int liveStepIndex;
    };

    // 30100 samples at 48 kHz and 1/16: 5.02 steps at 120 BPM, 2.51 at 60 BPM. The
    // transport starts at PPQ 2.5 (step 11), which Live mode must not pick up.
    const Case cases[] {
        { "host playing at 120 BPM", true, 120.0, 5 },
        { "host playing at 60 BPM", true, 60.0, 2 },
        { "host stopped: the internal clock runs at 120 BPM", false, 60.0, 5 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);

        EngineHarness harness;
        harness.set ("rate", rate1_16);
        harness.set ("clock", clockHost);
        harness.playHead.ppq = 2.5;
        harness.playHead.playing = c.playing;
        harness.playHead.bpm = c.hostBpm;
        harness.prepare (48000.0);
        harness.run (30100, { 500, 37, 1024 });

        harness.set ("clock", 0);
        // One sample is enough to show where Live mode picks up, before the clock can reach
        // another step.
        harness.process (1);

        EXPECT_EQ (harness.status.currentStep.load(), c.liveStepIndex);
    }
}

TEST (StepClock, AfterResetLiveModeEntersStepOneAndAStutterStepThereCapturesSilence)
{
    EngineHarness harness;
    harness.set ("rate", rate1_16);
    harness.set ("gate", 100.0f);
    // Parameter names count steps from 1 and the reported index from 0, so step1 is index 0.
    harness.set ("step1", stutter);
    harness.prepare (48000.0);
    harness.run (50000);
    // 50000 / 6000 is 8.33. By now there is plenty of sound on record, so silence after the reset
    // shows that it was dropped.
    ASSERT_EQ (harness.status.currentStep.load(), 8);

    harness.engine.reset();
    EXPECT_EQ (harness.status.currentStep.load(), -1);
    EXPECT_FALSE (harness.status.clockRunning.load());

    const auto first = harness.process (1);
    EXPECT_EQ (harness.status.currentStep.load(), 0);
    // The step captures its usual 6000 / 4 samples even with nothing recorded; they are all zeros.
    EXPECT_EQ (harness.engine.getSliceLength(), 1500);

    // Together with the sample already processed, this completes the 6000 samples of step 1, all
    // four repeats.
    const auto rest = harness.run (5999);

    for (int c = 0; c < 2; ++c)
    {
        EXPECT_EQ (first.getSample (c, 0), 0.0f);

        for (size_t k = 0; k < rest[(size_t) c].size(); ++k)
            ASSERT_EQ (rest[(size_t) c][k], 0.0f) << "channel " << c << ", sample " << k + 1;
    }
}

TEST (StepClock, BlocksBeforePrepareAndEmptyBlocksChangeNothing)
{
    // Until prepare is called the engine passes the input through unchanged and keeps its initial
    // status.
    EngineHarness unprepared;
    const auto untouched = unprepared.process (256);

    for (int c = 0; c < 2; ++c)
        for (int k = 0; k < 256; ++k)
            ASSERT_EQ (untouched.getSample (c, k), inputSample (c, k));

    EXPECT_EQ (unprepared.status.currentStep.load(), -1);
    EXPECT_EQ (unprepared.status.currentBpm.load(), 120.0f);
    EXPECT_FALSE (unprepared.status.clockRunning.load());

    // A twin that also gets empty blocks must stay sample for sample the same.
    EngineHarness plain, withEmptyBlocks;

    for (auto* harness : { &plain, &withEmptyBlocks })
    {
        // A step lasts about 6819.6 samples at these settings, so boundaries fall inside the
        // 700-sample blocks. The 28000 samples run below get past step 4, so a capture is covered
        // as well.
        harness->set ("tempo", 97.0f);
        harness->prepare (44100.0);
    }

    for (int block = 0; block < 40; ++block)
    {
        const auto expected = plain.process (700);

        withEmptyBlocks.process (0);
        const auto step = withEmptyBlocks.status.currentStep.load();
        // The step is read between two empty blocks, so this one alone must leave it as it is. Any
        // effect of the first would show in the output comparison.
        withEmptyBlocks.process (0);
        EXPECT_EQ (withEmptyBlocks.status.currentStep.load(), step);

        const auto actual = withEmptyBlocks.process (700);

        for (int c = 0; c < 2; ++c)
            for (int k = 0; k < 700; ++k)
                ASSERT_EQ (actual.getSample (c, k), expected.getSample (c, k));
    }
}

TEST (StepClock, OutputDoesNotDependOnTheBlockSizes)
{
    EngineHarness inFixedBlocks, inMixedBlocks;

    for (auto* harness : { &inFixedBlocks, &inMixedBlocks })
    {
        harness->set ("gate", 63.0f);
        harness->set ("mix", 85.0f);
        harness->set ("level", -3.0f);
        harness->set ("repeats", 1);
        harness->prepare (48000.0);
    }

    // Three whole patterns plus 123 samples, so the run also ends in the middle of a step.
    const auto numSamples = 3 * 96000 + 123;
    const auto expected = inFixedBlocks.run (numSamples, { 512 });
    // A block of 8192 is longer than a 6000-sample step, so the engine has to enter steps in the
    // middle of blocks. The results must match exactly, with no tolerance.
    const auto actual = inMixedBlocks.run (numSamples, { 1, 7, 8192, 300, 64, 1999, 2, 4096, 513 });

    for (int c = 0; c < 2; ++c)
        for (size_t k = 0; k < (size_t) numSamples; ++k)
            ASSERT_EQ (actual[(size_t) c][k], expected[(size_t) c][k]) << "channel " << c << ", sample " << k;
}

TEST (StepClock, AnUnusableSampleRateLeavesTheEngineUnpreparedUntilTheNextGoodOne)
{
    // 2^29 Hz would need a history of 2^31 samples, one more than an int holds.
    const double rates[] { notANumber, infinity, -infinity, 0.0, -48000.0, 536870912.0, 1.0e300 };

    for (const auto rate : rates)
    {
        SCOPED_TRACE (rate);

        EngineHarness harness;
        harness.set ("tempo", 90.0f);
        // The engine first runs normally, so the checks below show that a bad rate discards an
        // existing setup, buffers included.
        harness.prepare (48000.0);
        harness.run (10000);
        ASSERT_TRUE (harness.status.clockRunning.load());

        harness.prepareEngineOnly (rate);

        EXPECT_EQ (harness.engine.getHistoryBuffer().getNumSamples(), 0);
        EXPECT_EQ (harness.engine.getSliceBuffer().getNumSamples(), 0);
        EXPECT_EQ (harness.status.currentStep.load(), -1);
        EXPECT_FALSE (harness.status.clockRunning.load());
        // The tempo parameter outlives the failed prepare: the status shows 90 and not the default
        // of 120.
        EXPECT_EQ (harness.status.currentBpm.load(), 90.0f);

        const auto start = harness.inputPosition;
        const auto passed = harness.process (512);

        for (int c = 0; c < 2; ++c)
            for (int k = 0; k < 512; ++k)
                ASSERT_EQ (passed.getSample (c, k), inputSample (c, start + k));

        EXPECT_EQ (harness.status.currentStep.load(), -1);

        // The next usable prepare starts afresh, like a new engine's.
        EngineHarness fresh;
        fresh.set ("tempo", 90.0f);
        fresh.prepare (48000.0);
        // Both harnesses must read the same stretch of input, or their outputs would differ even
        // with equal engine states.
        fresh.inputPosition = harness.inputPosition;
        harness.prepare (48000.0);

        const auto expected = fresh.run (20000);
        const auto actual = harness.run (20000);
        EXPECT_EQ (actual, expected);
    }
}
