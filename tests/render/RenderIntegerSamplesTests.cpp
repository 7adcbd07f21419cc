#include "RenderTestFiles.h"
#include "RenderTestSupport.h"

#include <gtest/gtest.h>

using namespace RenderTest;

namespace
{
constexpr int rate = 48000;

/** Every value an N-bit sample can hold, once, spread over two channels
    (interleaved: frame i holds values 2i and 2i + 1 from the lowest). */
std::vector<int> everyValue (int bits)
{
    std::vector<int> values;

    for (auto v = -(1 << (bits - 1)); v < (1 << (bits - 1)); ++v)
        values.push_back (v);

    return values;
}

/** The values as a file stores them: WAV little-endian (8-bit unsigned), AIFF big-endian. */
juce::MemoryBlock sampleBytes (const std::vector<int>& values, int bits, bool bigEndian)
{
    juce::MemoryOutputStream out;
    const auto bytes = bits / 8;

    for (const auto v : values)
    {
        const auto word = (juce::uint32) (bits == 8 && ! bigEndian ? v + 128 : v);

        for (int b = 0; b < bytes; ++b)
            out.writeByte ((char) (word >> (8 * (bigEndian ? bytes - 1 - b : b))));
    }

    return out.getMemoryBlock();
}

juce::AudioBuffer<float> asFloats (const std::vector<int>& values, int bits)
{
    juce::AudioBuffer<float> samples (2, (int) values.size() / 2);

    for (size_t i = 0; i < values.size(); ++i)
        samples.setSample ((int) (i % 2), (int) (i / 2), (float) std::ldexp ((double) values[i], 1 - bits));

    return samples;
}

/** The bytes of a WAV file's data chunk or an AIFF file's samples in SSND. */
juce::MemoryBlock storedSamples (const juce::File& file)
{
    const auto bytes = fileBytes (file);
    const auto isWav = std::memcmp (bytes.getData(), "RIFF", 4) == 0;
    const auto start = chunkDataOffset (bytes, isWav ? "data" : "SSND");

    if (start < 0)
        return {};

    const auto* size = static_cast<const juce::uint8*> (bytes.getData()) + start - 4;
    const auto chunkSize = isWav ? juce::ByteOrder::littleEndianInt (size) : juce::ByteOrder::bigEndianInt (size) - 8;
    const auto from = (size_t) start + (isWav ? 0 : 8);
    return { static_cast<const char*> (bytes.getData()) + from, juce::jmin ((size_t) chunkSize, bytes.getSize() - from) };
}

/** The samples of an integer file as integers, through JUCE's reader. */
std::vector<int> storedValues (const juce::File& file, int bits)
{
    const auto samples = readAudio (file);
    std::vector<int> values;

    for (int i = 0; i < samples.getNumSamples(); ++i)
        for (int channel = 0; channel < samples.getNumChannels(); ++channel)
            values.push_back ((int) std::ldexp ((double) samples.getSample (channel, i), bits - 1));

    return values;
}
} // namespace

