#include "StandaloneSession.h"
#include "support/FormatTestSupport.h"

#include <gtest/gtest.h>

#include <csignal>

// The app's settings file as a crash, a full disk, another program or a hostile
// download may leave it. Whatever it holds, the app starts and keeps running; a
// file it cannot read is kept beside itself under a new name, and the app starts
// with defaults and the input muted, since the user's mute choice is unknown; a
// readable file keeps its mute choice, and a saved value that the framework
// would decode or parse unsafely is dropped. Each case says so once on stderr.

namespace
{
constexpr int startTimeoutMs = 20000;
constexpr int quitTimeoutMs = 10000;
const juce::String movedAsidePrefix = "The Orvanti.settings.unreadable-";

/** A settings file as PropertiesFile writes it, from (name, attribute text) pairs. */
juce::String settingsXml (const std::vector<std::pair<juce::String, juce::String>>& values, const juce::String& beforeRoot = {})
{
    juce::String xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" + beforeRoot + "\n<PROPERTIES>\n";
    for (const auto& [name, value] : values)
        xml << "  <VALUE name=\"" << name << "\" val=\"" << value << "\"/>\n";
    return xml + "</PROPERTIES>\n";
}

juce::MemoryBlock bytesOf (const juce::String& text)
{
    return { text.toRawUTF8(), text.getNumBytesAsUTF8() };
}

/** What an earlier run leaves: the audio device, the input live and a changed plug-in state. */
juce::String savedSettings()
{
    juce::String xml;
    xml << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n\n<PROPERTIES>\n"
        << "  <VALUE name=\"audioSetup\">\n"
        << "    <DEVICESETUP deviceType=\"ALSA\" audioOutputDeviceName=\"\" audioInputDeviceName=\"\"/>\n"
        << "  </VALUE>\n"
        << "  <VALUE name=\"shouldMuteInput\" val=\"0\"/>\n"
        << "  <VALUE name=\"filterState\" val=\"" << StandaloneState::pluginBlock (true).toBase64Encoding() << "\"/>\n"
        << "</PROPERTIES>\n";
    return xml;
}

enum class Outcome
{
    movedAside,   // unreadable: kept under a new name; defaults, input muted
    valueDropped, // readable, one value dropped: the plug-in at its defaults
    kept          // readable: everything restored
};

struct SettingsCase
{
    const char* name;
    std::function<juce::MemoryBlock()> bytes;
    Outcome outcome;
    juce::String reportMentions = {}; // besides the settings file's path
    bool newNameTaken = false;        // the moved-aside name is taken for the next minute
};

std::vector<SettingsCase> settingsCases()
{
    const auto muted = std::make_pair (juce::String ("shouldMuteInput"), juce::String ("1"));

    return {
        { "EntityLoopInADocumentType", []
            {
                // About 1 KB. The framework's reader reads a nested entity's name from an
                // offset set by the declaration's place in the document type (2 for the
                // first), so it expands "a" inside itself until the stack runs out.
                juce::String padding;
                for (int i = 0; i < 10; ++i)
                    padding << "<!-- " << juce::String::repeatedString ("settings ", 9) << "-->\n";
                return bytesOf (settingsXml ({ { "shouldMuteInput", "&a;" } },
                    "<!DOCTYPE PROPERTIES [<!ENTITY a \"&&a;\">\n" + padding + "]>"));
            },
            Outcome::movedAside },
        { "Nesting700KB", []
            { return bytesOf ("<PROPERTIES>" + juce::String::repeatedString ("<VALUE>", 100000)); },
            Outcome::movedAside },
        { "Truncated", []
            {
                const auto text = savedSettings();
                return bytesOf (text.substring (0, text.length() / 2));
            },
            Outcome::movedAside,
            {},
            true },
        { "RandomBytes", []
            {
                juce::MemoryBlock bytes (4096);
                juce::Random (17).fillBitsRandomly (bytes.getData(), bytes.getSize());
                return bytes;
            },
            Outcome::movedAside },
        { "Empty", []
            { return juce::MemoryBlock(); },
            Outcome::movedAside },
        { "ZeroByteInside", []
            {
                auto bytes = bytesOf (savedSettings());
                static_cast<char*> (bytes.getData())[bytes.getSize() / 2] = 0;
                return bytes;
            },
            Outcome::movedAside },
        { "AnotherRoot", []
            { return bytesOf (settingsXml ({ { "shouldMuteInput", "0" } }).replace ("PROPERTIES", "SETTINGS")); },
            Outcome::movedAside },
        { "PluginStateOfMinusOneBytes", [=]
            { return bytesOf (settingsXml ({ muted, { "filterState", "-1.AAAA" } })); },
            Outcome::valueDropped,
            "plug-in state" },
        { "PluginStateOf4GiB", [=]
            { return bytesOf (settingsXml ({ muted, { "filterState", "4294967295.AAAA" } })); },
            Outcome::valueDropped,
            "plug-in state" },
        { "PluginStateOf2GiB", [=]
            { return bytesOf (settingsXml ({ muted, { "filterState", "2147483647.AAAA" } })); },
            Outcome::valueDropped,
            "plug-in state" },
        { "AudioSetupOfEscapedNesting", [=]
            {
                // Two levels as a file, 29 000 once the holder parses the value.
                return bytesOf (settingsXml ({ muted, { "audioSetup", juce::String::repeatedString ("&lt;a&gt;", 29000) } }));
            },
            Outcome::valueDropped,
            "\"audioSetup\"" },
        { "ValueOfADocumentTypeBehindIdeographicSpace", [=]
            {
                // The framework parses every value again when it saves; in the app's UTF-8
                // locale its reader skips U+3000 and would expand the entity without end.
                return bytesOf (settingsXml ({ muted, { "x", "&#x3000;&lt;!DOCTYPE a [&lt;!ENTITY a &quot;&amp;&amp;a;&quot;&gt;]&gt;&lt;a&gt;&amp;a;&lt;/a&gt;" } }));
            },
            Outcome::valueDropped,
            "\"x\"" },
        { "SavedByTheApp", []
            { return bytesOf (savedSettings()); },
            Outcome::kept },
    };
}

juce::Array<juce::File> movedAsideFiles (const StandaloneSession& app)
{
    auto files = app.settingsFile().getParentDirectory().findChildFiles (juce::File::findFiles, false, movedAsidePrefix + "*");
    files.sort();
    return files;
}

void PrintTo (const SettingsCase& c, std::ostream* os)
{
    *os << c.name;
}

class StandaloneSettings : public testing::TestWithParam<SettingsCase>
{
};
} // namespace

