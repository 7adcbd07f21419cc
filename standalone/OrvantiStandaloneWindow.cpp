#include "OrvantiStandaloneWindow.h"

#include "BoundedRead.h"
#include "ConsoleReport.h"
#include "PresetsFolder.h"
#include "plugin/StateBlockGuard.h"

namespace
{
// JUCE's item IDs, which its handleMenuResult takes.
enum MenuItem
{
    audioSettingsItem = 1,
    saveStateItem,
    loadStateItem,
    resetStateItem
};
} // namespace

void OrvantiStandaloneWindow::buttonClicked (juce::Button*)
{
    juce::PopupMenu m;
    m.addItem (audioSettingsItem, TRANS ("Audio/MIDI Settings..."));
    m.addSeparator();
    m.addItem (saveStateItem, TRANS ("Save current state..."));
    m.addItem (loadStateItem, TRANS ("Load a saved state..."));
    m.addSeparator();
    m.addItem (resetStateItem, TRANS ("Reset to default state"));

    m.showMenuAsync (juce::PopupMenu::Options(), juce::ModalCallbackFunction::forComponent (menuItemChosen, this));
}

void OrvantiStandaloneWindow::menuItemChosen (int item, OrvantiStandaloneWindow* window)
{
    if (window == nullptr || item == 0)
        return;

    if (item == loadStateItem)
        window->askUserToLoadState();
    else
        window->handleMenuResult (item);
}

void OrvantiStandaloneWindow::askUserToLoadState()
{
    auto& holder = *pluginHolder;
    const auto lastStateFile = holder.settings != nullptr ? holder.settings->getValue ("lastStateFile") : juce::String();
    const auto presets = PresetsFolder::find (juce::File::getSpecialLocation (juce::File::currentExecutableFile));
    const auto start = PresetsFolder::loadDialogStart (lastStateFile, presets, holder.getLastFile());
    holder.stateFileChooser = std::make_unique<juce::FileChooser> (TRANS ("Load a saved state"), start, juce::String());

    holder.stateFileChooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles, [this] (const juce::FileChooser& chooser)
        {
            if (chooser.getResult() == juce::File())
                return;
            pluginHolder->setLastFile (chooser);
            loadState (chooser.getResult()); });
}

void OrvantiStandaloneWindow::loadState (const juce::File& file)
{
    auto& holder = *pluginHolder;
    const auto read = BoundedRead::readRegularFile (file, (size_t) StateBlockGuard::maxBlockSize);

    if (read.ok())
    {
        holder.processor->setStateInformation (read.data.getData(), (int) read.data.getSize());
        return;
    }

    const auto why = "cannot load the state \"" + file.getFullPathName() + "\": " + read.problem + ".";
    ConsoleReport::line (why);
    holder.messageBox = juce::AlertWindow::showScopedAsync (juce::MessageBoxOptions::makeOptionsOk (juce::AlertWindow::WarningIcon, TRANS ("Error whilst loading"), why), nullptr);
}
