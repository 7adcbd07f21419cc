#include "StandaloneSession.h"

#include <gtest/gtest.h>

#include <csignal>
#include <map>
#include <pwd.h>
#include <sys/stat.h>
#include <tuple>
#include <unistd.h>

// What the system may hand the app where it expects a file: its settings path
// a link to a device, a named pipe or a folder, a read-only settings folder, a
// saved state the user picks that is one of those; and no display at all. The
// app neither blocks nor reads without end (each case runs under a 2 GB
// address-space limit), says what it found on stderr, and touches nothing
// outside its settings folder but the file a link names.

namespace
{
constexpr int windowTimeoutMs = 6000;
constexpr int quitTimeoutMs = 5000;

const juce::String settingsXml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n\n<PROPERTIES>\n"
                                 "  <VALUE name=\"shouldMuteInput\" val=\"0\"/>\n"
                                 "</PROPERTIES>\n";

/** Every entry below a folder (not following links) with what identifies its
    content: kind, size, modification time and, for a link, its target. */
std::map<juce::String, juce::String> snapshot (const juce::File& folder)
{
    std::map<juce::String, juce::String> entries;
    for (const auto& entry : juce::RangedDirectoryIterator (folder, true, "*", juce::File::findFilesAndDirectories, juce::File::FollowSymlinks::no))
    {
        struct stat info
        {
        };
        const auto& file = entry.getFile();
        lstat (file.getFullPathName().toRawUTF8(), &info);
        entries[file.getRelativePathFrom (folder)] = juce::String ((int) (info.st_mode & S_IFMT)) + " " + juce::String ((juce::int64) info.st_size) + " "
                                                     + juce::String ((juce::int64) info.st_mtim.tv_sec) + "." + juce::String ((juce::int64) info.st_mtim.tv_nsec) + " "
                                                     + file.getNativeLinkedTarget();
    }
    return entries;
}

bool isLink (const juce::File& file)
{
    struct stat info
    {
    };
    return lstat (file.getFullPathName().toRawUTF8(), &info) == 0 && S_ISLNK (info.st_mode);
}

/** Starts the app and expects its window within the limit, muted or not; false if none showed. */
bool startAndExpectWindow (StandaloneSession& app, bool muted, const StandaloneSession::Launch& launch = StandaloneSession::Launch {})
{
    app.start (launch);
    const auto window = app.waitForWindow (windowTimeoutMs);
    if (window == 0)
    {
        ADD_FAILURE() << "no window within " << windowTimeoutMs << " ms; the log:\n"
                      << app.log();
        return false;
    }
    EXPECT_EQ (StandaloneSession::windowSize (window).second, StandaloneWindow::height + (muted ? StandaloneWindow::mutedBannerHeight : 0));
    return true;
}

void expectCleanQuitOnSigterm (StandaloneSession& app)
{
    const auto status = app.process().signalAndWait (SIGTERM, quitTimeoutMs);
    ASSERT_TRUE (status.has_value()) << "still running " << quitTimeoutMs << " ms after SIGTERM";
    EXPECT_TRUE (exitedCleanly (*status)) << "wait status " << *status;
}

//==============================================================================
// The settings path, a symbolic link to something that is not a settings file.
struct LinkCase
{
    const char* name;
    std::function<juce::File (const juce::File& elsewhere)> makeTarget; // made outside the settings folder
    juce::String reason;                                                // in the report; empty: the file is read
};

std::vector<LinkCase> linkCases()
{
    return {
        { "DevZero", [] (const juce::File&)
            { return juce::File ("/dev/zero"); },
            "it is a device" },
        { "NamedPipeWithoutWriter", [] (const juce::File& elsewhere)
            {
                const auto pipe = elsewhere.getChildFile ("pipe");
                EXPECT_EQ (mkfifo (pipe.getFullPathName().toRawUTF8(), 0644), 0);
                return pipe;
            },
            "it is a named pipe" },
        { "Folder", [] (const juce::File& elsewhere)
            {
                const auto folder = elsewhere.getChildFile ("folder");
                folder.createDirectory();
                folder.getChildFile ("inside").replaceWithText ("kept");
                return folder;
            },
            "it is a folder" },
        { "DevNull", [] (const juce::File&)
            { return juce::File ("/dev/null"); },
            "it is a device" },
        // A dotfile manager's link: read through, saved to its target, left a link.
        { "RegularFile", [] (const juce::File& elsewhere)
            {
                const auto file = elsewhere.getChildFile ("orvanti.settings");
                file.replaceWithText (settingsXml);
                return file;
            },
            {} },
    };
}

void PrintTo (const LinkCase& c, std::ostream* os)
{
    *os << c.name;
}

class StandaloneSettingsLink : public testing::TestWithParam<LinkCase>
{
};
} // namespace

