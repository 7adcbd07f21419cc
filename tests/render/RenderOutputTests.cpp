/*
 * Runs the renderer as a process of its own on files in a scratch folder, and checks what it
 * leaves on disk as well as its exit code and message. A test writes its input with writeInput,
 * then either waits for a whole run through runRenderer or starts a RunningRenderer and disturbs
 * it midway. For the second kind, waitUntilWriting has to come between the start and the
 * disturbance, or the renderer would meet the change in its first checks instead. Rows that need a
 * device node or a mount are reported as skipped where the system forbids making one.
 */
#include "RenderTestFiles.h"
#include "RenderTestSupport.h"

#include <gtest/gtest.h>

#include <csignal>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

using namespace RenderTest;

namespace
{
constexpr double rate = 48000.0;

// The type bits of whatever is at the path, or 0 if nothing can be found there. It uses lstat,
// which does not follow links, so a symbolic link reports S_IFLNK and not the type of its target.
// Comparing the value before and after a run also shows that an absent path stayed absent: 0 both
// times.
mode_t kindAt (const juce::File& file)
{
    // The struct keyword is needed because the function stat hides the type of the same name.
    struct stat info
    {
    };
    return lstat (file.getFullPathName().toRawUTF8(), &info) == 0 ? (info.st_mode & S_IFMT) : 0;
}

// Unlike kindAt this follows links. The mask 07777 keeps the set-user-ID, set-group-ID and sticky
// bits along with the nine ordinary permission bits.
mode_t permissionsOf (const juce::File& file)
{
    struct stat info
    {
    };
    return stat (file.getFullPathName().toRawUTF8(), &info) == 0 ? (info.st_mode & 07777) : 0;
}

// Binding a Unix socket to a path is what creates the socket node in the folder. The node outlives
// the descriptor, so closing it straight away still leaves something for the renderer to find.
bool makeSocket (const juce::File& file)
{
    const auto fd = socket (AF_UNIX, SOCK_STREAM, 0);
    // Zeroed first, so that copying at most one byte less than the array holds leaves the path
    // terminated.
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    std::strncpy (address.sun_path, file.getFullPathName().toRawUTF8(), sizeof (address.sun_path) - 1);
    const auto ok = fd >= 0 && bind (fd, reinterpret_cast<sockaddr*> (&address), sizeof (address)) == 0;
    close (fd);
    return ok;
}

// Writes a 16-bit test signal. The length in frames is seconds times rate: 0.2 s gives 9600
// frames, 120 s gives 5,760,000.
void writeInput (const ScratchFolder& scratch, const char* name, double seconds, int numChannels = 2)
{
    writeWav (scratch.file (name), testSignal (numChannels, (int) (seconds * rate), rate), rate, 16);
}

/** Waits until the renderer's temporary file has grown: the render is under way. */
bool waitUntilWriting (const juce::File& folder)
{
    // Gives up after 20 seconds, so a renderer that fails early makes the test fail instead of
    // hang.
    const auto deadline = juce::Time::getMillisecondCounter() + 20000;

    while (juce::Time::getMillisecondCounter() < deadline)
    {
        const auto files = leftoverTemporaryFiles (folder);

        // More than 100000 bytes means that samples are being written, not just a header.
        if (! files.isEmpty() && files[0].getSize() > 100000)
            return true;

        // A short pause keeps the reaction quick: the caller must step in before the render is
        // over.
        std::this_thread::sleep_for (std::chrono::milliseconds (1));
    }

    return false;
}

// One command line that must fail with exit code 1. The target may also be a path where nothing
// exists, and then it must still be absent afterwards.
struct RefusedOutput
{
    const char* name;
    juce::StringArray arguments; // the input is in.wav
    juce::File target;           // what must be unchanged afterwards
    juce::String messagePart;
};
} // namespace

