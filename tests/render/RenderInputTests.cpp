#include "RenderTestFiles.h"
#include "RenderTestSupport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace RenderTest;

namespace
{
constexpr double rate = 48000.0;

// Far below what a header's lie would make a render take, far above what the
// renderer needs: a regression fails here instead of eating the machine.
constexpr rlim_t addressSpaceLimit = (rlim_t) 2 << 30;

void writeBytes (const juce::File& file, const juce::MemoryBlock& bytes)
{
    file.replaceWithData (bytes.getData(), bytes.getSize());
}

/** The first part of a file, as a copy cut short in transit would be. */
void writeCut (const juce::File& file, const juce::MemoryBlock& whole, size_t keep)
{
    file.replaceWithData (whole.getData(), keep);
}

juce::String truncatedMessage (juce::int64 present, juce::int64 declared)
{
    return "truncated: " + juce::String (present) + " of " + juce::String (declared) + " samples present";
}

struct RefusedInput
{
    const char* name;
    juce::String file;
    juce::StringArray messageParts;
    bool needsOtherUser = false; // root reads everything: the row runs as nobody
};
} // namespace

// Every refused input: exit 1, one line naming the cause, and nothing written.
TEST (RenderInput, DamagedUnsupportedAndUnreadableInputsAreRefusedNamingTheCause)
{
    const ScratchFolder scratch;
    const auto signal = testSignal (2, 48000, rate);

    writeAudio (scratch.file ("whole.wav"), signal, rate, 24);
    const auto wholeWav = fileBytes (scratch.file ("whole.wav"));
    const auto wavData = chunkDataOffset (wholeWav, "data");
    ASSERT_GT (wavData, 0);

    // A 2 MB WAV whose data chunk claims 0xFFFFFFF0 bytes.
    juce::MemoryBlock twoMegabytes (2 << 20, true);
    writeBytes (scratch.file ("lying.wav"), wavFile (1, 2, 48000, 16, twoMegabytes, 0xfffffff0u));

    // Cut to its first third.
    const auto cutWavSize = wholeWav.getSize() / 3;
    writeCut (scratch.file ("cut.wav"), wholeWav, cutWavSize);

    writeAudio (scratch.file ("whole.aiff"), signal, rate, 16);
    const auto wholeAiff = fileBytes (scratch.file ("whole.aiff"));
    const auto aiffData = chunkDataOffset (wholeAiff, "SSND") + 8;
    const auto cutAiffSize = wholeAiff.getSize() / 2;
    writeCut (scratch.file ("cut.aiff"), wholeAiff, cutAiffSize);

    writeAudio (scratch.file ("whole.flac"), signal, rate, 16);
    const auto wholeFlac = fileBytes (scratch.file ("whole.flac"));
    writeCut (scratch.file ("cut.flac"), wholeFlac, wholeFlac.getSize() / 2);

    // A FLAC stream whose frames were damaged in the middle.
    auto damagedFlac = wholeFlac;
    for (size_t i = damagedFlac.getSize() / 2; i < damagedFlac.getSize() / 2 + 64; ++i)
        damagedFlac[i] = (char) ~damagedFlac[i];
    writeBytes (scratch.file ("damaged.flac"), damagedFlac);

    // Encodings that are audio, but not read here.
    juce::MemoryBlock someBytes (8000, true);
    writeBytes (scratch.file ("double.wav"), wavFile (3, 1, 48000, 64, someBytes));
    writeBytes (scratch.file ("ulaw.wav"), wavFile (7, 1, 8000, 8, someBytes));
    writeBytes (scratch.file ("adpcm.wav"), wavFile (2, 1, 8000, 4, someBytes));
    writeBytes (scratch.file ("ulaw.aifc"), aifcFile ("ulaw", 1, 8000, 8, someBytes));

    // A metadata chunk whose size would make a reader allocate 2 GB.
    juce::MemoryOutputStream bext;
    bext.write ("bext", 4);
    bext.writeInt (0x7ffffff0);
    bext.write (someBytes.getData(), 600);
    writeBytes (scratch.file ("huge-chunk.wav"), wavFile (1, 1, 48000, 16, someBytes, {}, bext.getMemoryBlock()));

    scratch.file ("notes.wav").replaceWithText ("not audio\n");
    scratch.file ("folder.wav").createDirectory();
    scratch.file ("locked.wav").replaceWithData (wholeWav.getData(), wholeWav.getSize());
    chmod (scratch.file ("locked.wav").getFullPathName().toRawUTF8(), 0);
    chmod (scratch.folder.getFullPathName().toRawUTF8(), 0755);

    const auto frames24 = (juce::int64) (2 * 3);
    const auto frames16 = (juce::int64) (2 * 2);

    const RefusedInput cases[] {
        { "a header that claims 4 GB of a 2 MB file", "lying.wav", { truncatedMessage ((2 << 20) / frames16, 0xfffffff0u / frames16) } },
        { "a WAV cut to a third", "cut.wav", { truncatedMessage ((juce::int64) (cutWavSize - (size_t) wavData) / frames24, 48000) } },
        { "an AIFF cut in half", "cut.aiff", { truncatedMessage ((juce::int64) (cutAiffSize - (size_t) aiffData) / frames16, 48000) } },
        { "a FLAC cut in half", "cut.flac", { "truncated: ", " of 48000 samples present" } },
        { "a FLAC damaged in the middle", "damaged.flac", { "damaged FLAC data" } },
        { "64-bit float", "double.wav", { "not supported", "64-bit float" } },
        { "u-law WAV", "ulaw.wav", { "not supported", "u-law" } },
        { "ADPCM WAV", "adpcm.wav", { "not supported", "ADPCM" } },
        { "u-law AIFF-C", "ulaw.aifc", { "not supported", "AIFF-C", "u-law" } },
        { "a chunk larger than the file", "huge-chunk.wav", { "damaged WAV file", "'bext' chunk claims" } },
        { "text", "notes.wav", { "cannot read", "not an audio file" } },
        { "a folder", "folder.wav", { "cannot read", "is a folder" } },
        { "a missing file", "missing.wav", { "input file not found" } },
        { "a file without read permission", "locked.wav", { "cannot read", "permission denied" }, true },
    };

    // Root reads any file: the permission row runs as nobody, where nobody can run the renderer here.
    const auto root = geteuid() == 0;
    const auto nobodyCanRun = root && runRenderer ({ "--help" }, scratch.folder, { {}, {}, 65534, {} }).exitCode == 0;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        RunLimits limits;
        limits.addressSpace = addressSpaceLimit;

        if (c.needsOtherUser && root)
        {
            if (! nobodyCanRun)
            {
                std::cout << "[  SKIPPED ] the permission row: user nobody cannot run the renderer from this build folder\n";
                continue;
            }

            limits.user = 65534; // nobody
        }

        const auto run = runRenderer ({ c.file, "out.wav" }, scratch.folder, limits);

        EXPECT_EQ (run.exitCode, 1);
        EXPECT_EQ (run.err.trimEnd().indexOfChar ('\n'), -1) << "one line: " << run.err;

        for (const auto& part : c.messageParts)
            EXPECT_TRUE (run.err.contains (part)) << "\"" << part << "\" missing from: " << run.err;

        EXPECT_FALSE (scratch.file ("out.wav").exists()) << "nothing is written";
        EXPECT_TRUE (leftoverTemporaryFiles (scratch.folder).isEmpty());
    }
}

