#pragma once

// Where the app keeps its settings: JUCE's standalone convention,
// "~/.config/<name>.settings".

#include <juce_data_structures/juce_data_structures.h>

namespace SettingsLocation
{
inline juce::File file()
{
    juce::PropertiesFile::Options options;
    options.applicationName = juce::CharPointer_UTF8 (JucePlugin_Name);
    options.filenameSuffix = ".settings";
    options.osxLibrarySubFolder = "Application Support";
    options.folderName = "~/.config";
    return options.getDefaultFile();
}
} // namespace SettingsLocation
