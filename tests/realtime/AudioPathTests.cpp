/*
 * Runs the processor through a long chain of situations and fails if an audio-thread call
 * allocates, frees, locks or enters the kernel. A rig owns the processor, its input storage and a
 * scripted transport; a stage changes something, then the rig runs audio, arming both watchers
 * around each block. Findings gather as text in the rig and are checked once after the last stage.
 * Stages share one rig and inherit what earlier ones left behind, so their order is part of the
 * test. A final test provokes an allocation to show that the reporting works.
 */
#include "support/CountingHooks.h"
#include "SyscallWatch.h"
#include "plugin/OrvantiProcessor.h"
#include "support/ParameterSetting.h"
#include "support/ScriptedPlayHead.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <sstream>
#include <vector>

// Every path of the engine, driven with the hooks armed around the audio-thread
// calls only: parameter changes go through the framework's parameter objects,
// which may allocate or lock, and happen between the armed calls.

namespace
{
class ArmedRig
{
public:
    // The bus layout and the block details go in before prepareToPlay, so that it sizes for the
    // right channel count and largest block. Storage holds two channels of maxBlock samples even
    // for mono, which keeps the pointer arithmetic in run() the same for both.
    ArmedRig (int channels, double rate)
        : numChannels (channels)
        , sampleRate (rate)
        , storage ((size_t) (2 * maxBlock))
    {
        const auto set = channels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (set);
        layout.outputBuses.add (set);
        processor.setBusesLayout (layout);
        processor.setRateAndBufferSizeDetails (sampleRate, maxBlock);
        processor.prepareToPlay (sampleRate, maxBlock);
        transport.playing = false;
        processor.setPlayHead (&transport);
    }

    void set (const char* id, float plainValue)
    {
        TestSupport::setInOwnUnits (processor.getValueTreeState(), id, plainValue);
    }

    void setAllSteps (int mode)
    {
        // The temporary string lives until the whole set() call has returned, so the raw pointer
        // taken from it stays valid.
        for (int n = 1; n <= 16; ++n)
            set (("step" + juce::String (n)).toRawUTF8(), (float) mode);
    }

    /** Runs `seconds` of audio in blocks of `blockSize`, each block armed. */
    void run (double seconds, int blockSize)
    {
        // Whole blocks are run until the total is reached, so the last may go past it: 0.1 s at
        // 48000 Hz is 4800 samples, which takes two blocks of 4096.
        const auto total = (int64_t) (seconds * sampleRate);

        for (int64_t done = 0; done < total; done += blockSize)
        {
            // The second channel starts maxBlock samples into the storage, so blockSize must not
            // exceed maxBlock. The storage is refilled for each block because processing
            // overwrites it in place.
            float* channels[2] { storage.data(), storage.data() + maxBlock };
            for (int c = 0; c < numChannels; ++c)
                for (int k = 0; k < blockSize; ++k)
                    channels[c][k] = 0.4f * (float) std::sin (0.013 * (double) (done + k) * (c + 1)) + 0.05f * (float) ((k * 7919 + c * 104729) % 200 - 100) / 100.0f;

            // Wraps the rig's own storage instead of copying it, and is built before arming.
            juce::AudioBuffer<float> block (channels, numChannels, blockSize);
            armed ([&]
                { processor.processBlock (block, midi); });
            // Moved on only after the block, so that during processBlock the play head still shows
            // the position of the block's first sample.
            transport.advance (blockSize, sampleRate);
        }
    }

    void armedReset()
    {
        armed ([&]
            { processor.reset(); });
    }

    /** prepareToPlay may allocate (it sizes the buffers); armed only to
        show that the rig reports what it sees. */
    void armedPrepare (double newSampleRate)
    {
        armed ([&]
            { processor.prepareToPlay (newSampleRate, maxBlock); });
    }

    std::string findings() const { return report.str(); }

    // Declared before the processor and therefore destroyed after it, since the processor is given
    // a pointer to this object.
    TestSupport::ScriptedPlayHead transport; // stopped until a case starts it
    // Prefix for the findings. Only the pointer is kept, so the text must outlive the rig's use of
    // it; the stages use string literals.
    const char* stage = "";

private:
    // The caller's lambda is already wrapped in a std::function when this starts, so any
    // allocation by the wrapping falls outside the armed region. Both watchers are disarmed before
    // the report is written, as building text may itself allocate.
    void armed (const std::function<void()>& call)
    {
        SyscallWatch::arm();
        CountingHooks::arm();
        call();
        const auto counts = CountingHooks::disarm();
        const auto syscalls = SyscallWatch::disarm();

        // Only the first five bad calls are written out. With blocks of one sample a single fault
        // could otherwise repeat thousands of times.
        if (! counts.isZero() || syscalls.count != 0)
            if (++reported <= 5)
                report << stage << ": " << counts.allocations << " allocations, " << counts.frees << " frees, "
                       << counts.locks << " locks (first: " << (counts.firstFunction != nullptr ? counts.firstFunction : "-")
                       << "), system call " << (syscalls.count != 0 ? std::to_string (syscalls.firstSyscall) : "none") << "\n";
    }