// Nothing but a regular file is written, and an existing one only when asked.
TEST (RenderOutput, RefusesEveryPathThatIsNotANewRegularFileUnlessAskedToReplaceIt)
{
    const ScratchFolder scratch;
    writeInput (scratch, "in.wav", 0.2);

    ASSERT_EQ (mkfifo (scratch.file ("pipe.wav").getFullPathName().toRawUTF8(), 0644), 0);
    ASSERT_TRUE (makeSocket (scratch.file ("socket.wav")));
    scratch.file ("folder.wav").createDirectory();
    scratch.file ("kept.wav").replaceWithText ("the user's file");
    scratch.file ("kept.png").replaceWithText ("the user's picture");
    // The link is created at link-to-kept.wav and points to kept.wav, the file the method is
    // called on.
    ASSERT_TRUE (scratch.file ("kept.wav").createSymbolicLink (scratch.file ("link-to-kept.wav"), false));

    // A node like /dev/null, where this test may make one.
    const auto device = scratch.file ("device.wav");
    // Making a device node takes a privilege that ordinary users lack, so failure here is
    // remembered and only skips the device row.
    const auto haveDevice = mknod (device.getFullPathName().toRawUTF8(), S_IFCHR | 0666, makedev (1, 3)) == 0;

    // One byte over the usual limit of 255: 252 letters and the four of the extension. The
    // overwrite test uses 251 letters, which just fits.
    const auto longName = juce::String::repeatedString ("n", 252) + ".wav"; // 256 bytes

    // In the rows with --write-input or --plot, out.wav itself is a good path and only the side
    // file is at fault. The plot range row starts at 0.5 s while the input lasts 0.2 s.
    const RefusedOutput cases[] {
        { "a named pipe", { "in.wav", "pipe.wav" }, scratch.file ("pipe.wav"), "it is a named pipe (FIFO)" },
        { "a socket", { "in.wav", "socket.wav" }, scratch.file ("socket.wav"), "it is a socket" },
        { "a folder", { "in.wav", "folder.wav" }, scratch.file ("folder.wav"), "it is a folder" },
        { "a device, even with --overwrite", { "--overwrite", "in.wav", "device.wav" }, device, "it is a device" },
        { "an existing file", { "in.wav", "kept.wav" }, scratch.file ("kept.wav"), "give --overwrite to replace it" },
        { "an existing file behind a link", { "in.wav", "link-to-kept.wav" }, scratch.file ("kept.wav"), "give --overwrite" },
        { "an existing --write-input file", { "--write-input", "kept.wav", "in.wav", "out.wav" }, scratch.file ("kept.wav"), "give --overwrite" },
        { "an existing --plot file", { "--plot", "kept.png", "in.wav", "out.wav" }, scratch.file ("kept.png"), "give --overwrite" },
        { "an output format by an unknown extension", { "in.wav", "out.mp3" }, scratch.file ("out.mp3"), "must end in .wav, .aif, .aiff or .flac" },
        { "a plot that is not a PNG", { "--plot", "plot.jpg", "in.wav", "out.wav" }, scratch.file ("plot.jpg"), "must end in .png" },
        { "a plot range past the end", { "--plot", "plot.png", "--plot-range", "0.5:", "in.wav", "out.wav" }, scratch.file ("plot.png"), "the render ends at 0.20 s" },
        { "a name longer than the file system allows", { "in.wav", longName }, scratch.file (longName), "File name too long" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);

        if (c.target == device && ! haveDevice)
        {
            std::cout << "[  SKIPPED ] the device row: mknod is not permitted here (needs root)\n";
            continue;
        }

        const auto kindBefore = kindAt (c.target);
        // Only regular files are read. Opening the named pipe for reading would block until
        // something opened it for writing.
        const auto bytesBefore = kindBefore == S_IFREG ? fileBytes (c.target) : juce::MemoryBlock();
        const auto run = runRenderer (c.arguments, scratch.folder);

        EXPECT_EQ (run.exitCode, 1);
        EXPECT_TRUE (run.err.contains (c.messagePart)) << run.err;
        EXPECT_EQ (kindAt (c.target), kindBefore);

        if (kindBefore == S_IFREG)
        {
            EXPECT_EQ (fileBytes (c.target), bytesBefore);
        }

        // Checked after each row, whatever its target: the link is still a link, and no audio was
        // written on the way to refusing another path.
        EXPECT_EQ (kindAt (scratch.file ("link-to-kept.wav")), (mode_t) S_IFLNK);
        EXPECT_FALSE (scratch.file ("out.wav").exists());
        EXPECT_TRUE (leftoverTemporaryFiles (scratch.folder).isEmpty());
    }
}

