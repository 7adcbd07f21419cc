/*
 * Checks what a Stutter step captures and how it plays it back: the slice is the input just before
 * the step's entry, one repeat long, and is replayed with the gate applied to each repeat. The
 * tests run a harness up to or into such a step, then compare the engine's slice buffer, its
 * length or the output with values computed from inputSample. The last test changes parameters in
 * mid-step and expects a new capture whose entry is the moment of the change.
 */
#include "EngineHarness.h"

#include <gtest/gtest.h>

#include <cfenv>
#include <functional>

using namespace EngineTest;

namespace
{
// The "repeats" parameter is an index into this table, so 0 means 2 repeats and 3 means 8.
constexpr int repeatCounts[] { 2, 3, 4, 8 };

/** The slice holds the `length` input samples that came before sample `entry`. */
void expectSliceOfInputBefore (const OrvantiEngine& engine, int length, int64_t entry)
{
    // The length is checked first so that the loop compares only samples that belong to the slice.
    ASSERT_EQ (engine.getSliceLength(), length);

    for (int c = 0; c < 2; ++c)
        for (int j = 0; j < length; ++j)
            ASSERT_EQ (engine.getSliceBuffer().getSample (c, j), inputSample (c, entry - length + j))
                << "channel " << c << ", slice sample " << j;
}
} // namespace

TEST (Stutter, AStepReplaysTheInputBeforeItsEntryOncePerRepeatGatedWithinEachRepeat)
{
    struct Case
    {
        int repeatsIndex;
        float gate;
    };

    // The last case has 8 repeats of 750 samples and a window of 375, so its fade is a quarter of
    // the window, 93.75 samples, and not the 144 samples of 3 ms.
    const Case cases[] { { 2, 100.0f }, { 2, 80.0f }, { 0, 100.0f }, { 1, 60.0f }, { 3, 50.0f } };

    for (const auto& c : cases)
    {
        const auto repeats = repeatCounts[c.repeatsIndex];
        SCOPED_TRACE (std::to_string (repeats) + " repeats, gate " + std::to_string (c.gate));

        // Default pattern at 48 kHz, 120 BPM, 1/16: step 4 (Stutter) covers samples
        // 18000 to 23999 and follows the Off step 3, whose output is silence.
        EngineHarness harness;
        harness.set ("repeats", (float) c.repeatsIndex);
        harness.set ("gate", c.gate);
        harness.prepare (48000.0);

        // The run stops at the last sample of step 4, before step 5 is entered, so the engine
        // still holds the slice of step 4.
        const auto output = harness.run (24000, { 512, 77 });
        const auto length = 6000 / repeats;
        expectSliceOfInputBefore (harness.engine, length, 18000);

        for (int ch = 0; ch < 2; ++ch)
        {
            for (int s = 0; s < 6000; ++s)
            {
                const auto j = s % length;
                // The gate sees the position within one repeat. With 4 repeats and gate 80, each
                // 1500-sample repeat is open for 1200 samples.
                const auto envelope = gateEnvelope ((double) j / length, c.gate, length, 48000.0);
                const auto expected = inputSample (ch, 18000 - length + j) * envelope;
                ASSERT_NEAR (output[(size_t) ch][(size_t) (18000 + s)], expected, 1.0e-5) << "step sample " << s;
            }
        }
    }
}

TEST (Stutter, TheSliceLengthIsTheRepeatLengthRoundedHalfToEven)
{
    struct Case
    {
        double sampleRate;
        float bpm;
        int rateIndex, repeatsIndex;
    };

    const Case cases[] {
        { 44100.0, 120.0f, 1, 0 }, // 11025 / 2 = 5512.5
        { 44100.0, 120.0f, 2, 0 }, // 2756.25
        { 48000.0, 240.0f, 3, 3 }, // 187.5
        { 44100.0, 90.0f, 2, 1 },
        { 96000.0, 133.0f, 2, 2 },
        { 44100.0, 30.0f, 0, 0 },
        { 16.0, 240.0f, 3, 3 }, // a sixteenth of a sample: at least 1
    };

    // nearbyint follows the current rounding mode, so the expected values round half to even only
    // in this one.
    ASSERT_EQ (std::fegetround(), FE_TONEAREST);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::to_string (c.sampleRate) + " Hz, " + std::to_string (c.bpm) + " BPM");

        EngineHarness harness;
        harness.setAllSteps (stutter);
        harness.set ("tempo", c.bpm);
        harness.set ("rate", (float) c.rateIndex);
        harness.set ("repeats", (float) c.repeatsIndex);
        harness.prepare (c.sampleRate);
        // The first sample enters step 1, which captures at once, so one sample is enough to read
        // the length.
        harness.process (1);

        const auto samplesPerStep = c.sampleRate * 60.0 / ((double) c.bpm * (1 << c.rateIndex));
        // Halves go to the even neighbour: 5512.5 becomes 5512 and 187.5 becomes 188. At 16 Hz the
        // repeat is 0.5 / 8 = 0.0625 samples, which rounds to 0 and is raised to 1.
        const auto expected = std::max (1, (int) std::nearbyint (samplesPerStep / repeatCounts[c.repeatsIndex]));
        EXPECT_EQ (harness.engine.getSliceLength(), expected);
    }

    EngineHarness harness;
    harness.setAllSteps (stutter);
    harness.set ("rate", 1);
    harness.set ("repeats", 0);
    harness.prepare (44100.0);
    harness.process (1);
    // A literal value, so this check does not depend on nearbyint: 11025 / 2 = 5512.5 must give
    // 5512, where rounding halves up would give 5513.
    EXPECT_EQ (harness.engine.getSliceLength(), 5512);
}

TEST (Stutter, ChangingRateRepeatsClockOrTheStepModeWhileAStepPlaysRecapturesAtOnce)
{
    struct Case
    {
        const char* name;
        bool startInHostMode;
        int initialMode;
        std::function<void (EngineHarness&)> change;
        int sliceLength;
        int64_t entry;
    };

    // 48 kHz, 120 BPM, 1/16, 4 repeats; the change comes 3000 samples into step 6,
    // which was entered at sample 30000.
    const Case cases[] {
        { "no change keeps the slice", false, stutter, [] (EngineHarness&) {}, 1500, 30000 },
        { "repeats 4 to 2", false, stutter, [] (EngineHarness& h)
            { h.set ("repeats", 0); },
            3000,
            33000 },
        { "rate 1/16 to 1/8", false, stutter, [] (EngineHarness& h)
            { h.set ("rate", 1); },
            3000,
            33000 },
        { "clock Host to Live", true, stutter, [] (EngineHarness& h)
            { h.set ("clock", 0); },
            1500,
            33000 },
        { "step 6 Play to Stutter", false, play, [] (EngineHarness& h)
            { h.set ("step6", stutter); },
            1500,
            33000 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);

        EngineHarness harness;
        harness.setAllSteps (c.initialMode);
        harness.set ("rate", 2);
        harness.set ("clock", c.startInHostMode ? 1.0f : 0.0f);
        harness.prepare (48000.0);
        harness.run (33000, { 600 });

        // The change falls between blocks, so the next sample, number 33000, is the first to see
        // it and becomes the new entry.
        c.change (harness);
        harness.process (1);
        expectSliceOfInputBefore (harness.engine, c.sliceLength, c.entry);

        // The run ends at sample 35001, before the next step boundary at 36000. The slice must
        // still be the same, which shows that a change causes one capture and not one in every
        // block.
        harness.run (2000, { 100 });
        expectSliceOfInputBefore (harness.engine, c.sliceLength, c.entry);
    }
}