// The bytes decide the format, not the name; a FLAC stream that does not say
// its length still plays to its real end.
TEST (RenderInput, FormatsAreKnownByTheirContentsAndUnknownLengthsStreamToTheEnd)
{
    const ScratchFolder scratch;
    const auto signal = testSignal (2, 30000, rate);

    writeAudio (scratch.file ("take.flac"), signal, rate, 16);
    const auto flac = fileBytes (scratch.file ("take.flac"));
    writeBytes (scratch.file ("flac-named.wav"), flac);

    // STREAMINFO's 36-bit total: the low 4 bits of byte 21 and bytes 22 to 25 of the file.
    auto unknownLength = flac;
    ASSERT_EQ (std::memcmp (unknownLength.getData(), "fLaC", 4), 0);
    unknownLength[21] = (char) (unknownLength[21] & 0xf0);
    for (size_t i = 22; i < 26; ++i)
        unknownLength[i] = 0;
    writeBytes (scratch.file ("unknown-length.flac"), unknownLength);

    // AIFF-C, big-endian 16-bit, as JUCE's writer never makes it.
    juce::MemoryOutputStream bigEndian;
    for (int i = 0; i < signal.getNumSamples(); ++i)
        for (int channel = 0; channel < 2; ++channel)
            bigEndian.writeShortBigEndian ((short) juce::roundToInt (signal.getSample (channel, i) * 32767.0f));
    writeBytes (scratch.file ("take.aifc"), aifcFile ("NONE", 2, 48000, 16, bigEndian.getMemoryBlock()));

    for (const auto* name : { "flac-named.wav", "unknown-length.flac", "take.aifc" })
    {
        SCOPED_TRACE (name);
        const auto run = runRenderer ({ "--overwrite", name, "out.wav" }, scratch.folder);
        ASSERT_EQ (run.exitCode, 0) << run.err;

        const auto input = readAudio (scratch.file (name).getFileExtension() == ".aifc" ? scratch.file (name) : scratch.file ("take.flac"));
        ASSERT_EQ (input.getNumSamples(), signal.getNumSamples());

        scratch.file ("expected.wav").deleteFile();
        writeAudio (scratch.file ("expected.wav"), renderInProcess (input, rate, 512, {}), rate, 16);
        const auto rendered = readAudio (scratch.file ("out.wav"));
        EXPECT_EQ (rendered.getNumSamples(), signal.getNumSamples());
        EXPECT_EQ (countDifferences (rendered, readAudio (scratch.file ("expected.wav"))), 0);
    }
}