// --overwrite replaces the file whole and keeps its permission bits; through a
// link the target is replaced and the link stays; other hard links keep the old file.
TEST (RenderOutput, OverwriteReplacesTheFileKeepingItsPermissionsAndLinks)
{
    const ScratchFolder scratch;
    writeInput (scratch, "in.wav", 0.2);

    // Mode 0640 differs from the 0644 that a new file gets under the common umask of 022, so
    // permissions that were not carried over would show.
    const auto make = [&scratch] (const char* name)
    {
        scratch.file (name).replaceWithText ("old contents");
        chmod (scratch.file (name).getFullPathName().toRawUTF8(), 0640);
    };

    make ("plain.wav");
    make ("target.flac");
    ASSERT_TRUE (scratch.file ("target.flac").createSymbolicLink (scratch.file ("link.flac"), false));
    make ("shared.aiff");
    // Both names now share one file. Writing into it would change other-name.aiff too; putting a
    // new file in place under shared.aiff leaves the old contents there.
    ASSERT_EQ (link (scratch.file ("shared.aiff").getFullPathName().toRawUTF8(), scratch.file ("other-name.aiff").getFullPathName().toRawUTF8()), 0);
    const auto longestName = juce::String::repeatedString ("n", 251) + ".wav"; // 255 bytes

    const std::pair<juce::String, juce::String> cases[] {
        // the path given, the file replaced
        { "plain.wav", "plain.wav" },
        { "link.flac", "target.flac" },
        { "shared.aiff", "shared.aiff" },
        { longestName, longestName },
    };

    for (const auto& [given, replaced] : cases)
    {
        SCOPED_TRACE (given);
        const auto run = runRenderer ({ "--overwrite", "in.wav", given }, scratch.folder);
        ASSERT_EQ (run.exitCode, 0) << run.err;

        EXPECT_EQ (readAudio (scratch.file (replaced)).getNumSamples(), (int) (0.2 * rate));
        EXPECT_TRUE (leftoverTemporaryFiles (scratch.folder).isEmpty());

        // The longest name was not made beforehand, so it has no permissions to keep. Its row
        // shows that a name at the limit can be rendered to, and that --overwrite does not require
        // an existing file.
        if (given != longestName)
        {
            EXPECT_EQ (permissionsOf (scratch.file (replaced)), (mode_t) 0640);
        }
    }

    EXPECT_EQ (kindAt (scratch.file ("link.flac")), (mode_t) S_IFLNK);
    EXPECT_EQ (scratch.file ("other-name.aiff").loadFileAsString(), "old contents");
}

// A full disk or a file-size limit is a failed write: a message, exit 1, and
// no file changed, including the audio finished before the plot failed,
// whether it was new or replacing a file.
TEST (RenderOutput, AFailedWriteLeavesNoFileBehindAndChangesNothing)
{
    const ScratchFolder scratch;
    // The lengths are chosen around the limit of 32768 bytes. The short mono input holds 2400
    // samples of 2 bytes, 4800 bytes, so its audio fits and the plot is what fails; the long one
    // holds 96000 bytes and fails in the audio.
    writeInput (scratch, "short.wav", 0.05, 1);
    writeInput (scratch, "long.wav", 1.0, 1);
    scratch.file ("full").createDirectory();

    struct Case
    {
        const char* name;
        juce::StringArray arguments;
        RunLimits limits;
        juce::String messagePart;
    };

    // The tmpfs exists for the renderer alone, in a mount namespace of its own.
    const Case cases[] {
        { "audio over a file-size limit", { "long.wav", "out.wav" }, { {}, 32768, {}, {} }, "File too large" },
        { "the plot over a file-size limit", { "--plot", "plot.png", "short.wav", "out.wav" }, { {}, 32768, {}, {} }, "File too large" },
        { "the plot on a full disk", { "--plot", "full/plot.png", "short.wav", "out.wav" }, { {}, {}, {}, ChildMount { {}, scratch.file ("full").getFullPathName(), "32k" } }, "No space left on device" },
    };

    for (const auto& c : cases)
    {
        for (const auto replacing : { false, true })
        {
            SCOPED_TRACE (juce::String (c.name) + (replacing ? ", replacing out.wav" : ""));
            // The previous round may have left the user's file here, and the round with a new file
            // needs the path free.
            scratch.file ("out.wav").deleteFile();

            if (replacing)
                scratch.file ("out.wav").replaceWithText ("the user's file");

            juce::StringArray arguments (c.arguments);

            if (replacing)
                arguments.add ("--overwrite");

            const auto run = runRenderer (arguments, scratch.folder, c.limits);

            // This exit code says that the mount could not be made, not how a render went, so it
            // is handled before the expectations.
            if (run.exitCode == mountRefused)
            {
                std::cout << "[  SKIPPED ] " << c.name << ": mounting a tmpfs is not permitted here (needs root)\n";
                continue;
            }

            EXPECT_EQ (run.exitCode, 1);
            EXPECT_TRUE (run.err.contains (c.messagePart)) << run.err;
            // With nothing there before, nothing may be there now; with a file to replace, it must
            // still exist.
            EXPECT_EQ (scratch.file ("out.wav").existsAsFile(), replacing);

            if (replacing)
            {
                EXPECT_EQ (scratch.file ("out.wav").loadFileAsString(), "the user's file");
            }

            EXPECT_FALSE (scratch.file ("plot.png").exists());
            EXPECT_TRUE (leftoverTemporaryFiles (scratch.folder).isEmpty());
        }
    }
}

