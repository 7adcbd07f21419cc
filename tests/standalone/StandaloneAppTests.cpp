#include "StandaloneSession.h"
#include "support/HostedVst3.h"

#include <gtest/gtest.h>

#include <csignal>

// The app under a virtual display, as a guitarist starts it: with no sound
// card, and through a JACK server. Every run has a home folder of its own, so
// no settings carry over from one run to the next.

using namespace FormatTestSupport;

namespace
{
constexpr int startTimeoutMs = 20000;
constexpr int quitTimeoutMs = 10000;

void expectSettingsSaved (const StandaloneSession& app)
{
    const auto settings = juce::parseXML (app.settingsFile());
    ASSERT_NE (settings, nullptr) << "no settings written to " << app.settingsFile().getFullPathName();

    juce::StringArray names;
    for (auto* value : settings->getChildIterator())
        names.add (value->getStringAttribute ("name"));
    EXPECT_TRUE (names.contains ("filterState")) << "the plug-in's state";
    EXPECT_TRUE (names.contains ("shouldMuteInput")) << "the input mute choice";
}
} // namespace

TEST (StandaloneApp, StartsWithNoSoundCardShowingTheEditorAndQuitsCleanlyOnSigterm)
{
    StandaloneSession app;
    app.start();
    const auto window = app.waitForWindow (startTimeoutMs);
    ASSERT_NE (window, 0u) << "no window";

    // The editor in JUCE's window, and no "input is muted" banner on a first launch.
    EXPECT_EQ (StandaloneSession::windowSize (window), std::make_pair (StandaloneWindow::width, StandaloneWindow::height));

    const auto status = app.process().signalAndWait (SIGTERM, quitTimeoutMs);
    ASSERT_TRUE (status.has_value()) << "still running " << quitTimeoutMs << " ms after SIGTERM";
    EXPECT_TRUE (exitedCleanly (*status)) << "wait status " << *status;
    expectSettingsSaved (app);
}

TEST (StandaloneApp, QuitsCleanlyFromTheWindowsCloseButton)
{
    StandaloneSession app;
    app.start();
    const auto window = app.waitForWindow (startTimeoutMs);
    ASSERT_NE (window, 0u) << "no window";

    // JUCE's close button: the right-most square of the title bar.
    using namespace StandaloneWindow;
    StandaloneSession::click (window, width - border - titleBarHeight / 2, border + titleBarHeight / 2);

    const auto status = app.process().waitForExit (quitTimeoutMs);
    ASSERT_TRUE (status.has_value()) << "still running " << quitTimeoutMs << " ms after the close button";
    EXPECT_TRUE (exitedCleanly (*status)) << "wait status " << *status;
    expectSettingsSaved (app);
}
