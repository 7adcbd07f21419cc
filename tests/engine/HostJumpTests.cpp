#include "EngineHarness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <utility>

using namespace EngineTest;

namespace
{
// The rate index is an exponent: 1 << index gives the steps per quarter note, so 0 means 1 step
// and 3 means 8.
constexpr int rate1_4 = 0;
constexpr int rate1_8 = 1;
constexpr int rate1_16 = 2;
constexpr int rate1_32 = 3;

// Leaves the play head's position alone, so a test that starts elsewhere sets ppq before calling
// this. The gate is set to 100 here and replaces any earlier value.
void setUpHost (EngineHarness& harness, double sampleRate, double bpm, int rateIndex)
{
    harness.set ("clock", 1);
    harness.set ("rate", (float) rateIndex);
    harness.set ("gate", 100.0f);
    harness.playHead.bpm = bpm;
    harness.prepare (sampleRate);
}

/** The slice holds `silentFront` zeros, then the input from sample `firstInput` on. */
void expectSlice (const OrvantiEngine& engine, int length, int silentFront, int64_t firstInput)
{
    // A failed ASSERT leaves only this helper, and the calling test carries on. Checking the
    // length first keeps the loop from comparing a slice of another size.
    ASSERT_EQ (engine.getSliceLength(), length);

    for (int c = 0; c < 2; ++c)
    {
        for (int j = 0; j < length; ++j)
        {
            // With silentFront 1000, slice sample 1000 must be input sample firstInput and slice
            // sample 1499 must be firstInput + 499.
            const auto expected = j < silentFront ? 0.0f : inputSample (c, firstInput + j - silentFront);
            ASSERT_EQ (engine.getSliceBuffer().getSample (c, j), expected) << "channel " << c << ", slice sample " << j;
        }
    }
}

// After a jump the history holds just the block that was processed since. The answer means
// something only if more than blockSize samples ran before; a first block after prepare gives the
// same count without a jump.
bool historyWasForgottenInLastBlock (const EngineHarness& harness, int blockSize)
{
    return harness.engine.getHistoryFilled() == blockSize;
}
} // namespace

TEST (HostJump, AStartOrLoopForgetsTheHistorySoTheNextSliceIsSilentInFront)
{
    struct Case
    {
        const char* name;
        std::function<void (EngineHarness&)> beforeJump;
    };

    const Case cases[] {
        { "loop back", [] (EngineHarness&) {} },
        { "start after a stop", [] (EngineHarness& h)
            {
                h.playHead.playing = false;
                h.run (1000);
                h.playHead.playing = true;
            } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);

        // Default pattern: step 4 is Stutter. 48 kHz, 120 BPM, 1/16: 6000-sample steps.
        EngineHarness harness;
        setUpHost (harness, 48000.0, 120.0, rate1_16);
        harness.run (40000, { 500 });
        // Runs while the history is still full of sound from before the jump. The loop case does
        // nothing here, because the new position set below is itself the jump.
        c.beforeJump (harness);

        // Land 500 samples before step 4 (by then a restart's engage fade is over).
        harness.playHead.ppq = (3.0 - 500.0 / 6000.0) / 4.0;
        // Input keeps counting through the jump, so this is the index of the first sample recorded
        // into the emptied history.
        const auto jumpStart = harness.inputPosition;
        // These 500 samples end exactly where step 4 begins, so its slice can find only 500
        // recorded samples.
        harness.process (500);
        EXPECT_EQ (harness.engine.getHistoryFilled(), 500);

        const auto step = harness.run (6000, { 500 });
        // A slice is 6000 / 4 = 1500 samples long and only 500 are on record, which leaves 1000
        // zeros in front.
        expectSlice (harness.engine, 1500, 1000, jumpStart);

        // Each repeat plays 1000 samples of silence, then what came after the jump.
        for (int ch = 0; ch < 2; ++ch)
        {
            for (int s = 0; s < 6000; ++s)
            {
                const auto j = s % 1500;
                const auto out = step[(size_t) ch][(size_t) s];

                // Positions 999 and 1000, where silence meets sound, are not compared. Neither is
                // the tail from 1356 on, where the 144-sample closing fade of the 1500-sample
                // repeat begins. In between the gate is fully open, so the plain input is
                // expected.
                if (j < 999)
                {
                    ASSERT_EQ (out, 0.0f) << "sample " << s;
                }
                else if (j > 1000 && j < 1356)
                {
                    ASSERT_NEAR (out, inputSample (ch, jumpStart + j - 1000), 1.0e-5) << "sample " << s;
                }
            }
        }
    }
}

