/*
 * Talks to the built module through the raw VST3 interfaces instead of JUCE's hosting classes, so
 * IDs, flags, units and views can be checked directly. Each test loads the module, makes a plug-in
 * from it and asks its component (buses, state) or its controller (parameters, units, editor
 * view). In the state test changes go in through processing, the component saves them, and a
 * second plug-in gets the saved bytes twice, once through each of the two interfaces.
 */
#include "Vst3Module.h"
#include "support/ExpectedParameters.h"
#include "support/HostedVst3.h"

#include <gtest/gtest.h>

using namespace Steinberg;

namespace
{
// The VST3 client's fixed ID for the bypass switch it adds: 'byps'.
constexpr Vst::ParamID wrapperBypassId = 0x62797073;

// The component's saved state as raw bytes. A refused getState fails the test but does not stop
// it; the caller then gets whatever was written.
std::vector<char> componentState (Vst3::Plugin& plugin)
{
    RawVst3::Stream stream;
    EXPECT_EQ (plugin.component->getState (&stream), kResultOk);
    return stream.bytes;
}
} // namespace

TEST (Vst3Controller, ExposesTheParametersInOrderUnderHashedIdsThenTheBypass)
{
    // Declared before the plug-in and so destroyed after it: the module's code has to stay loaded
    // until the plug-in has released its objects.
    Vst3::Module module (HostedVst3::moduleFile());
    Vst3::Plugin plugin (module);
    ASSERT_TRUE (plugin.controller);

    const auto expected = expectedParameters();
    ASSERT_EQ (plugin.controller->getParameterCount(), (int32) expected.size() + 1) << "the 23 parameters and the bypass, no program parameter";

    for (size_t i = 0; i < expected.size(); ++i)
    {
        const auto& e = expected[i];
        SCOPED_TRACE (e.id);

        Vst::ParameterInfo info {};
        ASSERT_EQ (plugin.controller->getParameterInfo ((int32) i, info), kResultOk);

        // Hosts store automation under these IDs, so they have to follow from the text ID. A
        // positional ID would shift as soon as a parameter was inserted before it.
        EXPECT_EQ (info.id, RawVst3::parameterId (e.id.toRawUTF8()));
        EXPECT_NE (info.id, (Vst::ParamID) i) << "positional ID";
        EXPECT_EQ (Vst3::toString (info.title), e.title);
        EXPECT_EQ (Vst3::toString (info.units), "");
        EXPECT_NEAR (info.defaultNormalizedValue, e.defaultNormalised(), 1e-6);
        EXPECT_NEAR (plugin.controller->getParamNormalized (info.id), e.defaultNormalised(), 1e-6);
        if (e.isChoice())
        {
            // VST3 counts the steps between values, not the values: a choice of 3 items has a
            // stepCount of 2.
            EXPECT_EQ (info.stepCount, e.items.size() - 1);
        }

        EXPECT_NE (info.flags & Vst::ParameterInfo::kCanAutomate, 0);
        // Masks three flags at once; 0 means that none of them is set.
        EXPECT_EQ (info.flags & (Vst::ParameterInfo::kIsBypass | Vst::ParameterInfo::kIsProgramChange | Vst::ParameterInfo::kIsReadOnly), 0);
        EXPECT_EQ (info.unitId, Vst::kRootUnitId);
    }

    Vst::ParameterInfo bypass {};
    // The 23 parameters take indices 0 to 22, so the bypass is at index 23.
    ASSERT_EQ (plugin.controller->getParameterInfo ((int32) expected.size(), bypass), kResultOk);
    EXPECT_EQ (Vst3::toString (bypass.title), "Bypass");
    EXPECT_EQ (bypass.id, wrapperBypassId);
    EXPECT_NE (bypass.flags & Vst::ParameterInfo::kIsBypass, 0);
    // One step leaves two values, 0 and 1: a switch.
    EXPECT_EQ (bypass.stepCount, 1);
    EXPECT_EQ (bypass.defaultNormalizedValue, 0.0);
}

TEST (Vst3Controller, HasOneRootUnitWithOneFactoryPresetsListOfOneUnnamedProgram)
{
    Vst3::Module module (HostedVst3::moduleFile());
    Vst3::Plugin plugin (module);
    // Units and program lists sit behind a second interface, which is queried from the controller.
    auto units = plugin.controller.query<Vst::IUnitInfo> (Vst::IUnitInfo_iid);
    ASSERT_TRUE (units);

    ASSERT_EQ (units->getUnitCount(), 1);
    Vst::UnitInfo unit {};
    ASSERT_EQ (units->getUnitInfo (0, unit), kResultOk);
    EXPECT_EQ (unit.id, Vst::kRootUnitId);
    EXPECT_EQ (unit.parentUnitId, Vst::kNoParentUnitId);
    EXPECT_EQ (Vst3::toString (unit.name), "Root Unit");

    ASSERT_EQ (units->getProgramListCount(), 1);
    Vst::ProgramListInfo list {};
    ASSERT_EQ (units->getProgramListInfo (0, list), kResultOk);
    EXPECT_EQ (Vst3::toString (list.name), "Factory Presets");
    EXPECT_EQ (list.programCount, 1);
    // The root unit has to point at this list, or a host could not tell which unit the programs
    // belong to.
    EXPECT_EQ (unit.programListId, list.id);

    Vst::String128 name {};
    // Without this mark the buffer would be empty from the start, and the check below would pass
    // even if the call wrote nothing.
    name[0] = u'?';
    units->getProgramName (list.id, 0, name);
    EXPECT_EQ (Vst3::toString (name), "");
}

