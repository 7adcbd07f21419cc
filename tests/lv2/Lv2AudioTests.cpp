#include "support/FormatTestSupport.h"
#include "support/HostedVst3.h"
#include "support/ParameterSetting.h"

#include <gtest/gtest.h>

// The LV2 and the VST3 run the same processor: fed the same input, settings
// and transport, they give the same bits. Two things differ by the framework
// and the format, not the engine, and are pinned down here: JUCE's LV2 client
// prepares the processor before the host restores its state, and LV2 carries
// the host's tempo as a 32-bit float.

using namespace FormatTestSupport;

namespace
{
constexpr int seconds = 2;
constexpr int numSamples = seconds * (int) sampleRate;
constexpr int smootherSamples = (int) (0.020 * sampleRate); // the 20 ms control smoothers

struct Settings
{
    const char* name;
    const char* pattern; // O, P or S for each of the 16 steps; empty keeps the defaults
    int rate, repeats, clock;
    double startPpq = 0.0;
    double bpm = 120.0;
};

void apply (juce::AudioPluginInstance& plugin, const Settings& s)
{
    for (int n = 0; s.pattern[n] != 0; ++n)
        TestSupport::setInOwnUnits (plugin, "step" + juce::String (n + 1), juce::String ("OPS").indexOfChar ((juce::juce_wchar) s.pattern[n]));
    TestSupport::setInOwnUnits (plugin, "rate", s.rate);
    TestSupport::setInOwnUnits (plugin, "repeats", s.repeats);
    TestSupport::setInOwnUnits (plugin, "clock", s.clock);
}

// The settings reach the prepared processor before its first block, in both
// formats (see the restored-state tests for values set before).
Recording renderWith (std::unique_ptr<juce::AudioPluginInstance> plugin, const Settings& s, double reportedBpm)
{
    if (plugin == nullptr)
        return {};
    TestSupport::ScriptedPlayHead playHead;
    playHead.bpm = s.bpm;
    playHead.reportedBpm = reportedBpm;
    playHead.ppq = s.startPpq;
    playHead.timeInSamples = 0;
    return render (*plugin, numSamples, &playHead, [&s] (juce::AudioPluginInstance& p)
        { apply (p, s); });
}

Recording renderLv2 (const Settings& s) { return renderWith (create(), s, s.bpm); }
Recording renderVst3 (const Settings& s, double reportedBpm) { return renderWith (HostedVst3::create (sampleRate, blockSize), s, reportedBpm); }
Recording renderVst3 (const Settings& s) { return renderVst3 (s, s.bpm); }

/** A state block with one continuous control moved off its default. */
juce::MemoryBlock blockWith (const juce::String& id, double plain)
{
    auto source = HostedVst3::create (sampleRate, blockSize);
    if (source == nullptr)
        return {};
    TestSupport::setInOwnUnits (*source, id, plain);
    TestSupport::setInOwnUnits (*source, "rate", 3); // 1/32, 3000 samples: at Gate 10 the first window closes within the ramp
    render (*source, blockSize);                     // the component takes the value with a block
    return processorBlock (*source);
}

Recording renderRestored (std::unique_ptr<juce::AudioPluginInstance> plugin, const juce::MemoryBlock& block, int length)
{
    if (plugin == nullptr)
        return {};
    restoreProcessorBlock (*plugin, block);
    return render (*plugin, length);
}
} // namespace

TEST (Lv2Audio, IsBitIdenticalToTheVst3ForPatternsRatesRepeatsAndBothClocks)
{
    const Settings defaults { "defaults", "", 2, 2, 0 };
    const Settings cases[] {
        defaults,
        { "live clock, 1/32, 8 repeats", "SSPOSPSOPPSSOSPS", 3, 3, 0 },
        { "live clock, 1/4, 2 repeats", "PSOPSSPOOSPPSOSP", 0, 0, 0 },
        { "host clock from the start, 1/8, 3 repeats", "SPSOPSSPOSPPSOSS", 1, 1, 1, 0.0 },
        { "host clock from mid-step, 1/16, 4 repeats", "OSPSSPOSPSOPSSPO", 2, 2, 1, 3.37 },
        { "host clock at 1/32 from bar 5", "SSSSPPPPOOOOSPSP", 3, 2, 1, 16.0 },
    };

    const auto defaultOutput = renderVst3 (defaults);
    ASSERT_EQ (defaultOutput.size(), numSamples);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto vst3 = renderVst3 (c);
        const auto lv2 = renderLv2 (c);
        ASSERT_EQ (lv2.size(), numSamples);
        EXPECT_EQ (firstDifference (lv2, vst3), -1);
        if (&c != &cases[0])
        {
            EXPECT_NE (firstDifference (vst3, defaultOutput), -1) << "the settings changed nothing";
        }
    }
}

