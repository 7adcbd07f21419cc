#include "editor/EditorLayout.h"
#include "presets/FactoryPresets.h"
#include "support/ExpectedParameters.h"
#include "support/FormatTestSupport.h"
#include "support/HostedVst3.h"
#include "support/ParameterSetting.h"
#include "support/RunProgram.h"

#include <gtest/gtest.h>

#include <cmath>
#include <iostream>
#include <map>

// The LV2 bundle through a host of the tests' own on lilv (tests/hosts/Lv2ScriptHost),
// which behaves as Ardour and jalv do: it announces the transport only where it
// changes, gives the position as bar and beat within the bar, and learns the
// parameters' values from the plug-in's patch:Set messages. Held against the
// VST3, which JUCE's VST3 hosting tells the same transport in every block.

using namespace FormatTestSupport;

namespace
{
constexpr auto pluginUri = "urn:davu:orvanti";

/** A folder for one host run's files, removed afterwards. */
struct WorkFolder
{
    WorkFolder() { folder.createDirectory(); }
    ~WorkFolder() { folder.deleteRecursively(); }
    juce::File file (const char* name) const { return folder.getChildFile (name); }
    juce::File folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("orvanti-lv2-host", "");
};

enum class UiDisplay
{
    none,
    // A script that opens the plug-in's UI runs on a virtual display of its own: on a shared
    // one, another test's window could take the mouse wheel meant for the UI.
    ownVirtual
};

/** Runs the script host on `script`; its output and exit code go to the test's log on failure. */
TestSupport::ProgramRun runHost (const WorkFolder& work, const juce::String& script, UiDisplay display = UiDisplay::none)
{
    const auto scriptFile = work.file ("script.txt");
    scriptFile.replaceWithText (script);
    juce::StringArray command;
    if (display == UiDisplay::ownVirtual)
        command.addArray ({ "bash", ORVANTI_ON_OWN_DISPLAY });
    command.addArray ({ ORVANTI_LV2_SCRIPT_HOST, bundle().getFullPathName(), pluginUri, scriptFile.getFullPathName() });
    const auto run = TestSupport::runProgram (command);
    EXPECT_TRUE (run.started) << "cannot start " << command.joinIntoString (" ");
    EXPECT_TRUE (run.succeeded()) << "wait status " << run.waitStatus << "\n"
                                  << run.output;
    return run;
}

/** The values the host read, by symbol. */
std::map<juce::String, double> readValues (const juce::File& file)
{
    std::map<juce::String, double> values;
    juce::StringArray lines;
    file.readLines (lines);
    for (const auto& line : lines)
        if (line.isNotEmpty())
            values[line.upToFirstOccurrenceOf (" ", false, false)] = line.fromFirstOccurrenceOf (" ", false, false).getDoubleValue();
    return values;
}

void expectValues (const std::map<juce::String, double>& read, const std::vector<std::pair<juce::String, double>>& expected)
{
    EXPECT_EQ (read.size(), expected.size());
    for (const auto& [id, plain] : expected)
    {
        const auto it = read.find (id);
        if (it == read.end())
            ADD_FAILURE() << id << " was not announced";
        else
            EXPECT_NEAR (it->second, plain, 1e-4 * std::max (1.0, std::abs (plain))) << id;
    }
}

std::vector<std::pair<juce::String, double>> defaultValues()
{
    std::vector<std::pair<juce::String, double>> values;
    for (const auto& e : expectedParameters())
        values.emplace_back (e.id, e.defaultValue);
    return values;
}

//==============================================================================
/** From `start` on, until the next segment, the transport stands or rolls from `quarters` at `quarterBpm`. */
struct Segment
{
    juce::int64 start;
    bool playing;
    double quarters, quarterBpm;
    int beatsPerBar = 4, beatUnit = 4;
};

struct Transport
{
    const char* name;
    std::vector<Segment> segments;
};

/** The transport in every block, as the VST3 is told it: with `ticksPerQuarter` above 0 its
    position rounded to that grid, as Ardour gives it. */
class SegmentPlayHead final : public TestSupport::BlockPlayHead
{
public:
    explicit SegmentPlayHead (const std::vector<Segment>& s, int ticks = 0)
        : segments (s)
        , ticksPerQuarter (ticks)
    {
    }

