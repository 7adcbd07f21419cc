/*
 * Describes situations as timed lists of actions and plays each of them at several sample rates
 * and channel counts through the comparison rig. Small factory functions make the events,
 * scenarios() assembles them, and runComparison() sorts them, cuts blocks so that an event falls
 * on its sample, and stops at the first mismatch. Time is counted in seconds of processed audio,
 * so one scenario fits all rates. Block sizes come from a seeded generator, which makes a failing
 * case repeatable. Each pair of scenario and configuration is registered as a test of its own.
 */
#include "ComparisonRig.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

// The engine against the literal reference: the same guitar, parameter moves
// and transport on both sides, random block sizes, and every output sample
// and status value compared bit for bit.

namespace
{
using TestTransport = TestSupport::ScriptedPlayHead;
using Action = std::function<void (ComparisonRig&)>;

// Something done to the rig between two blocks, once the processed time has reached atSeconds.
struct Event
{
    double atSeconds; // below 0: before the first prepareToPlay
    Action action;
};

// Events may be listed in any order, but those with equal times run in the order they appear. With
// startPrepared false the runner does not prepare the rig, and blocks are processed until an event
// does so. The name becomes part of the test name, so it may hold only letters, digits and
// underscores.
struct Scenario
{
    const char* name;
    double seconds;
    std::vector<Event> events;
    bool startPrepared = true;
};

// The name ends up in the test name too, which is why 31999.5 is written with an underscore.
struct Configuration
{
    const char* name;
    double sampleRate;
    int numChannels;
};

// Any negative time would do: the runner carries out such events ahead of its own prepare call.
constexpr double before = -1.0;

// Captures the id as a bare pointer, so it must be a string literal or something else that
// outlives the event.
Event set (double at, const char* id, float value)
{
    return { at, [=] (ComparisonRig& rig)
        { rig.setParameter (id, value); } };
}

// For values that set() cannot deliver because the parameter would limit or snap them.
Event raw (double at, const char* id, float value)
{
    return { at, [=] (ComparisonRig& rig)
        { rig.setRawValue (id, value); } };
}

// Sets all 16 steps within one event, so no block is processed with half a pattern. The first
// entry belongs to step1; 0 is Off, 1 is Play and 2 is Stutter.
Event pattern (double at, std::array<int, 16> modes)
{
    return { at, [=] (ComparisonRig& rig)
        {
            for (int n = 1; n <= 16; ++n)
                rig.setParameter ("step" + juce::String (n), (float) modes[(size_t) (n - 1)]);
        } };
}

Event allSteps (double at, int mode)
{
    std::array<int, 16> modes;
    modes.fill (mode);
    return pattern (at, modes);
}

// Edits the shared transport, so processor and reference see the change at the start of the same
// block.
Event transport (double at, std::function<void (TestTransport&)> change)
{
    return { at, [=] (ComparisonRig& rig)
        { change (rig.transport); } };
}

Event attach (double at, bool attached)
{
    return { at, [=] (ComparisonRig& rig)
        { rig.attachPlayHead (attached); } };
}

Event resetEngine (double at)
{
    return { at, [] (ComparisonRig& rig)
        { rig.reset(); } };
}

/** Prepares again at `factor` times the configuration's rate. */
Event prepareScaled (double at, double factor)
{
    // Scales the rate the rig was built with, not the current one, so a factor of 1.0 after 0.5
    // returns to the start: 44100, 22050, 44100.
    return { at, [=] (ComparisonRig& rig)
        { rig.prepare (rig.configuredSampleRate * factor); } };
}

// Takes an absolute rate, which may be unusable. The rig then keeps its last good rate for timing
// the run.
Event prepareWith (double at, double sampleRate)
{
    return { at, [=] (ComparisonRig& rig)
        { rig.prepare (sampleRate); } };
}

// The result is dropped here; the runner finds a failure through firstMismatch after the events
// have run.
Event zeroLengthBlock (double at)
{
    return { at, [] (ComparisonRig& rig)
        { rig.processAndCompare (0); } };
}

// Adds a random pattern at from and then at each interval, stopping short of to. The fixed seed
// gives the same patterns on every call, which matters because scenarios() is built anew for each
// test.
void addRandomPatterns (std::vector<Event>& events, double from, double to, double every, unsigned seed)
{
    std::mt19937 random (seed);
    std::uniform_int_distribution<int> mode (0, 2);

    for (double at = from; at < to; at += every)
    {
        std::array<int, 16> modes;
        for (auto& m : modes)
            m = mode (random);
        events.push_back (pattern (at, modes));
    }
}

// Start, position and tempo go in together, so no block sees the transport running with an old
// position or tempo.
Event hostPlaying (double at, double ppq, double bpm)
{
    return transport (at, [=] (TestTransport& t)
        {
                t.playing = true;
                t.ppq = ppq;
                t.bpm = bpm; });
}

// Called for each test, for the number of tests and for their names. It must therefore give the
// same list in the same order every time, or an index would point to another scenario.
std::vector<Scenario> scenarios()
{
    // The length of one tick, in quarters, at 1920 ticks per quarter.
    const double quarterTick = 1.0 / 1920.0;
    std::vector<Scenario> all;

    // Moves tempo, gate, mix and level to their ends and to values between. Some changes come
    // close together, with tempo set twice within 10 ms and gate twice within 5 ms, so that a
    // target can be replaced soon after it was set. Rate and tempo change at the same moment at
    // 2.8 s.
    all.push_back ({ "LiveSmootherRamps", 3.5, {
                                                   set (0.4, "tempo", 240.0f),
                                                   set (0.9, "gate", 10.0f),
                                                   set (1.1, "mix", 50.0f),
                                                   set (1.3, "level", -24.0f),
                                                   set (1.5, "level", 6.0f),
                                                   set (1.7, "tempo", 30.0f),
                                                   set (1.9, "gate", 100.0f),
                                                   set (2.1, "mix", 0.0f),
                                                   set (2.3, "mix", 100.0f),
                                                   set (2.35, "tempo", 201.37f),
                                                   set (2.36, "tempo", 87.5f),
                                                   set (2.5, "gate", 47.3f),
                                                   set (2.505, "gate", 93.1f),
                                                   set (2.6, "level", -13.7f),
                                                   set (2.8, "rate", 3.0f),
                                                   set (2.8, "tempo", 240.0f),
                                                   set (3.0, "repeats", 3.0f),
                                                   set (3.1, "gate", 10.0f),
                                               } });

    // Switches the clock first with no play head attached, including three switches within 3 ms.
    // At 1.2 s three events share one time and depend on their order: the play head is attached,
    // the transport starts, and only then is the clock set to Host. The transport stops at 2.25 s
    // while Host is still selected, and Live follows from that stopped state.
    all.push_back ({ "EngageFollowsClockSwitches", 3.0, {
                                                            set (0.5, "clock", 1.0f),
                                                            set (0.8, "clock", 0.0f),
                                                            set (0.801, "clock", 1.0f),
                                                            set (0.803, "clock", 0.0f),
                                                            attach (1.2, true),
                                                            hostPlaying (1.2, 7.3, 97.0),
                                                            set (1.2, "clock", 1.0f),
                                                            set (1.7, "clock", 0.0f),
                                                            set (2.2, "clock", 1.0f),
                                                            transport (2.25, [] (TestTransport& t)
                                                                { t.playing = false; }),
                                                            set (2.6, "clock", 0.0f),
                                                        } });

    {
        // Holds each mode on all steps for a while, then a mixed pattern, then changes steps 1 and
        // 2 only 10 to 30 ms apart, so that a mode can change while its step is sounding.
        Scenario s { "EveryStepMode", 4.0, {
                                               allSteps (before, 1),
                                               allSteps (0.5, 2),
                                               allSteps (1.0, 0),
                                               pattern (1.25, { 1, 1, 0, 2, 1, 0, 1, 2, 1, 1, 0, 2, 1, 1, 2, 2 }),
                                               set (2.06, "step1", 2.0f), // Play to Stutter in the middle of step 1
                                               set (2.09, "step1", 0.0f),
                                               set (2.1, "step1", 1.0f),
                                               set (2.2, "step2", 2.0f),
                                               set (2.21, "step2", 1.0f),
                                               set (2.23, "step2", 2.0f),
                                               set (2.3, "tempo", 150.0f),
                                           } };
        // At 150 BPM a beat lasts 400 ms, and an interval of 93.7 ms fits no even division of it,
        // so the changes drift across the steps. From 2.4 s to 4.0 s this makes 18 patterns.
        addRandomPatterns (s.events, 2.4, 4.0, 0.0937, 7);
        all.push_back (s);
    }

    {
        // Mostly Stutter steps, so that slice lengths matter. The first settings give a tie on
        // purpose: an eighth at 120 BPM is 0.25 s or 11025 samples at 44100 Hz, half of that is
        // 5512.5, and rounding to even makes it 5512. The tempo changes alter the step length in
        // samples while the loop below walks through rates and repeat counts.
        Scenario s { "RatesAndRepeats", 4.2, {
                                                 pattern (before, { 2, 2, 1, 2, 2, 0, 2, 2, 2, 1, 2, 2, 2, 2, 0, 2 }),
                                                 // 1/8 with 2 repeats at 120 BPM and 44100 Hz: a 5512.5-sample slice, rounded to even.
                                                 set (before, "rate", 1.0f),
                                                 set (before, "repeats", 0.0f),
                                                 set (1.0, "tempo", 240.0f),
                                                 set (2.0, "tempo", 30.0f),
                                                 set (3.0, "tempo", 133.3f),
                                             } };
        // Counts 0 to 15 over the loop, as 16 start times from 0.4 s to 3.85 s fit below 4.0.
        int combination = 0;
        for (double at = 0.4; at < 4.0; at += 0.23, ++combination)
        {
            // The rate runs through 0 to 3 over and over. The repeat index below is shifted by one
            // more for each full round, so the 16 turns cover each pair once: turn 6 gives rate 2
            // with repeats 3, turn 7 gives rate 3 with repeats 0.
            s.events.push_back (set (at, "rate", (float) (combination % 4)));
            // The repeat count follows the rate by 0, 50 or 100 ms in turn, so the two change both
            // together and apart. This leaves events out of time order, which the runner's sort
            // puts right.
            s.events.push_back (set (at + 0.05 * (combination % 3), "repeats", (float) ((combination / 4 + combination) % 4)));
        }
        all.push_back (s);
    }

    // Follows a transport whose position is not rounded to ticks: jumps back and ahead, a stop and
    // resume, tempo changes, a loop and a position below zero. The value just under 1.0 is
    // multiplied by 4 steps per beat to 3.9999999995, so it lies 5e-10 below the start of the
    // fifth step and tests how close to a boundary the step index turns over.
    all.push_back ({ "HostExactTransport", 4.5, {
                                                    set (before, "clock", 1.0f),
                                                    attach (before, true),
                                                    hostPlaying (before, 0.0, 120.0),
                                                    transport (0.7, [] (TestTransport& t)
                                                        { t.ppq -= 1.0; }),
                                                    transport (1.1, [] (TestTransport& t)
                                                        { t.ppq += 0.5; }),
                                                    transport (1.4, [] (TestTransport& t)
                                                        { t.playing = false; }),
                                                    transport (1.6, [] (TestTransport& t)
                                                        { t.playing = true; }),
                                                    transport (1.9, [] (TestTransport& t)
                                                        { t.bpm = 173.3; }),
                                                    transport (2.2, [] (TestTransport& t)
                                                        {
                    // Loops over one and a half quarters from the whole quarter at or below the
                    // current position: from 5.3 the loop would be 5.0 to 6.5. At 3.2 s the end is
                    // set equal to the start, which empties the loop.
                    t.loopStart = std::floor (t.ppq);
                    t.loopEnd = t.loopStart + 1.5; }),
                                                    transport (3.2, [] (TestTransport& t)
                                                        { t.loopEnd = t.loopStart; }),
                                                    transport (3.3, [] (TestTransport& t)
                                                        { t.ppq = -0.25; }),
                                                    transport (3.6, [] (TestTransport& t)
                                                        { t.ppq = 2.5; }),
                                                    transport (3.9, [] (TestTransport& t)
                                                        { t.ppq = 0.999999999875; }), // a hair below step 5 at 1/16
                                                    transport (4.2, [] (TestTransport& t)
                                                        { t.bpm = 60.0; }),
                                                    set (4.3, "rate", 0.0f),
                                                } });

    // Takes away or spoils one part of the clock at a time and later puts it back, so both the
    // loss and the recovery are compared. The pairs 7.9 and 8.0 BPM and 1000 and 1000.1 BPM sit on
    // either side of a limit, as do positions of 1e9 and just inside -1e9. After NaN or infinity
    // the value is assigned afresh, because adding to it would never give a finite number again.
    all.push_back ({ "HostClockValidity", 2.2, {
                                                   set (before, "clock", 1.0f),
                                                   attach (before, true),
                                                   hostPlaying (before, 3.0, 120.0),
                                                   transport (0.3, [] (TestTransport& t)
                                                       { t.bpm = 7.9; }),
                                                   transport (0.5, [] (TestTransport& t)
                                                       { t.bpm = 8.0; }),
                                                   transport (0.7, [] (TestTransport& t)
                                                       { t.bpm = 1000.0; }),
                                                   transport (0.75, [] (TestTransport& t)
                                                       { t.bpm = 1000.1; }),
                                                   transport (0.8, [] (TestTransport& t)
                                                       { t.bpm = 120.0; }),
                                                   transport (0.9, [] (TestTransport& t)
                                                       { t.ppq = std::numeric_limits<double>::quiet_NaN(); }),
                                                   transport (0.95, [] (TestTransport& t)
                                                       { t.ppq = 100.0; }),
                                                   transport (1.0, [] (TestTransport& t)
                                                       { t.ppq = 1.0e9; }),
                                                   transport (1.05, [] (TestTransport& t)
                                                       { t.ppq = -999999999.5; }),
                                                   transport (1.1, [] (TestTransport& t)
                                                       { t.ppq = 12.0; }),
                                                   transport (1.15, [] (TestTransport& t)
                                                       { t.hasPpq = false; }),
                                                   transport (1.2, [] (TestTransport& t)
                                                       { t.hasPpq = true; }),
                                                   transport (1.25, [] (TestTransport& t)
                                                       { t.hasBpm = false; }),
                                                   transport (1.3, [] (TestTransport& t)
                                                       { t.hasBpm = true; }),
                                                   transport (1.35, [] (TestTransport& t)
                                                       { t.hasPosition = false; }),
                                                   transport (1.4, [] (TestTransport& t)
                                                       { t.hasPosition = true; }),
                                                   attach (1.45, false),
                                                   attach (1.5, true),
                                                   transport (1.55, [] (TestTransport& t)
                                                       { t.bpm = std::numeric_limits<double>::infinity(); }),
                                                   transport (1.6, [] (TestTransport& t)
                                                       { t.bpm = 120.0; }),
                                                   transport (1.65, [] (TestTransport& t)
                                                       { t.ppq = -std::numeric_limits<double>::infinity(); }),
                                                   transport (1.7, [] (TestTransport& t)
                                                       { t.ppq = 3.0; }),
                                                   transport (1.8, [] (TestTransport& t)
                                                       { t.bpm = std::numeric_limits<double>::quiet_NaN(); }),
                                                   transport (1.85, [] (TestTransport& t)
                                                       { t.bpm = 133.0; }),
                                               } });

    // The same kinds of jumps, stops and tempo changes, but with the position counted in ticks. At
    // 48000 Hz one tick lasts 25 samples at 60 BPM and 6.25 samples at 240 BPM, so a block need
    // not end on a tick, and the reported position can differ slightly from the one expected from
    // the block lengths.
    all.push_back ({ "HostRoundedToTicks", 5.5, {
                                                    set (before, "clock", 1.0f),
                                                    set (before, "rate", 0.0f),
                                                    pattern (before, { 2, 2, 1, 2, 2, 2, 1, 2, 2, 2, 2, 2, 1, 2, 2, 2 }),
                                                    attach (before, true),
                                                    transport (before, [] (TestTransport& t)
                                                        { t.ticksPerQuarter = 1920; }),
                                                    hostPlaying (before, 0.0, 60.0),
                                                    set (1.0, "rate", 3.0f),
                                                    transport (2.0, [] (TestTransport& t)
                                                        { t.bpm = 240.0; }),
                                                    transport (2.2, [] (TestTransport& t)
                                                        { t.bpm = 131.7; }),
                                                    set (2.5, "rate", 0.0f),
                                                    transport (3.0, [] (TestTransport& t)
                                                        { t.ppq -= 1.0; }),
                                                    transport (3.5, [] (TestTransport& t)
                                                        { t.ppq += 0.5; }),
                                                    transport (4.0, [] (TestTransport& t)
                                                        { t.playing = false; }),
                                                    transport (4.2, [] (TestTransport& t)
                                                        { t.playing = true; }),
                                                    set (4.5, "rate", 2.0f),
                                                    set (5.0, "repeats", 3.0f),
                                                } });

    {
        // One tick off the prediction is no jump, three ticks are.
        Scenario s { "HostJumpBoundary", 3.2, {
                                                  set (before, "clock", 1.0f),
                                                  allSteps (before, 2),
                                                  attach (before, true),
                                                  hostPlaying (before, 0.0, 60.0),
                                              } };
        // The ends of the rate choice, 1 and 8 steps per beat, each tried at a slow and a fast
        // tempo.
        const float rates[] { 0.0f, 3.0f };
        const double tempos[] { 60.0, 240.0 };
        double at = 0.2;
        for (auto rate : rates)
            for (auto bpm : tempos)
            {
                s.events.push_back (set (at, "rate", rate));
                s.events.push_back (transport (at, [=] (TestTransport& t)
                    { t.bpm = bpm; }));
                // Each shift is added to the running position, so it shows up as one deviation
                // from the expected position and does not wait to be undone. The values 1.9 and
                // -2.1 lie just on either side of two ticks.
                for (double ticks : { 1.0, -1.0, 3.0, -3.0, 1.9, -2.1 })
                {
                    // Advanced before use, so the first shift comes 60 ms after the rate and tempo
                    // change and is not mixed up with it.
                    at += 0.06;
                    s.events.push_back (transport (at, [=] (TestTransport& t)
                        { t.ppq += ticks * quarterTick; }));
                }
                // Undisturbed time before the next pair. One pair takes 0.66 s, so the four end at
                // 2.84 s, inside the 3.2 s of the scenario.
                at += 0.3;
            }
        all.push_back (s);
    }

    // Switches from Host to Live and back while the transport keeps running. At 150 BPM it covers
    // 2.5 quarters a second, so the change to Live at 1.0 s comes near position 4.25 and the
    // return finds the transport well past that. The last switch to Live starts from a stopped
    // transport.
    all.push_back ({ "HostAndLiveHandOver", 2.6, {
                                                     set (before, "clock", 1.0f),
                                                     attach (before, true),
                                                     hostPlaying (before, 1.75, 150.0),
                                                     set (1.0, "clock", 0.0f),
                                                     set (1.5, "clock", 1.0f),
                                                     transport (1.7, [] (TestTransport& t)
                                                         { t.playing = false; }),
                                                     set (2.0, "clock", 0.0f),
                                                 } });

    {
        // Begins with 0.1 s of audio before any prepareToPlay. Later it resets, runs empty blocks,
        // halves the rate and passes a row of unusable rates, after which audio must still match.
        // During those the run is timed at the halved rate, the last one the rig accepted, until
        // 2.0 s brings the original back. The final resets happen with the Host clock running and
        // again in Live.
        Scenario s { "ResetAndPrepare", 3.4, {
                                                 allSteps (before, 2),
                                                 prepareScaled (0.1, 1.0),
                                                 resetEngine (0.6),
                                                 zeroLengthBlock (0.61),
                                                 prepareScaled (1.0, 0.5),
                                                 prepareWith (1.5, std::numeric_limits<double>::quiet_NaN()),
                                                 prepareWith (1.6, 0.0),
                                                 prepareWith (1.7, -48000.0),
                                                 prepareWith (1.8, std::numeric_limits<double>::infinity()),
                                                 prepareWith (1.9, 6.0e8), // four seconds would not fit a 32-bit count
                                                 resetEngine (1.95),
                                                 prepareScaled (2.0, 1.0),
                                                 zeroLengthBlock (2.05),
                                                 resetEngine (2.4),
                                                 set (2.6, "clock", 1.0f),
                                                 attach (2.6, true),
                                                 hostPlaying (2.6, 5.5, 90.0),
                                                 resetEngine (2.9),
                                                 set (3.1, "clock", 0.0f),
                                                 resetEngine (3.2),
                                             } };
        // Leaves the first prepare to the event at 0.1 s.
        s.startPrepared = false;
        all.push_back (s);
    }

    // Puts values between and beyond the choices. A step of 2.7 rounds to 3 and is limited to 2,
    // -0.6 rounds to -1 and is limited to 0, and 2.5 goes to the even 2. A rate of 7 ends at index
    // 3. The clock counts as Host at 0.5 but not at 0.4999; no play head is attached, so Host has
    // no transport to follow.
    all.push_back ({ "RawValuesAtTheEdges", 2.4, {
                                                     raw (0.2, "clock", 0.5f),
                                                     raw (0.4, "clock", 0.4999f),
                                                     raw (0.5, "step1", 2.7f),
                                                     raw (0.5, "step2", -0.6f),
                                                     raw (0.5, "step3", 1.5f), // ties to even: Stutter
                                                     raw (0.5, "step4", 0.5f), // ties to even: Off
                                                     raw (0.5, "step5", 2.5f),
                                                     raw (0.5, "step6", 9.0f),
                                                     raw (0.8, "rate", 0.5f),
                                                     raw (1.0, "rate", 1.5f),
                                                     raw (1.2, "rate", 2.5f),
                                                     raw (1.4, "rate", 7.0f),
                                                     raw (1.6, "rate", -3.0f),
                                                     raw (1.8, "repeats", 3.5f),
                                                     raw (2.0, "repeats", 0.5f),
                                                     raw (2.2, "repeats", 1.5f),
                                                 } });

    return all;
}

// Common rates in mono and stereo, plus one that is not a whole number, so that lengths in samples
// cannot rely on an integer rate.
const Configuration configurations[] {
    { "Stereo44100", 44100.0, 2 },
    { "Stereo48000", 48000.0, 2 },
    { "Mono48000", 48000.0, 1 },
    { "Stereo96000", 96000.0, 2 },
    { "Stereo31999_5", 31999.5, 2 },
    { "Mono22050", 22050.0, 1 },
};

/** Mixed block sizes, 1 to 4096, spread evenly over the powers of two. */
int nextBlockSize (std::mt19937& random)
{
    // Picking the power first makes small blocks as common as large ones; a plain choice from 1 to
    // 4096 would hardly ever give a block under 10 samples.
    const int exponent = std::uniform_int_distribution<int> (0, 12) (random);
    const int top = 1 << exponent;
    // Exponent 5 gives 16 to 32 samples. For exponent 0 half of the top is 0, so the lower bound
    // is raised to 1 and no empty block comes out.
    return std::uniform_int_distribution<int> (std::max (1, top / 2), top) (random);
}

// Returns an empty string if both sides agreed to the end, otherwise the description of the first
// mismatch. The scenario is taken by value because its events are sorted here.
std::string runComparison (Scenario scenario, const Configuration& configuration, unsigned seed)
{
    // Must be stable: events at the same time often build on each other, such as attaching the
    // play head, starting the transport and then switching the clock.
    std::stable_sort (scenario.events.begin(), scenario.events.end(), [] (const Event& a, const Event& b)
        { return a.atSeconds < b.atSeconds; });

    ComparisonRig rig (configuration.numChannels, configuration.sampleRate);
    std::mt19937 random (seed);

    // Index of the next event to run. It only moves forward, so each event runs at most once.
    size_t next = 0;
    while (next < scenario.events.size() && scenario.events[next].atSeconds < 0.0)
        scenario.events[next++].action (rig);

    if (scenario.startPrepared)
        rig.prepare (configuration.sampleRate);

    // Seconds of audio processed so far, the clock that events are held against.
    double elapsed = 0.0;
    int singleSampleBlocks = 0;
    while (elapsed < scenario.seconds)
    {
        // The small allowance absorbs the rounding error of the summed block times, so an event is
        // not put off by a sample because the sum fell a hair short.
        while (next < scenario.events.size() && scenario.events[next].atSeconds <= elapsed + 1.0e-12)
        {
            scenario.events[next++].action (rig);
            singleSampleBlocks = 2; // the status is seen per sample right after a change
        }

        // Catches a mismatch from an event that processes a block itself, such as the zero-length
        // one, before more audio runs.
        if (! rig.firstMismatch.empty())
            return rig.firstMismatch;

        // The two blocks after an event have one sample each. No random number is drawn for them,
        // so the sequence of sizes is used up only by the free blocks.
        int blockSize = singleSampleBlocks > 0 ? 1 : nextBlockSize (random);
        singleSampleBlocks = std::max (0, singleSampleBlocks - 1);
        if (next < scenario.events.size())
        {
            // Samples left until the next event, rounded up so that the event is never early. The
            // tiny deduction keeps rounding noise from adding one: 441.0000000001 stays 441.
            const auto untilEvent = std::ceil ((scenario.events[next].atSeconds - elapsed) * rig.sampleRate - 1.0e-9);
            // Cuts the block to end at the event: a block of 300 with an event 1 ms ahead at 48000
            // Hz becomes 48. At least one sample is kept, since a block of none would leave the
            // time standing still and the loop running.
            blockSize = (int) std::max (1.0, std::min ((double) blockSize, untilEvent));
        }

        if (! rig.processAndCompare (blockSize))
            return rig.firstMismatch;

        // Uses the rig's present rate, which a prepare event may have changed since the last
        // block.
        elapsed += blockSize / rig.sampleRate;
        // Comes after the comparison, as both sides must read the position that belongs to the
        // start of the block they process.
        rig.transport.advance (blockSize, rig.sampleRate);
    }

    return {};
}

// The parameter is a pair of indexes, first into scenarios() and then into configurations.
class ReferenceComparison : public testing::TestWithParam<std::tuple<size_t, size_t>>
{
};
} // namespace