// The plug-in is fed what the file holds; the summary says what was odd in
// it and in the output, and the plot marks where the output was not finite.
TEST (RenderInput, NonFiniteSamplesAreCountedInTheSummaryAndMarkedInThePlot)
{
    const ScratchFolder scratch;
    auto signal = testSignal (2, 4800, rate);
    signal.setSample (0, 100, std::numeric_limits<float>::quiet_NaN());
    signal.setSample (1, 2000, std::numeric_limits<float>::infinity());
    signal.setSample (1, 4000, -std::numeric_limits<float>::infinity());
    writeWav (scratch.file ("odd.wav"), signal, rate, 32);

    const auto expected = renderInProcess (signal, rate, 512, {});
    int outputNonFinite = 0;

    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < expected.getNumSamples(); ++i)
            outputNonFinite += std::isfinite (expected.getSample (channel, i)) ? 0 : 1;

    ASSERT_GT (outputNonFinite, 0) << "the plug-in passes some of them on";

    const auto run = runRenderer ({ "--plot", "odd.png", "odd.wav", "out.wav" }, scratch.folder);
    ASSERT_EQ (run.exitCode, 0) << run.err;
    EXPECT_TRUE (run.out.contains ("; input: 3 samples NaN or infinite, passed to the plug-in as they are")) << run.out;
    EXPECT_TRUE (run.out.contains ("; output: " + juce::String (outputNonFinite) + " samples NaN or infinite")) << run.out;
    EXPECT_TRUE (run.out.contains ("peak in -")) << "the peak leaves them out: " << run.out;

    const auto image = juce::ImageFileFormat::loadFrom (scratch.file ("odd.png"));
    int marks = 0;

    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            marks += image.getPixelAt (x, y) == juce::Colour (0xffff3b3b) ? 1 : 0;

    EXPECT_GT (marks, 0) << "a red mark where samples were not finite";
}

namespace
{
void littleEndian32 (juce::MemoryOutputStream& out, juce::uint32 value)
{
    out.writeInt ((int) value);
}

juce::MemoryBlock chunk (const char* id, const juce::MemoryBlock& data)
{
    juce::MemoryOutputStream out;
    out.write (id, 4);
    littleEndian32 (out, (juce::uint32) data.getSize());
    out.write (data.getData(), data.getSize());

    if (data.getSize() % 2 != 0)
        out.writeByte (0);

    return out.getMemoryBlock();
}

juce::MemoryBlock formatChunk (int numChannels, juce::uint32 sampleRate)
{
    juce::MemoryOutputStream out;
    out.writeShort (1);
    out.writeShort ((short) numChannels);
    littleEndian32 (out, sampleRate);
    littleEndian32 (out, sampleRate * 2u * (juce::uint32) numChannels);
    out.writeShort ((short) (2 * numChannels));
    out.writeShort (16);
    return chunk ("fmt ", out.getMemoryBlock());
}

/** A RIFF WAVE file of the given chunks, in order. */
juce::MemoryBlock riff (std::initializer_list<juce::MemoryBlock> chunks)
{
    juce::MemoryOutputStream body;
    body.write ("WAVE", 4);

    for (const auto& c : chunks)
        body.write (c.getData(), c.getSize());

    juce::MemoryOutputStream out;
    out.write ("RIFF", 4);
    littleEndian32 (out, (juce::uint32) body.getDataSize());
    out.write (body.getData(), body.getDataSize());
    return out.getMemoryBlock();
}

juce::MemoryBlock samples16 (std::initializer_list<int> values)
{
    juce::MemoryOutputStream out;

    for (const auto v : values)
        out.writeShort ((short) v);

    return out.getMemoryBlock();
}

/** An ID3v2 tag of `size` bytes of body, with a footer if asked (ID3v2.4). */
juce::MemoryBlock id3Tag (int size, bool footer)
{
    juce::MemoryOutputStream out;
    const juce::uint8 header[] { 'I', 'D', '3', 4, 0, (juce::uint8) (footer ? 0x10 : 0), 0, 0, (juce::uint8) ((size >> 7) & 0x7f), (juce::uint8) (size & 0x7f) };
    out.write (header, sizeof (header));
    out.writeRepeatedByte (0, (size_t) size);

    if (footer)
    {
        juce::uint8 footerBytes[10];
        std::memcpy (footerBytes, header, 10);
        std::memcpy (footerBytes, "3DI", 3);
        out.write (footerBytes, 10);
    }

    return out.getMemoryBlock();
}

juce::MemoryBlock joined (std::initializer_list<juce::MemoryBlock> parts)
{
    juce::MemoryBlock all;

    for (const auto& p : parts)
        all.append (p.getData(), p.getSize());

    return all;
}
} // namespace

