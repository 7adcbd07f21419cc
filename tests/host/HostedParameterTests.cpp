/*
 * Checks the parameter list a JUCE host sees: the names in their order, then the text shown for
 * the defaults. Both tests read a fresh instance on which nothing has been set.
 */
#include "support/HostedVst3.h"

#include <gtest/gtest.h>

TEST (HostedParameters, AreTheTwentyThreeInOrderThenTheWrapperBypass)
{
    auto plugin = HostedVst3::create();
    ASSERT_NE (plugin, nullptr);

    juce::StringArray expected;
    for (int n = 1; n <= 16; ++n)
        expected.add ("Step " + juce::String (n));
    // Sixteen steps and seven settings make the 23; the eighth name here is the wrapper's bypass
    // switch.
    expected.addArray ({ "Clock", "Step rate", "Stutter repeats", "Tempo (BPM)", "Gate (%)", "Mix (%)", "Level (dB)", "Bypass" });

    const auto& parameters = plugin->getParameters();
    juce::StringArray names;
    for (auto* p : parameters)
        names.add (p->getName (100));
    // Joining each list into one string checks count, order and spelling at once, and a failure
    // prints both whole.
    EXPECT_EQ (names.joinIntoString (", "), expected.joinIntoString (", "));

    ASSERT_NE (plugin->getBypassParameter(), nullptr);
    EXPECT_EQ (plugin->getBypassParameter(), parameters.getLast());
    EXPECT_FALSE (names.contains ("Program"));
}

TEST (HostedParameters, ShowDefaultsInTheFrameworkText)
{
    auto plugin = HostedVst3::create();
    ASSERT_NE (plugin, nullptr);

    struct Case
    {
        const char* name;
        const char* text;
    };
    // Floats: two decimals from the 0.01 interval; choices: the item text.
    const Case cases[] {
        { "Tempo (BPM)", "120.00" },
        { "Gate (%)", "80.00" },
        { "Mix (%)", "100.00" },
        { "Level (dB)", "0.00" },
        { "Step rate", "1/16" },
        { "Stutter repeats", "4 repeats" },
        { "Clock", "Live" },
        { "Step 1", "Play" },
        { "Step 3", "Off" },
        { "Step 4", "Stutter" },
    };

    for (const auto& c : cases)
    {
        // Stays null when no parameter has the name, so the assertion below stops the test and
        // names the case.
        juce::AudioProcessorParameter* parameter = nullptr;
        for (auto* p : plugin->getParameters())
            if (p->getName (100) == c.name)
                parameter = p;

        ASSERT_NE (parameter, nullptr) << c.name;
        EXPECT_EQ (parameter->getCurrentValueAsText(), c.text) << c.name;
    }
}
