#include "Vst3Module.h"
#include "presets/FactoryPresets.h"
#include "support/ExpectedParameters.h"
#include "support/HostedVst3.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>

// The factory presets' .vstpreset files as hosts read them: the file format read
// here from its description, then the component state restored through the raw
// interfaces (setState on the component, setComponentState on the controller, as
// hosts do), and the whole file through the SDK's own reader in JUCE's hosting.

using namespace Steinberg;

namespace
{
juce::File presetFile (const FactoryPresets::Preset& preset)
{
    return juce::File (ORVANTI_PRESETS_DIR).getChildFile ("vst3").getChildFile (juce::String (preset.name) + ".vstpreset");
}

struct PresetFileContents
{
    juce::String classId;
    std::vector<char> componentState;
};

template <typename Word>
Word readLittleEndian (const juce::MemoryBlock& data, size_t at)
{
    Word word = 0;
    for (size_t i = 0; i < sizeof (Word); ++i)
        word |= (Word) ((Word) (uint8_t) data[at + i] << (8 * i));
    return word;
}

/** The header ("VST3", version 1, 32 ASCII digits of class ID, the list's offset)
    and the chunk list ("List", a count, then ID, offset and size of each chunk),
    every chunk within the file between header and list; the one chunk must be
    the component's state ("Comp"). Nothing when any of it is wrong. */
std::optional<PresetFileContents> parse (const juce::MemoryBlock& data)
{
    constexpr size_t headerSize = 48;
    const auto size = data.getSize();
    const auto text = [&data] (size_t at, size_t length)
    { return juce::String (juce::CharPointer_ASCII (static_cast<const char*> (data.getData()) + at), length); };

    if (size < headerSize || text (0, 4) != "VST3" || readLittleEndian<int32_t> (data, 4) != 1)
        return {};

    PresetFileContents contents { text (8, 32), {} };
    const auto listOffset = readLittleEndian<uint64_t> (data, 40);

    if (! contents.classId.containsOnly ("0123456789ABCDEF") || contents.classId.length() != 32)
        return {};

    if (listOffset < headerSize || listOffset + 8 > size || text ((size_t) listOffset, 4) != "List")
        return {};

    const auto count = readLittleEndian<int32_t> (data, (size_t) listOffset + 4);

    if (count != 1 || listOffset + 8 + 20 != size)
        return {};

    const auto entry = (size_t) listOffset + 8;
    const auto offset = readLittleEndian<uint64_t> (data, entry + 4), length = readLittleEndian<uint64_t> (data, entry + 12);

    if (text (entry, 4) != "Comp" || offset < headerSize || offset + length > listOffset)
        return {};

    const auto* begin = static_cast<const char*> (data.getData()) + offset;
    contents.componentState.assign (begin, begin + length);
    return contents;
}

/** The preset's value of each parameter, as the host's normalised value. */
std::vector<std::pair<ExpectedParameter, double>> expectedNormalised (const FactoryPresets::Preset& preset)
{
    std::vector<std::pair<ExpectedParameter, double>> values;
    for (const auto& [id, value] : FactoryPresets::valuesOf (preset))
    {
        const auto e = expectedParameterWithId (id);
        EXPECT_TRUE (e.has_value()) << id;
        if (e)
            values.emplace_back (*e, e->normalised (value));
    }
    EXPECT_EQ (values.size(), 23u);
    return values;
}

/** A component handler that, like Ardour's, may not be re-entered from inside
    setComponentState (Ardour 7.3 holds a lock there that its restartComponent
    takes: it hangs). It notes each restart and the controller's values of the
    given parameters at that moment, as a host re-reads them then. */
struct StrictComponentHandler final : RawVst3::Unknown<Vst::IComponentHandler>
{
    StrictComponentHandler (Vst::IEditController& c, std::vector<Vst::ParamID> ids)
        : controller (c)
        , watched (std::move (ids))
    {
    }

    Vst::IEditController& controller;
    const std::vector<Vst::ParamID> watched;
    bool insideSetComponentState = false;
    std::vector<int32> restarts;
    std::vector<double> valuesAtLastRestart;

    tresult PLUGIN_API beginEdit (Vst::ParamID) override { return kResultOk; }
    tresult PLUGIN_API performEdit (Vst::ParamID, Vst::ParamValue) override { return kResultOk; }
    tresult PLUGIN_API endEdit (Vst::ParamID) override { return kResultOk; }
    tresult PLUGIN_API restartComponent (int32 flags) override
    {
        if (insideSetComponentState)
            ADD_FAILURE() << "restartComponent (" << flags << ") from inside setComponentState";
        restarts.push_back (flags);
        valuesAtLastRestart.clear();
        for (const auto id : watched)
            valuesAtLastRestart.push_back (controller.getParamNormalized (id));
        return kResultOk;
    }
};
} // namespace