    juce::Optional<PositionInfo> getPosition() const override
    {
        const auto& s = current();
        PositionInfo info;
        info.setIsPlaying (s.playing);
        info.setBpm (s.quarterBpm);
        const auto quarters = s.playing ? s.quarters + (double) (now - s.start) * s.quarterBpm / (60.0 * sampleRate) : s.quarters;
        info.setPpqPosition (ticksPerQuarter > 0 ? std::round (quarters * ticksPerQuarter) / ticksPerQuarter : quarters);
        info.setTimeSignature (TimeSignature { s.beatsPerBar, s.beatUnit });
        info.setTimeInSamples (now);
        return info;
    }

    void advance (int numSamples, double) override { now += numSamples; }

    const Segment& current() const
    {
        size_t i = 0;
        while (i + 1 < segments.size() && segments[i + 1].start <= now)
            ++i;
        return segments[i];
    }

private:
    const std::vector<Segment>& segments;
    int ticksPerQuarter;
    juce::int64 now = 0;
};

constexpr int seconds = 20;
constexpr int numSamples = seconds * (int) sampleRate;
constexpr auto pattern = "SOSSOSOOSSOSOSSO"; // Stutter and Off only: a dry sample shows as the input itself

std::vector<std::pair<juce::String, double>> settings()
{
    std::vector<std::pair<juce::String, double>> values { { "clock", 1 }, { "rate", 2 }, { "repeats", 1 } };
    for (int n = 0; n < 16; ++n)
        values.emplace_back ("step" + juce::String (n + 1), pattern[n] == 'S' ? 2 : 0);
    return values;
}

void writeInput (const juce::File& file)
{
    std::vector<float> interleaved;
    interleaved.reserve (2 * (size_t) numSamples);
    for (int n = 0; n < numSamples; ++n)
        for (int c = 0; c < 2; ++c)
            interleaved.push_back (inputSample (c, n));
    file.replaceWithData (interleaved.data(), interleaved.size() * sizeof (float));
}

Recording readOutput (const juce::File& file)
{
    juce::MemoryBlock data;
    file.loadFileAsData (data);
    const auto* samples = static_cast<const float*> (data.getData());
    Recording r;
    for (size_t n = 0; n < data.getSize() / (2 * sizeof (float)); ++n)
        for (size_t c = 0; c < 2; ++c)
            r.channels[c].push_back (samples[2 * n + c]);
    return r;
}

/** How the script host announces the transport: where it changes (and, with `everyCycleTicks`
    above 0, in every cycle rounded to that many ticks a quarter note, as Ardour does), with or
    without time:beat. */
struct Announcing
{
    const char* name;
    bool withBeat;
    int everyCycleTicks;
};

const Announcing announcings[] {
    { "bar and barBeat where it changes", false, 0 },
    { "with time:beat", true, 0 },
    { "in every cycle, rounded to 1/1920 quarter", false, 1920 },
};

/** The LV2's output through the script host: the transport announced as `announcing` says, and
    restated `restatedAt` frames into every `restateEvery`th block if that is above 0. */
Recording renderThroughHost (const WorkFolder& work, const Transport& t, const Announcing& announcing, int restateEvery = 0, int restatedAt = 0)
{
    const auto input = work.file ("input.raw"), output = work.file ("output.raw");
    if (! input.existsAsFile())
        writeInput (input);
    output.deleteFile();

    juce::String script;
    script << "rate " << sampleRate << "\nblock " << blockSize << "\nbeat " << (announcing.withBeat ? 1 : 0)
           << "\nevery " << announcing.everyCycleTicks << "\nopen\n";
    for (const auto& [id, plain] : settings())
        script << "set " << id << " " << plain << "\n";
    for (size_t i = 0; i < t.segments.size(); ++i)
    {
        const auto& s = t.segments[i];
        const auto end = i + 1 < t.segments.size() ? t.segments[i + 1].start : (juce::int64) numSamples;
        script << "transport " << (s.playing ? 1 : 0) << " " << juce::String (s.quarters, 17) << " " << s.quarterBpm << " "
               << s.beatsPerBar << " " << s.beatUnit << "\n";
        const auto stretch = restateEvery > 0 ? (juce::int64) restateEvery * blockSize : end - s.start;
        for (auto from = s.start; from < end; from += stretch)
        {
            if (from > s.start)
                script << "announce " << restatedAt << "\n";
            script << "run " << std::min (stretch, end - from) << " " << input.getFullPathName() << " " << output.getFullPathName() << "\n";
        }
    }
    script << "close\n";
    return runHost (work, script).succeeded() ? readOutput (output) : Recording {};
}

/** The VST3's output, told the transport in every block (rounded to `ticksPerQuarter` if above 0). */
Recording renderVst3 (const Transport& t, int ticksPerQuarter = 0)
{
    auto plugin = HostedVst3::create (sampleRate, blockSize);
    if (plugin == nullptr)
        return {};
    SegmentPlayHead playHead (t.segments, ticksPerQuarter);
    return render (*plugin, numSamples, &playHead, [] (juce::AudioPluginInstance& p)
        {
            for (const auto& [id, plain] : settings())
                TestSupport::setInOwnUnits (p, id, plain); });
}

/** Samples of rolling transport at which the output is the input itself, in both channels. */
int drySamplesWhileRolling (const Recording& r, const Transport& t)
{
    SegmentPlayHead transport (t.segments);
    int dry = 0;
    for (int n = 0; n < r.size(); ++n, transport.advance (1, sampleRate))
        if (transport.current().playing && juce::exactlyEqual (r.channels[0][(size_t) n], inputSample (0, n))
            && juce::exactlyEqual (r.channels[1][(size_t) n], inputSample (1, n)))
            ++dry;
    return dry;
}

// 48 kHz, blocks of 512: every 375th block starts on a whole quarter note at 120 BPM,
// where the announced bar and beat are exact.
const Transport transports[] {
    { "steady 120 BPM", { { 0, true, 0.0, 120.0 } } },
    { "a loop every 2 bars", { { 0, true, 0.0, 120.0 }, { 192000, true, 0.0, 120.0 }, { 384000, true, 0.0, 120.0 }, { 576000, true, 0.0, 120.0 }, { 768000, true, 0.0, 120.0 } } },
    { "a locate", { { 0, true, 0.0, 120.0 }, { 576000, true, 37.0, 120.0 } } },
    { "stop and restart", { { 0, true, 0.0, 120.0 }, { 192000, false, 8.0, 120.0 }, { 384000, true, 8.0, 120.0 } } },
    { "tempo 120 to 90", { { 0, true, 0.0, 120.0 }, { 384000, true, 16.0, 90.0 } } },
    { "6/8 at 100 quarter notes a minute", { { 0, true, 0.0, 100.0, 6, 8 } } },
    { "7/8 at 100, a locate into bar 3", { { 0, true, 0.0, 100.0, 7, 8 }, { 384000, true, 8.5, 100.0, 7, 8 } } },
    { "12/8 at 140", { { 0, true, 0.0, 140.0, 12, 8 } } },
    { "2/2 at 90, a locate to its second beat", { { 0, true, 0.0, 90.0, 2, 2 }, { 384000, true, 14.0, 90.0, 2, 2 } } },
};
} // namespace

