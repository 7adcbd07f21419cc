#include "RenderTestSupport.h"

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