    // Also the size given to prepareToPlay; the largest block size used by the tests is equal to
    // it.
    static constexpr int maxBlock = 8192;
    const int numChannels;
    const double sampleRate;
    std::vector<float> storage;
    OrvantiProcessor processor;
    juce::MidiBuffer midi;
    std::ostringstream report;
    int reported = 0;
};

// One link of the chain: setup runs once, then the rig plays the given number of seconds.
struct Stage
{
    const char* name;
    std::function<void (ArmedRig&)> setup;
    double seconds;
};

// Builds the chain in playing order. A setup states only what changes, so a stage moved elsewhere
// would run under different conditions; the rate and repeat loop, for example, relies on the stage
// before it having set all steps to Stutter.
std::vector<Stage> everyPath()
{
    std::vector<Stage> stages {
        { "Live, default pattern", [] (ArmedRig&) {}, 0.3 },
        { "Live, tempo, gate, mix and level ramps", [] (ArmedRig& r)
            {
                r.set ("tempo", 240.0f);
                r.set ("gate", 10.0f);
                r.set ("mix", 50.0f);
                r.set ("level", -24.0f);
            },
            0.2 },
        { "Live, Play to Stutter mid-step", [] (ArmedRig& r)
            { r.setAllSteps (2); },
            0.1 },
    };

    // Sixteen stages of 0.1 s, one for each pair of choice indexes 0 to 3.
    for (int rate = 0; rate < 4; ++rate)
        for (int repeats = 0; repeats < 4; ++repeats)
            stages.push_back ({ "Live, all Stutter, each rate and repeat count", [=] (ArmedRig& r)
                {
                    r.set ("rate", (float) rate);
                    r.set ("repeats", (float) repeats);
                },
                0.1 });

    // Starts in Live with a reset, enters Host without a position, then gives the transport a
    // position, starts it and disturbs it step by step.
    const Stage host[] {
        { "Live, reset", [] (ArmedRig& r)
            { r.armedReset(); },
            0.05 },
        { "Live to Host, no transport", [] (ArmedRig& r)
            {
                r.set ("clock", 1.0f);
                r.transport.hasPosition = false;
            },
            0.1 },
        { "Host, stopped", [] (ArmedRig& r)
            { r.transport.hasPosition = true; },
            0.1 },
        { "Host, start", [] (ArmedRig& r)
            { r.transport.playing = true; },
            0.3 },
        { "Host, jump back", [] (ArmedRig& r)
            { r.transport.ppq -= 1.0; },
            0.2 },
        { "Host, loop", [] (ArmedRig& r)
            {
                // The loop begins at the whole quarter at or below the current position and is
                // half a quarter long: from 3.7 it would be 3.0 to 3.5.
                r.transport.loopStart = std::floor (r.transport.ppq);
                r.transport.loopEnd = r.transport.loopStart + 0.5;
            },
            0.6 },
        { "Host, rounded to ticks", [] (ArmedRig& r)
            {
                // Makes the loop empty before switching to tick positions, so the stage is about
                // rounding and not about looping.
                r.transport.loopEnd = r.transport.loopStart;
                r.transport.ticksPerQuarter = 1920;
            },
            0.3 },
        { "Host, rate change while playing", [] (ArmedRig& r)
            { r.set ("rate", 3.0f); },
            0.2 },
        { "Host, repeats change while playing", [] (ArmedRig& r)
            { r.set ("repeats", 0.0f); },
            0.2 },
        { "Host, tempo 1000", [] (ArmedRig& r)
            { r.transport.bpm = 1000.0; },
            0.2 },
        { "Host, invalid tempo", [] (ArmedRig& r)
            { r.transport.bpm = 7.9; },
            0.1 },
        { "Host, NaN position", [] (ArmedRig& r)
            {
                // Restores a normal tempo first, so that the NaN position is the only thing wrong
                // in this stage.
                r.transport.bpm = 120.0;
                r.transport.ppq = std::nan ("");
            },
            0.1 },
        { "Host, restart", [] (ArmedRig& r)
            { r.transport.ppq = 2.0; },
            0.2 },
        { "Host to Live", [] (ArmedRig& r)
            { r.set ("clock", 0.0f); },
            0.2 },
        { "Live to Host", [] (ArmedRig& r)
            { r.set ("clock", 1.0f); },
            0.2 },
        { "Host, stop", [] (ArmedRig& r)
            { r.transport.playing = false; },
            0.1 },
        { "Host, reset", [] (ArmedRig& r)
            { r.armedReset(); },
            0.1 },
    };
    stages.insert (stages.end(), std::begin (host), std::end (host));
    return stages;
}
} // namespace

TEST (RealtimeSafety, AudioPathAllocatesLocksAndCallsTheSystemNever)
{
    // A refusal leaves the allocation and lock checks in force. Arming then merely sets a flag
    // that the kernel does not consult, and the system call count stays 0.
    const bool watchingSyscalls = SyscallWatch::install();
    if (! watchingSyscalls)
        std::cout << "note: syscall user dispatch refused; system calls are not watched\n";

    const auto stages = everyPath();

    // A fresh rig for each of the 14 combinations, so every chain starts from default parameters
    // and a stopped transport.
    for (int channels : { 1, 2 })
        for (int blockSize : { 1, 3, 64, 511, 512, 4096, 8192 })
        {
            ArmedRig rig (channels, 48000.0);

            for (const auto& stage : stages)
            {
                // Set before setup, because some setups make an armed reset that may already
                // report under this name.
                rig.stage = stage.name;
                stage.setup (rig);
                rig.run (stage.seconds, blockSize);
            }

            EXPECT_EQ (rig.findings(), "") << channels << " channel(s), blocks of " << blockSize;
        }
}

// The counterpart to the test above, which would also pass if the watchers saw nothing. Preparing
// at 96000 Hz after 48000 Hz must leave a finding that carries the stage name.
TEST (RealtimeSafety, TheRigReportsAnAllocationItSees)
{
    ArmedRig rig (2, 48000.0);
    rig.stage = "prepareToPlay at a new rate";
    rig.armedPrepare (96000.0);

    EXPECT_NE (rig.findings().find ("prepareToPlay at a new rate"), std::string::npos) << rig.findings();
}
