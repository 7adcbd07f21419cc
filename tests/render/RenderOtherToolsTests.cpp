#include "RenderTestFiles.h"
#include "RenderTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace RenderTest;

namespace
{
constexpr double rate = 48000.0;
constexpr int numSamples = 48000;

void putLittleEndian (juce::MemoryBlock& bytes, size_t at, juce::uint32 value)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + (size_t) i] = (char) ((value >> (8 * i)) & 0xff);
}

void putBigEndian (juce::MemoryBlock& bytes, size_t at, juce::uint32 value)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + (size_t) i] = (char) ((value >> (8 * (3 - i))) & 0xff);
}

juce::MemoryBlock withTail (juce::MemoryBlock bytes, const juce::MemoryBlock& tail)
{
    bytes.append (tail.getData(), tail.getSize());
    return bytes;
}

juce::MemoryBlock repeated (char byte, size_t count)
{
    juce::MemoryBlock block (count);
    block.fillWith ((juce::uint8) byte);
    return block;
}

/** A stereo 16-bit file's sample bytes, as a WAV (little-endian) or an AIFF (big-endian) holds them. */
juce::MemoryBlock sampleBytes (const juce::AudioBuffer<float>& signal, bool bigEndian)
{
    juce::MemoryOutputStream out;

    for (int i = 0; i < signal.getNumSamples(); ++i)
        for (int channel = 0; channel < signal.getNumChannels(); ++channel)
        {
            const auto value = (short) std::nearbyint ((double) signal.getSample (channel, i) * 32768.0);
            bigEndian ? out.writeShortBigEndian (value) : out.writeShort (value);
        }

    return out.getMemoryBlock();
}
} // namespace

// ffmpeg, sox and arecord write to a pipe with placeholder sizes: saved to a
// file, every sample is there, and a dry render gives them all back.
TEST (RenderInput, FilesWrittenToAPipeAreReadToTheirEnd)
{
    const ScratchFolder scratch;
    const auto signal = testSignal (2, numSamples, rate);
    writeWav (scratch.file ("plain.wav"), signal, rate, 16);
    const auto expected = readAudio (scratch.file ("plain.wav"));

    const auto wavWith = [&] (juce::uint32 riffSize, juce::uint32 dataSize, const juce::MemoryBlock& tail = {})
    {
        auto bytes = withTail (wavFile (1, 2, 48000, 16, sampleBytes (signal, false), dataSize), tail);
        putLittleEndian (bytes, 4, riffSize);
        return bytes;
    };

    // COMM's frame count (at byte 34) of 0; SSND's size (at byte 60) as left, or 0 too.
    const auto aiffWith = [&] (std::optional<juce::uint32> ssndSize)
    {
        auto bytes = aifcFile ("NONE", 2, 48000, 16, sampleBytes (signal, true));
        putBigEndian (bytes, 34, 0);

        if (ssndSize)
            putBigEndian (bytes, 60, *ssndSize);

        return bytes;
    };

    const struct
    {
        const char* name;
        juce::MemoryBlock bytes;
    } cases[] {
        { "ffmpeg: RIFF and data sizes 0xFFFFFFFF", wavWith (0xffffffff, 0xffffffff) },
        { "sox: data size 0x7FFFF000", wavWith (0x7ffff024, 0x7ffff000) },
        { "data size 0x7FFFFFFF", wavWith (0x7fffffff, 0x7fffffff) },
        { "RIFF and data sizes 0", wavWith (0, 0) },
        { "RIFF size 36, data size 0", wavWith (36, 0) },
        { "a half frame at the end, left out", wavWith (0xffffffff, 0xffffffff, repeated (0x55, 2)) },
        { "AIFF: frame count 0", aiffWith ({}) },
        { "AIFF: frame count and SSND size 0", aiffWith (0u) },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        scratch.file ("piped.wav").replaceWithData (c.bytes.getData(), c.bytes.getSize());
        const auto run = runRenderer ({ "--overwrite", "--set", "mix=0", "piped.wav", "out.wav" }, scratch.folder);

        ASSERT_EQ (run.exitCode, 0) << run.err;
        EXPECT_TRUE (run.out.contains ("; length not stated in the header: read to the end, 48000 samples")) << run.out;
        EXPECT_EQ (countDifferences (readAudio (scratch.file ("out.wav")), expected), 0) << "every sample, bit for bit";
    }

    // A true empty data chunk, with a chunk after it, is still an empty file.
    juce::MemoryOutputStream list;
    list.write ("LIST", 4);
    list.writeInt (4);
    list.write ("INFO", 4);
    auto empty = withTail (wavFile (1, 2, 48000, 16, {}), list.getMemoryBlock());
    putLittleEndian (empty, 4, (juce::uint32) empty.getSize() - 8);
    scratch.file ("empty.wav").replaceWithData (empty.getData(), empty.getSize());

    const auto run = runRenderer ({ "empty.wav", "empty-out.wav" }, scratch.folder);
    EXPECT_EQ (run.exitCode, 1);
    EXPECT_TRUE (run.err.contains ("it holds no samples")) << run.err;
}