TEST (HostJump, ContinuousBlocksKeepTheSliceAcrossBlockBoundaries)
{
    EngineHarness harness;
    setUpHost (harness, 48000.0, 120.0, rate1_16);

    const auto output = harness.run (24000, { 700, 333 });

    expectSlice (harness.engine, 1500, 0, 18000 - 1500);
    // The count equals all samples run, so none of the uneven blocks was taken for a jump.
    EXPECT_EQ (harness.engine.getHistoryFilled(), 24000);

    // Step 4 (samples 18000 to 23999) replays the 1500 samples before it, four times.
    for (int ch = 0; ch < 2; ++ch)
    {
        for (int s = 0; s < 6000; ++s)
        {
            const auto j = s % 1500;
            // The envelope restarts with each repeat: its first argument is the position within
            // the 1500-sample repeat, not within the step.
            const auto expected = inputSample (ch, 16500 + j) * gateEnvelope (j / 1500.0, 100.0, 1500.0, 48000.0);
            ASSERT_NEAR (output[(size_t) ch][(size_t) (18000 + s)], expected, 1.0e-5) << "sample " << s;
        }
    }
}

TEST (HostJump, PositionsRoundedToATickGridAreNoJump)
{
    struct Case
    {
        int rateIndex;
        double bpm;
        int numSamples;
    };

    // Lengths are whole steps: four of 48000 or 12000 samples, or forty of 6000 or 1500.
    const Case cases[] {
        { rate1_4, 60.0, 4 * 48000 },
        { rate1_4, 240.0, 4 * 12000 },
        { rate1_32, 60.0, 40 * 6000 },
        { rate1_32, 240.0, 40 * 1500 },
    };

    const std::vector<int> blockSizes { 64, 512, 100, 1000, 37, 480, 2048 };

    for (const auto& c : cases)
    {
        SCOPED_TRACE ("rate index " + std::to_string (c.rateIndex) + ", " + std::to_string (c.bpm) + " BPM");

        EngineHarness exact, rounded;

        for (auto* harness : { &exact, &rounded })
        {
            // This is an index, not a count: 2 selects 4 repeats.
            harness->set ("repeats", 2);
            harness->setAllSteps (stutter);
            harness->playHead.ppq = 1.3;
            setUpHost (*harness, 48000.0, c.bpm, c.rateIndex);
        }

        // At 60 BPM a tick is 48000 / 1920 = 25 samples, so a 37-sample block moves 1.48 ticks and
        // its end lies off the grid. Only this harness reports such rounded positions.
        rounded.playHead.ticksPerQuarter = 1920;

        std::vector<float> exactOutput, roundedOutput;

        for (size_t b = 0, done = 0; (int) done < c.numSamples; ++b)
        {
            const auto length = blockSizes[b % blockSizes.size()];
            const auto expected = exact.process (length);
            const auto actual = rounded.process (length);
            done += (size_t) length;

            // The count grows with every block until the history buffer is full, then stays at its
            // capacity, hence the minimum.
            ASSERT_EQ (rounded.engine.getHistoryFilled(), std::min ((int) done, rounded.engine.getHistoryBuffer().getNumSamples()))
                << "history forgotten in block " << b;

            exactOutput.insert (exactOutput.end(), expected.getReadPointer (0), expected.getReadPointer (0) + length);
            roundedOutput.insert (roundedOutput.end(), actual.getReadPointer (0), actual.getReadPointer (0) + length);
        }

        // Where the exact transport replays sound, the rounded one does too.
        constexpr size_t chunk = 250;

        // Rounding shifts the replayed sound a little, so the two outputs cannot be compared
        // sample by sample. Energy per 250-sample chunk is compared instead, and an incomplete
        // last chunk is skipped.
        for (size_t start = 0; start + chunk <= exactOutput.size(); start += chunk)
        {
            double exactEnergy = 0.0, roundedEnergy = 0.0;

            for (size_t k = start; k < start + chunk; ++k)
            {
                exactEnergy += exactOutput[k] * exactOutput[k];
                roundedEnergy += roundedOutput[k] * roundedOutput[k];
            }

            // Quiet chunks of the exact output are passed over. In the others the rounded output
            // needs over a quarter of the energy, which is half the RMS amplitude.
            if (exactEnergy > 1.0)
            {
                ASSERT_GT (roundedEnergy, 0.25 * exactEnergy) << "silent chunk at sample " << start;
            }
        }
    }
}