// Without --overwrite, a file that appears at the output while rendering is
// kept, and the render fails saying so; of two renders to one new path, one
// wins and the other fails the same way.
TEST (RenderOutput, AFileThatAppearsWhileRenderingIsNeverReplaced)
{
    const ScratchFolder scratch;
    // Two minutes of audio keep the render going long enough for the test to act during it.
    writeInput (scratch, "in.wav", 120.0);

    {
        RunningRenderer renderer ({ "in.wav", "out.wav" }, scratch.folder);
        // Once samples are being written, the check for an existing output at the start has
        // passed, so the file made next can only be noticed at the end.
        ASSERT_TRUE (waitUntilWriting (scratch.folder)) << "the render never started writing";
        scratch.file ("out.wav").replaceWithText ("made meanwhile");
        const auto run = renderer.finish();

        EXPECT_EQ (run.exitCode, 1);
        EXPECT_TRUE (run.err.contains ("out.wav: a file appeared there while rendering (give --overwrite to replace it)")) << run.err;
        EXPECT_EQ (scratch.file ("out.wav").loadFileAsString(), "made meanwhile");
        EXPECT_TRUE (leftoverTemporaryFiles (scratch.folder).isEmpty());
    }

    // Both renders must start with the path free.
    scratch.file ("out.wav").deleteFile();
    RunningRenderer first ({ "in.wav", "out.wav" }, scratch.folder), second ({ "in.wav", "out.wav" }, scratch.folder);
    const RenderTest::Run runs[] { first.finish(), second.finish() };

    // Exactly one success and exactly one exit code 1. The second sum rules out a loser that ended
    // in some other way, such as a crash.
    EXPECT_EQ ((runs[0].exitCode == 0) + (runs[1].exitCode == 0), 1) << runs[0].err << runs[1].err;
    EXPECT_EQ ((runs[0].exitCode == 1) + (runs[1].exitCode == 1), 1);
    // The loser finds the winner's file at its start or at its end.
    const auto& loser = runs[0].exitCode == 0 ? runs[1] : runs[0];
    EXPECT_TRUE (loser.err.contains ("a file appeared there while rendering") || loser.err.contains ("the file exists")) << loser.err;
    // The full 5,760,000 frames show that the winner's file is whole and was not disturbed by the
    // other render.
    EXPECT_EQ (readAudio (scratch.file ("out.wav")).getNumSamples(), (int) (120.0 * rate));
    EXPECT_TRUE (leftoverTemporaryFiles (scratch.folder).isEmpty());
}

// The outputs are put in place one after another; when a later one cannot be
// (here the plot's path became a folder), those already placed are taken back:
// a new file goes again, a replaced one returns.
TEST (RenderOutput, AFailedPlacementPutsEveryEarlierFileBack)
{
    const ScratchFolder scratch;
    writeInput (scratch, "in.wav", 120.0);

    for (const auto replacing : { false, true })
    {
        SCOPED_TRACE (replacing ? "replacing" : "new files");
        // The previous round left a folder here. It has to go, or the renderer would refuse it at
        // the start and never reach the placement.
        scratch.file ("plot.png").deleteRecursively();

        for (const auto* name : { "out.wav", "copy.wav" })
        {
            scratch.file (name).deleteFile();

            // The text contains the file's own name, so two files put back in each other's place
            // would be noticed.
            if (replacing)
                scratch.file (name).replaceWithText (juce::String ("the user's ") + name);
        }

        juce::StringArray arguments { "--write-input", "copy.wav", "--plot", "plot.png", "in.wav", "out.wav" };

        if (replacing)
            arguments.add ("--overwrite");

        RunningRenderer renderer (arguments, scratch.folder);
        ASSERT_TRUE (waitUntilWriting (scratch.folder)) << "the render never started writing";
        // The path was free when the renderer checked it, and becomes unusable only now.
        scratch.file ("plot.png").createDirectory();
        const auto run = renderer.finish();

        EXPECT_EQ (run.exitCode, 1);
        EXPECT_TRUE (run.err.contains ("plot.png: it is now a folder")) << run.err;

        for (const auto* name : { "out.wav", "copy.wav" })
        {
            EXPECT_EQ (scratch.file (name).existsAsFile(), replacing) << name;

            if (replacing)
            {
                EXPECT_EQ (scratch.file (name).loadFileAsString(), juce::String ("the user's ") + name);
            }
        }

        EXPECT_TRUE (leftoverTemporaryFiles (scratch.folder).isEmpty());
    }
}

