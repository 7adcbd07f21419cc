/*
 * Checks the processor's parameter list against the expected table, then how values pass from a
 * host-style change to the numbers the engine reads. Table and live parameter are paired by index,
 * so the order of the list is under test as well as its content. Later tests build their own
 * processor, move parameters in plain or normalised units and read the raw values back. The last
 * one needs no processor: it feeds raw floats straight to the choice-reading functions.
 */
#include "engine/ChoiceReading.h"
#include "plugin/OrvantiProcessor.h"
#include "plugin/ParameterLayout.h"
#include "support/ExpectedParameters.h"
#include "support/ParameterSetting.h"
#include "support/ProcessorInternals.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
// Needs an index inside the list and an entry that really is a RangedAudioParameter, because the
// cast result is dereferenced at once.
juce::RangedAudioParameter& parameterAt (OrvantiProcessor& processor, int index)
{
    return *dynamic_cast<juce::RangedAudioParameter*> (processor.getParameters()[index]);
}

using TestSupport::setInOwnUnits;
} // namespace

TEST (ParameterSet, TwentyThreeParametersInHostOrder)
{
    OrvantiProcessor processor;
    const auto expected = expectedParameters();

    // An ASSERT, so a shorter list ends the test here and the loop below never indexes past its
    // end.
    ASSERT_EQ (processor.getParameters().size(), 23);

    for (int i = 0; i < 23; ++i)
    {
        const auto& e = expected[(size_t) i];
        auto& parameter = parameterAt (processor, i);
        // Names the parameter in each failure message, which would otherwise show only the loop's
        // line.
        SCOPED_TRACE (e.id.toStdString());

        EXPECT_EQ (parameter.getParameterID(), e.id);
        EXPECT_EQ (parameter.getName (100), e.title);
        EXPECT_EQ (parameter.getVersionHint(), 1);
        EXPECT_TRUE (parameter.getLabel().isEmpty());
        EXPECT_TRUE (parameter.isAutomatable());
        EXPECT_FALSE (parameter.isMetaParameter());
        EXPECT_EQ (parameter.getCategory(), juce::AudioProcessorParameter::genericParameter);

        const auto& range = parameter.getNormalisableRange();
        EXPECT_EQ (range.start, (float) e.minimum);
        EXPECT_EQ (range.end, (float) e.maximum);
        EXPECT_EQ (range.skew, 1.0f);
        EXPECT_FALSE (range.symmetricSkew);
        EXPECT_FLOAT_EQ (parameter.getDefaultValue(), (float) e.defaultNormalised());
        EXPECT_FLOAT_EQ (parameter.getValue(), (float) e.defaultNormalised());
        // The default must survive the trip through 0..1 and back exactly, so this comparison has
        // no tolerance, unlike the two above.
        EXPECT_EQ (parameter.convertFrom0to1 (parameter.getDefaultValue()), (float) e.defaultValue);

        if (auto* choice = dynamic_cast<juce::AudioParameterChoice*> (&parameter))
        {
            EXPECT_EQ (choice->choices, e.items);
            EXPECT_EQ (range.interval, 1.0f);
            EXPECT_EQ (parameter.getCurrentValueAsText(), e.items[(int) e.defaultValue]);
        }
        else
        {
            // A parameter that is not a choice must be a float one; its text is then expected with
            // two decimals, in step with the 0.01 interval.
            ASSERT_NE (dynamic_cast<juce::AudioParameterFloat*> (&parameter), nullptr);
            EXPECT_TRUE (e.items.isEmpty());
            EXPECT_EQ (range.interval, 0.01f);
            EXPECT_EQ (parameter.getCurrentValueAsText(), juce::String (e.defaultValue, 2));
        }
    }
}

