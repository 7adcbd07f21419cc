#pragma once

#include <juce_audio_plugin_client/Standalone/juce_StandaloneFilterWindow.h>

/** JUCE's standalone window, but the keyboard focus that JUCE gives the window
    itself when it becomes active (where keys do nothing until a click) goes on
    to the editor (itself, not a control), so Tab works at once. A focus that
    JUCE gives back to a control the user had reached is left there. */
class KeyboardFocusWindow final : public juce::StandaloneFilterWindow
{
public:
    using juce::StandaloneFilterWindow::StandaloneFilterWindow;

    void focusGained (FocusChangeType) override
    {
        if (pluginHolder == nullptr || pluginHolder->processor == nullptr)
            return;

        if (auto* editor = pluginHolder->processor->getActiveEditor())
            editor->grabKeyboardFocus();
    }
};