TEST (Lv2ScriptHost, HostClockFollowsATransportAnnouncedOnlyWhereItChangesBitForBitAsTheVst3)
{
    WorkFolder work;
    for (const auto& t : transports)
    {
        SCOPED_TRACE (t.name);
        // A position from bar and barBeat is on Ardour's grid of 1920 ticks a quarter note,
        // where Ardour also puts the VST3's.
        const auto vst3 = renderVst3 (t), vst3OnTicks = renderVst3 (t, 1920);
        ASSERT_EQ (vst3.size(), numSamples);
        EXPECT_EQ (drySamplesWhileRolling (vst3, t), 0);

        for (const auto& announcing : announcings)
        {
            SCOPED_TRACE (announcing.name);
            const auto lv2 = renderThroughHost (work, t, announcing);
            ASSERT_EQ (lv2.size(), numSamples);
            EXPECT_EQ (firstDifference (lv2, announcing.withBeat ? vst3 : vst3OnTicks), -1);
            EXPECT_EQ (drySamplesWhileRolling (lv2, t), 0);
        }
    }
}

TEST (Lv2ScriptHost, HostReadsEveryValueAfterInstantiationARestoreAndAnEditorChange)
{
    WorkFolder work;
    const auto input = work.file ("input.raw"), output = work.file ("output.raw");
    writeInput (input);
    const auto run = "run " + juce::String (blockSize) + " " + input.getFullPathName() + " " + output.getFullPathName() + "\n";
    const auto values = offDefaultValues (3);

    // Ardour and jalv ask with a patch:Get once the plug-in runs; the plug-in
    // also tells its values unasked in its first cycle.
    for (const bool ask : { true, false })
    {
        SCOPED_TRACE (ask ? "asked" : "unasked");
        juce::String script;
        script << "open\n"
               << (ask ? "get\n" : "") << run << "values " << work.file ("opened.txt").getFullPathName() << "\n";
        ASSERT_TRUE (runHost (work, script).succeeded());
        expectValues (readValues (work.file ("opened.txt")), defaultValues());
    }

    // A state saved with every value off its default, restored into a running instance.
    juce::String script;
    script << "open\n";
    for (const auto& [id, plain] : values)
        script << "set " << id << " " << plain << "\n";
    script << run << "save " << work.file ("state.ttl").getFullPathName() << "\nclose\n"
           << "open\n"
           << run << "restore " << work.file ("state.ttl").getFullPathName() << "\n"
           << run
           << "values " << work.file ("restored.txt").getFullPathName() << "\n";

    // Then the Tempo knob turned in the plug-in's own UI, and the state saved again.
    const auto knob = OrvantiEditorLayout::knobBounds (0).getCentre();
    script << "editor\nwheel " << knob.x << " " << knob.y << " 3\n"
           << run << "values " << work.file ("edited.txt").getFullPathName() << "\n"
           << "save " << work.file ("edited.ttl").getFullPathName() << "\n";
    ASSERT_TRUE (runHost (work, script, UiDisplay::ownVirtual).succeeded());
    expectValues (readValues (work.file ("restored.txt")), values);

    // What the host read after the change is what the plug-in holds: its saved block,
    // restored in the VST3, has every value the host read.
    const auto edited = readValues (work.file ("edited.txt"));
    ASSERT_EQ (edited.size(), values.size());
    const auto restoredTempo = std::find_if (values.begin(), values.end(), [] (const auto& v)
        { return v.first == "tempo"; })
                                   ->second;
    EXPECT_GT (std::abs (edited.at ("tempo") - restoredTempo), 1.0) << "the knob did not move the Tempo";
    const auto turtle = work.file ("edited.ttl").loadFileAsString();
    const auto text = turtle.fromFirstOccurrenceOf ("StateString> \"", false, false).upToFirstOccurrenceOf ("\"", false, false);
    juce::MemoryBlock block;
    ASSERT_TRUE (block.fromBase64Encoding (text)) << turtle;
    auto vst3 = HostedVst3::create (sampleRate, blockSize);
    ASSERT_NE (vst3, nullptr);
    restoreProcessorBlock (*vst3, block);
    for (const auto& e : expectedParameters())
        if (auto* p = parameter (*vst3, e.title))
        {
            EXPECT_NEAR (p->getValue(), e.normalised (edited.at (e.id)), 1e-5) << e.id;
        }
}