TEST (HostJump, RealJumpsStillCountWhenPositionsAreRoundedToTicks)
{
    struct Case
    {
        const char* name;
        std::function<void (EngineHarness&)> jump;
    };

    const Case cases[] {
        { "loop back by a beat", [] (EngineHarness& h)
            { h.playHead.ppq = h.playHead.ppq - 1.0; } },
        { "relocate forward by half a beat", [] (EngineHarness& h)
            { h.playHead.ppq = h.playHead.ppq + 0.5; } },
        { "stop and restart", [] (EngineHarness& h)
            {
                h.playHead.playing = false;
                h.process (512);
                h.playHead.playing = true;
            } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);

        EngineHarness harness;
        harness.playHead.ticksPerQuarter = 1920;
        harness.playHead.ppq = 7.0;
        setUpHost (harness, 48000.0, 120.0, rate1_16);
        harness.run (20000, { 512, 64 });

        // One more undisturbed block shows that the history is still kept, so a count of 512 after
        // the jump can come only from the jump.
        harness.process (512);
        ASSERT_FALSE (historyWasForgottenInLastBlock (harness, 512));

        c.jump (harness);
        harness.process (512);
        EXPECT_TRUE (historyWasForgottenInLastBlock (harness, 512));
    }
}

TEST (HostJump, ADifferenceOfMoreThanTwoTicksOrTwoSamplesIsAJump)
{
    struct Case
    {
        double sampleRate, bpm;
        int rateIndex;
        double offsetInSteps;
        bool isJump;
    };

    // A tick is 1/1920 quarter note: stepsPerBeat / 1920 steps. At 8 kHz and 1000 BPM
    // two samples (1/240 of a 1/4 step) are more than two ticks, so they decide.
    const auto tick = [] (int rateIndex)
    { return (1 << rateIndex) / 1920.0; };
    // At 1/4 a step is one beat, so a sample is 1000 / 480000 = 1/480 step.
    const auto sample = 1000.0 / (8000.0 * 60.0);

    // Each pair has one offset inside the tolerance and one beyond it, with differing signs so
    // that moves both ways are covered. The 1.5-sample offset is 1/320 step, which is 6 ticks, and
    // still must not count, because the two-sample limit is the larger one there.
    const Case cases[] {
        { 48000.0, 60.0, rate1_4, tick (rate1_4), false },
        { 48000.0, 60.0, rate1_4, -3 * tick (rate1_4), true },
        { 48000.0, 240.0, rate1_4, -tick (rate1_4), false },
        { 48000.0, 240.0, rate1_4, 3 * tick (rate1_4), true },
        { 48000.0, 60.0, rate1_32, -tick (rate1_32), false },
        { 48000.0, 60.0, rate1_32, 3 * tick (rate1_32), true },
        { 48000.0, 240.0, rate1_32, tick (rate1_32), false },
        { 48000.0, 240.0, rate1_32, -3 * tick (rate1_32), true },
        { 8000.0, 1000.0, rate1_4, 1.5 * sample, false },
        { 8000.0, 1000.0, rate1_4, -2.5 * sample, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::to_string (c.sampleRate) + " Hz, " + std::to_string (c.bpm) + " BPM, rate index "
                      + std::to_string (c.rateIndex) + ", offset " + std::to_string (c.offsetInSteps) + " steps");

        EngineHarness harness;
        harness.playHead.ppq = 5.0;
        setUpHost (harness, c.sampleRate, c.bpm, c.rateIndex);
        harness.run (1024, { 512 });

        // Offsets are in steps while ppq counts quarter notes: at 1/32 an offset of 3 ticks, 1/80
        // step, becomes 1/640 quarter note.
        harness.playHead.ppq = harness.playHead.ppq + c.offsetInSteps / (1 << c.rateIndex);
        harness.process (512);

        EXPECT_EQ (historyWasForgottenInLastBlock (harness, 512), c.isJump);
    }
}