TEST (Vst3Presets, EveryPresetFileCarriesTheComponentsClassAndTheStateThePluginSavesForItsValues)
{
    Vst3::Module module (HostedVst3::moduleFile());
    TUID componentId {};
    ASSERT_TRUE (module.findClass (kVstAudioEffectClass, componentId));

    juce::Array<juce::File> files;
    juce::File (ORVANTI_PRESETS_DIR).getChildFile ("vst3").findChildFiles (files, juce::File::findFiles, false);
    EXPECT_EQ (files.size(), (int) FactoryPresets::all.size()) << "one file per preset, none other";

    for (const auto& preset : FactoryPresets::all)
    {
        SCOPED_TRACE (preset.name);
        juce::MemoryBlock data;
        ASSERT_TRUE (presetFile (preset).loadFileAsData (data));
        const auto contents = parse (data);
        ASSERT_TRUE (contents.has_value()) << "not a preset file of one component state";
        EXPECT_EQ (contents->classId, Vst3::toHex (componentId));

        // Restored, the component saves the same bytes again (the block and the wrapper's
        // trailer), and the controller, given that state as hosts give it, shows the values.
        Vst3::Plugin plugin (module);
        RawVst3::Stream chunk (contents->componentState);
        ASSERT_EQ (plugin.component->setState (&chunk), kResultOk);
        RawVst3::Stream saved;
        ASSERT_EQ (plugin.component->getState (&saved), kResultOk);
        EXPECT_EQ (saved.bytes, contents->componentState);

        saved.rewind();
        ASSERT_EQ (plugin.controller->setComponentState (&saved), kResultOk);
        for (const auto& [e, normalised] : expectedNormalised (preset))
            EXPECT_NEAR (plugin.controller->getParamNormalized (RawVst3::parameterId (e.id.toRawUTF8())), normalised, 1e-6) << e.id;

        constexpr Vst::ParamID wrapperBypassId = 0x62797073; // 'byps', the client's own switch
        EXPECT_EQ (plugin.controller->getParamNormalized (wrapperBypassId), 0.0) << "a preset that bypasses the plug-in";
    }
}

TEST (Vst3Presets, JucesHostingLoadsEveryPresetFileThroughTheSdksReader)
{
    for (const auto& preset : FactoryPresets::all)
    {
        SCOPED_TRACE (preset.name);
        auto plugin = HostedVst3::create();
        ASSERT_NE (plugin, nullptr);
        juce::MemoryBlock data;
        ASSERT_TRUE (presetFile (preset).loadFileAsData (data));
        struct SetPreset final : juce::ExtensionsVisitor
        {
            explicit SetPreset (const juce::MemoryBlock& d)
                : file (d)
            {
            }
            void visitVST3Client (const VST3Client& client) override { loaded = client.setPreset (file); }
            const juce::MemoryBlock& file;
            bool loaded = false;
        } setPreset (data);
        plugin->getExtensions (setPreset);
        ASSERT_TRUE (setPreset.loaded) << "header, class ID or chunk list refused";

        // What the processor holds now is the preset: its saved state restores its values elsewhere.
        juce::MemoryBlock state;
        plugin->getStateInformation (state);
        auto other = HostedVst3::create();
        ASSERT_NE (other, nullptr);
        other->setStateInformation (state.getData(), (int) state.getSize());
        for (const auto& [e, normalised] : expectedNormalised (preset))
            if (auto* p = HostedVst3::parameterNamed (*other, e.title))
            {
                EXPECT_NEAR (p->getValue(), normalised, 1e-6) << e.id;
            }
            else
                ADD_FAILURE() << "no parameter " << e.title;
    }
}

TEST (Vst3Presets, LoadingAPresetAnnouncesItsValuesFromTheMessageLoopOnceSetComponentStateHasReturned)
{
    // A host that hands the module its run loop, as JUCE's hosting does: the module's
    // message thread is then this one, and its messages wait for the loop's passes.
    Vst3::RunLoopHost host;
    Vst3::Module module (HostedVst3::moduleFile());
    auto factory = module.factory3();
    ASSERT_TRUE (factory);
    ASSERT_EQ (factory->setHostContext (host.context()), kResultOk);
    Vst3::Plugin plugin (module, host.context());
    ASSERT_TRUE (plugin.controller);

    const auto& preset = *std::find_if (FactoryPresets::all.begin(), FactoryPresets::all.end(), [] (const auto& p)
        { return juce::String (p.name) == "Gallop"; });
    const auto expected = expectedNormalised (preset);
    std::vector<Vst::ParamID> ids;
    for (const auto& [e, normalised] : expected)
        ids.push_back (RawVst3::parameterId (e.id.toRawUTF8()));

    // The preset differs from the defaults the controller shows now, so the values checked below are its.
    const auto differsFromDefault = [] (const auto& entry)
    { return std::abs (entry.second - entry.first.defaultNormalised()) > 1e-6; };
    ASSERT_TRUE (std::any_of (expected.begin(), expected.end(), differsFromDefault));

    StrictComponentHandler handler (*plugin.controller.get(), ids);
    ASSERT_EQ (plugin.controller->setComponentHandler (&handler), kResultOk);
    host.runOnePass(); // what the set-up's own state restore left pending
    handler.restarts.clear();

    juce::MemoryBlock data;
    ASSERT_TRUE (presetFile (preset).loadFileAsData (data));
    const auto contents = parse (data);
    ASSERT_TRUE (contents.has_value());
    RawVst3::Stream chunk (contents->componentState);
    ASSERT_EQ (plugin.component->setState (&chunk), kResultOk);
    chunk.rewind();
    handler.insideSetComponentState = true;
    ASSERT_EQ (plugin.controller->setComponentState (&chunk), kResultOk);
    handler.insideSetComponentState = false;

    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_NEAR (plugin.controller->getParamNormalized (ids[i]), expected[i].second, 1e-6) << "at once, " << expected[i].first.id;

    host.runOnePass();
    ASSERT_EQ (handler.restarts.size(), 1u) << "one announcement, from the first pass of the loop";
    EXPECT_NE (handler.restarts[0] & Vst::kParamValuesChanged, 0);
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_NEAR (handler.valuesAtLastRestart[i], expected[i].second, 1e-6) << "when announced, " << expected[i].first.id;

    plugin.controller->setComponentHandler (nullptr);
}
