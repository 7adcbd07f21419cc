#include "support/ExpectedParameters.h"
#include "support/FormatTestSupport.h"
#include "support/HostedVst3.h"

#include <gtest/gtest.h>

#include <link.h>

using namespace FormatTestSupport;

TEST (Lv2Bundle, ShowsTheTwentyThreeParametersWithTheirItemsRangesAndDefaultsAndTheHostBypass)
{
    auto plugin = create();
    ASSERT_NE (plugin, nullptr);

    // JUCE's LV2 hosting lists the parameters by URI, not in the plug-in's
    // order, and turns the client's "enabled" port into the bypass switch.
    juce::StringArray names, expectedNames { "Bypass" };
    for (auto* p : plugin->getParameters())
        names.add (p->getName (100));
    const auto expected = expectedParameters();
    for (const auto& e : expected)
        expectedNames.add (e.title);
    names.sort (false);
    expectedNames.sort (false);
    EXPECT_EQ (names.joinIntoString (", "), expectedNames.joinIntoString (", "));
    ASSERT_NE (plugin->getBypassParameter(), nullptr);
    EXPECT_EQ (plugin->getBypassParameter()->getName (100), "Bypass");
    EXPECT_EQ (plugin->getBypassParameter()->getValue(), 0.0f);

    for (const auto& e : expected)
    {
        SCOPED_TRACE (e.id);
        auto* p = parameter (*plugin, e.title);
        ASSERT_NE (p, nullptr);

        EXPECT_NEAR (p->getDefaultValue(), e.defaultNormalised(), 1e-6);
        EXPECT_NEAR (p->getValue(), e.defaultNormalised(), 1e-6);
        EXPECT_EQ (p->isDiscrete(), e.isChoice());
        if (e.isChoice())
        {
            EXPECT_EQ (p->getNumSteps(), e.items.size());
            EXPECT_EQ (p->getAllValueStrings().joinIntoString ("|"), e.items.joinIntoString ("|"));
            EXPECT_EQ (p->getCurrentValueAsText(), e.items[(int) e.defaultValue]);
        }
        else
        {
            // The ends of the range, and the default, in the parameter's own units.
            EXPECT_EQ (p->getText (0.0f, 100), juce::String (e.minimum));
            EXPECT_EQ (p->getText (1.0f, 100), juce::String (e.maximum));
            EXPECT_EQ (p->getCurrentValueAsText(), juce::String (e.defaultValue));
        }
    }
}

TEST (Lv2Bundle, IsOneStereoModulatorByDavuWithNoLatencyAndTheClientsZeroTail)
{
    auto plugin = create();
    ASSERT_NE (plugin, nullptr);

    const auto d = plugin->getPluginDescription();
    EXPECT_EQ (d.name, "The Orvanti");
    EXPECT_EQ (d.manufacturerName, "DAVU");
    EXPECT_EQ (d.fileOrIdentifier, "urn:davu:orvanti");
    EXPECT_EQ (d.category, "Modulator Plugin"); // the label of lv2:ModulatorPlugin, which the build adds
    EXPECT_FALSE (d.isInstrument);
    EXPECT_FALSE (plugin->acceptsMidi());
    EXPECT_FALSE (plugin->producesMidi());
    EXPECT_TRUE (plugin->hasEditor());

    plugin->prepareToPlay (sampleRate, blockSize);
    EXPECT_EQ (plugin->getLatencySamples(), 0);
    // JUCE's LV2 client has no way to report the processor's 2-second tail.
    EXPECT_EQ (plugin->getTailLengthSeconds(), 0.0);
    plugin->releaseResources();

    // The Turtle declares two channels each way; mono is the VST3's alone.
    EXPECT_EQ (plugin->getMainBusNumInputChannels(), 2);
    EXPECT_EQ (plugin->getMainBusNumOutputChannels(), 2);
    juce::AudioProcessor::BusesLayout mono;
    mono.inputBuses.add (juce::AudioChannelSet::mono());
    mono.outputBuses.add (juce::AudioChannelSet::mono());
    EXPECT_FALSE (plugin->checkBusesLayoutSupported (mono));
}

TEST (Lv2Bundle, ModuleExportsOnlyTheLv2EntryPoints)
{
    const auto module = bundleModule();
    ASSERT_TRUE (module.existsAsFile()) << module.getFullPathName();
    EXPECT_EQ (HostedVst3::exportedSymbols (module).joinIntoString (" "), "lv2_descriptor lv2ui_descriptor");
}

TEST (Lv2Bundle, NamesTheVendorWithoutEmptyWebOrMailAddresses)
{
    const auto turtle = bundle().getChildFile ("dsp.ttl").loadFileAsString();
    ASSERT_TRUE (turtle.contains ("doap:maintainer")) << turtle;
    EXPECT_TRUE (turtle.contains ("foaf:name \"DAVU\""));
    // "<>" is the document's own IRI: an empty address would point at the file.
    EXPECT_FALSE (turtle.contains ("<>"));
    EXPECT_FALSE (turtle.contains ("foaf:homepage"));
    EXPECT_FALSE (turtle.contains ("foaf:mbox"));
}

TEST (Lv2Bundle, IsLoadedFromTheFolderItIsGivenWhateverOtherCopyIsInstalled)
{
    // JUCE's LV2 hosting also loads the bundles of its search list, where the tests put
    // another copy (the tests' ~/.lv2; as root, /usr/local/lib/lv2 too). The plug-in
    // that runs is the one in the folder given: its module, and no other copy of it.
    auto plugin = create();
    ASSERT_NE (plugin, nullptr);

    juce::StringArray loaded;
    dl_iterate_phdr ([] (dl_phdr_info* info, size_t, void* names)
        {
            if (juce::File::isAbsolutePath (info->dlpi_name) && juce::File (info->dlpi_name).getFileName() == bundleModule().getFileName())
                static_cast<juce::StringArray*> (names)->add (info->dlpi_name);
            return 0; },
        &loaded);
    EXPECT_EQ (loaded, juce::StringArray (bundleModule().getFullPathName()));
}
