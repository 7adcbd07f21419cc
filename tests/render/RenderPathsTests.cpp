#include "RenderTestFiles.h"
#include "RenderTestSupport.h"

#include <gtest/gtest.h>

#include <csignal>
#include <dirent.h>
#include <fstream>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace RenderTest;

namespace
{
constexpr double rate = 48000.0;

bool isRegularFile (const std::string& path)
{
    struct stat info
    {
    };

    return ::stat (path.c_str(), &info) == 0 && S_ISREG (info.st_mode) && info.st_size > 0;
}

int entriesIn (const std::string& folder)
{
    auto count = 0;

    if (auto* directory = ::opendir (folder.c_str()))
    {
        while (const auto* entry = ::readdir (directory))
            count += std::string (entry->d_name) != "." && std::string (entry->d_name) != ".." ? 1 : 0;

        ::closedir (directory);
    }

    return count;
}
} // namespace

// Every path goes from the command line to the file system byte for byte, and
// a message shows the bytes that are not UTF-8 escaped. JUCE's plug-in hosting
// takes only UTF-8, so a bundle's path in other bytes is refused saying so.
TEST (RenderPaths, EveryPathIsTakenByteForByte)
{
    const ScratchFolder scratch;
    const auto root = scratch.folder.getFullPathName().toStdString() + "/";
    writeWav (scratch.file ("tone.wav"), testSignal (1, 4800, rate), rate, 16);
    const auto tone = fileBytes (scratch.file ("tone.wav"));

    const struct
    {
        const char* name;
        std::string bytes;
        juce::String shown; // as messages show it
        bool utf8;
    } cases[] {
        { "Latin-1", "o\xe9", "o\\xE9", false },
        { "UTF-8", "\xc3\xb6", juce::String::fromUTF8 ("\xc3\xb6"), true },
        { "spaces", "a b", "a b", true },
        { "a leading dash", "-x", "-x", true },
        { "a newline", "n\nl", "n\\x0Al", true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto& name = c.bytes;
        const auto folder = name + "-folder";
        ASSERT_EQ (::mkdir ((root + folder).c_str(), 0755), 0);
        std::ofstream (root + name + ".wav", std::ios::binary).write (static_cast<const char*> (tone.getData()), (std::streamsize) tone.getSize());
        // The bundle's own name must stay: its module is named after it.
        const auto plugin = name + "-plugins/The Orvanti.vst3";
        ASSERT_EQ (::mkdir ((root + name + "-plugins").c_str(), 0755), 0);
        ASSERT_EQ (::symlink (ORVANTI_BUNDLE_PATH, (root + plugin).c_str()), 0);

        const auto output = folder + "/" + name + ".flac", copy = folder + "/" + name + ".aiff", plot = folder + "/" + name + ".png";
        const std::vector<std::string> files { "--plot", plot, "--write-input", copy, "--", name + ".wav", output };

        auto withPlugin = files;
        withPlugin.insert (withPlugin.begin(), { "--plugin", plugin });
        const auto throughLink = runRenderer (ArgumentBytes { withPlugin }, scratch.folder);

        if (! c.utf8)
        {
            EXPECT_EQ (throughLink.exitCode, 1);
            EXPECT_TRUE (throughLink.err.contains ("--plugin " + c.shown + "-plugins/The Orvanti.vst3: the bundle's path is not valid UTF-8")) << throughLink.err;
            EXPECT_EQ (entriesIn (root + folder), 0);
        }

        const auto run = c.utf8 ? throughLink : runRenderer (ArgumentBytes { files }, scratch.folder);
        ASSERT_EQ (run.exitCode, 0) << run.err;
        EXPECT_TRUE (run.err.isEmpty()) << run.err;

        for (const auto& path : { output, copy, plot })
            EXPECT_TRUE (isRegularFile (root + path)) << "written at its bytes: " << path;

        EXPECT_EQ (entriesIn (root + folder), 3) << "nothing else, under no other name";
        EXPECT_TRUE (run.out.startsWith (juce::String::fromUTF8 (root.c_str()) + c.shown + "-folder/" + c.shown + ".flac: 0.10 s")) << run.out;
        EXPECT_EQ (run.out.indexOfChar ('\n'), run.out.length() - 1) << "one line: " << run.out;
    }
}

// A render killed outright leaves its temporary file; the next render to that
// path removes it, and only it: not a live render's, not another machine's,
// not another output's, not one of another pattern or another user's.
TEST (RenderPaths, AKilledRendersTemporaryFileIsRemovedByTheNextRenderToThatPath)
{
    const ScratchFolder scratch;
    writeWav (scratch.file ("long.wav"), testSignal (2, (int) (120 * rate), rate), rate, 16);
    writeWav (scratch.file ("short.wav"), testSignal (2, 4800, rate), rate, 16);

    // A new temporary file besides those in `known`, once it exists.
    const auto waitForAnother = [&] (const juce::Array<juce::File>& known)
    {
        for (const auto deadline = juce::Time::getMillisecondCounter() + 20000; juce::Time::getMillisecondCounter() < deadline;)
        {
            for (const auto& file : leftoverTemporaryFiles (scratch.folder))
                if (! known.contains (file) && file.getSize() > 0)
                    return file;

            std::this_thread::sleep_for (std::chrono::milliseconds (1));
        }

        return juce::File();
    };

    // A render that still runs (held still), and one killed outright beside it.
    RunningRenderer live ({ "long.wav", "out.wav" }, scratch.folder);
    const auto liveOne = waitForAnother ({});
    live.signal (SIGSTOP);
    ASSERT_NE (liveOne, juce::File());

    RunningRenderer killed ({ "long.wav", "out.wav" }, scratch.folder);
    const auto dead = waitForAnother ({ liveOne });
    killed.signal (SIGKILL);
    killed.finish();
    ASSERT_NE (dead, juce::File());
    ASSERT_TRUE (dead.existsAsFile()) << "SIGKILL leaves it";

    // The dead one's name, with another host, for another output, or of another pattern.
    const auto name = dead.getFileName();
    const auto marker = name.indexOf (".orvanti-") + 9;
    const auto otherHost = scratch.file (name.substring (0, marker) + juce::String::repeatedString ("0", 16) + name.substring (marker + 16));
    const auto otherOutput = scratch.file (".other.wav" + name.fromFirstOccurrenceOf (".out.wav", false, false));
    const auto otherPattern = scratch.file (".out.wav.orvanti-0123456789abcdef");
    const auto otherUser = scratch.file (name.dropLastCharacters (16) + "0123456789abcdef");
    juce::Array<juce::File> keep { otherHost, otherOutput, otherPattern };

    for (const auto& file : { otherHost, otherOutput, otherPattern })
        ASSERT_TRUE (dead.copyFileTo (file));

    if (geteuid() == 0 && dead.copyFileTo (otherUser) && chown (otherUser.getFullPathName().toRawUTF8(), 65534, 65534) == 0)
        keep.add (otherUser);

    const auto run = runRenderer ({ "short.wav", "out.wav" }, scratch.folder);
    const auto liveOneStayed = liveOne.existsAsFile();
    live.signal (SIGCONT);
    live.signal (SIGTERM);
    live.finish();
    EXPECT_TRUE (liveOneStayed) << "a live render's file stays";

    ASSERT_EQ (run.exitCode, 0) << run.err;
    EXPECT_FALSE (dead.exists()) << "the killed render's file is gone";
    EXPECT_TRUE (run.out.startsWith ("removed the temporary file that a killed render left beside " + scratch.file ("out.wav").getFullPathName() + "\n")) << run.out;

    for (const auto& file : keep)
        EXPECT_TRUE (file.existsAsFile()) << file.getFileName() << " stays";
}