TEST (Lv2ScriptHost, AnAnnouncementLaterInACycleHoldsFromTheCyclesStart)
{
    // The rolling transport restated 300 frames into every 50th block: the position
    // carried back to the block's start differs from the VST3's (on Ardour's tick grid
    // for bar and barBeat) only by the rounding of the announced fields (a float
    // barBeat, or the double time:beat), so each step edge is within one sample of the
    // VST3's and the audio within what a one-sample shift of the input makes.
    WorkFolder work;
    const auto& steady = transports[0];
    // Within a step the engine works from the position's fraction (the gate's ramps, the
    // slice's read point), so a position that rounds differently changes single samples:
    // by no more than the input's largest step from one sample to the next.
    float oneSampleStep = 0.0f;
    for (int c = 0; c < 2; ++c)
        for (int n = 0; n + 1 < numSamples; ++n)
            oneSampleStep = std::max (oneSampleStep, std::abs (inputSample (c, n + 1) - inputSample (c, n)));

    for (const bool withBeat : { false, true })
    {
        SCOPED_TRACE (withBeat ? "with time:beat" : "bar and barBeat only");
        const auto vst3 = renderVst3 (steady, withBeat ? 0 : 1920);
        const auto vst3Edges = soundStarts (vst3);
        ASSERT_GT (vst3Edges.size(), 100u);
        const auto lv2 = renderThroughHost (work, steady, announcings[withBeat ? 1 : 0], 50, 300);
        ASSERT_EQ (lv2.size(), numSamples);
        const auto lv2Edges = soundStarts (lv2);
        ASSERT_EQ (lv2Edges.size(), vst3Edges.size());
        int moved = 0;
        for (size_t i = 0; i < lv2Edges.size(); ++i)
        {
            EXPECT_LE (std::abs (lv2Edges[i] - vst3Edges[i]), 1) << "edge " << i << " at " << vst3Edges[i];
            moved += lv2Edges[i] != vst3Edges[i] ? 1 : 0;
        }
        EXPECT_EQ (drySamplesWhileRolling (lv2, steady), 0);
        float largest = 0.0f;
        for (size_t c = 0; c < 2; ++c)
            for (size_t n = 0; n < (size_t) numSamples; ++n)
                largest = std::max (largest, std::abs (lv2.channels[c][n] - vst3.channels[c][n]));
        EXPECT_LE (largest, oneSampleStep * 1.01f) << "more than a one-sample shift of the input";
        std::cout << "[          ] " << (withBeat ? "with time:beat: " : "bar and barBeat: ") << moved << " of " << lv2Edges.size()
                  << " edges a sample off; first differing sample " << firstDifference (lv2, vst3) << ", largest difference " << largest << "\n";
    }
}

