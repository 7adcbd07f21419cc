#pragma once

// Checks of the app's settings file before the framework reads it. The file is
// JUCE's PropertiesFile XML, which JUCE reads unguarded at start-up, starts
// empty from when it cannot parse it (and overwrites it later), and partly
// reads again as XML or base64 text: a broken or hostile file must neither
// crash the app nor be lost.

#include <juce_data_structures/juce_data_structures.h>

#include <memory>

namespace SettingsFileCheck
{
struct Reading
{
    std::unique_ptr<juce::XmlElement> settings; // the settings root, or null
    juce::String problem;                       // why it is null, for a message
};

/** The file's settings, read once (BoundedRead::readRegularFile) and parsed
    from memory, when it is what this app writes as far as reading goes: a
    regular file within the state size limit, no zero byte, passing the state
    guard's XML check, and parsing to JUCE's settings root. */
Reading read (const juce::File& settingsFile);

/** Moves the file beside itself as "<name>.unreadable-YYYYMMDD-HHMMSS" (local
    time), adding "-2", "-3" ... rather than replacing an existing file. The
    file's new place, or an empty File when it could not be moved. */
juce::File moveAside (const juce::File& settingsFile, juce::Time now);

/** Removes the values that the framework would decode or parse unsafely: a
    saved plug-in state ("filterState") that is not base64 text the guard
    accepts, and any value holding markup that the state guard refuses (the
    standalone holder parses "audioSetup", and PropertiesFile every value on
    saving). Returns the keys removed. */
juce::StringArray removeUnsafeValues (juce::PropertySet& settings);

/** The key under which JUCE's standalone holder keeps the plug-in's state. */
constexpr auto pluginStateKey = "filterState";
} // namespace SettingsFileCheck