// Tags and padding that taggers append after a FLAC stream's last frame are
// not damage; a damaged last frame is; a header that states too few samples
// does not cut the render or its plot range short.
TEST (RenderInput, FlacIsReadAsOtherToolsLeaveIt)
{
    const ScratchFolder scratch;
    writeAudio (scratch.file ("take.flac"), testSignal (2, numSamples, rate), rate, 16);
    const auto flac = fileBytes (scratch.file ("take.flac"));
    const auto expected = readAudio (scratch.file ("take.flac"));
    ASSERT_EQ (expected.getNumSamples(), numSamples);

    juce::MemoryOutputStream ape;
    ape.write ("APETAGEX", 8);
    ape.writeRepeatedByte (0, 24);
    juce::MemoryOutputStream id3v1;
    id3v1.write ("TAG", 3);
    id3v1.writeRepeatedByte (' ', 125);

    // STREAMINFO's 36-bit total (the low 4 bits of byte 21, then bytes 22 to 25): half the samples.
    auto shortHeader = flac;
    shortHeader[21] = (char) (shortHeader[21] & 0xf0);
    putBigEndian (shortHeader, 22, numSamples / 2);

    // One byte of the last frame, near its end.
    auto damagedLastFrame = flac;
    damagedLastFrame[flac.getSize() - 20] = (char) ~damagedLastFrame[flac.getSize() - 20];

    const struct
    {
        const char* name;
        juce::MemoryBlock bytes;
        juce::StringArray arguments;
        juce::String expectedText; // in the summary, or in the error when it fails
        bool renders;
    } cases[] {
        { "an ID3v1 tag after the last frame", withTail (flac, id3v1.getMemoryBlock()), {}, "an ID3v1 tag (128 bytes) after the last FLAC frame, ignored", true },
        { "an APE tag after the last frame", withTail (flac, ape.getMemoryBlock()), {}, "an APE tag (32 bytes) after the last FLAC frame, ignored", true },
        { "zero padding after the last frame", withTail (flac, repeated (0, 4096)), {}, "zero padding (4096 bytes) after the last FLAC frame, ignored", true },
        { "a header that states half the samples", shortHeader, { "--plot", "p.png", "--plot-range", "0.75:" }, ": 1.00 s, 48000 Hz", true },
        { "a damaged last frame", damagedLastFrame, {}, "damaged FLAC data near sample ", false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        scratch.file ("odd.flac").replaceWithData (c.bytes.getData(), c.bytes.getSize());

        juce::StringArray arguments { "--overwrite", "--set", "mix=0" };
        arguments.addArray (c.arguments);
        arguments.addArray ({ "odd.flac", "out.wav" });
        scratch.file ("out.wav").deleteFile();
        const auto run = runRenderer (arguments, scratch.folder);

        if (! c.renders)
        {
            EXPECT_EQ (run.exitCode, 1);
            EXPECT_TRUE (run.err.contains (c.expectedText)) << run.err;
            EXPECT_FALSE (run.err.contains ("truncated")) << run.err;
            EXPECT_FALSE (scratch.file ("out.wav").exists());
            continue;
        }

        ASSERT_EQ (run.exitCode, 0) << run.err;
        EXPECT_TRUE (run.out.contains (c.expectedText)) << run.out;
        EXPECT_EQ (countDifferences (readAudio (scratch.file ("out.wav")), expected), 0) << "every sample, bit for bit";
    }
}

// libFLAC's streamable subset, which JUCE's writer keeps to, has no room for
// some rates: said before anything renders, with the way out.
TEST (RenderOutput, FlacAtARateItCannotHoldIsRefusedBeforeRendering)
{
    const ScratchFolder scratch;
    juce::MemoryBlock someSamples (4 * 2000, true);

    const std::pair<int, bool> cases[] { { 88201, false }, { 700000, false }, { 655360, false }, { 88200, true }, { 65535, true } };

    for (const auto& [sampleRate, writable] : cases)
    {
        SCOPED_TRACE (sampleRate);
        const auto bytes = wavFile (1, 2, sampleRate, 16, someSamples);
        scratch.file ("in.wav").replaceWithData (bytes.getData(), bytes.getSize());
        scratch.file ("out.flac").deleteFile();
        const auto run = runRenderer ({ "in.wav", "out.flac" }, scratch.folder);

        if (writable)
        {
            EXPECT_EQ (run.exitCode, 0) << run.err;
            continue;
        }

        EXPECT_EQ (run.exitCode, 1);
        EXPECT_TRUE (run.err.contains ("FLAC cannot be written at " + juce::String (sampleRate) + " Hz")) << run.err;
        EXPECT_TRUE (run.err.contains ("multiples of 10 Hz up to 655350 Hz); use .wav")) << run.err;
        EXPECT_FALSE (scratch.file ("out.flac").exists());
        EXPECT_TRUE (leftoverTemporaryFiles (scratch.folder).isEmpty()) << "refused before anything was written";
    }
}
