#include "StandaloneSession.h"
#include "support/RunProgram.h"

#include <gtest/gtest.h>

#include <csignal>
#include <thread>

// The keyboard in the app's window with no click first: the window gets the
// input focus (xdotool windowfocus needs no window manager, and none runs).

namespace
{
/** The value of a parameter in the plug-in state the app saved on quitting. */
double savedValue (const StandaloneSession& app, const juce::String& id)
{
    const auto settings = juce::parseXML (app.settingsFile());
    if (settings == nullptr)
        return -1.0;

    for (auto* value : settings->getChildIterator())
    {
        if (value->getStringAttribute ("name") != "filterState")
            continue;

        juce::MemoryBlock block;
        if (! block.fromBase64Encoding (value->getStringAttribute ("val")))
            return -1.0;

        if (const auto state = juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize()))
            if (auto* parameter = state->getChildByAttribute ("id", id))
                return parameter->getDoubleAttribute ("value", -1.0);
    }
    return -1.0;
}
} // namespace

TEST (StandaloneApp, TheEditorTakesTheKeysAsSoonAsTheWindowHasTheInputFocus)
{
    StandaloneSession app;
    app.start();
    const auto window = app.waitForWindow (20000);
    ASSERT_NE (window, 0u) << "no window";

    const auto id = juce::String (window);
    const auto focus = TestSupport::runProgram ({ "xdotool", "windowfocus", "--sync", id });
    ASSERT_TRUE (focus.succeeded()) << focus.output;

    // JUCE tells the window that it is active through a timer.
    std::this_thread::sleep_for (std::chrono::milliseconds (500));
    const auto keys = TestSupport::runProgram ({ "xdotool", "key", "--delay", "150", "Tab", "Down" });
    ASSERT_TRUE (keys.succeeded()) << keys.output;
    std::this_thread::sleep_for (std::chrono::milliseconds (500));

    const auto status = app.process().signalAndWait (SIGTERM, 10000);
    ASSERT_TRUE (status.has_value() && exitedCleanly (*status));

    // Tab entered at Clock, and Down moved it one item: Live to Host.
    EXPECT_EQ (savedValue (app, "clock"), 1.0);
}
