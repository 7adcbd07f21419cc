/*
 * Runs the renderer as a separate program and checks that it writes the samples the plug-in's
 * processor gives in this process. The tests start it in a scratch folder, read its output file
 * back and compare it with what renderInProcess returns for the same input, settings, block size
 * and transport. Float output is compared directly. For integer output the expected samples first
 * go through a file of the same depth, so both sides are rounded alike, except in the clipping
 * test, which compares a count and a range.
 */
#include "RenderTestFiles.h"
#include "RenderTestSupport.h"
#include "render/DemoRiff.h"

#include <gtest/gtest.h>

using namespace RenderTest;

namespace
{
// One bar of four beats at 120 BPM is 4 × 0.5 s × 48000 = 96000 samples at this rate.
constexpr double demoRate = 48000.0;

// One configuration stated twice: `arguments` for the command line, the other fields for the
// in-process render. Both must say the same, or the comparison fails through no fault of the
// renderer. A case without --block-size therefore has 512 here, and one without host options has
// 120 BPM from PPQ 0.
struct MatchCase
{
    const char* name;
    juce::StringArray arguments;
    std::vector<std::pair<juce::String, float>> plainSettings;
    bool mono;
    int blockSize;
    HostTransport transport;
};

// Takes the left channel alone rather than a mix of both, so the samples stay bit-identical to the
// riff's.
juce::AudioBuffer<float> monoOf (const juce::AudioBuffer<float>& stereo)
{
    juce::AudioBuffer<float> mono (1, stereo.getNumSamples());
    mono.copyFrom (0, 0, stereo, 0, 0, stereo.getNumSamples());
    return mono;
}

// Turns a pattern string into step1 to step16. Sixteen characters are read without a length check,
// so `modes` must hold at least that many. O gives 0, P gives 1 and every other character 2:
// "SSSSPPPPOOOOSPSP" sets step1 to step4 to 2, step5 to step8 to 1 and step9 to step12 to 0.
std::vector<std::pair<juce::String, float>> patternSettings (const char* modes)
{
    std::vector<std::pair<juce::String, float>> settings;

    for (int i = 0; i < 16; ++i)
        settings.emplace_back ("step" + juce::String (i + 1), modes[i] == 'O' ? 0.0f : (modes[i] == 'P' ? 1.0f : 2.0f));

    return settings;
}

// Appends the lists in argument order. A setting named in two lists stays in twice, the later one
// last.
template <typename... Lists>
std::vector<std::pair<juce::String, float>> joined (Lists... lists)
{
    std::vector<std::pair<juce::String, float>> all;
    (all.insert (all.end(), lists.begin(), lists.end()), ...);
    return all;
}
} // namespace

