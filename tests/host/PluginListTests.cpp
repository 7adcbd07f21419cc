/*
 * Checks what a host learns about the plug-in without playing audio: the scan result, the symbols
 * the module file exports, the fixed properties of a prepared instance and the bus layouts it
 * takes. The first two tests work on the files of the bundle, the other two on an instance each
 * makes for itself.
 */
#include "support/HostedVst3.h"

#include <gtest/gtest.h>

TEST (PluginList, ShowsOneEffectTheOrvantiByDavu)
{
    const auto found = HostedVst3::scan();
    // Stops here on an empty scan, as getFirst would then give a null pointer to dereference.
    ASSERT_EQ (found.size(), 1);

    const auto& d = *found.getFirst();
    EXPECT_EQ (d.name, "The Orvanti");
    EXPECT_EQ (d.manufacturerName, "DAVU");
    // Comes from the build, so a new version number needs no change here.
    EXPECT_EQ (d.version, ORVANTI_VERSION);
    EXPECT_EQ (d.category, "Fx|Modulation");
    EXPECT_EQ (d.pluginFormatName, "VST3");
    EXPECT_FALSE (d.isInstrument);
}

TEST (ModuleFile, ExportsExactlyTheThreeEntryPoints)
{
    const auto symbols = HostedVst3::exportedSymbols (HostedVst3::moduleFile());
    // An extra export fails as much as a missing one, and the names must come in this order.
    EXPECT_EQ (symbols.joinIntoString (" "), "GetPluginFactory ModuleEntry ModuleExit");
}

TEST (HostedProcessor, ReportsNoLatencyATwoSecondTailAndNoMidi)
{
    auto plugin = HostedVst3::create();
    ASSERT_NE (plugin, nullptr);
    plugin->prepareToPlay (48000.0, 512);

    EXPECT_EQ (plugin->getLatencySamples(), 0);
    EXPECT_DOUBLE_EQ (plugin->getTailLengthSeconds(), 2.0);
    EXPECT_FALSE (plugin->acceptsMidi());
    EXPECT_FALSE (plugin->producesMidi());
    EXPECT_TRUE (plugin->hasEditor());
    EXPECT_EQ (plugin->getMainBusNumInputChannels(), 2);
    EXPECT_EQ (plugin->getMainBusNumOutputChannels(), 2);

    plugin->releaseResources();
}

TEST (HostedProcessor, AcceptsStereoAndMonoPairsOnly)
{
    using Set = juce::AudioChannelSet;
    struct Case
    {
        const char* name;
        Set input, output;
        bool accepted;
    };
    // Matching sides are not enough: LCR to LCR is refused. Nor are two sides that each pass in a
    // pair of their own: mono to stereo is refused too.
    const Case cases[] {
        { "stereo to stereo", Set::stereo(), Set::stereo(), true },
        { "mono to mono", Set::mono(), Set::mono(), true },
        { "mono to stereo", Set::mono(), Set::stereo(), false },
        { "stereo to mono", Set::stereo(), Set::mono(), false },
        { "LCR to LCR", Set::createLCR(), Set::createLCR(), false },
        { "quadraphonic", Set::quadraphonic(), Set::quadraphonic(), false },
        { "5.1 to 5.1", Set::create5point1(), Set::create5point1(), false },
    };

    // A disabled side is not among them: VST3 lets the host deactivate a bus
    // whatever the plug-in says, and JUCE's wrapper then keeps the processor's
    // buses enabled and feeds it silence (the processor tests cover the rule).
    auto plugin = HostedVst3::create();
    ASSERT_NE (plugin, nullptr);

    for (const auto& c : cases)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (c.input);
        layout.outputBuses.add (c.output);
        EXPECT_EQ (plugin->checkBusesLayoutSupported (layout), c.accepted) << c.name;
    }

    // An accepted layout is really taken.
    juce::AudioProcessor::BusesLayout mono;
    mono.inputBuses.add (Set::mono());
    mono.outputBuses.add (Set::mono());
    // A fresh instance has two channels each way, as the test above checks, so the counts of 1
    // below show that the change took effect.
    ASSERT_TRUE (plugin->setBusesLayout (mono));
    EXPECT_EQ (plugin->getMainBusNumInputChannels(), 1);
    EXPECT_EQ (plugin->getMainBusNumOutputChannels(), 1);
}