TEST (ParameterSet, FloatRangesEndAndSnapToTheHundredthsGrid)
{
    struct Case
    {
        const char* id;
        float asked, held;
    };

    // Each range is tried at both ends, beyond them and, for tempo, gate and level, between grid
    // points. Tempo 99.994 falls to 99.99 while 99.996 rises to 100.0, and 500 stops at 240.
    const Case cases[] {
        { "tempo", 30.0f, 30.0f },
        { "tempo", 240.0f, 240.0f },
        { "tempo", 10.0f, 30.0f },
        { "tempo", 500.0f, 240.0f },
        { "tempo", 99.994f, 99.99f },
        { "tempo", 99.996f, 100.0f },
        { "gate", 10.0f, 10.0f },
        { "gate", 100.0f, 100.0f },
        { "gate", 5.0f, 10.0f },
        { "gate", 55.555f, 55.56f },
        { "mix", 0.0f, 0.0f },
        { "mix", 100.0f, 100.0f },
        { "mix", -3.0f, 0.0f },
        { "mix", 120.0f, 100.0f },
        { "level", -24.0f, -24.0f },
        { "level", 6.0f, 6.0f },
        { "level", -30.0f, -24.0f },
        { "level", 9.0f, 6.0f },
        { "level", -3.333f, -3.33f },
    };

    OrvantiProcessor processor;

    for (const auto& c : cases)
    {
        setInOwnUnits (processor, c.id, c.asked);
        EXPECT_NEAR (processor.getValueTreeState().getRawParameterValue (c.id)->load(), c.held, 1.0e-4f) << c.id << " asked " << c.asked;
    }
}

TEST (ParameterSet, EachHandleFollowsItsOwnParameterOnly)
{
    OrvantiProcessor processor;

    const auto handles = ProcessorInternals::rawValueHandles (processor);

    for (const auto& [id, handle] : handles)
    {
        ASSERT_NE (handle, nullptr) << id;

        // Taken afresh for each handle, because the parameters moved in earlier rounds stay where
        // they were put.
        std::vector<float> before;
        for (const auto& other : handles)
            before.push_back (other.second->load());

        auto& parameter = TestSupport::rangedParameter (processor, id);
        // Goes to the end farther from the current value, so the move is a real change: 0.8 goes
        // to 0, 0.5 or less goes to 1.
        const auto movedTo = parameter.getValue() > 0.5f ? 0.0f : 1.0f;
        TestSupport::setNormalised (processor, id, movedTo);

        for (size_t i = 0; i < handles.size(); ++i)
        {
            if (handles[i].first == id)
                EXPECT_EQ (handles[i].second->load(), parameter.convertFrom0to1 (movedTo)) << id;
            else
                EXPECT_EQ (handles[i].second->load(), before[i]) << "moving " << id << " moved " << handles[i].first;
        }
    }
}

TEST (ParameterSet, ChoiceReadingRoundsAndClamps)
{
    using namespace OrvantiChoices;

    struct Case
    {
        float raw;
        int stepMode, stepsPerBeat, repeatCount;
    };

    // One raw value is read as three kinds of choice. Rounding comes first, then the limit: 3.0 is
    // past the last step mode and gives 2, but is still a valid index for the other two, giving 8.
    // A raw 1.5 rounds to index 2, hence 4 steps per beat.
    const Case cases[] {
        { 0.0f, 0, 1, 2 },
        { 0.49f, 0, 1, 2 },
        { 0.5f, 0, 1, 2 }, // ties go to even
        { 1.0f, 1, 2, 3 },
        { 1.5f, 2, 4, 4 },
        { 2.0f, 2, 4, 4 },
        { 3.0f, 2, 8, 8 },
        { 7.0f, 2, 8, 8 },
        { -1.0f, 0, 1, 2 },
        { -100.0f, 0, 1, 2 },
    };

    for (const auto& c : cases)
    {
        EXPECT_EQ (readStepMode (c.raw), c.stepMode) << c.raw;
        EXPECT_EQ (readStepsPerBeat (c.raw), c.stepsPerBeat) << c.raw;
        EXPECT_EQ (readRepeatCount (c.raw), c.repeatCount) << c.raw;
    }

    EXPECT_FALSE (readHostMode (0.0f));
    // The largest float below one half. The clock is a plain threshold at 0.5, whereas the choices
    // above round a tie of 0.5 down to index 0.
    EXPECT_FALSE (readHostMode (0.49999997f));
    EXPECT_TRUE (readHostMode (0.5f));
    EXPECT_TRUE (readHostMode (1.0f));
    EXPECT_TRUE (readHostMode (5.0f));
}