TEST_P (StandaloneSettingsLink, NeverBlocksOrReadsWithoutEndAndLeavesWhatItNamesAlone)
{
    const auto& row = GetParam();
    StandaloneSession app;
    const auto settings = app.settingsFile();
    const auto elsewhere = app.homeFolder().getChildFile ("elsewhere");
    elsewhere.createDirectory();
    settings.getParentDirectory().createDirectory();

    const auto target = row.makeTarget (elsewhere);
    ASSERT_TRUE (target.createSymbolicLink (settings, false));
    auto before = snapshot (elsewhere);

    const auto readable = row.reason.isEmpty();
    if (! startAndExpectWindow (app, ! readable))
        return;
    expectCleanQuitOnSigterm (app);

    const auto log = app.log();
    const auto report = StandaloneSession::linesNaming (log, settings.getFullPathName());
    const auto aside = settings.getParentDirectory().findChildFiles (juce::File::findFilesAndDirectories, false, settings.getFileName() + ".unreadable-*", juce::File::FollowSymlinks::no);

    auto after = snapshot (elsewhere);
    if (readable)
    {
        EXPECT_TRUE (report.isEmpty()) << log;
        EXPECT_TRUE (aside.isEmpty());
        ASSERT_TRUE (isLink (settings)) << "the link was replaced";
        EXPECT_EQ (settings.getLinkedTarget(), target);

        const auto saved = juce::parseXML (target);
        ASSERT_NE (saved, nullptr) << "nothing saved through the link";
        EXPECT_NE (saved->getChildByAttribute ("name", "filterState"), nullptr) << saved->toString();

        // The link's target alone changed.
        after.erase (target.getRelativePathFrom (elsewhere));
        before.erase (target.getRelativePathFrom (elsewhere));
    }
    else
    {
        ASSERT_EQ (report.size(), 1) << log;
        EXPECT_TRUE (report[0].contains (row.reason)) << report[0];
        ASSERT_EQ (aside.size(), 1) << "the link moved aside";
        EXPECT_TRUE (isLink (aside[0]) && aside[0].getLinkedTarget() == target) << "the link itself, unchanged";
        EXPECT_TRUE (report[0].contains (aside[0].getFullPathName())) << report[0];

        // A new file of the app's own where the link was.
        EXPECT_FALSE (isLink (settings));
        EXPECT_NE (juce::parseXMLIfTagMatches (settings, "PROPERTIES"), nullptr) << "no settings saved";
    }
    EXPECT_EQ (after, before) << "files outside the settings folder changed";
}

INSTANTIATE_TEST_SUITE_P (SpecialTargets, StandaloneSettingsLink, testing::ValuesIn (linkCases()), [] (const testing::TestParamInfo<LinkCase>& c)
    { return std::string (c.param.name); });

