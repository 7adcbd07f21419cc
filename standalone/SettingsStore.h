#pragma once

// The app's settings, in JUCE's PropertiesFile XML, kept here rather than in a
// PropertiesFile because that class reads its file by path, unbounded and
// blocking, and says nothing when a save fails. The file is read once, by the
// caller, through SettingsFileCheck; saving writes beside the file's target
// and renames, so that a failed save leaves the old file whole and a settings
// path that is a symbolic link (a dotfile manager's) stays one.

#include <juce_data_structures/juce_data_structures.h>
#include <juce_events/juce_events.h>

#include <functional>

class SettingsStore final : public juce::PropertySet, private juce::Timer
{
public:
    using Report = std::function<void (const juce::String& line)>;

    /** Settings for `file`, starting empty; with no file they are kept in
        memory only. `report` is told, once, when they cannot be saved. */
    SettingsStore (juce::File file, Report report);
    ~SettingsStore() override;

    /** Takes the values of a settings root as PropertiesFile reads them: each
        VALUE's "val" attribute, or its first child element as text. */
    void restore (const juce::XmlElement& settingsRoot);

    /** Reports now when the file could not be saved (a read-only folder or
        file), rather than on quitting. */
    void reportIfUnsaveable();

    /** Saves when something changed since the last save; false when that failed. */
    bool saveIfNeeded();

private:
    void propertyChanged() override;
    void timerCallback() override;

    bool save();
    void reportOnce (const juce::String& problem);

    const juce::File file;
    const Report report;
    bool needsSaving = false;
    bool reported = false;

    JUCE_DECLARE_NON_COPYABLE (SettingsStore)
};