TEST (Lv2Audio, RestoredGateMixLevelOrClockStartsFromTheDefaultInTheLv2ThenAgrees)
{
    // JUCE's LV2 client calls prepareToPlay when the host instantiates it, before
    // the host restores the state, so the smoothers start from the defaults
    // (the VST3 is prepared after, and starts from the restored values).
    // The clock source is read there too: a restored Host clock (with the
    // transport stopped: dry) starts the LV2 engaged and fades to dry in 5 ms.
    const std::pair<const char*, double> cases[] { { "gate", 10.0 }, { "mix", 60.0 }, { "level", -6.0 }, { "clock", 1.0 } };

    for (const auto& [id, value] : cases)
    {
        SCOPED_TRACE (id);
        const auto block = blockWith (id, value);
        const auto vst3 = renderRestored (HostedVst3::create (sampleRate, blockSize), block, numSamples);
        const auto lv2 = renderRestored (create(), block, numSamples);
        ASSERT_EQ (lv2.size(), numSamples);

        const auto differs = firstDifference (lv2, vst3);
        EXPECT_GE (differs, 0);
        EXPECT_LT (differs, smootherSamples) << "the outputs differ during the ramp";
        EXPECT_EQ (firstDifference (lv2, vst3, smootherSamples), -1) << "and agree once the ramp is over";
    }
}

TEST (Lv2Audio, RestoredTempoLeavesTheLv2LiveGridBehindByTheRampsLagForGood)
{
    // Off and Play steps in turn: each Play step's first sound marks the grid.
    constexpr double tempo = 150.0, defaultTempo = 120.0;
    constexpr int samplesPerStep = (int) (sampleRate * 60.0 / (tempo * 4)); // 1/16: 4800
    // A linear ramp from the default covers, on average, half the difference
    // less: the clock falls behind by ramp × (tempo − default) / (2 × tempo).
    const double lag = smootherSamples * (tempo - defaultTempo) / (2.0 * tempo); // 96 samples, 2 ms

    auto source = HostedVst3::create (sampleRate, blockSize);
    ASSERT_NE (source, nullptr);
    for (int n = 1; n <= 16; ++n)
        TestSupport::setInOwnUnits (*source, "step" + juce::String (n), n % 2 == 0 ? 1 : 0);
    TestSupport::setInOwnUnits (*source, "tempo", tempo);
    render (*source, blockSize);
    const auto block = processorBlock (*source);

    constexpr int length = 3 * (int) sampleRate;
    const auto vst3Starts = soundStarts (renderRestored (HostedVst3::create (sampleRate, blockSize), block, length));
    const auto lv2Starts = soundStarts (renderRestored (create(), block, length));

    ASSERT_EQ (vst3Starts.size(), (size_t) (length / samplesPerStep / 2));
    ASSERT_EQ (lv2Starts.size(), vst3Starts.size());
    for (size_t k = 0; k < vst3Starts.size(); ++k)
    {
        SCOPED_TRACE ("Play step " + std::to_string (k));
        const int gridStart = (int) (2 * k + 1) * samplesPerStep;
        EXPECT_GE (vst3Starts[k], gridStart);
        EXPECT_LE (vst3Starts[k], gridStart + 1) << "the VST3 plays on the grid";
        EXPECT_NEAR (lv2Starts[k] - vst3Starts[k], lag, 1.0) << "the LV2 lags by the ramp";
    }
}

TEST (Lv2Audio, HostTempoArrivesAsAFloatAndOtherwiseMatchesTheVst3)
{
    // 127.3 BPM has no exact 32-bit float: LV2's time:beatsPerMinute carries 127.300003.
    const Settings s { "host clock at 127.3 BPM", "SPSOPSSPOSPPSOSS", 2, 2, 1, 0.5, 127.3 };
    const auto rounded = (double) (float) s.bpm;
    ASSERT_NE (rounded, s.bpm);

    const auto lv2 = renderLv2 (s);
    ASSERT_EQ (lv2.size(), numSamples);
    EXPECT_NE (firstDifference (lv2, renderVst3 (s)), -1) << "the exact tempo gives other bits";
    EXPECT_EQ (firstDifference (lv2, renderVst3 (s, rounded)), -1) << "the VST3 told the float's tempo gives the same";
}
