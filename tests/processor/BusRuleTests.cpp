/*
 * Checks which channel layouts the processor accepts, which it starts with, and what a refused
 * request does to the current one. A helper builds layouts of one input and one output bus, which
 * the first test passes to the support check and the last to the real change of layout.
 */
#include "plugin/OrvantiProcessor.h"

#include <gtest/gtest.h>

namespace
{
using Set = juce::AudioChannelSet;

// One row of the table; the name is printed when the expectation fails, to tell which row it was.
struct LayoutCase
{
    const char* name;
    Set input;
    Set output;
    bool accepted;
};

juce::AudioProcessor::BusesLayout makeLayout (const Set& input, const Set& output)
{
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (input);
    layout.outputBuses.add (output);
    return layout;
}
} // namespace

TEST (BusRule, AcceptsOnlyStereoToStereoAndMonoToMono)
{
    // The two discrete channels show that the channel count is not enough: they match stereo in
    // number, yet must be refused.
    const LayoutCase cases[] {
        { "stereo to stereo", Set::stereo(), Set::stereo(), true },
        { "mono to mono", Set::mono(), Set::mono(), true },
        { "mono to stereo", Set::mono(), Set::stereo(), false },
        { "stereo to mono", Set::stereo(), Set::mono(), false },
        { "disabled input", Set::disabled(), Set::stereo(), false },
        { "disabled output", Set::stereo(), Set::disabled(), false },
        { "both disabled", Set::disabled(), Set::disabled(), false },
        { "LCR to LCR", Set::createLCR(), Set::createLCR(), false },
        { "quadraphonic", Set::quadraphonic(), Set::quadraphonic(), false },
        { "5.1 to 5.1", Set::create5point1(), Set::create5point1(), false },
        { "two discrete channels", Set::discreteChannels (2), Set::discreteChannels (2), false },
    };

    OrvantiProcessor processor;

    for (const auto& c : cases)
        EXPECT_EQ (processor.checkBusesLayoutSupported (makeLayout (c.input, c.output)), c.accepted) << c.name;
}

// The counts are asserted, not just expected, because the lines after them use bus 0 and would
// have nothing to look at without it.
TEST (BusRule, DeclaresGuitarInAndOutputOutBothStereo)
{
    OrvantiProcessor processor;

    ASSERT_EQ (processor.getBusCount (true), 1);
    ASSERT_EQ (processor.getBusCount (false), 1);
    EXPECT_EQ (processor.getBus (true, 0)->getName(), "Guitar");
    EXPECT_EQ (processor.getBus (false, 0)->getName(), "Output");
    EXPECT_EQ (processor.getBus (true, 0)->getDefaultLayout(), Set::stereo());
    EXPECT_EQ (processor.getBus (false, 0)->getDefaultLayout(), Set::stereo());
    EXPECT_TRUE (processor.getBus (true, 0)->isEnabledByDefault());
    EXPECT_TRUE (processor.getBus (false, 0)->isEnabledByDefault());
}

TEST (BusRule, RefusedLayoutLeavesTheCurrentOne)
{
    OrvantiProcessor processor;

    // Mono to stereo is refused, and both sides must still have the 2 channels of the default
    // layout.
    EXPECT_FALSE (processor.setBusesLayout (makeLayout (Set::mono(), Set::stereo())));
    EXPECT_EQ (processor.getTotalNumInputChannels(), 2);
    EXPECT_EQ (processor.getTotalNumOutputChannels(), 2);

    // An accepted change shows that the counts above stayed at 2 because of the refusal, not
    // because they never move.
    EXPECT_TRUE (processor.setBusesLayout (makeLayout (Set::mono(), Set::mono())));
    EXPECT_EQ (processor.getTotalNumInputChannels(), 1);
    EXPECT_EQ (processor.getTotalNumOutputChannels(), 1);
}
