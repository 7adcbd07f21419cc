#include "StandaloneSession.h"
#include "support/HostedVst3.h"

#include <gtest/gtest.h>

#include <csignal>

// The app through a JACK dummy server, fed the same input as the VST3 by a
// JACK client of the test's own. With the default settings (Live clock at 120
// BPM, 1/16, the default pattern) the silent and sounding stretches of the two
// outputs fall on the same 96000-sample cycle of sixteen 6000-sample steps.
// Where the app's cycle starts is JACK's business, so the recording is matched
// to the VST3's cycle at the best offset, and each edge then to within a few
// samples.

using namespace FormatTestSupport;

namespace
{
constexpr int samplesPerStep = (int) (sampleRate * 60.0 / (120.0 * 4));
constexpr int cycle = 16 * samplesPerStep;
constexpr int edgeTolerance = 4;
constexpr int startTimeoutMs = 20000;

struct Edge
{
    int position;
    bool sounding; // the stretch that starts here sounds
};

/** Where channel 0 changes between exact silence and sound, from `from` on. */
std::vector<Edge> edgesOf (const Recording& r, int from)
{
    std::vector<Edge> edges;
    const auto& s = r.channels[0];
    for (size_t i = (size_t) std::max (from, 1); i < s.size(); ++i)
    {
        const auto silentBefore = juce::exactlyEqual (s[i - 1], 0.0f);
        if (silentBefore != juce::exactlyEqual (s[i], 0.0f))
            edges.push_back ({ (int) i, silentBefore });
    }
    return edges;
}

/** The largest distance from an edge of `edges` to the nearest edge of the same kind in `others`, moved by `shift` modulo the cycle. */
int worstDistance (const std::vector<Edge>& edges, const std::vector<Edge>& others, int shift)
{
    int worst = 0;
    for (const auto& e : edges)
    {
        int nearest = cycle;
        for (const auto& o : others)
        {
            if (o.sounding != e.sounding)
                continue;
            const auto d = (((e.position + shift - o.position) % cycle) + cycle) % cycle;
            nearest = std::min (nearest, std::min (d, cycle - d));
        }
        worst = std::max (worst, nearest);
    }
    return worst;
}

/** The VST3's edges over one cycle, once its history holds the input. */
std::vector<Edge> vst3Edges()
{
    auto vst3 = HostedVst3::create (sampleRate, blockSize);
    if (vst3 == nullptr)
        return {};
    auto edges = edgesOf (render (*vst3, 3 * cycle), cycle);
    for (auto& e : edges)
        e.position %= cycle;
    return edges;
}

struct AppOnJack
{
    JackDummyServer jack { sampleRate, blockSize };
    StandaloneSession app { jack.name() };
};

Recording recordApp (AppOnJack& run, int numSamples)
{
    if (! run.jack.waitUntilReady (10000))
    {
        ADD_FAILURE() << "the JACK server did not start";
        return {};
    }
    run.app.start();

    JackLoopback loopback (run.jack.name(), numSamples);
    if (! loopback.isOpen() || ! loopback.connectTo ("The Orvanti", startTimeoutMs))
    {
        ADD_FAILURE() << "the app's JACK ports did not appear";
        return {};
    }
    // A second of input first, so the stutter slices hold it too.
    loopback.record ((int) sampleRate, 10000);
    return loopback.record (numSamples, 4 * numSamples / (int) sampleRate * 1000);
}
} // namespace

TEST (StandaloneAppWithJack, PlaysTheEffectsStepEnvelopeOnTheVst3sGrid)
{
    // A first launch: the input is live without the user doing anything.
    AppOnJack run;
    const auto recording = recordApp (run, 2 * cycle);
    ASSERT_EQ (recording.size(), 2 * cycle) << "JACK delivered too little";

    const auto reference = vst3Edges();
    const auto recorded = edgesOf (recording, 1);
    // Each cycle has its Off steps, gate ends and stutter repeats: dozens of edges.
    ASSERT_GE (reference.size(), 20u);
    ASSERT_GE (recorded.size(), reference.size());

    // The shift that puts the first recorded edge on one of the VST3's.
    int bestShift = 0, best = cycle;
    for (const auto& r : reference)
    {
        if (r.sounding != recorded.front().sounding)
            continue;
        const auto shift = r.position - recorded.front().position;
        const auto worst = worstDistance (recorded, reference, shift);
        if (worst < best)
        {
            best = worst;
            bestShift = shift;
        }
    }
    EXPECT_LE (best, edgeTolerance) << "every recorded edge near one of the VST3's";

    // And no edge of the VST3 is missing from the recording.
    std::vector<Edge> expected;
    for (int k = -1; k <= 2; ++k)
        for (const auto& r : reference)
            if (const auto p = r.position - bestShift + k * cycle; p > edgeTolerance && p < 2 * cycle - edgeTolerance)
                expected.push_back ({ p, r.sounding });
    EXPECT_LE (worstDistance (expected, recorded, 0), edgeTolerance);

    const auto status = run.app.process().signalAndWait (SIGTERM, 10000);
    ASSERT_TRUE (status.has_value());
    EXPECT_TRUE (exitedCleanly (*status));
}

TEST (StandaloneAppWithJack, KeepsTheInputMutedWhenTheUserHasMutedIt)
{
    // What the app saves after the user ticks "Mute audio input" in its settings.
    AppOnJack run;
    run.app.writeSettings ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                           "<PROPERTIES>\n  <VALUE name=\"shouldMuteInput\" val=\"1\"/>\n</PROPERTIES>\n");
    const auto recording = recordApp (run, cycle / 2);
    ASSERT_EQ (recording.size(), cycle / 2);

    for (const auto& channel : recording.channels)
        EXPECT_EQ (std::count_if (channel.begin(), channel.end(), [] (float s)
                       { return ! juce::exactlyEqual (s, 0.0f); }),
            0);
}
