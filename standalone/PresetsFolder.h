#pragma once

// Where the app's factory presets are, and where "Load a saved state..." opens.

#include <juce_core/juce_core.h>

namespace PresetsFolder
{
/** The presets' folder of the app whose real file is `app`: "presets" beside it
    (the tarball, the build), else share/the-orvanti/presets beside its folder
    (/usr/bin with /usr/share, ~/.local/bin with ~/.local/share). Nothing when
    neither is a folder. */
juce::File find (const juce::File& app);

/** Where the load dialog opens: at the state file the user last loaded or saved
    (`lastStateFile`, as the app's settings keep it), once there is one; before
    that in the presets folder, if there is one; else at `otherwise`. */
juce::File loadDialogStart (const juce::String& lastStateFile, const juce::File& presets, const juce::File& otherwise);
} // namespace PresetsFolder