TEST (HostJump, ARateChangeWhilePlayingRecapturesFromTheKeptHistory)
{
    struct Case
    {
        int fromRate, toRate;
    };

    const Case cases[] { { rate1_16, rate1_8 }, { rate1_16, rate1_32 }, { rate1_4, rate1_32 }, { rate1_32, rate1_4 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::to_string (c.fromRate) + " to " + std::to_string (c.toRate));

        EngineHarness harness;
        harness.setAllSteps (stutter);
        setUpHost (harness, 48000.0, 120.0, c.fromRate);
        harness.run (33000, { 512 });

        harness.set ("rate", (float) c.toRate);
        const auto block = harness.process (512);

        // 33000 + 512: a rate change keeps everything recorded so far.
        EXPECT_EQ (harness.engine.getHistoryFilled(), 33512);

        const auto stepsPerBeat = 1 << c.toRate;
        const auto sliceLength = (int) std::nearbyint (48000.0 * 60.0 / (120.0 * stepsPerBeat) / 4.0);
        // The new slice ends at sample 33000, where the rate changed. Going to 1/8 makes steps of
        // 12000 samples and a slice of 3000, so it starts at input sample 30000. The 512-sample
        // block reaches no later step boundary at any of the new rates, so no second capture can
        // replace it.
        expectSlice (harness.engine, sliceLength, 0, 33000 - sliceLength);

        auto energy = 0.0;

        for (int k = 0; k < 512; ++k)
            energy += block.getSample (0, k) * block.getSample (0, k);

        EXPECT_GT (energy, 1.0) << "the recaptured slice is heard";
    }
}