TEST_P (StandaloneSettings, StartsKeepsRunningAndKeepsWhatItCannotRead)
{
    const auto& row = GetParam();
    const auto bytes = row.bytes();
    const auto movesAside = row.outcome == Outcome::movedAside;

    StandaloneSession app;
    app.writeSettings (bytes);

    // Decoys under every name the app could pick in the next minute.
    juce::Array<juce::File> decoys;
    if (row.newNameTaken)
        for (int s = -1; s < 60; ++s)
        {
            const auto stamp = (juce::Time::getCurrentTime() + juce::RelativeTime::seconds (s)).formatted ("%Y%m%d-%H%M%S");
            decoys.add (app.settingsFile().getSiblingFile (movedAsidePrefix + stamp));
            decoys.getLast().replaceWithText ("decoy");
        }

    app.start();
    const auto window = app.waitForWindow (startTimeoutMs);
    if (window == 0)
    {
        const auto ended = app.process().waitForExit (0);
        FAIL() << "no window" << (ended.has_value() ? ", the app ended with wait status " + std::to_string (*ended) : std::string()) << "; the log:\n"
               << app.log();
    }

    // Muted unless the file says otherwise: the banner shows above the editor.
    const auto startsMuted = row.outcome != Outcome::kept;
    EXPECT_EQ (StandaloneSession::windowSize (window).second, StandaloneWindow::height + (startsMuted ? StandaloneWindow::mutedBannerHeight : 0));

    const auto status = app.process().signalAndWait (SIGTERM, quitTimeoutMs);
    ASSERT_TRUE (status.has_value()) << "still running " << quitTimeoutMs << " ms after SIGTERM";
    EXPECT_TRUE (exitedCleanly (*status)) << "wait status " << *status;

    auto moved = movedAsideFiles (app);
    for (const auto& decoy : decoys)
    {
        EXPECT_EQ (decoy.loadFileAsString(), "decoy") << decoy.getFileName();
        moved.removeFirstMatchingValue (decoy);
    }

    const auto log = app.log();
    const auto report = StandaloneSession::linesNaming (log, app.settingsFile().getFullPathName());
    EXPECT_EQ (report.size(), row.outcome == Outcome::kept ? 0 : 1) << log;

    if (movesAside)
    {
        ASSERT_EQ (moved.size(), 1) << "one file moved aside";
        juce::MemoryBlock kept;
        moved[0].loadFileAsData (kept);
        EXPECT_TRUE (kept == bytes) << "the file moved aside unchanged";
        if (row.newNameTaken)
        {
            EXPECT_TRUE (moved[0].getFileName().endsWith ("-2")) << moved[0].getFileName();
        }
        EXPECT_TRUE (report.size() == 1 && report[0].contains (moved[0].getFullPathName())) << log;
    }
    else
    {
        EXPECT_TRUE (moved.isEmpty()) << moved[0].getFileName();
        if (row.reportMentions.isNotEmpty())
        {
            EXPECT_TRUE (report.size() == 1 && report[0].contains (row.reportMentions)) << log;
        }
    }

    // What the app saved on quitting: the mute choice, and the plug-in's state.
    const auto saved = juce::parseXML (app.settingsFile());
    ASSERT_NE (saved, nullptr) << "no readable settings saved";
    juce::StringPairArray values;
    for (auto* value : saved->getChildIterator())
        values.set (value->getStringAttribute ("name"), value->getStringAttribute ("val"));

    EXPECT_EQ (values["shouldMuteInput"], startsMuted ? "1" : "0");

    const auto state = StandaloneState::stateTree (values["filterState"]);
    const auto expected = StandaloneState::stateTree (StandaloneState::pluginBlock (row.outcome == Outcome::kept).toBase64Encoding());
    ASSERT_NE (state, nullptr) << "no plug-in state saved";
    ASSERT_NE (expected, nullptr);
    EXPECT_TRUE (state->isEquivalentTo (expected.get(), false)) << state->toString();
}

INSTANTIATE_TEST_SUITE_P (BrokenAndSavedFiles, StandaloneSettings, testing::ValuesIn (settingsCases()), [] (const testing::TestParamInfo<SettingsCase>& c)
    { return std::string (c.param.name); });