// A 32-bit float file in gives a float file out, so the comparison is exact.
TEST (RendererMatchesProcessor, FloatFileRendersSampleForSampleAsTheProcessorInProcess)
{
    // The command line names a choice by its text, the processor by its index: rate=1/4 is 0, 1/8
    // is 1 and 1/32 is 3, while "8 repeats" is 3 and Stutter is 2. Continuous values such as
    // gate=35.5 are the same number on both sides.
    const MatchCase cases[] {
        { "defaults", {}, {}, false, 512, { 120.0, 0.0 } },
        { "several settings, odd block size",
            { "--set", "rate=1/8", "--set", "step3=Stutter", "--set", "tempo=100", "--set", "mix=50", "--block-size", "100" },
            { { "rate", 1.0f }, { "step3", 2.0f }, { "tempo", 100.0f }, { "mix", 50.0f } },
            false,
            100,
            { 120.0, 0.0 } },
        { "mono, pattern and more controls",
            { "--pattern", "SSSSPPPPOOOOSPSP", "--set", "repeats=8 repeats", "--set", "gate=35.5", "--set", "level=-6", "--set", "rate=1/32" },
            joined (patternSettings ("SSSSPPPPOOOOSPSP"), std::vector<std::pair<juce::String, float>> { { "repeats", 3.0f }, { "gate", 35.5f }, { "level", -6.0f }, { "rate", 3.0f } }),
            true,
            512,
            { 120.0, 0.0 } },
        { "host transport from PPQ 2.5 at 128 BPM",
            { "--clock", "host", "--host-bpm", "128", "--start-ppq", "2.5", "--block-size", "256" },
            { { "clock", 1.0f } },
            false,
            256,
            { 128.0, 2.5 } },
        { "host transport from a negative position, 1/4 steps",
            { "--clock", "host", "--host-bpm", "90", "--start-ppq", "-1.75", "--set", "rate=1/4" },
            { { "clock", 1.0f }, { "rate", 0.0f } },
            false,
            512,
            { 90.0, -1.75 } },
    };

    const ScratchFolder scratch;
    const auto riff = DemoRiff::render (1);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto input = c.mono ? monoOf (riff) : riff;
        writeWav (scratch.file ("in.wav"), input, demoRate, 32);
        // The cases share one output name. Without this, a run that wrote nothing could be judged
        // by the file of the case before.
        scratch.file ("out.wav").deleteFile();

        juce::StringArray arguments (c.arguments);
        arguments.addArray ({ "in.wav", "out.wav" });
        const auto run = runRenderer (arguments, scratch.folder);
        // A failed ASSERT leaves the whole test, so the remaining cases do not run; the EXPECTs
        // below let the loop go on.
        ASSERT_EQ (run.exitCode, 0) << run.err;

        const auto rendered = readAudio (scratch.file ("out.wav"));
        const auto expected = renderInProcess (input, demoRate, c.blockSize, c.plainSettings, c.transport);

        EXPECT_EQ (rendered.getNumChannels(), input.getNumChannels());
        EXPECT_EQ (rendered.getNumSamples(), input.getNumSamples()) << "the output keeps the input's length";
        // countDifferences gives -1 for buffers of different shape, so this also fails on a wrong
        // length or channel count; the two checks above tell which it was.
        EXPECT_EQ (countDifferences (rendered, expected), 0);
    }
}

TEST (RendererMatchesProcessor, TailAppendsTwoSecondsOfThePluginsOutputOnSilence)
{
    const ScratchFolder scratch;
    const auto riff = DemoRiff::render (1);
    writeWav (scratch.file ("in.wav"), riff, demoRate, 32);

    const auto run = runRenderer ({ "--tail", "--pattern", "SSSSSSSSSSSSSSSS", "in.wav", "out.wav" }, scratch.folder);
    ASSERT_EQ (run.exitCode, 0) << run.err;

    const auto rendered = readAudio (scratch.file ("out.wav"));
    // The tail is 2.0 × 48000 = 96000 samples of silence fed after the riff, so the expected
    // buffer is as long as the file with its tail.
    const auto expected = renderInProcess (riff, demoRate, 512, patternSettings ("SSSSSSSSSSSSSSSS"), { 120.0, 0.0 }, (int) (2.0 * demoRate));

    EXPECT_EQ (rendered.getNumSamples(), riff.getNumSamples() + 96000);
    EXPECT_EQ (countDifferences (rendered, expected), 0);
}