// Corners of real files that must render as what they hold: zero-length
// chunks anywhere, a format chunk after the data, two data chunks (the first
// counts, for length and samples alike), tags in front of a FLAC stream.
TEST (RenderInput, HeaderCornersRenderWhatTheFileHolds)
{
    const ScratchFolder scratch;
    const auto first = samples16 ({ 100, 200, -300, 400, 16385, -32768 });
    const auto second = samples16 ({ -5, -6 });
    const auto empty = juce::MemoryBlock();

    writeAudio (scratch.file ("take.flac"), testSignal (1, 4800, rate), rate, 16);
    const auto flac = fileBytes (scratch.file ("take.flac"));

    const std::pair<const char*, juce::MemoryBlock> files[] {
        { "zero-length chunks between format and data", riff ({ formatChunk (1, 48000), chunk ("JUNK", empty), chunk ("fact", empty), chunk ("abcd", empty), chunk ("data", first) }) },
        { "a zero-length chunk before the format", riff ({ chunk ("JUNK", empty), formatChunk (1, 48000), chunk ("data", first) }) },
        { "the format after the data", riff ({ chunk ("data", first), formatChunk (1, 48000) }) },
        { "two data chunks", riff ({ formatChunk (1, 48000), chunk ("data", first), chunk ("data", second) }) },
        { "an ID3v2.4 tag with a footer before FLAC", joined ({ id3Tag (300, true), flac }) },
        { "two ID3 tags before FLAC", joined ({ id3Tag (20, false), id3Tag (500, true), flac }) },
    };

    const auto plain = riff ({ formatChunk (1, 48000), chunk ("data", first) });
    scratch.file ("plain.wav").replaceWithData (plain.getData(), plain.getSize());

    for (const auto& [name, bytes] : files)
    {
        SCOPED_TRACE (name);
        scratch.file ("odd.wav").replaceWithData (bytes.getData(), bytes.getSize());
        const auto run = runRenderer ({ "--overwrite", "--set", "mix=0", "odd.wav", "out.wav" }, scratch.folder);
        ASSERT_EQ (run.exitCode, 0) << run.err;

        const auto isFlac = juce::String (name).contains ("FLAC");
        const auto expected = readAudio (isFlac ? scratch.file ("take.flac") : scratch.file ("plain.wav"));

        if (! isFlac)
        {
            EXPECT_TRUE (run.out.contains (": 0.00 s, 48000 Hz, mono, 16-bit;")) << run.out;
            EXPECT_TRUE (run.out.contains ("; 1 step (1 Play, 0 Stutter, 0 Off); 0 samples clipped")) << "six samples, one step: " << run.out;
        }

        EXPECT_EQ (countDifferences (readAudio (scratch.file ("out.wav")), expected), 0);
    }
}

