#include "RenderTestSupport.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

#include <cstring>
#include <set>

using namespace RenderTest;

namespace
{
constexpr double rate = 48000.0;

// At 48000 Hz, 120 BPM and 1/16 a step lasts 48000 × 60 / (120 × 4) samples.
constexpr int samplesPerStep = 6000;

juce::AudioBuffer<float> sine (int numSamples, double frequency = 440.0)
{
    juce::AudioBuffer<float> tone (1, numSamples);

    for (int i = 0; i < numSamples; ++i)
        tone.setSample (0, i, 0.5f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * frequency * i / rate));

    return tone;
}

float peakBetween (const juce::AudioBuffer<float>& buffer, int from, int to)
{
    return buffer.getMagnitude (0, from, to - from);
}
} // namespace

// Only step 11 plays. From PPQ 2.5 (step position 10) it is the first step
// heard; from PPQ 0 ten silent steps come first. The first 5 ms may carry dry
// input while the plug-in engages on the running transport.
TEST (RenderClock, HostTransportStartsAtTheGivenPosition)
{
    const ScratchFolder scratch;
    writeWav (scratch.file ("sine.wav"), sine (16 * samplesPerStep), rate, 32);
    const auto engageSamples = (int) (0.005 * rate);

    const auto render = [&scratch] (const char* startPpq)
    {
        const auto run = runRenderer ({ "--clock", "host", "--host-bpm", "120", "--start-ppq", startPpq, "--pattern", "OOOOOOOOOOPOOOOO", "--overwrite", "sine.wav", "out.wav" }, scratch.folder);
        EXPECT_EQ (run.exitCode, 0) << run.err;
        return readAudio (scratch.file ("out.wav"));
    };

    const auto fromStep11 = render ("2.5");
    ASSERT_EQ (fromStep11.getNumSamples(), 16 * samplesPerStep);
    EXPECT_GT (peakBetween (fromStep11, engageSamples, samplesPerStep / 2), 0.25f);
    EXPECT_LT (peakBetween (fromStep11, samplesPerStep, 16 * samplesPerStep), 1.0e-6f);

    const auto fromStep1 = render ("0");
    EXPECT_LT (peakBetween (fromStep1, engageSamples, 10 * samplesPerStep), 1.0e-6f);
    EXPECT_GT (peakBetween (fromStep1, 10 * samplesPerStep, 10 * samplesPerStep + samplesPerStep / 2), 0.25f);
    EXPECT_LT (peakBetween (fromStep1, 11 * samplesPerStep, 16 * samplesPerStep), 1.0e-6f);
}

// The summary's step counts come from the hosted plug-in's rate, clock and
// steps as read back from it. One bar of the demo is 2 s, four beats at 120 BPM;
// the default pattern is PPOSPOPSPPOSPPSS.
TEST (RenderClock, TheSummaryCountsTheStepsOfTheRateClockAndPatternSet)
{
    struct Case
    {
        const char* name;
        juce::StringArray arguments;
        const char* counts;
    };

    const Case cases[] {
        { "1/4: the first four steps", { "--set", "rate=1/4" }, "4 steps (2 Play, 1 Stutter, 1 Off)" },
        { "1/8: half the pattern", { "--set", "rate=1/8" }, "8 steps (4 Play, 2 Stutter, 2 Off)" },
        { "1/16: the pattern once", { "--set", "rate=1/16" }, "16 steps (8 Play, 5 Stutter, 3 Off)" },
        { "1/32: the pattern twice", { "--set", "rate=1/32" }, "32 steps (16 Play, 10 Stutter, 6 Off)" },
        { "each mode from its letter", { "--pattern", "SOPSOPSOPSOPSOPS" }, "16 steps (5 Play, 6 Stutter, 5 Off)" },
        { "own clock at its tempo", { "--set", "tempo=60" }, "8 steps (4 Play, 2 Stutter, 2 Off)" },
        { "host clock at the host's tempo, not the plug-in's", { "--clock", "host", "--host-bpm", "60", "--set", "rate=1/8" }, "4 steps (2 Play, 1 Stutter, 1 Off)" },
        { "host clock half a step in: part of step 5 too", { "--clock", "host", "--start-ppq", "0.5", "--set", "rate=1/4" }, "5 steps (3 Play, 1 Stutter, 1 Off)" },
        { "host clock from before the bar: steps 15 and 16 first", { "--clock", "host", "--start-ppq", "-0.25", "--set", "rate=1/32" }, "32 steps (16 Play, 10 Stutter, 6 Off)" },
    };

    const ScratchFolder scratch;

    for (const auto& c : cases)
    {
        auto arguments = c.arguments;
        arguments.addArray ({ "--demo", "--demo-bars", "1", "--overwrite", "out.wav" });
        const auto run = runRenderer (arguments, scratch.folder);

        ASSERT_EQ (run.exitCode, 0) << c.name << ": " << run.err;
        EXPECT_TRUE (run.out.contains ("; " + juce::String (c.counts) + ";")) << c.name << ": " << run.out;
    }
}

