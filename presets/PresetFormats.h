#pragma once

#include "FactoryPresets.h"

#include <juce_core/juce_core.h>

/** How each format carries a preset's state block, the processor's own
    getStateInformation for its values. */
namespace PresetFormats
{
/** The component state as the VST3 wrapper writes it from getState: the block,
    then the wrapper's trailer with its private data (the bypass switch, off),
    <zero word><private data><u64 size of the private data>JUCEPrivateData. */
juce::MemoryBlock vst3ComponentState (const juce::MemoryBlock& block);

/** A .vstpreset file: the header ("VST3", version 1, the component's class ID as
    32 ASCII hex digits, the chunk list's offset), the component state as the one
    chunk ("Comp"), and the chunk list. The edit controller keeps no state of its
    own, so there is no "Cont" chunk. */
juce::MemoryBlock vst3PresetFile (const juce::String& componentClassId, const juce::MemoryBlock& componentState);

/** The URI of a preset in the LV2 bundle: the plug-in's URI, "factory" and the
    name in lower case with '-' for spaces, clear of the URIs JUCE gives programs. */
juce::String lv2PresetUri (const juce::String& pluginUri, const FactoryPresets::Preset& preset);

/** The Turtle of every preset (presets.ttl): its label, comment and state, the
    block as the LV2 client stores it (base64 text under the plug-in's StateString
    key); and the manifest's entries that point hosts to it. */
struct Lv2Presets
{
    juce::String presetsTtl, manifestEntries;
};

Lv2Presets lv2Presets (const juce::String& pluginUri, const juce::Array<juce::MemoryBlock>& blocks);
} // namespace PresetFormats