//==============================================================================
namespace
{
/** How to start the app so that a folder of mode 0555 is not writable to it:
    as it is when the tests do not run as root, else as "nobody", with a copy
    of the display's authority it can read. Nothing when neither can be. */
std::optional<StandaloneSession::Launch> launchWithoutWriteAccess (const StandaloneSession& app)
{
    if (geteuid() != 0)
        return StandaloneSession::Launch {};

    const auto* nobody = getpwnam ("nobody");
    const auto setpriv = juce::File ("/usr/bin/setpriv");
    if (nobody == nullptr || ! setpriv.existsAsFile())
        return std::nullopt;

    StandaloneSession::Launch launch;
    launch.runUnder = { setpriv.getFullPathName().toStdString(), "--reuid=" + std::to_string (nobody->pw_uid), "--regid=" + std::to_string (nobody->pw_gid), "--clear-groups", "--" };

    if (const char* authority = std::getenv ("XAUTHORITY"))
    {
        const auto copy = app.homeFolder().getChildFile ("Xauthority");
        juce::File (authority).copyFileTo (copy);
        chmod (copy.getFullPathName().toRawUTF8(), 0644);
        launch.environment.push_back ("XAUTHORITY=" + copy.getFullPathName().toStdString());
    }
    return launch;
}

class StandaloneReadOnlySettings : public testing::TestWithParam<bool>
{
};
} // namespace

TEST_P (StandaloneReadOnlySettings, RunsSaysOnceThatNothingIsSavedAndLeavesTheOldFileWhole)
{
    const auto withFile = GetParam();
    StandaloneSession app;
    const auto settings = app.settingsFile();
    const auto folder = settings.getParentDirectory();
    folder.createDirectory();
    if (withFile)
        settings.replaceWithText (settingsXml);
    const auto before = settings.loadFileAsString();

    const auto launch = launchWithoutWriteAccess (app);
    if (! launch.has_value())
        GTEST_SKIP() << "running as root without setpriv or a user \"nobody\": cannot take write access to the settings folder away";
    ASSERT_EQ (chmod (folder.getFullPathName().toRawUTF8(), 0555), 0);

    // With the file read, its input stays live; without one this is a first launch.
    const auto started = startAndExpectWindow (app, false, *launch);
    if (started)
        expectCleanQuitOnSigterm (app);
    chmod (folder.getFullPathName().toRawUTF8(), 0755);
    if (! started)
        return;

    const auto log = app.log();
    const auto report = StandaloneSession::linesNaming (log, settings.getFullPathName());
    ASSERT_EQ (report.size(), 1) << log;
    EXPECT_TRUE (report[0].contains ("cannot save") && report[0].contains (folder.getFullPathName()) && report[0].contains ("Permission denied")) << report[0];

    if (withFile)
        EXPECT_EQ (settings.loadFileAsString(), before) << "the old file changed";
    else
        EXPECT_FALSE (settings.exists());
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), withFile ? 1 : 0) << "a file was left behind";
}

INSTANTIATE_TEST_SUITE_P (Folder, StandaloneReadOnlySettings, testing::Bool(), [] (const testing::TestParamInfo<bool>& c)
    { return std::string (c.param ? "WithAFile" : "Empty"); });