TEST (RenderPlot, PlotIsAPngOfTheDocumentedSizeWithSomethingDrawn)
{
    const ScratchFolder scratch;
    const auto run = runRenderer ({ "--demo", "--demo-bars", "1", "--plot", "plot.png", "out.wav" }, scratch.folder);
    ASSERT_EQ (run.exitCode, 0) << run.err;

    const auto data = fileBytes (scratch.file ("plot.png"));
    ASSERT_GT (data.getSize(), 24u);

    const auto* const bytes = static_cast<const juce::uint8*> (data.getData());
    const juce::uint8 signature[] { 0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n' };
    EXPECT_EQ (std::memcmp (bytes, signature, sizeof (signature)), 0);
    EXPECT_EQ (std::memcmp (bytes + 12, "IHDR", 4), 0);

    const auto bigEndian = [bytes] (size_t at)
    { return (bytes[at] << 24) | (bytes[at + 1] << 16) | (bytes[at + 2] << 8) | bytes[at + 3]; };
    EXPECT_EQ (bigEndian (16), 1600);
    EXPECT_EQ (bigEndian (20), 640);

    // A blank picture would also have the size: it must hold many colours.
    const auto image = juce::ImageFileFormat::loadFrom (scratch.file ("plot.png"));
    ASSERT_TRUE (image.isValid());
    std::set<juce::uint32> colours;

    for (int y = 0; y < image.getHeight(); y += 4)
        for (int x = 0; x < image.getWidth(); x += 4)
            colours.insert (image.getPixelAt (x, y).getARGB());

    EXPECT_GT (colours.size(), 20u);
}

// Silence for 4 s, then a tone to 8 s: the share of the input lane's columns
// that show the tone tells which part of the render the plot covers. The tone
// is high enough for every column to hold both its peaks.
TEST (RenderPlot, PlotRangeShowsOnlyThatPartOfTheRender)
{
    const ScratchFolder scratch;
    auto input = sine (8 * (int) rate, 3000.0);
    input.clear (0, 0, 4 * (int) rate);
    writeWav (scratch.file ("half.wav"), input, rate, 32);

    const std::pair<const char*, double> cases[] {
        // range, share of columns with the tone
        { "0:8", 0.5 },
        { "4:8", 1.0 },
        { "0:4", 0.0 },
        { "3:5", 0.5 },
        { "6:", 1.0 },
        { ":2", 0.0 },
    };

    for (const auto& [range, expectedShare] : cases)
    {
        SCOPED_TRACE (range);
        const auto run = runRenderer ({ "--overwrite", "--plot", "plot.png", "--plot-range", range, "half.wav", "out.wav" }, scratch.folder);
        ASSERT_EQ (run.exitCode, 0) << run.err;

        const auto image = juce::ImageFileFormat::loadFrom (scratch.file ("plot.png"));
        ASSERT_TRUE (image.isValid());

        // The input lane runs from x 120 for 1460 columns, centred on y 234.
        const juce::Colour waveform { 0xff8fb3e0 };
        int withTone = 0;

        for (int x = 120; x < 1580; ++x)
            withTone += image.getPixelAt (x, 234 - 60) == waveform ? 1 : 0;

        EXPECT_NEAR (withTone / 1460.0, expectedShare, 0.01);
    }
}

// Six hours: the time labels are spaced to fit and none is cut at the edge,
// and where a pixel column spans many steps the step row shows their mix (a
// quarter Stutter here) instead of whichever step was drawn last.
TEST (RenderPlot, ALongRenderKeepsItsLabelsApartAndShowsHowTheStepsMix)
{
    const ScratchFolder scratch;
    constexpr double lowRate = 1000.0;
    const auto length = (juce::int64) (6 * 3600 * lowRate);

    {
        auto stream = scratch.file ("six-hours.wav").createOutputStream();
        std::unique_ptr<juce::AudioFormatWriter> writer (juce::WavAudioFormat().createWriterFor (stream.get(), lowRate, 1, 16, {}, 0));
        ASSERT_NE (writer, nullptr);
        stream.release();
        const auto block = sine (1 << 16, 50.0);

        for (juce::int64 done = 0; done < length; done += block.getNumSamples())
            ASSERT_TRUE (writeSamples (*writer, block, 0, (int) juce::jmin ((juce::int64) block.getNumSamples(), length - done)));
    }

    const auto run = runRenderer ({ "--pattern", "PPPSPPPSPPPSPPPS", "--plot", "plot.png", "six-hours.wav", "out.wav" }, scratch.folder);
    ASSERT_EQ (run.exitCode, 0) << run.err;
    EXPECT_TRUE (run.out.contains ("; 172800 steps (129600 Play, 43200 Stutter, 0 Off);")) << run.out;

    const auto image = juce::ImageFileFormat::loadFrom (scratch.file ("plot.png"));
    ASSERT_TRUE (image.isValid());

    // The step row (y 76 to 114, x 120 to 1580): a quarter of each column is Stutter's orange.
    const juce::Colour stutter { 0xffffa23a };

    for (int x = 130; x < 1580; x += 97)
    {
        int orange = 0;

        for (int y = 76; y < 114; ++y)
            orange += image.getPixelAt (x, y) == stutter ? 1 : 0;

        EXPECT_NEAR (orange, 38 / 4, 1) << "column " << x;
    }

    // The labels under the axis (y 588 to 604): runs of text columns with clear gaps between them.
    const auto background = image.getPixelAt (5, 596);
    std::vector<std::pair<int, int>> labels;

    for (int x = 0; x < image.getWidth(); ++x)
    {
        auto inked = false;

        for (int y = 588; y < 604 && ! inked; ++y)
            inked = image.getPixelAt (x, y) != background;

        if (inked && (labels.empty() || x - labels.back().second > 6))
            labels.push_back ({ x, x });
        else if (inked)
            labels.back().second = x;
    }

    ASSERT_GE (labels.size(), 5u);

    for (const auto& [from, to] : labels)
        EXPECT_LT (to - from, 70) << "a label runs into the next at x " << from;

    EXPECT_LT (labels.back().second, image.getWidth() - 1) << "the last label is cut";
}