// A bind mount shows one folder at two paths: outputs (or an output and the
// input) that are one file through it are refused, as the same path would be.
TEST (RenderOutput, PathsThatAreOneFileThroughABindMountAreRefused)
{
    const ScratchFolder scratch;
    scratch.file ("a").createDirectory();
    scratch.file ("b").createDirectory();
    writeInput (scratch, "a/in.wav", 0.2);
    // Inside the renderer's mount, b shows the contents of a, so a/out.wav and b/out.wav are the
    // same file though the paths differ.
    const auto bind = ChildMount { scratch.file ("a").getFullPathName(), scratch.file ("b").getFullPathName(), {} };

    // The second row has the clash between the plot and the input copy instead of the audio
    // output. The third gives --overwrite so that the refusal cannot be the ordinary one for an
    // existing file.
    const std::pair<juce::StringArray, juce::String> cases[] {
        { { "a/in.wav", "a/out.wav", "--write-input", "b/out.wav" }, "need three different paths" },
        { { "a/in.wav", "a/out.wav", "--plot", "b/out.wav.png", "--write-input", "a/out.wav.png" }, "need three different paths" },
        { { "--overwrite", "a/in.wav", "b/in.wav" }, "would overwrite the input" },
    };

    for (const auto& [arguments, message] : cases)
    {
        SCOPED_TRACE (arguments.joinIntoString (" "));
        const auto run = runRenderer (arguments, scratch.folder, { {}, {}, {}, bind });

        if (run.exitCode == mountRefused)
        {
            std::cout << "[  SKIPPED ] bind-mount aliases: mounting is not permitted here (needs root)\n";
            // Leaves the whole test, since the remaining rows and the last run need the same
            // mount.
            return;
        }

        EXPECT_EQ (run.exitCode, 1);
        EXPECT_TRUE (run.err.contains (message)) << run.err;
        EXPECT_FALSE (scratch.file ("a/out.wav").exists());
    }

    // Side by side in one folder is fine.
    const auto run = runRenderer ({ "a/in.wav", "a/out.wav", "--write-input", "a/copy.wav" }, scratch.folder, { {}, {}, {}, bind });
    // With the same mount in force, three different names in one folder succeed, so the refusals
    // above come from the files being the same and not from the mount.
    EXPECT_EQ (run.exitCode, 0) << run.err;
}

// Ctrl-C or a kill while the output is being written removes it.
TEST (RenderOutput, InterruptedWhileWritingLeavesNoTemporaryFile)
{
    const ScratchFolder scratch;
    writeInput (scratch, "in.wav", 120.0);

    // The exit codes follow the shell's convention of 128 plus the signal number: SIGINT is 2,
    // giving 130, and SIGTERM is 15, giving 143.
    for (const auto& [signal, exitCode] : { std::pair { SIGINT, 130 }, std::pair { SIGTERM, 143 } })
    {
        SCOPED_TRACE (signal);
        RunningRenderer renderer ({ "in.wav", "out.wav" }, scratch.folder);

        // A signal sent before the temporary file exists would leave nothing to remove, and the
        // checks below would prove nothing.
        ASSERT_TRUE (waitUntilWriting (scratch.folder)) << "the render never started writing";
        renderer.signal (signal);
        const auto run = renderer.finish();

        EXPECT_EQ (run.exitCode, exitCode) << run.err;
        EXPECT_FALSE (scratch.file ("out.wav").exists());
        EXPECT_TRUE (leftoverTemporaryFiles (scratch.folder).isEmpty());
    }
}
