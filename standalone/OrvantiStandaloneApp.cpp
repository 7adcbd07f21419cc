// The Standalone app: JUCE's standalone window and plug-in holder around the
// plug-in, with these changes to JUCE's default app for a guitar effect:
// - On the first launch the audio input is live. JUCE mutes it until the user
//   finds the toggle in Options > Audio/MIDI Settings, which would leave a
//   guitarist plugged into an instrument input with a silent app; the toggle
//   stays there, and the choice made is kept in the app's settings file.
// - SIGTERM (a session manager, `kill`) quits the way the window's close button
//   does, and every way out saves the audio device, the mute choice and the
//   plug-in state.
// - --help and --version answer without a display, and without a usable
//   display the app says so and exits, where JUCE would run on unseen.
// And guards: the settings file is read once, bounded, and checked before JUCE
// sees its values. One that cannot be read is moved aside, never lost, and the
// app starts with defaults; saved values that JUCE would decode or parse
// unsafely are dropped; settings that cannot be saved are reported.

#include "OrvantiStandaloneWindow.h"

#include "CommandLine.h"
#include "ConsoleReport.h"
#include "DisplayCheck.h"
#include "SettingsFileCheck.h"
#include "SettingsLocation.h"
#include "SettingsStore.h"
#include "WindowIcon.h"

#include <cerrno>
#include <csignal>
#include <cstring>

namespace
{
// JUCE's standalone message loop ends cleanly on SIGINT (its keyboard-break
// handler); SIGTERM is passed on to it.
void forwardTerminationToKeyboardBreak (int)
{
    std::raise (SIGINT);
}

class OrvantiStandaloneApp final : public juce::JUCEApplication
{
public:
    const juce::String getApplicationName() override { return juce::CharPointer_UTF8 (JucePlugin_Name); }
    const juce::String getApplicationVersion() override { return JucePlugin_VersionString; }
    bool moreThanOneInstanceAllowed() override { return true; }
    void anotherInstanceStarted (const juce::String&) override {}

    void initialise (const juce::String&) override
    {
        std::signal (SIGTERM, forwardTerminationToKeyboardBreak);

        // Only with no settings file at all is this a first launch. After an
        // unreadable one the user's mute choice is unknown, and JUCE's muted
        // input is the safe guess.
        const auto firstLaunch = ! SettingsLocation::file().exists();
        openSettings();

        auto holder = std::make_unique<juce::StandalonePluginHolder> (settings.get(), false);
        if (firstLaunch)
            holder->getMuteInputValue().setValue (false);

        if (juce::Desktop::getInstance().getDisplays().displays.isEmpty())
        {
            pluginHolder = std::move (holder);
            return;
        }

        const auto background = juce::LookAndFeel::getDefaultLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId);
        mainWindow = std::make_unique<OrvantiStandaloneWindow> (getApplicationName(), background, std::move (holder));
        mainWindow->setVisible (true);

        // On the window itself (not the title bar JUCE draws), for the taskbar.
        if (auto* peer = mainWindow->getPeer())
            peer->setIcon (orvantiWindowIcon());
    }

    // Every way out (the close button, the quit command, SIGINT, SIGTERM) ends
    // here: the plug-in's state is saved with the rest of the settings.
    void shutdown() override
    {
        if (mainWindow != nullptr)
            mainWindow->pluginHolder->savePluginState();
        if (pluginHolder != nullptr)
            pluginHolder->savePluginState();

        pluginHolder = nullptr;
        mainWindow = nullptr;
        if (settings != nullptr)
            settings->saveIfNeeded();
    }

    void systemRequestedQuit() override
    {
        // An open dialog (the audio settings) closes first, as in JUCE's app.
        if (! juce::ModalComponentManager::getInstance()->cancelAllModalComponents())
        {
            quit();
            return;
        }

        juce::Timer::callAfterDelay (100, []
            { JUCEApplicationBase::getInstance()->systemRequestedQuit(); });
    }

private:
    void openSettings()
    {
        const auto file = SettingsLocation::file();
        const auto path = "\"" + file.getFullPathName() + "\"";
        SettingsFileCheck::Reading reading;

        if (file.exists())
            reading = SettingsFileCheck::read (file);

        if (file.exists() && reading.settings == nullptr)
        {
            // The path itself is moved (a symbolic link, not what it names).
            const auto aside = SettingsFileCheck::moveAside (file, juce::Time::getCurrentTime());
            const auto moveError = errno;

            if (aside == juce::File())
            {
                // JUCE must not read it, and should not replace it: this run keeps
                // its settings in memory only.
                ConsoleReport::line ("cannot read the settings file " + path + " (" + reading.problem + ") nor move it aside (" + juce::String (std::strerror (moveError))
                                     + "); starting with default settings, which will not be saved.");
                settings = std::make_unique<SettingsStore> (juce::File(), ConsoleReport::line);
                return;
            }

            ConsoleReport::line ("cannot read the settings file " + path + " (" + reading.problem + "); it is kept as \"" + aside.getFullPathName()
                                 + "\", and the app starts with default settings, the audio input muted.");
        }

        settings = std::make_unique<SettingsStore> (file, ConsoleReport::line);
        if (reading.settings != nullptr)
            settings->restore (*reading.settings);
        settings->reportIfUnsaveable();

        for (const auto& key : SettingsFileCheck::removeUnsafeValues (*settings))
            ConsoleReport::line (key == SettingsFileCheck::pluginStateKey
                                     ? "the plug-in state saved in " + path + " is not one this app writes; the plug-in starts at its defaults."
                                     : "the setting \"" + key + "\" in " + path + " is not one this app writes; it is left out.");
    }

    std::unique_ptr<SettingsStore> settings;
    std::unique_ptr<OrvantiStandaloneWindow> mainWindow;
    std::unique_ptr<juce::StandalonePluginHolder> pluginHolder;
};
} // namespace

JUCE_CREATE_APPLICATION_DEFINE (OrvantiStandaloneApp)

// Before JUCE starts: the arguments that print and exit, then the display.
int main (int argc, char* argv[])
{
    if (const auto status = CommandLine::handle (argc, argv))
        return *status;

    if (const auto problem = DisplayCheck::problem(); ! problem.empty())
    {
        ConsoleReport::line (juce::String (problem) + "; the app needs an X display (see --help).");
        return 1;
    }

    juce::JUCEApplicationBase::createInstance = &juce_CreateApplication;
    return juce::JUCEApplicationBase::main (argc, (const char**) argv);
}
