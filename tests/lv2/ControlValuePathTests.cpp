#include "render/ControlValues.h"
#include "support/FormatTestSupport.h"
#include "support/HostedVst3.h"
#include "support/ParameterSetting.h"

#include <gtest/gtest.h>

// orvanti-render sets a control by the normalised value it computes from the
// parameter table, where a host's generic editor hands the plug-in the number's
// text. Both must leave the same raw value in the plug-in, in each format, on
// the grid's points, between them, at the midpoints where snapping turns, and
// at the range's ends.

using namespace FormatTestSupport;

namespace
{
struct Case
{
    const char* id;
    const char* text;
};

constexpr Case cases[] {
    { "tempo", "30" },
    { "tempo", "240" },
    { "tempo", "120.004" },
    { "tempo", "120.005" },
    { "tempo", "120.006" },
    { "tempo", "120.00499999999" },
    { "tempo", "120.00500000001" },
    { "tempo", "100.015" },
    { "tempo", "239.995" },
    { "tempo", "30.005" },
    { "gate", "10" },
    { "gate", "10.005" },
    { "gate", "66.665" },
    { "gate", "99.995" },
    { "mix", "0" },
    { "mix", "0.005" },
    { "mix", "33.335" },
    { "mix", "100" },
    { "level", "-24" },
    { "level", "-23.995" },
    { "level", "-0.005" },
    { "level", "5.995" },
    { "level", "6" },
};

/** The raw value the plug-in saves for `id` once a block has run (the LV2 client
    takes its ports in the audio callback). */
juce::String savedValue (juce::AudioPluginInstance& plugin, const juce::String& id)
{
    render (plugin, blockSize);
    const auto block = processorBlock (plugin);
    const auto xml = juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize());

    if (xml == nullptr)
        return "(no state)";

    for (auto* child : xml->getChildIterator())
        if (child->getStringAttribute ("id") == id)
            return child->getStringAttribute ("value");

    return "(no value)";
}

template <typename Create>
void expectBothPathsAgree (Create create, const char* format)
{
    for (const auto& c : cases)
    {
        const auto control = ControlValues::find (c.id);
        ASSERT_NE (control, nullptr) << c.id;

        auto byText = create();
        auto byValue = create();
        ASSERT_NE (byText, nullptr);
        ASSERT_NE (byValue, nullptr);

        auto& textParameter = TestSupport::parameterWithId (*byText, c.id);
        textParameter.setValueNotifyingHost (textParameter.getValueForText (c.text));
        TestSupport::parameterWithId (*byValue, c.id).setValueNotifyingHost (ControlValues::normalised (*control, juce::String (c.text).getDoubleValue()));

        EXPECT_EQ (savedValue (*byValue, c.id), savedValue (*byText, c.id)) << format << " " << c.id << "=" << c.text;
    }
}
} // namespace

TEST (ControlValuePath, TheRenderersValueAndAHostsTextGiveTheSameRawValueThroughTheVst3)
{
    expectBothPathsAgree ([]
        { return HostedVst3::create (sampleRate, blockSize); },
        "VST3");
}

TEST (ControlValuePath, TheRenderersValueAndAHostsTextGiveTheSameRawValueThroughTheLv2)
{
    expectBothPathsAgree ([]
        { return create(); },
        "LV2");
}
