#pragma once

// JUCE's standalone window, with two changes:
// - its "Load a saved state..." reads through BoundedRead: JUCE's own reads the
//   picked file without limit (a link to /dev/zero), blocks on a named pipe, and
//   refuses without saying why; and it opens in the factory presets' folder until
//   the user has loaded or saved a state (JUCE's opens in ~/Documents);
// - the keyboard focus that JUCE gives the window itself when it becomes active
//   (where keys do nothing until a click) goes on to the editor (itself, not a
//   control), so Tab works at once. A focus that JUCE gives back to a control the
//   user had reached is left there.

#include <juce_audio_plugin_client/detail/juce_CheckSettingMacros.h>
#include <juce_audio_plugin_client/detail/juce_IncludeModuleHeaders.h>

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_gui_extra/juce_gui_extra.h>

#include <juce_audio_plugin_client/Standalone/juce_StandaloneFilterWindow.h>

class OrvantiStandaloneWindow final : public juce::StandaloneFilterWindow
{
public:
    using StandaloneFilterWindow::StandaloneFilterWindow;

    void focusGained (FocusChangeType) override
    {
        if (pluginHolder == nullptr || pluginHolder->processor == nullptr)
            return;

        if (auto* editor = pluginHolder->processor->getActiveEditor())
            editor->grabKeyboardFocus();
    }

private:
    // The Options button: JUCE's menu, with the loading of a state of our own.
    void buttonClicked (juce::Button*) override;
    static void menuItemChosen (int item, OrvantiStandaloneWindow* window);

    void askUserToLoadState();
    void loadState (const juce::File& file);
};
