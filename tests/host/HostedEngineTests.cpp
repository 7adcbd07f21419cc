#include "support/HostedVst3.h"
#include "support/ParameterSetting.h"
#include "support/ScriptedPlayHead.h"

#include <gtest/gtest.h>

#include <cmath>

// End to end through the built bundle: the host's transport drives the step
// clock, and what comes out shows where the clock stands (VST3 carries no
// status back). At Gate 100, Mix 100 and Level 0 the gain path is exact: inside a
// gate window, past its fades, a Play step gives the input bit for bit, an Off
// step gives 0, and with the engage amount at 0 the output is the input.

namespace
{
constexpr double sampleRate = 48000.0;
constexpr double bpm = 120.0;
constexpr int stepsPerBeat = 4; // "1/16", the default rate

// 6000 samples a step; fades of 144 samples (3 ms); engage fade 240 samples (5 ms).
constexpr int samplesPerStep = (int) (sampleRate * 60.0 / (bpm * stepsPerBeat));
constexpr int fadeSamples = (int) (sampleRate * 0.003);
constexpr int engageSamples = (int) (0.005 * sampleRate);
static_assert (juce::exactlyEqual (samplesPerStep * (bpm * stepsPerBeat), sampleRate * 60.0), "whole samples per step");
static_assert (juce::exactlyEqual ((double) fadeSamples, sampleRate * 0.003), "whole samples per fade");

enum Mode
{
    off,
    play,
    stutter
};

TestSupport::ScriptedPlayHead stoppedTransport()
{
    TestSupport::ScriptedPlayHead transport;
    transport.playing = false;
    transport.bpm = bpm;
    transport.timeInSamples = 0;
    return transport;
}

// Two smooth but distinct signals, so that a slice taken a sample off shows.
float inputSample (int channel, juce::int64 n)
{
    const auto t = (double) n / sampleRate;
    return channel == 0 ? (float) (0.3 * std::sin (2.0 * juce::MathConstants<double>::pi * 97.0 * t) + 0.3 * std::sin (2.0 * juce::MathConstants<double>::pi * 1234.5 * t))
                        : (float) (0.4 * std::sin (2.0 * juce::MathConstants<double>::pi * 311.0 * t + 1.0));
}

struct Recording
{
    std::vector<float> input[2], output[2];
};

/** One hosted instance, its transport and a running input signal. */
class Session
{
public:
    Session (const std::array<Mode, 16>& pattern, bool hostClock)
        : plugin (HostedVst3::create (sampleRate, 512))
    {
        if (plugin == nullptr)
            return;

        for (int n = 1; n <= 16; ++n)
            TestSupport::setNormalised (*plugin, "step" + juce::String (n), (float) pattern[(size_t) (n - 1)] / 2.0f);
        TestSupport::setNormalised (*plugin, "clock", hostClock ? 1.0f : 0.0f);
        TestSupport::setNormalised (*plugin, "gate", 1.0f); // 100
        TestSupport::setNormalised (*plugin, "mix", 1.0f);  // 100

        plugin->setPlayHead (&playHead);
        plugin->prepareToPlay (sampleRate, 512);
    }

    ~Session()
    {
        if (plugin != nullptr)
            plugin->releaseResources();
    }

    bool isValid() const { return plugin != nullptr; }

    /** Processes numSamples in blocks of blockSize, advancing the transport while it plays. */
    Recording run (int numSamples, bool bypassed = false, int blockSize = 512)
    {
        Recording r;
        juce::MidiBuffer midi;

        for (int done = 0; done < numSamples;)
        {
            const int n = std::min (blockSize, numSamples - done);
            juce::AudioBuffer<float> buffer (2, n);

            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < n; ++i)
                    buffer.setSample (c, i, inputSample (c, inputPosition + i));

            for (int c = 0; c < 2; ++c)
                r.input[c].insert (r.input[c].end(), buffer.getReadPointer (c), buffer.getReadPointer (c) + n);

            if (bypassed)
                plugin->processBlockBypassed (buffer, midi);
            else
                plugin->processBlock (buffer, midi);

            for (int c = 0; c < 2; ++c)
                r.output[c].insert (r.output[c].end(), buffer.getReadPointer (c), buffer.getReadPointer (c) + n);

            inputPosition += n;
            playHead.advance (n, sampleRate);
            done += n;
        }
        return r;
    }

    TestSupport::ScriptedPlayHead playHead = stoppedTransport();

private:
    std::unique_ptr<juce::AudioPluginInstance> plugin;
    juce::int64 inputPosition = 0;
};

std::array<Mode, 16> allOffExcept (int step, Mode mode)
{
    std::array<Mode, 16> pattern {};
    pattern.fill (off);
    pattern[(size_t) (step - 1)] = mode;
    return pattern;
}

