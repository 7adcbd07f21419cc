// The Standalone app: JUCE's standalone window and plug-in holder around the
// plug-in, with two changes to JUCE's default app for a guitar effect:
// - On the first launch the audio input is live. JUCE mutes it until the user
//   finds the toggle in Options > Audio/MIDI Settings, which would leave a
//   guitarist plugged into an instrument input with a silent app; the toggle
//   stays there, and the choice made is kept in the app's settings file.
// - SIGTERM (a session manager, `kill`) quits the way the window's close button
//   does, and every way out saves the audio device, the mute choice and the
//   plug-in state.

#include <juce_audio_plugin_client/detail/juce_CheckSettingMacros.h>
#include <juce_audio_plugin_client/detail/juce_IncludeModuleHeaders.h>

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_gui_extra/juce_gui_extra.h>

#include <juce_audio_plugin_client/Standalone/juce_StandaloneFilterWindow.h>

#include <csignal>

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
        juce::PropertiesFile::Options options;
        options.applicationName = juce::CharPointer_UTF8 (JucePlugin_Name);
        options.filenameSuffix = ".settings";
        options.osxLibrarySubFolder = "Application Support";
        options.folderName = "~/.config";
        appProperties.setStorageParameters (options);
    }

    const juce::String getApplicationName() override { return juce::CharPointer_UTF8 (JucePlugin_Name); }
    const juce::String getApplicationVersion() override { return JucePlugin_VersionString; }
    bool moreThanOneInstanceAllowed() override { return true; }
    void anotherInstanceStarted (const juce::String&) override {}

    void initialise (const juce::String&) override
    {
        std::signal (SIGTERM, forwardTerminationToKeyboardBreak);

        auto* settings = appProperties.getUserSettings();
        const auto firstLaunch = ! settings->containsKey (muteSettingKey);

        auto holder = std::make_unique<juce::StandalonePluginHolder> (settings, false);
        if (firstLaunch)
            holder->getMuteInputValue().setValue (false);

        if (juce::Desktop::getInstance().getDisplays().displays.isEmpty())
        {
            pluginHolder = std::move (holder);
            return;
        }

        const auto background = juce::LookAndFeel::getDefaultLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId);
        mainWindow = std::make_unique<juce::StandaloneFilterWindow> (getApplicationName(), background, std::move (holder));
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
        appProperties.saveIfNeeded();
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
    // The key under which JUCE's plug-in holder keeps the mute choice.
    static constexpr auto muteSettingKey = "shouldMuteInput";

    juce::ApplicationProperties appProperties;
    std::unique_ptr<juce::StandaloneFilterWindow> mainWindow;
    std::unique_ptr<juce::StandalonePluginHolder> pluginHolder;
};
} // namespace

JUCE_CREATE_APPLICATION_DEFINE (OrvantiStandaloneApp)
