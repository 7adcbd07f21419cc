#include "support/ExpectedParameters.h"
#include "support/FormatTestSupport.h"
#include "support/HostedVst3.h"
#include "support/ParameterSetting.h"

#include <gtest/gtest.h>

// The plug-in's own block is the same in both formats: what one format's host
// saved restores in the other's, every parameter equal.

using namespace FormatTestSupport;

namespace
{
void expectValues (juce::AudioPluginInstance& plugin, const std::vector<std::pair<juce::String, double>>& values)
{
    const auto expected = expectedParameters();
    for (size_t i = 0; i < expected.size(); ++i)
    {
        if (auto* p = parameter (plugin, expected[i].title))
        {
            EXPECT_NEAR (p->getValue(), expected[i].normalised (values[i].second), 1e-6) << expected[i].id;
        }
    }
}

void moveTransfer (juce::AudioPluginInstance& from, juce::AudioPluginInstance& to, int seed)
{
    const auto values = offDefaultValues (seed);
    for (const auto& [id, plain] : values)
        TestSupport::setInOwnUnits (from, id, plain);
    render (from, blockSize); // a block, so that each format's processor has taken the values

    const auto block = processorBlock (from);
    ASSERT_GT (block.getSize(), 0u);
    restoreProcessorBlock (to, block);
    render (to, blockSize); // JUCE's LV2 hosting learns the values from the plug-in's next block
    expectValues (to, values);
}
} // namespace

TEST (Lv2State, Vst3BlockRestoresInTheLv2)
{
    auto vst3 = HostedVst3::create (sampleRate, blockSize);
    auto lv2 = create();
    ASSERT_TRUE (vst3 != nullptr && lv2 != nullptr);
    moveTransfer (*vst3, *lv2, 0);
}

TEST (Lv2State, Lv2BlockRestoresInTheVst3)
{
    auto lv2 = create();
    auto vst3 = HostedVst3::create (sampleRate, blockSize);
    ASSERT_TRUE (vst3 != nullptr && lv2 != nullptr);
    moveTransfer (*lv2, *vst3, 5);
}