//==============================================================================
namespace
{
// Options > "Load a saved state..." (JUCE's button and its menu: four items of
// 22 pixels and two separators of 10, within a border of 2).
constexpr int optionsButtonX = 38, optionsButtonY = 15, loadStateItemY = 2 + 2 * 22 + 10 + 11, menuItemX = 50;

struct LoadCase
{
    const char* name;
    std::function<juce::File (const juce::File& elsewhere)> makeFile;
    juce::String reason; // in the report; empty: the state loads
};

std::vector<LoadCase> loadCases()
{
    return {
        { "NamedPipeWithoutWriter", [] (const juce::File& elsewhere)
            {
                const auto pipe = elsewhere.getChildFile ("pipe");
                EXPECT_EQ (mkfifo (pipe.getFullPathName().toRawUTF8(), 0644), 0);
                return pipe;
            },
            "it is a named pipe" },
        { "LinkToDevZero", [] (const juce::File& elsewhere)
            {
                const auto link = elsewhere.getChildFile ("zero.state");
                juce::File ("/dev/zero").createSymbolicLink (link, false);
                return link;
            },
            "it is a device" },
        { "LargerThanTheStateLimit", [] (const juce::File& elsewhere)
            {
                const auto file = elsewhere.getChildFile ("large.state");
                file.replaceWithText (juce::String::repeatedString (" ", 256 * 1024 + 1));
                return file;
            },
            "it is larger than 256 KiB" },
        { "SavedState", [] (const juce::File& elsewhere)
            {
                const auto file = elsewhere.getChildFile ("tempo-150.state");
                const auto block = StandaloneState::pluginBlock (true);
                file.replaceWithData (block.getData(), block.getSize());
                return file;
            },
            {} },
    };
}

void PrintTo (const LoadCase& c, std::ostream* os)
{
    *os << c.name;
}

/** A window of the app by its exact name, within timeoutMs; 0 if none shows. */
unsigned long waitForWindowNamed (StandaloneSession& app, const juce::String& name, int timeoutMs)
{
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
    do
    {
        juce::ChildProcess search;
        search.start ("xdotool search --pid " + juce::String (app.process().id()) + " --name .");
        for (const auto& id : juce::StringArray::fromLines (search.readAllProcessOutput()))
        {
            juce::ChildProcess getName;
            if (id.isNotEmpty() && getName.start ("xdotool getwindowname " + id) && getName.readAllProcessOutput().trimEnd() == name)
                return (unsigned long) id.getLargeIntValue();
        }
        juce::Thread::sleep (100);
    } while (juce::Time::getMillisecondCounter() < deadline);
    return 0;
}

class StandaloneLoadState : public testing::TestWithParam<LoadCase>
{
};
} // namespace

TEST_P (StandaloneLoadState, ReadsOnlyARegularFileWithinTheLimitAndSaysWhyItRefusesOne)
{
    const auto& row = GetParam();
    StandaloneSession app;
    const auto elsewhere = app.homeFolder().getChildFile ("elsewhere");
    elsewhere.createDirectory();
    const auto file = row.makeFile (elsewhere);

    // The file chooser opens on the last file, so Return picks it.
    app.writeSettings (settingsXml.replace ("</PROPERTIES>", "  <VALUE name=\"lastStateFile\" val=\"" + file.getFullPathName() + "\"/>\n</PROPERTIES>"));
    if (! startAndExpectWindow (app, false))
        return;

    // A menu ignores a click that comes too soon after it opens, which a busy machine
    // can make happen whatever the pause: so the menu is opened again, up to three times.
    const auto window = app.waitForWindow (0);
    unsigned long chooser = 0;
    for (int attempt = 0; attempt < 3 && chooser == 0; ++attempt)
    {
        auto menu = waitForWindowNamed (app, "menu", 100);
        if (menu == 0)
        {
            StandaloneSession::click (window, optionsButtonX, optionsButtonY);
            menu = waitForWindowNamed (app, "menu", 5000);
        }
        ASSERT_NE (menu, 0u) << "no Options menu";
        StandaloneSession::click (menu, menuItemX, loadStateItemY);
        chooser = waitForWindowNamed (app, "Load a saved state", 4000);
    }
    ASSERT_NE (chooser, 0u) << "no file chooser";
    StandaloneSession::pressReturn (chooser);

    const auto refused = row.reason.isNotEmpty();
    EXPECT_EQ (waitForWindowNamed (app, "Error whilst loading", refused ? 5000 : 1000) != 0, refused) << app.log();
    expectCleanQuitOnSigterm (app);

    const auto log = app.log();
    const auto report = StandaloneSession::linesNaming (log, file.getFullPathName());
    if (refused)
    {
        ASSERT_EQ (report.size(), 1) << log;
        EXPECT_TRUE (report[0].contains (row.reason)) << report[0];
        return;
    }

    EXPECT_TRUE (report.isEmpty()) << log;
    const auto saved = juce::parseXML (app.settingsFile());
    ASSERT_NE (saved, nullptr);
    const auto* value = saved->getChildByAttribute ("name", "filterState");
    ASSERT_NE (value, nullptr);
    const auto state = StandaloneState::stateTree (value->getStringAttribute ("val"));
    const auto expected = StandaloneState::stateTree (StandaloneState::pluginBlock (true).toBase64Encoding());
    ASSERT_TRUE (state != nullptr && expected != nullptr);
    EXPECT_TRUE (state->isEquivalentTo (expected.get(), false)) << "the loaded state is not the one saved: " << state->toString();
}

