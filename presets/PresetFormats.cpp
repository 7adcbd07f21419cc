#include "PresetFormats.h"

#include <juce_data_structures/juce_data_structures.h>

namespace PresetFormats
{
namespace
{
    constexpr const char* privateDataId = "JUCEPrivateData";

    void writeChunkId (juce::MemoryOutputStream& out, const char* id) { out.write (id, 4); }

    /** A Turtle string literal's text. */
    juce::String quoted (const juce::String& text)
    {
        return "\"" + text.replace ("\\", "\\\\").replace ("\"", "\\\"") + "\"";
    }
} // namespace

juce::MemoryBlock vst3ComponentState (const juce::MemoryBlock& block)
{
    juce::MemoryOutputStream out;
    out << block;
    const auto trailerStart = out.getDataSize();
    out.writeInt64 (0);

    juce::ValueTree privateData (privateDataId);
    privateData.setProperty ("Bypass", juce::var (false), nullptr);
    privateData.writeToStream (out);

    out.writeInt64 ((juce::int64) (out.getDataSize() - trailerStart - sizeof (juce::int64)));
    out << privateDataId;
    return out.getMemoryBlock();
}

juce::MemoryBlock vst3PresetFile (const juce::String& componentClassId, const juce::MemoryBlock& componentState)
{
    jassert (componentClassId.length() == 32);

    constexpr juce::int64 headerSize = 4 + 4 + 32 + 8;
    const auto listOffset = headerSize + (juce::int64) componentState.getSize();

    // Little-endian throughout, as the SDK's PresetFile writes it.
    juce::MemoryOutputStream out;
    writeChunkId (out, "VST3");
    out.writeInt (1);
    out.write (componentClassId.toRawUTF8(), 32);
    out.writeInt64 (listOffset);
    out << componentState;

    writeChunkId (out, "List");
    out.writeInt (1);
    writeChunkId (out, "Comp");
    out.writeInt64 (headerSize);
    out.writeInt64 ((juce::int64) componentState.getSize());
    return out.getMemoryBlock();
}

juce::String lv2PresetUri (const juce::String& pluginUri, const FactoryPresets::Preset& preset)
{
    return pluginUri + ":factory:" + juce::String (preset.name).toLowerCase().replaceCharacter (' ', '-');
}

Lv2Presets lv2Presets (const juce::String& pluginUri, const juce::Array<juce::MemoryBlock>& blocks)
{
    jassert (blocks.size() == (int) FactoryPresets::all.size());

    const auto stateKey = "<" + pluginUri + ":StateString>";

    Lv2Presets result;
    auto& ttl = result.presetsTtl;
    auto& manifest = result.manifestEntries;

    ttl << "@prefix atom:  <http://lv2plug.in/ns/ext/atom#> .\n"
           "@prefix lv2:   <http://lv2plug.in/ns/lv2core#> .\n"
           "@prefix pset:  <http://lv2plug.in/ns/ext/presets#> .\n"
           "@prefix rdf:   <http://www.w3.org/1999/02/22-rdf-syntax-ns#> .\n"
           "@prefix rdfs:  <http://www.w3.org/2000/01/rdf-schema#> .\n"
           "@prefix state: <http://lv2plug.in/ns/ext/state#> .\n"
           "\n"
           "# The key under which the plug-in's LV2 client stores its state block.\n"
        << stateKey << "\n"
                       "\ta rdf:Property ;\n"
                       "\trdfs:label \"state block\" ;\n"
                       "\trdfs:range atom:String .\n";

    for (size_t i = 0; i < FactoryPresets::all.size(); ++i)
    {
        const auto& preset = FactoryPresets::all[i];
        const auto uri = "<" + lv2PresetUri (pluginUri, preset) + ">";

        ttl << "\n"
            << uri << "\n"
            << "\ta pset:Preset ;\n"
               "\tlv2:appliesTo <"
            << pluginUri << "> ;\n"
            << "\trdfs:label " << quoted (preset.name) << " ;\n"
            << "\trdfs:comment " << quoted (preset.description) << " ;\n"
            << "\tstate:state [\n"
               "\t\t"
            << stateKey << " " << quoted (blocks[(int) i].toBase64Encoding()) << "\n"
            << "\t] .\n";

        manifest << "\n"
                 << uri << "\n"
                 << "\ta pset:Preset ;\n"
                    "\tlv2:appliesTo <"
                 << pluginUri << "> ;\n"
                 << "\trdfs:seeAlso <presets.ttl> .\n";
    }

    return result;
}
} // namespace PresetFormats