TEST (HostJump, ATempoRampReportedAtItsStartTempoKeepsTheHistoryWhileRealJumpsStillForgetIt)
{
    // As Ardour does inside a ramp: the position moves from 100 to 160 BPM over
    // eight bars while every block reports 100 BPM, so each block starts further
    // on than the reported tempo predicts. 48 kHz, 1/16, 4 repeats: the grid
    // inside a block moves at the reported tempo, 7200-sample steps, 1800-sample slices.
    constexpr double sampleRate = 48000.0, startBpm = 100.0, endBpm = 160.0;
    constexpr double rampStart = 8.0, rampEnd = 40.0; // in quarter notes
    constexpr int stepsPerBeat = 4, sliceLength = 1800;

    struct Case
    {
        int blockSize;
        int ticksPerQuarter;
    };

    const Case cases[] { { 64, 0 }, { 512, 0 }, { 2048, 0 }, { 64, 1920 }, { 512, 1920 }, { 2048, 1920 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::to_string (c.blockSize) + "-sample blocks, " + std::to_string (c.ticksPerQuarter) + " ticks a quarter");

        EngineHarness harness;
        harness.setAllSteps (stutter);
        harness.playHead.ticksPerQuarter = c.ticksPerQuarter;
        harness.playHead.reportedBpm = startBpm;
        setUpHost (harness, sampleRate, startBpm, rate1_16);

        auto& playHead = harness.playHead;
        int lastStep = -1, entries = 0;

        // One block at the ramp's tempo; returns the block, and where in it the
        // last step entry fell by the reported position and tempo (-1 for none).
        const auto rampBlock = [&]
        {
            playHead.bpm = playHead.ppq < rampStart ? startBpm : std::min (endBpm, startBpm + (endBpm - startBpm) * (playHead.ppq - rampStart) / (rampEnd - rampStart));

            const auto reported = *playHead.getPosition();
            const auto start = *reported.getPpqPosition() * stepsPerBeat;
            const auto stepsPerSample = *reported.getBpm() * stepsPerBeat / (60.0 * sampleRate);
            int entry = -1;

            for (int k = 0; k < c.blockSize; ++k)
            {
                const auto step = (int) std::floor (k * stepsPerSample + start + 1.0e-9) % 16;

                if (step != lastStep)
                    entry = k;

                lastStep = step;
            }

            return std::make_pair (harness.process (c.blockSize), entry);
        };

        while (playHead.ppq < rampStart)
            rampBlock();

        double in = 0.0, out = 0.0;
        int stretch = 0;

        while (playHead.ppq < rampEnd)
        {
            const auto blockStart = harness.inputPosition;
            const auto [output, entry] = rampBlock();

            // Every Stutter step replays the guitar just before its entry...
            if (entry >= 0)
            {
                ++entries;
                ASSERT_NO_FATAL_FAILURE (expectSlice (harness.engine, sliceLength, 0, blockStart + entry - sliceLength))
                    << "entry at quarter " << playHead.ppq;
            }

            // ...and sounds: every stretch of a slice's length or more carries about the guitar's energy.
            for (int k = 0; k < c.blockSize; ++k)
            {
                in += inputSample (0, blockStart + k) * inputSample (0, blockStart + k);
                out += output.getSample (0, k) * output.getSample (0, k);
            }

            if ((stretch += c.blockSize) >= sliceLength)
            {
                ASSERT_GT (out, 0.25 * in) << "stretch up to quarter " << playHead.ppq;
                in = out = 0.0;
                stretch = 0;
            }
        }

        EXPECT_GT (entries, 100);

        // The position still moves at 160 BPM and is reported at 100.
        struct Jump
        {
            const char* name;
            std::function<void (EngineHarness&)> jump;
            bool forgets = true, exactPositionsOnly = false;
        };

        // Off the speed the transport was seen to move at, up to four ticks is the grid's
        // rounding carried into that speed (exact positions here, so nothing else moves them).
        const auto tick = 1.0 / 1920.0;

        const Jump jumps[] {
            { "locate forward by a bar", [] (EngineHarness& h)
                { h.playHead.ppq += 4.0; } },
            { "loop back by a bar", [] (EngineHarness& h)
                { h.playHead.ppq -= 4.0; } },
            { "stop and start", [&] (EngineHarness& h)
                {
                    h.playHead.playing = false;
                    h.process (c.blockSize);
                    h.playHead.playing = true;
                } },
            { "nudged forward by 3.5 ticks", [&] (EngineHarness& h)
                { h.playHead.ppq += 3.5 * tick; },
                false,
                true },
            { "nudged back by 3.5 ticks", [&] (EngineHarness& h)
                { h.playHead.ppq -= 3.5 * tick; },
                false,
                true },
            { "nudged forward by 5 ticks", [&] (EngineHarness& h)
                { h.playHead.ppq += 5.0 * tick; },
                true,
                true },
        };

        for (const auto& j : jumps)
        {
            SCOPED_TRACE (j.name);

            if (j.exactPositionsOnly && c.ticksPerQuarter > 0)
                continue; // a rounded position moves by a tick more or less

            for (int b = 0; b < 4; ++b)
                rampBlock();

            ASSERT_GE (harness.engine.getHistoryFilled(), 4 * c.blockSize) << "moving on before the jump";

            j.jump (harness);
            rampBlock();
            EXPECT_EQ (historyWasForgottenInLastBlock (harness, c.blockSize), j.forgets);
        }
    }
}