// The demo is written at 24 bits: the processor's float output, written by the
// same WAV writer, must give the same file samples.
TEST (RendererMatchesProcessor, DemoRendersAsTheProcessorAt24Bit)
{
    const ScratchFolder scratch;
    const auto run = runRenderer ({ "--demo", "--demo-bars", "1", "--write-input", "demo-in.wav", "demo-out.wav" }, scratch.folder);
    ASSERT_EQ (run.exitCode, 0) << run.err;

    // No settings are passed on either side, so this also holds the demo to the parameters'
    // defaults and to blocks of 512.
    const auto riff = DemoRiff::render (1);
    writeWav (scratch.file ("expected-in.wav"), riff, demoRate, 24);
    writeWav (scratch.file ("expected-out.wav"), renderInProcess (riff, demoRate, 512, {}), demoRate, 24);

    double rate = 0.0;
    int bits = 0;
    const auto rendered = readAudio (scratch.file ("demo-out.wav"), &rate, &bits);

    EXPECT_EQ (rate, demoRate);
    EXPECT_EQ (bits, 24);
    EXPECT_EQ (rendered.getNumSamples(), 96000) << "one bar at 120 BPM";
    EXPECT_EQ (countDifferences (rendered, readAudio (scratch.file ("expected-out.wav"))), 0);
    // The input file the renderer wrote must match too, which shows that the demo was made from
    // the same riff.
    EXPECT_EQ (countDifferences (readAudio (scratch.file ("demo-in.wav")), readAudio (scratch.file ("expected-in.wav"))), 0);
}

TEST (RendererMatchesProcessor, IntegerOutputIsClippedAndTheClippedSamplesCounted)
{
    const ScratchFolder scratch;
    juce::AudioBuffer<float> loud (1, 24000);

    for (int i = 0; i < loud.getNumSamples(); ++i)
        loud.setSample (0, i, 0.9f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 220.0 * i / demoRate));

    writeWav (scratch.file ("loud.wav"), loud, demoRate, 16);
    // Read back from the file, because the renderer sees the sine after 16-bit rounding. Rendering
    // `loud` itself in process could give slightly different samples and another clip count.
    const auto input = readAudio (scratch.file ("loud.wav"));

    const auto run = runRenderer ({ "--set", "level=6", "--pattern", "PPPPPPPPPPPPPPPP", "--set", "gate=100", "loud.wav", "out.wav" }, scratch.folder);
    ASSERT_EQ (run.exitCode, 0) << run.err;

    const auto expected = renderInProcess (input, demoRate, 512, joined (patternSettings ("PPPPPPPPPPPPPPPP"), std::vector<std::pair<juce::String, float>> { { "level", 6.0f }, { "gate", 100.0f } }));
    // Counted on the float output, before any limiting. +6 dB is a factor of about 1.995, which
    // would take a peak of 0.9 to about 1.8. A sample of exactly 1.0 is not counted. The input is
    // mono, so channel 0 is all there is.
    int overFullScale = 0;

    for (int i = 0; i < expected.getNumSamples(); ++i)
        overFullScale += std::abs (expected.getSample (0, i)) > 1.0f ? 1 : 0;

    ASSERT_GT (overFullScale, 0) << "+6 dB on a 0.9 sine must exceed full scale";
    // The "; " in front pins the start of the number: without it, a count of 12 would also be
    // found in "112 samples clipped".
    EXPECT_TRUE (run.out.contains ("; " + juce::String (overFullScale) + " samples clipped")) << run.out;

    int bits = 0;
    const auto rendered = readAudio (scratch.file ("out.wav"), nullptr, &bits);
    EXPECT_EQ (bits, 16);
    EXPECT_LE (rendered.findMinMax (0, 0, rendered.getNumSamples()).getEnd(), 1.0f);
    EXPECT_GE (rendered.findMinMax (0, 0, rendered.getNumSamples()).getStart(), -1.0f);
}

