#include "PresetsFolder.h"

namespace PresetsFolder
{
juce::File find (const juce::File& app)
{
    const auto folder = app.getParentDirectory();

    for (const auto& candidate : { folder.getChildFile ("presets"), folder.getSiblingFile ("share").getChildFile ("the-orvanti").getChildFile ("presets") })
        if (candidate.isDirectory())
            return candidate;

    return {};
}

juce::File loadDialogStart (const juce::String& lastStateFile, const juce::File& presets, const juce::File& otherwise)
{
    if (juce::File::isAbsolutePath (lastStateFile))
        return juce::File (lastStateFile);

    return presets != juce::File() ? presets : otherwise;
}
} // namespace PresetsFolder
