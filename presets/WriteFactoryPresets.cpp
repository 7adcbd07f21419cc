// Writes the factory presets' files from the table in FactoryPresets.h, each
// block made by the processor's own getStateInformation for the preset's values:
//   <out>/vst3/<name>.vstpreset       for ~/.vst3/presets/DAVU/The Orvanti/ and its kin
//   <out>/lv2/presets.ttl             for the LV2 bundle, with
//   <out>/lv2/manifest-presets.ttl    the entries its manifest.ttl gains
//   <out>/standalone/<name>.orvanti   the bare blocks, which the app's "Load a saved state..." reads
//
// Usage: orvanti_write_presets <out folder>

#include "PresetFormats.h"
#include "plugin/OrvantiProcessor.h"

#include <iostream>

namespace
{
[[noreturn]] void fail (const juce::String& message)
{
    std::cerr << "orvanti_write_presets: " << message << std::endl;
    std::exit (1);
}

juce::RangedAudioParameter& parameterWithId (juce::AudioProcessor& processor, const juce::String& id)
{
    for (auto* parameter : processor.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter); ranged != nullptr && ranged->getParameterID() == id)
            return *ranged;

    fail ("the processor has no parameter " + id);
}

/** The block the processor saves with the preset's values, set as a host sets them. */
juce::MemoryBlock stateBlock (const FactoryPresets::Preset& preset)
{
    OrvantiProcessor processor;

    for (const auto& [id, value] : FactoryPresets::valuesOf (preset))
    {
        auto& parameter = parameterWithId (processor, id);
        parameter.setValueNotifyingHost (parameter.convertTo0to1 (value));

        if (! juce::exactlyEqual (parameter.convertFrom0to1 (parameter.getValue()), value))
            fail (juce::String (preset.name) + ": " + id + " cannot hold " + juce::String (value));
    }

    juce::MemoryBlock block;
    processor.getStateInformation (block);
    return block;
}

/** The component's class ID as the VST3 preset format writes it: its 16 bytes in
    hex, as the SDK's FUID::toString gives them where the ID is not COM-ordered
    (JUCE lays the ID's bytes out so that every platform reads the same digits). */
juce::String componentClassId()
{
    const auto id = juce::VST3ClientExtensions::convertJucePluginId (JucePlugin_ManufacturerCode, JucePlugin_PluginCode, juce::VST3ClientExtensions::InterfaceType::component);
    return juce::String::toHexString (id.data(), (int) id.size(), 0).toUpperCase();
}

void write (const juce::File& file, const juce::MemoryBlock& data)
{
    if (! file.getParentDirectory().createDirectory() || ! file.replaceWithData (data.getData(), data.getSize()))
        fail ("cannot write " + file.getFullPathName());
}

void write (const juce::File& file, const juce::String& text)
{
    write (file, juce::MemoryBlock (text.toRawUTF8(), text.getNumBytesAsUTF8()));
}
} // namespace

int main (int argc, char** argv)
{
#if ! (JUCE_LINUX || JUCE_BSD)
    // On Windows JUCE orders the class ID's bytes for COM: the hex digits above would differ.
    static_assert (false, "the presets are generated on Linux");
#endif

    if (argc != 2)
        fail ("usage: orvanti_write_presets <out folder>");

    juce::ScopedJuceInitialiser_GUI juce;
    const auto out = juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]);

    // Only what this run writes stays: a preset renamed or dropped leaves no file behind.
    for (const auto* folder : { "vst3", "lv2", "standalone" })
        out.getChildFile (folder).deleteRecursively();

    juce::Array<juce::MemoryBlock> blocks;

    for (const auto& preset : FactoryPresets::all)
    {
        const auto block = stateBlock (preset);
        const juce::String fileName (preset.name);
        write (out.getChildFile ("vst3").getChildFile (fileName + ".vstpreset"), PresetFormats::vst3PresetFile (componentClassId(), PresetFormats::vst3ComponentState (block)));
        write (out.getChildFile ("standalone").getChildFile (fileName + ".orvanti"), block);
        blocks.add (block);
    }

    const auto lv2 = PresetFormats::lv2Presets (JucePlugin_LV2URI, blocks);
    write (out.getChildFile ("lv2").getChildFile ("presets.ttl"), lv2.presetsTtl);
    write (out.getChildFile ("lv2").getChildFile ("manifest-presets.ttl"), lv2.manifestEntries);
    return 0;
}