// A user's recording: other rates, depths and formats, mono or stereo. The
// output's extension picks its format; it keeps the input's rate, and its
// depth where the format holds it, else the closest: the samples are the
// processor's output written by JUCE's writer at that depth.
TEST (RendererMatchesProcessor, WritesTheFormatOfItsExtensionAtTheInputsDepthOrTheClosest)
{
    // The first four fields describe the input file; `writtenBits` is the depth expected in the
    // output file, and `summaryDepth` is text that the renderer's standard output must contain.
    struct FormatCase
    {
        const char* input;
        double sampleRate;
        int bits; // the input's; 32 is float unless hand-built as integer
        int numChannels;
        const char* output;
        int writtenBits;
        juce::String summaryDepth;
    };

    // The last four cases are those where the depth or sample type changes: 8 bits become 16 in
    // FLAC, 32-bit float becomes 24 in AIFF, and 32-bit integers become float in WAV but 24 bits
    // in FLAC.
    const FormatCase cases[] {
        { "take.wav", 44100.0, 16, 1, "out.wav", 16, "mono, 16-bit;" },
        { "take.aiff", 96000.0, 24, 2, "out.aiff", 24, "stereo, 24-bit;" },
        { "take.flac", 44100.0, 24, 2, "out.flac", 24, "24-bit;" },
        { "take.flac", 48000.0, 16, 1, "out.wav", 16, "16-bit;" },
        { "take.wav", 48000.0, 8, 1, "out.flac", 16, "16-bit (the input is 8-bit)" },
        { "take.wav", 48000.0, 32, 2, "out.aif", 24, "24-bit (the input is 32-bit float)" },
        { "int32.wav", 48000.0, 32, 2, "out.wav", 32, "32-bit float (the input is 32-bit)" },
        { "int32.wav", 48000.0, 32, 2, "out.flac", 24, "24-bit (the input is 32-bit)" },
    };

    const ScratchFolder scratch;
    const auto riff = DemoRiff::render (1);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.input) + " " + juce::String (c.bits) + " bit to " + c.output);
        const auto inputFile = scratch.file (c.input);

        // 60000 samples are 117 blocks of 512 and a last one of 96, so a short final block is
        // covered as well. The riff's samples are taken over unchanged at every rate, without
        // resampling.
        juce::AudioBuffer<float> take (c.numChannels, 60000);
        for (int channel = 0; channel < c.numChannels; ++channel)
            take.copyFrom (channel, 0, riff, channel, 0, take.getNumSamples());

        if (inputFile.getFileName() == "int32.wav")
        {
            // JUCE writes 32 bits as float: integer samples need a file built by hand.
            juce::MemoryOutputStream data;
            // Samples are interleaved, all channels of one frame before the next frame. The factor
            // is 2^31 - 1, so that 1.0 becomes 2147483647, the largest int; a factor of 2^31 would
            // overflow there.
            for (int i = 0; i < take.getNumSamples(); ++i)
                for (int channel = 0; channel < c.numChannels; ++channel)
                    data.writeInt ((int) std::lround (take.getSample (channel, i) * 2147483647.0));
            const auto bytes = wavFile (1, c.numChannels, (int) c.sampleRate, 32, data.getMemoryBlock());
            inputFile.replaceWithData (bytes.getData(), bytes.getSize());
        }
        else
            writeAudio (inputFile, take, c.sampleRate, c.bits);

        // out.wav and out.flac each come up in several cases, so a file from an earlier one may
        // already be there.
        const auto run = runRenderer ({ "--overwrite", c.input, c.output }, scratch.folder);
        ASSERT_EQ (run.exitCode, 0) << run.err;
        EXPECT_TRUE (run.out.contains (c.summaryDepth)) << run.out;

        const auto expectedFile = scratch.file (juce::String ("expected") + scratch.file (c.output).getFileExtension());
        // The processor is fed what the input file holds after rounding to its own depth, not
        // `take`, so both renders start from the same samples.
        writeAudio (expectedFile, renderInProcess (readAudio (inputFile), c.sampleRate, 512, {}), c.sampleRate, c.writtenBits);

        double rate = 0.0;
        int bits = 0;
        const auto rendered = readAudio (scratch.file (c.output), &rate, &bits);

        EXPECT_EQ (rate, c.sampleRate);
        EXPECT_EQ (bits, c.writtenBits);
        EXPECT_EQ (rendered.getNumChannels(), c.numChannels);
        EXPECT_EQ (rendered.getNumSamples(), take.getNumSamples());
        EXPECT_EQ (countDifferences (rendered, readAudio (expectedFile)), 0);
    }
}