/** Counts samples in [begin, end) whose output is not exactly expected(c, i). */
template <typename Expected>
int mismatches (const Recording& r, int begin, int end, Expected expected)
{
    int count = 0;
    for (int c = 0; c < 2; ++c)
        for (int i = begin; i < end; ++i)
            if (! juce::exactlyEqual (r.output[c][(size_t) i], expected (c, i)))
                ++count;
    return count;
}
} // namespace

TEST (HostedEngine, HostModePlaysTheStepUnderTheTransportAndStopsToDry)
{
    Session session (allOffExcept (11, play), true);
    ASSERT_TRUE (session.isValid());

    // PPQ 2.5 is step position 2.5 × 4 = 10: step 11 from its start.
    session.playHead.playing = true;
    session.playHead.ppq = 2.5;
    const auto playing = session.run (2 * samplesPerStep);

    const auto dry = [&] (int c, int i)
    { return playing.input[c][(size_t) i]; };
    const auto silent = [] (int, int)
    { return 0.0f; };
    EXPECT_EQ (mismatches (playing, engageSamples, samplesPerStep - fadeSamples, dry), 0) << "step 11 plays the guitar";
    EXPECT_EQ (mismatches (playing, samplesPerStep, 2 * samplesPerStep, silent), 0) << "step 12 is Off";

    session.playHead.playing = false;
    const auto stopped = session.run (2400);
    EXPECT_EQ (mismatches (stopped, engageSamples, 2400, [&] (int c, int i)
                   { return stopped.input[c][(size_t) i]; }),
        0)
        << "stopped: dry after the 5 ms fade";
}

TEST (HostedEngine, StutterStepReplaysTheSliceRecordedBeforeItsEntry)
{
    // "4 repeats" (the default): slices of roundToInt (6000 / 4) = 1500 samples.
    constexpr int repeats = 4;
    constexpr int sliceLength = samplesPerStep / repeats;
    static_assert (sliceLength * repeats == samplesPerStep, "no rounding in the slice length");

    Session session (allOffExcept (2, stutter), true);
    ASSERT_TRUE (session.isValid());
    session.playHead.playing = true;
    session.playHead.ppq = 0.0;
    const auto r = session.run (3 * samplesPerStep, false, 480);

    // The transport starts at step 1, so step 2 enters at sample 6000 and
    // captures the input of samples 4500 to 5999; each repeat of 1500 samples
    // replays it, with fades of min (144 / 1500, 0.25) of the repeat.
    const int entry = samplesPerStep;
    int worst = -1;
    double worstError = 0.0;
    for (int c = 0; c < 2; ++c)
    {
        for (int repeat = 0; repeat < repeats; ++repeat)
        {
            // Inside each repeat's gate window, past its fades, the envelope is 1.
            for (int j = fadeSamples; j < sliceLength - fadeSamples; ++j)
            {
                const int i = entry + repeat * sliceLength + j;
                const double error = std::abs ((double) r.output[c][(size_t) i] - (double) r.input[c][(size_t) (entry - sliceLength + j)]);
                if (error > worstError)
                {
                    worstError = error;
                    worst = i;
                }
            }
        }
    }
    EXPECT_LT (worstError, 1e-5) << "worst at sample " << worst;

    const auto silent = [] (int, int)
    { return 0.0f; };
    EXPECT_EQ (mismatches (r, engageSamples, samplesPerStep, silent), 0) << "step 1 is Off";
    EXPECT_EQ (mismatches (r, 2 * samplesPerStep, 3 * samplesPerStep, silent), 0) << "step 3 is Off";
}

TEST (HostedEngine, BypassPassesTheAudioAndHoldsTheClock)
{
    // Live clock: step 1 Off, step 2 Play.
    Session session (allOffExcept (2, play), false);
    ASSERT_TRUE (session.isValid());

    const auto silent = [] (int, int)
    { return 0.0f; };

    const auto before = session.run (samplesPerStep / 2, false, 500);
    EXPECT_EQ (mismatches (before, 0, samplesPerStep / 2, silent), 0) << "first half of step 1";

    const auto bypassed = session.run (20000, true, 500);
    EXPECT_EQ (mismatches (bypassed, 0, 20000, [&] (int c, int i)
                   { return bypassed.input[c][(size_t) i]; }),
        0)
        << "bypassed audio passes unchanged";

    // Had the clock run on, it would be in step 4 by now; it resumes in step 1.
    const auto after = session.run (12000, false, 500);
    const int stepTwo = samplesPerStep / 2;
    EXPECT_EQ (mismatches (after, 0, stepTwo, silent), 0) << "rest of step 1";
    EXPECT_EQ (mismatches (after, stepTwo + fadeSamples, stepTwo + samplesPerStep - fadeSamples, [&] (int c, int i)
                   { return after.input[c][(size_t) i]; }),
        0)
        << "step 2 plays";
    EXPECT_EQ (mismatches (after, stepTwo + samplesPerStep, 12000, silent), 0) << "step 3 is Off";
}