TEST (Vst3Component, HasOneAudioBusEachWayAndNoEventBuses)
{
    Vst3::Module module (HostedVst3::moduleFile());
    Vst3::Plugin plugin (module);
    ASSERT_TRUE (plugin.component);

    EXPECT_EQ (plugin.component->getBusCount (Vst::kEvent, Vst::kInput), 0);
    EXPECT_EQ (plugin.component->getBusCount (Vst::kEvent, Vst::kOutput), 0);
    ASSERT_EQ (plugin.component->getBusCount (Vst::kAudio, Vst::kInput), 1);
    ASSERT_EQ (plugin.component->getBusCount (Vst::kAudio, Vst::kOutput), 1);

    const std::pair<Vst::BusDirection, const char*> buses[] { { Vst::kInput, "Guitar" }, { Vst::kOutput, "Output" } };
    // Index 0 is enough for each direction, as the assertions above require exactly one audio bus
    // each way.
    for (const auto& [direction, name] : buses)
    {
        Vst::BusInfo info {};
        ASSERT_EQ (plugin.component->getBusInfo (Vst::kAudio, direction, 0, info), kResultOk);
        EXPECT_EQ (Vst3::toString (info.name), name);
        EXPECT_EQ (info.channelCount, 2) << name;
        EXPECT_EQ (info.busType, Vst::kMain) << name;
        EXPECT_NE (info.flags & Vst::BusInfo::kDefaultActive, 0u) << name;
    }
}

TEST (Vst3Component, StateRoundTripsIntoAFreshInstanceWithTheBypass)
{
    Vst3::Module module (HostedVst3::moduleFile());
    const auto tempoId = RawVst3::parameterId ("tempo");
    const auto step3Id = RawVst3::parameterId ("step3");
    const double tempoNormalised = (97.5 - 30.0) / 210.0;

    std::vector<char> saved;
    {
        Vst3::Plugin source (module);
        const auto defaults = componentState (source);
        // All three values are normalised: step3 at 1.0 is the last of its choices, and the tempo
        // is 67.5 / 210, about 0.3214.
        source.processChanges ({ { wrapperBypassId, 1.0 }, { tempoId, tempoNormalised }, { step3Id, 1.0 } });
        saved = componentState (source);
        // Shows that the changes reached the component; otherwise the round trip below would only
        // compare defaults.
        EXPECT_NE (saved, defaults);

        // The processor's block comes first: the framework's binary XML, schema 2.
        const auto xml = juce::AudioProcessor::getXmlFromBinary (saved.data(), (int) saved.size());
        ASSERT_NE (xml, nullptr);
        EXPECT_TRUE (xml->hasTagName ("Orvanti"));
        EXPECT_EQ (xml->getIntAttribute ("schemaVersion"), 2);
    }

    Vst3::Plugin restored (module);
    RawVst3::Stream stream (saved);
    ASSERT_EQ (restored.component->setState (&stream), kResultOk);
    // The component's read has moved the stream's position, so without the rewind the controller
    // would start reading where the component stopped.
    stream.rewind();
    ASSERT_EQ (restored.controller->setComponentState (&stream), kResultOk);

    // Compares the component by its bytes; the lines after it ask the controller, which was
    // restored by a call of its own.
    EXPECT_EQ (componentState (restored), saved);
    EXPECT_EQ (restored.controller->getParamNormalized (wrapperBypassId), 1.0);
    EXPECT_NEAR (restored.controller->getParamNormalized (tempoId), tempoNormalised, 1e-6);
    EXPECT_EQ (restored.controller->getParamNormalized (step3Id), 1.0);
}

TEST (Vst3Controller, CreatesAViewForTheEditorTypeOnlyOneAtATime)
{
    Vst3::Module module (HostedVst3::moduleFile());
    Vst3::Plugin plugin (module);
    ASSERT_TRUE (plugin.controller);

    // Any name but the editor's has to give no view, and a null name must be refused in the same
    // way.
    EXPECT_EQ (plugin.controller->createView ("settings"), nullptr);
    EXPECT_EQ (plugin.controller->createView (""), nullptr);
    EXPECT_EQ (plugin.controller->createView (nullptr), nullptr);

    {
        // Holds the view for this block only. Its release at the closing brace has to free the
        // place for the view reopened below.
        Vst3::Ptr<IPlugView> view (plugin.controller->createView (Vst::ViewType::kEditor));
        ASSERT_TRUE (view);

        ViewRect size;
        ASSERT_EQ (view->getSize (&size), kResultOk);
        EXPECT_EQ (size.getWidth(), 880);
        EXPECT_EQ (size.getHeight(), 510);
        // kResultFalse is the interface's plain "no", not an error code.
        EXPECT_EQ (view->canResize(), kResultFalse);

        EXPECT_EQ (plugin.controller->createView (Vst::ViewType::kEditor), nullptr) << "a second editor while one is open";
    }

    Vst3::Ptr<IPlugView> reopened (plugin.controller->createView (Vst::ViewType::kEditor));
    EXPECT_TRUE (reopened);
}