INSTANTIATE_TEST_SUITE_P (PickedFiles, StandaloneLoadState, testing::ValuesIn (loadCases()), [] (const testing::TestParamInfo<LoadCase>& c)
    { return std::string (c.param.name); });

//==============================================================================
namespace
{
/** A display number that no X server has. */
juce::String absentDisplay()
{
    int n = 90;
    while (juce::File ("/tmp/.X11-unix/X" + juce::String (n)).exists() || juce::File ("/tmp/.X" + juce::String (n) + "-lock").exists())
        ++n;
    return ":" + juce::String (n);
}

struct CommandLineCase
{
    const char* name;
    std::vector<std::string> arguments;
    int status;
    juce::StringArray printed; // "{display}" stands for what is wrong with the display
};

std::vector<CommandLineCase> commandLineCases()
{
    return {
        { "Help", { "--help" }, 0, { "Usage: the-orvanti", "/.config/The Orvanti.settings\"", "JACK", "ALSA", "manual.html" } },
        { "Version", { "--version" }, 0, { "the-orvanti " ORVANTI_VERSION "\n" } },
        { "NoArguments", {}, 1, { "{display}" } },
    };
}

void PrintTo (const CommandLineCase& c, std::ostream* os)
{
    *os << c.name;
}

class StandaloneWithoutDisplay : public testing::TestWithParam<std::tuple<CommandLineCase, bool>>
{
};
} // namespace

TEST_P (StandaloneWithoutDisplay, AnswersOrSaysWhyAndExitsAtOnce)
{
    const auto& [row, displaySet] = GetParam();
    const auto display = absentDisplay();

    StandaloneSession app;
    app.start ({ row.arguments, { displaySet ? "DISPLAY=" + display.toStdString() : "DISPLAY" } });
    const auto status = app.process().waitForExit (10000);
    ASSERT_TRUE (status.has_value()) << "still running after 10 s; the log:\n"
                                     << app.log();
    EXPECT_TRUE (WIFEXITED (*status) && WEXITSTATUS (*status) == row.status) << "wait status " << *status;

    const auto problem = displaySet ? "cannot open the display \"" + display + "\"" : juce::String ("no DISPLAY is set");
    for (const auto& text : row.printed)
        EXPECT_TRUE (app.log().contains (text.replace ("{display}", problem))) << "no \"" << text.replace ("{display}", problem) << "\" in:\n"
                                                                               << app.log();
    if (row.status != 0)
    {
        EXPECT_EQ (juce::StringArray::fromLines (app.log().trimEnd()).size(), 1) << "one line: " << app.log();
    }
    EXPECT_FALSE (app.settingsFile().getParentDirectory().exists()) << "the settings were touched";
}

INSTANTIATE_TEST_SUITE_P (CommandLine, StandaloneWithoutDisplay, testing::Combine (testing::ValuesIn (commandLineCases()), testing::Bool()), [] (const auto& c)
    { return std::string (std::get<0> (c.param).name) + (std::get<1> (c.param) ? "WithAnAbsentDisplay" : "WithNoDisplaySet"); });
