#include "RenderTestFiles.h"
#include "RenderTestSupport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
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

// The plug-in is fed what the file holds; the summary says what was odd in it.
TEST (RenderInput, NonFiniteInputSamplesAreCountedInTheSummary)
{
    const ScratchFolder scratch;
    auto signal = testSignal (2, 4800, rate);
    signal.setSample (0, 100, std::numeric_limits<float>::quiet_NaN());
    signal.setSample (1, 2000, std::numeric_limits<float>::infinity());
    signal.setSample (1, 4000, -std::numeric_limits<float>::infinity());
    writeWav (scratch.file ("odd.wav"), signal, rate, 32);

    const auto run = runRenderer ({ "odd.wav", "out.wav" }, scratch.folder);
    ASSERT_EQ (run.exitCode, 0) << run.err;
    EXPECT_TRUE (run.out.contains ("; 3 input samples not finite (NaN or infinity)")) << run.out;
    EXPECT_TRUE (run.out.contains ("peak in -")) << "the peak leaves them out: " << run.out;
}