// A dry render (mix 0) or --write-input gives back every integer value as it
// was: for WAV and AIFF the stored bytes, for FLAC the decoded values.
TEST (RenderIntegerSamples, EveryValueComesBackBitForBitDryAndThroughWriteInput)
{
    struct Case
    {
        const char* input;
        int bits;
        const char* output;
        int writtenBits; // where the output format holds another depth
    };

    const Case cases[] {
        { "in.wav", 8, "out.wav", 8 },
        { "in.wav", 16, "out.wav", 16 },
        { "in.wav", 24, "out.wav", 24 },
        { "in.aifc", 8, "out.aiff", 8 },
        { "in.aifc", 16, "out.aiff", 16 },
        { "in.aifc", 24, "out.aiff", 24 },
        { "in-sowt.aifc", 16, "out.aiff", 16 }, // AIFF-C little-endian
        { "in.flac", 16, "out.flac", 16 },
        { "in.flac", 24, "out.flac", 24 },
        { "in.wav", 8, "out.flac", 16 },
    };

    const ScratchFolder scratch;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.bits) + "-bit " + c.input + " to " + c.output);
        const auto values = everyValue (c.bits);
        const auto input = scratch.file (c.input);
        const auto type = input.getFileExtension();

        if (type == ".wav")
            input.replaceWithData (wavFile (1, 2, rate, c.bits, sampleBytes (values, c.bits, false)).getData(), wavFile (1, 2, rate, c.bits, sampleBytes (values, c.bits, false)).getSize());
        else if (type == ".aifc")
        {
            const auto littleEndian = input.getFileName().contains ("sowt");
            const auto bytes = aifcFile (littleEndian ? "sowt" : "NONE", 2, rate, c.bits, sampleBytes (values, c.bits, ! littleEndian));
            input.replaceWithData (bytes.getData(), bytes.getSize());
        }
        else
            writeAudio (input, asFloats (values, c.bits), rate, c.bits);

        ASSERT_EQ (storedValues (input, c.bits), values) << "the input file holds every value";

        const auto copy = juce::String ("copy") + scratch.file (c.output).getFileExtension();
        const auto run = runRenderer ({ "--overwrite", "--set", "mix=0", "--write-input", copy, c.input, c.output }, scratch.folder);
        ASSERT_EQ (run.exitCode, 0) << run.err;
        EXPECT_TRUE (run.out.contains ("; 0 samples clipped")) << run.out;

        for (const auto& written : { scratch.file (c.output), scratch.file (copy) })
        {
            SCOPED_TRACE (written.getFileName());

            if (c.writtenBits != c.bits)
            {
                auto widened = values;

                for (auto& v : widened)
                    v *= 1 << (c.writtenBits - c.bits);

                EXPECT_TRUE (storedValues (written, c.writtenBits) == widened);
            }
            else if (type == ".flac" || input.getFileName().contains ("sowt"))
                EXPECT_TRUE (storedValues (written, c.bits) == values);
            else
                EXPECT_TRUE (storedSamples (written) == sampleBytes (values, c.bits, type != ".wav"));
        }
    }
}

// Float to integer by the same rule: round (x × 2^23) for 24 bits, ties to
// even, +1.0 and above as the largest value; NaN becomes 0. (What the
// plug-in makes of infinities is its own affair, so none are fed here.)
TEST (RenderIntegerSamples, FloatBecomesTheNearestIntegerTiesToEvenFullScaleClamped)
{
    const auto nan = std::numeric_limits<float>::quiet_NaN();
    const auto lsb = [] (double steps)
    { return (float) std::ldexp (steps, -23); };

    const std::pair<float, int> cases[] {
        { 0.75f, 6291456 },
        { 0.5f + lsb (1), 4194305 },
        { -0.75f, -6291456 },
        { 1.0f, 8388607 },
        { -1.0f, -8388608 },
        { lsb (0.5), 0 },
        { lsb (1.5), 2 },
        { lsb (2.5), 2 },
        { lsb (-1.5), -2 },
        { lsb (8388606.75), 8388607 },
        { 1.5f, 8388607 },   // clipped
        { -2.0f, -8388608 }, // clipped
        { nan, 0 },
    };

    juce::AudioBuffer<float> input (1, (int) std::size (cases));
    std::vector<int> expected;

    for (size_t i = 0; i < std::size (cases); ++i)
    {
        input.setSample (0, (int) i, cases[i].first);
        expected.push_back (cases[i].second);
    }

    const ScratchFolder scratch;
    writeWav (scratch.file ("float.wav"), input, rate, 32);

    for (const auto* output : { "out.flac", "out.aiff" })
    {
        SCOPED_TRACE (output);
        const auto run = runRenderer ({ "--set", "mix=0", "float.wav", output }, scratch.folder);
        ASSERT_EQ (run.exitCode, 0) << run.err;
        EXPECT_TRUE (run.out.contains ("24-bit (the input is 32-bit float)")) << run.out;
        EXPECT_TRUE (run.out.contains ("; 2 samples clipped")) << run.out;

        const auto written = storedValues (scratch.file (output), 24);
        ASSERT_EQ (written.size(), expected.size());

        for (size_t i = 0; i < expected.size(); ++i)
            EXPECT_EQ (written[i], expected[i]) << "sample " << i << ", " << cases[i].first;
    }
}