TEST (Lv2ScriptHost, UiRefusesAnInstanceMadeByAnotherInstalledCopyAndShowsItsOwn)
{
    // A host may take the DSP from one installed copy and the UI from another: then the
    // other copy's UI is handed this copy's instance. It refuses, saying so, and the host
    // runs on; this copy's own UI shows the same instance. Twenty rounds of each, the other
    // copy's library loaded and unloaded every time.
    WorkFolder work;
    const auto module = bundleModule();
    // A copy of the file, not a link: the dynamic loader takes a link to a loaded file for that file.
    const auto otherCopy = work.file ("other copy").getChildFile (module.getFileName());
    ASSERT_TRUE (otherCopy.getParentDirectory().createDirectory());
    ASSERT_TRUE (module.copyFileTo (otherCopy));

    constexpr int rounds = 20;
    juce::String script ("open\n");
    for (int round = 0; round < rounds; ++round)
        script << "foreign-editor " << otherCopy.getFullPathName() << "\neditor 0.1\nclose-editor\n";
    script << "close\n";
    const auto run = runHost (work, script, UiDisplay::ownVirtual);
    ASSERT_TRUE (run.succeeded());

    juce::StringArray lines;
    lines.addLines (run.output);
    int refusals = 0;
    for (const auto& line : lines)
        if (line.contains ("keep one copy"))
        {
            ++refusals;
            EXPECT_TRUE (line.contains (otherCopy.getFullPathName()) && line.contains (module.getFullPathName())) << line;
        }
    EXPECT_EQ (refusals, rounds) << run.output;
}

