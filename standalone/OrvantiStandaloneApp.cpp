// The Standalone app: JUCE's standalone window and plug-in holder around the
// plug-in, with two changes to JUCE's default app for a guitar effect:
// - On the first launch the audio input is live. JUCE mutes it until the user
//   finds the toggle in Options > Audio/MIDI Settings, which would leave a
//   guitarist plugged into an instrument input with a silent app; the toggle
//   stays there, and the choice made is kept in the app's settings file.
// - SIGTERM (a session manager, `kill`) quits the way the window's close button
//   does, and every way out saves the audio device, the mute choice and the
//   plug-in state.
// And one guard: the settings file is checked before JUCE reads it. One that
// cannot be read is moved aside, never lost, and the app starts with defaults;
// saved values that JUCE would decode or parse unsafely are dropped.

#include <juce_audio_plugin_client/detail/juce_CheckSettingMacros.h>
#include <juce_audio_plugin_client/detail/juce_IncludeModuleHeaders.h>

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_gui_extra/juce_gui_extra.h>

#include <juce_audio_plugin_client/Standalone/juce_StandaloneFilterWindow.h>

#include "KeyboardFocusWindow.h"
#include "SettingsFileCheck.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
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
    OrvantiStandaloneApp()
    {
        settingsOptions.applicationName = juce::CharPointer_UTF8 (JucePlugin_Name);
        settingsOptions.filenameSuffix = ".settings";
        settingsOptions.osxLibrarySubFolder = "Application Support";
        settingsOptions.folderName = "~/.config";
    }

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
        const auto firstLaunch = ! settingsOptions.getDefaultFile().exists();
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
        mainWindow = std::make_unique<KeyboardFocusWindow> (getApplicationName(), background, std::move (holder));
        mainWindow->setVisible (true);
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
    static void report (const juce::String& line)
    {
        std::fputs ((juce::String (juce::CharPointer_UTF8 (JucePlugin_Name)) + ": " + line + "\n").toRawUTF8(), stderr);
    }

    void openSettings()
    {
        const auto file = settingsOptions.getDefaultFile();
        const auto path = "\"" + file.getFullPathName() + "\"";

        if (file.exists() && ! SettingsFileCheck::isReadable (file))
        {
            const auto aside = SettingsFileCheck::moveAside (file, juce::Time::getCurrentTime());
            const auto moveError = errno;

            if (aside == juce::File())
            {
                // JUCE must not read it, and should not replace it: this run keeps
                // its settings in memory only.
                report ("cannot read the settings file " + path + " nor move it aside (" + juce::String (std::strerror (moveError))
                        + "); starting with default settings, which will not be saved.");
                settings = std::make_unique<juce::PropertiesFile> (juce::File(), settingsOptions);
                return;
            }

            report ("cannot read the settings file " + path + "; it is kept as \"" + aside.getFullPathName()
                    + "\", and the app starts with default settings, the audio input muted.");
        }

        settings = std::make_unique<juce::PropertiesFile> (settingsOptions);

        for (const auto& key : SettingsFileCheck::removeUnsafeValues (*settings))
            report (key == SettingsFileCheck::pluginStateKey
                        ? "the plug-in state saved in " + path + " is not one this app writes; the plug-in starts at its defaults."
                        : "the setting \"" + key + "\" in " + path + " is not one this app writes; it is left out.");
    }

    juce::PropertiesFile::Options settingsOptions;
    std::unique_ptr<juce::PropertiesFile> settings;
    std::unique_ptr<juce::StandaloneFilterWindow> mainWindow;
    std::unique_ptr<juce::StandalonePluginHolder> pluginHolder;
};
} // namespace

JUCE_CREATE_APPLICATION_DEFINE (OrvantiStandaloneApp)