TEST_P (ReferenceComparison, EngineMatchesTheLiteralFormulasBitForBit)
{
    const auto [scenarioIndex, configurationIndex] = GetParam();
    // Kept in a local variable because the scenario below is a reference into it.
    const auto all = scenarios();
    const auto& scenario = all[scenarioIndex];
    const auto& configuration = configurations[configurationIndex];

    // Gives each pair its own seed, for instance 2004 for scenario 2 and configuration 3. It
    // depends only on the indexes, so a test run alone uses the same block sizes as in the full
    // run.
    const auto mismatch = runComparison (scenario, configuration, (unsigned) (1000 * scenarioIndex + configurationIndex + 1));
    EXPECT_TRUE (mismatch.empty()) << scenario.name << " at " << configuration.name << ":\n"
                                   << mismatch;
}

// Both ranges are taken from the lists themselves, so an added scenario or configuration is tested
// without a change here. At present this makes 11 times 6 tests.
INSTANTIATE_TEST_SUITE_P (Scenarios,
    ReferenceComparison,
    testing::Combine (testing::Range<size_t> (0, scenarios().size()), testing::Range<size_t> (0, std::size (configurations))),
    [] (const testing::TestParamInfo<std::tuple<size_t, size_t>>& paramInfo)
    {
        // Builds names such as EveryStepMode_Mono48000. They must differ from one another, so
        // scenario and configuration names have to be unique in their lists.
        return std::string (scenarios()[std::get<0> (paramInfo.param)].name) + "_" + configurations[std::get<1> (paramInfo.param)].name;
    });