TEST (Lv2ScriptHost, ListsEveryFactoryPresetByNameAndLoadingOneGivesItsValues)
{
    WorkFolder work;
    ASSERT_TRUE (runHost (work, "presets " + work.file ("presets.txt").getFullPathName() + "\n").succeeded());

    // The presets by name, and no other (JUCE's one unnamed program preset is gone).
    std::map<juce::String, juce::String> uriByLabel;
    juce::StringArray lines;
    work.file ("presets.txt").readLines (lines);
    lines.removeEmptyStrings();
    for (const auto& line : lines)
        uriByLabel[line.fromFirstOccurrenceOf (" ", false, false)] = line.upToFirstOccurrenceOf (" ", false, false);
    EXPECT_EQ (lines.size(), (int) FactoryPresets::all.size()) << lines.joinIntoString ("\n");

    const auto input = work.file ("input.raw"), output = work.file ("output.raw");
    writeInput (input);
    const auto run = "run " + juce::String (blockSize) + " " + input.getFullPathName() + " " + output.getFullPathName() + "\n";
    const auto valuesFile = [&work] (size_t i)
    { return work.file ("presets.txt").getSiblingFile ("values-" + juce::String (i) + ".txt"); };

    juce::String script;
    for (size_t i = 0; i < FactoryPresets::all.size(); ++i)
    {
        const auto uri = uriByLabel.find (FactoryPresets::all[i].name);
        if (uri == uriByLabel.end())
        {
            ADD_FAILURE() << "no preset labelled " << FactoryPresets::all[i].name;
            continue;
        }
        script << "open\n"
               << run << "preset " << uri->second << "\nget\n"
               << run << "values " << valuesFile (i).getFullPathName() << "\nclose\n";
    }
    ASSERT_TRUE (runHost (work, script).succeeded());

    for (size_t i = 0; i < FactoryPresets::all.size(); ++i)
    {
        SCOPED_TRACE (FactoryPresets::all[i].name);
        std::vector<std::pair<juce::String, double>> values;
        for (const auto& [id, value] : FactoryPresets::valuesOf (FactoryPresets::all[i]))
            values.emplace_back (id, value);
        expectValues (readValues (valuesFile (i)), values);
    }
}

namespace
{
/** A tempo ramp from 100 to 160 quarter notes a minute over 32 quarter notes from the 8th, the
    tempo rising evenly in time; 160 after it. */
struct Ramp
{
    static constexpr double from = 100.0, to = 160.0, startQuarters = 8.0, quarters = 32.0;
    static constexpr double framesPerMinute = 60.0 * sampleRate;
    static constexpr double start = startQuarters * framesPerMinute / from;
    static constexpr double length = quarters * framesPerMinute / ((from + to) / 2.0);

    // The position at a frame, in quarter notes.
    static double quartersAt (double frame)
    {
        if (frame < start)
            return frame * from / framesPerMinute;
        if (frame < start + length)
        {
            const auto s = frame - start;
            return startQuarters + (from * s + (to - from) * s * s / (2.0 * length)) / framesPerMinute;
        }
        return startQuarters + quarters + (frame - start - length) * to / framesPerMinute;
    }

    // The frame at which the ramp reaches a position inside it.
    static double frameOf (double q)
    {
        const auto a = (to - from) / (2.0 * length), c = -(q - startQuarters) * framesPerMinute;
        return start + (-from + std::sqrt (from * from - 4.0 * a * c)) / (2.0 * a);
    }
};

/** The script host's lines for the ramp as Ardour 7.3 announces it: the ramp's start tempo in
    every announcement while the timeline moves at the ramp's, the position on Ardour's tick grid,
    announced in the first cycle to pass a quarter note (as at small periods) and, with
    `everyCycles` above 0, in every `everyCycles`th cycle too (in every cycle at 1024 frames). */
juce::String rampAnnouncedAsArdourDoes (int block, int everyCycles, const juce::File& input, const juce::File& output)
{
    juce::String script;
    juce::int64 announced = 0;
    auto announce = [&] (juce::int64 frame)
    {
        const auto quarters = std::round (Ramp::quartersAt ((double) frame) * 1920.0) / 1920.0;
        const auto bpm = (double) frame < Ramp::start + Ramp::length ? Ramp::from : Ramp::to;
        script << "transport 1 " << juce::String (quarters, 17) << " " << bpm << " 4 4 " << frame << "\n";
        announced = frame;
    };
    auto runTo = [&] (juce::int64 frame)
    {
        script << "run " << (frame - announced) << " " << input.getFullPathName() << " " << output.getFullPathName() << "\n";
    };
    announce (0);
    for (juce::int64 frame = block; frame < numSamples; frame += block)
    {
        const auto passesQuarter = std::floor (Ramp::quartersAt ((double) frame)) > std::floor (Ramp::quartersAt ((double) (frame - block)));
        const auto rampEnds = (double) frame >= Ramp::start + Ramp::length && (double) (frame - block) < Ramp::start + Ramp::length;
        const auto cycleDue = everyCycles > 0 && (frame / block) % everyCycles == 0;
        if (passesQuarter || rampEnds || cycleDue)
        {
            runTo (frame);
            announce (frame);
        }
    }
    runTo (numSamples);
    return script;
}
} // namespace

