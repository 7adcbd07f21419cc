/*
 * Sets values and the bypass in one hosted instance, saves its state and loads it into a second
 * one, which must then show the same values and save the same bytes. The first instance has to
 * play a block between the changes and the save.
 */
#include "support/HostedVst3.h"
#include "support/ParameterSetting.h"

#include <gtest/gtest.h>

namespace
{
/** One block as a host plays it, so that the component receives the values. */
void playOneBlock (juce::AudioPluginInstance& plugin, bool bypassed)
{
    // No longer than the 256 samples the test gives to prepareToPlay.
    juce::AudioBuffer<float> buffer (2, 256);
    buffer.clear();
    juce::MidiBuffer midi;
    if (bypassed)
        plugin.processBlockBypassed (buffer, midi);
    else
        plugin.processBlock (buffer, midi);
}

std::vector<float> normalisedValues (juce::AudioPluginInstance& plugin)
{
    std::vector<float> values;
    for (auto* p : plugin.getParameters())
        values.push_back (p->getValue());
    return values;
}
} // namespace

TEST (HostedState, RoundTripsIntoAFreshInstanceWithTheBypass)
{
    juce::MemoryBlock saved;
    std::vector<float> savedValues;
    {
        // The source is gone before the second instance is made, so the values have to travel in
        // the saved block.
        auto source = HostedVst3::create();
        ASSERT_NE (source, nullptr);
        source->prepareToPlay (48000.0, 256);

        // 97.5 on a range that starts at 30 and spans 210: 67.5 / 210 is about 0.3214.
        TestSupport::setNormalised (*source, "tempo", (float) ((97.5 - 30.0) / 210.0));
        TestSupport::setNormalised (*source, "step3", 1.0f); // Stutter
        TestSupport::setNormalised (*source, "clock", 1.0f); // Host
        TestSupport::setNormalised (*source, "rate", 0.0f);  // 1/4
        playOneBlock (*source, true);                        // the host's bypass switch on

        ASSERT_EQ (source->getBypassParameter()->getValue(), 1.0f);
        source->getStateInformation (saved);
        savedValues = normalisedValues (*source);
        source->releaseResources();
    }
    ASSERT_GT (saved.getSize(), 0u);

    auto restored = HostedVst3::create();
    ASSERT_NE (restored, nullptr);
    const auto defaults = normalisedValues (*restored);
    // If the defaults equalled the saved values, a restore that did nothing would pass the checks
    // below.
    EXPECT_NE (defaults, savedValues);

    restored->setStateInformation (saved.getData(), (int) saved.getSize());

    const auto values = normalisedValues (*restored);
    // The loop indexes both vectors with the same i, so a difference in size has to stop the test
    // first.
    ASSERT_EQ (values.size(), savedValues.size());
    for (size_t i = 0; i < values.size(); ++i)
        EXPECT_NEAR (values[i], savedValues[i], 1e-6f) << restored->getParameters()[(int) i]->getName (100);
    EXPECT_EQ (restored->getBypassParameter()->getValue(), 1.0f);

    // Saved again, the fresh instance gives back the same block.
    juce::MemoryBlock again;
    restored->getStateInformation (again);
    EXPECT_EQ (again, saved);
}