// Header fields that cannot be rendered are named with their values.
TEST (RenderInput, HeaderFieldsThatCannotBeRenderedAreNamedWithTheirValues)
{
    const ScratchFolder scratch;
    const auto some = samples16 ({ 1, 2, 3, 4 });
    juce::MemoryBlock manyChannels (65535 * 2 * 2, true);

    writeAudio (scratch.file ("take.flac"), testSignal (1, 4800, rate), rate, 16);
    const auto flac = fileBytes (scratch.file ("take.flac"));

    const std::pair<juce::MemoryBlock, juce::String> cases[] {
        { riff ({ chunk ("data", some) }), "damaged WAV file: it has no format chunk" },
        { riff ({ formatChunk (65535, 48000), chunk ("data", manyChannels) }), "has 65535 channels; only mono and stereo" },
        { riff ({ formatChunk (1, 0), chunk ("data", some) }), "its sample rate of 0 Hz is outside" },
        { riff ({ formatChunk (1, 0x80000000u), chunk ("data", some) }), "its sample rate of 2147483648 Hz is outside" },
        { juce::MemoryBlock (flac.getData(), 30), "damaged FLAC file: its metadata blocks are cut short" },
        { joined ({ id3Tag (100, true), juce::MemoryBlock (flac.getData(), 30) }), "damaged FLAC file: its metadata blocks are cut short" },
    };

    for (const auto& [bytes, message] : cases)
    {
        SCOPED_TRACE (message);
        scratch.file ("odd.wav").replaceWithData (bytes.getData(), bytes.getSize());
        const auto run = runRenderer ({ "odd.wav", "out.wav" }, scratch.folder);

        EXPECT_EQ (run.exitCode, 1);
        EXPECT_TRUE (run.err.contains (message)) << run.err;
        EXPECT_FALSE (scratch.file ("out.wav").exists());
    }
}

// A file cut while it is being read is an error, not silence at its end.
TEST (RenderInput, AnInputThatShrinksWhileRenderingIsRefused)
{
    const ScratchFolder scratch;
    writeWav (scratch.file ("in.wav"), testSignal (2, (int) (120 * rate), rate), rate, 16);
    const auto declared = (juce::int64) (120 * rate);

    RunningRenderer renderer ({ "in.wav", "out.wav" }, scratch.folder);

    for (const auto deadline = juce::Time::getMillisecondCounter() + 20000; juce::Time::getMillisecondCounter() < deadline;)
    {
        const auto files = leftoverTemporaryFiles (scratch.folder);

        if (! files.isEmpty() && files[0].getSize() > 100000)
            break;

        std::this_thread::sleep_for (std::chrono::milliseconds (1));
    }

    const auto dataStart = chunkDataOffset (fileBytes (scratch.file ("in.wav")), "data");
    ASSERT_EQ (truncate (scratch.file ("in.wav").getFullPathName().toRawUTF8(), dataStart + 4 * declared / 2), 0);
    const auto run = renderer.finish();

    EXPECT_EQ (run.exitCode, 1);
    EXPECT_TRUE (run.err.contains ("truncated while reading: " + juce::String (declared / 2) + " of " + juce::String (declared) + " samples")) << run.err;
    EXPECT_FALSE (scratch.file ("out.wav").exists());
    EXPECT_TRUE (leftoverTemporaryFiles (scratch.folder).isEmpty());
}

// A length known at the start that the output format cannot hold is refused
// before anything renders (a sparse RF64 file of 6 GiB stands in for a long take).
TEST (RenderInput, AnOutputFormatTooSmallForTheLengthIsRefusedAtTheStart)
{
    const ScratchFolder scratch;
    const juce::int64 frames = (juce::int64) 1 << 30; // stereo 24-bit: 6 GiB

    juce::MemoryOutputStream header;
    header.write ("RF64", 4);
    littleEndian32 (header, 0xffffffff);
    header.write ("WAVE", 4);
    header.write ("ds64", 4);
    littleEndian32 (header, 28);
    header.writeInt64 (frames * 6 + 36 + 8 + 16 + 8 + 36);
    header.writeInt64 (frames * 6);
    header.writeInt64 (frames);
    littleEndian32 (header, 0);
    header.write ("fmt ", 4);
    littleEndian32 (header, 16);
    header.writeShort (1);
    header.writeShort (2);
    littleEndian32 (header, 48000);
    littleEndian32 (header, 48000 * 6);
    header.writeShort (6);
    header.writeShort (24);
    header.write ("data", 4);
    littleEndian32 (header, 0xffffffff);

    const auto input = scratch.file ("long.wav");
    input.replaceWithData (header.getData(), header.getDataSize());
    ASSERT_EQ (truncate (input.getFullPathName().toRawUTF8(), (off_t) header.getDataSize() + frames * 6), 0);

    const auto started = juce::Time::getMillisecondCounter();
    const auto run = runRenderer ({ "long.wav", "out.aiff" }, scratch.folder);

    EXPECT_EQ (run.exitCode, 1);
    EXPECT_TRUE (run.err.contains ("AIFF holds at most 4293918720 bytes of samples, and this render needs 6442450944")) << run.err;
    EXPECT_LT (juce::Time::getMillisecondCounter() - started, 10000u) << "refused before rendering";
    EXPECT_FALSE (scratch.file ("out.aiff").exists());
}