TEST (Lv2ScriptHost, InsideATempoRampAnnouncedWithItsStartTempoStutterStepsFollowTheRampsGrid)
{
    // Ardour 7.3 keeps announcing a ramp's start tempo while its timeline moves at the ramp's,
    // at small periods about once a quarter note, at larger ones more often; the LV2 carries
    // the position on at the speed (and the rise) the transport was seen to move at, and
    // announcements close together are taken as they come. Inside the ramp (after its first quarter
    // note, which shows the speed) each Stutter step must start near where the ramp puts it
    // (an announcement comes up to a block late, inside a block the grid moves at the announced
    // tempo, and an announcement's correction is caught up over some cycles), no Off step may
    // sound, and every Stutter step must sound, also those entered in an announcement's cycle,
    // where a correction taken at once looks like a jump and the step replays silence. Carried
    // at the announced tempo, the grid falls behind by up to a third of a beat between
    // announcements.
    WorkFolder work;
    const auto input = work.file ("input.raw"), output = work.file ("output.raw");
    writeInput (input);
    for (const auto& [block, everyCycles] : { std::pair { 64, 0 }, { 512, 0 }, { 2048, 0 }, { 64, 1 }, { 512, 1 }, { 2048, 1 }, { 64, 2 }, { 256, 4 }, { 512, 8 }, { 64, 16 } })
    {
        const auto trace = "blocks of " + juce::String (block) + ", announced "
                           + (everyCycles > 0 ? "every " + juce::String (everyCycles) + " cycles and " : juce::String()) + "on quarter notes";
        SCOPED_TRACE (trace);
        output.deleteFile();
        juce::String script;
        script << "rate " << sampleRate << "\nblock " << block << "\nopen\n";
        for (const auto& [id, plain] : settings())
            script << "set " << id << " " << plain << "\n";
        script << rampAnnouncedAsArdourDoes (block, everyCycles, input, output) << "close\n";
        ASSERT_TRUE (runHost (work, script).succeeded());
        const auto lv2 = readOutput (output);
        ASSERT_EQ (lv2.size(), numSamples);
        const auto starts = soundStarts (lv2);
        const auto sounds = [&] (double from, double to)
        {
            for (auto n = (size_t) from; n < (size_t) to; ++n)
                if (! juce::exactlyEqual (lv2.channels[0][n], 0.0f))
                    return true;
            return false;
        };

        int stutters = 0, silent = 0, offSounding = 0;
        double worst = 0.0;
        for (int step = (int) (Ramp::startQuarters + 1.0) * 4; step < (int) (Ramp::startQuarters + Ramp::quarters) * 4; ++step)
        {
            // A step's edge and end, kept clear of the carried position's lag on either side.
            const auto edge = Ramp::frameOf (step / 4.0), end = Ramp::frameOf ((step + 1) / 4.0);
            if (pattern[step % 16] == 'O')
            {
                offSounding += sounds (edge + 600.0, end - 600.0) ? 1 : 0;
                continue;
            }
            ++stutters;
            if (! sounds (edge, end))
            {
                ++silent;
                continue;
            }
            double nearest = numSamples;
            for (const auto s : starts)
                nearest = std::min (nearest, std::abs ((double) s - edge));
            worst = std::max (worst, nearest);
        }
        EXPECT_EQ (offSounding, 0);
        EXPECT_EQ (silent, 0) << "silent Stutter steps, of " << stutters;
        EXPECT_LE (worst, block + 500.0) << "samples from the ramp's step edge";
        std::cout << "[          ] " << trace << ": " << stutters << " Stutter steps, " << silent << " silent, edges at most " << worst
                  << " samples from the ramp's\n";
    }
}
