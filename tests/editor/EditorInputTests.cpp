#include "EditorTestSupport.h"

#include <vector>

using namespace editortest;

namespace
{
struct KnobUnderTest
{
    const char* name;
    const char* parameterId;
    float minimum, maximum;
    float start; // where each case begins, away from the default and the ends
    const char* startText;
};

const KnobUnderTest knobs[] {
    { "Tempo (BPM)", "tempo", 30.0f, 240.0f, 97.0f, "97.00" },
    { "Gate (%)", "gate", 10.0f, 100.0f, 55.0f, "55.00" },
    { "Mix (%)", "mix", 0.0f, 100.0f, 40.0f, "40.00" },
    { "Level (dB)", "level", -24.0f, 6.0f, -3.0f, "-3.00" },
};

class EditorInput : public ::testing::Test
{
protected:
    EditorInput() { showInWindow (*editor); }

    juce::Slider& knob (const juce::String& name) { return child<juce::Slider> (*editor, name); }

    /** Wheel events over a control, through the window, as the pointer sends them. */
    void wheel (juce::Component& control, float deltaY)
    {
        juce::MouseWheelDetails details {};
        details.deltaY = deltaY;
        time += 30;
        editor->getPeer()->handleMouseWheel (juce::MouseInputSource::InputSourceType::mouse, control.getBounds().getCentre().toFloat(), time, details);
    }

    OrvantiProcessor processor;
    std::unique_ptr<juce::AudioProcessorEditor> editor = openEditor (processor);
    juce::int64 time = juce::Time::currentTimeMillis();
};
} // namespace

TEST_F (EditorInput, ATypedTextWithoutANumberKeepsTheValueAndANumberIsTakenWithOrWithoutItsUnit)
{
    struct Case
    {
        const char* text;
        bool hasNumber;
        float number;
    };

    const Case cases[] {
        { "abc", false, 0 },
        { "x", false, 0 },
        { "", false, 0 },
        { "   ", false, 0 },
        { "-", false, 0 },
        { ".", false, 0 },
        { "% 80", false, 0 },
        { "80", true, 80.0f },
        { "80 %", true, 80.0f },
        { "80%", true, 80.0f },
        { " 80 ", true, 80.0f },
        { "-6.5 dB", true, -6.5f },
        { "+7", true, 7.0f },
        { ".5", true, 0.5f },
        { "1000 BPM", true, 1000.0f },
    };

    for (const auto& k : knobs)
    {
        auto* accessibleValue = knob (k.name).getAccessibilityHandler()->getValueInterface();
        ASSERT_NE (accessibleValue, nullptr);

        for (const auto& c : cases)
        {
            SCOPED_TRACE (juce::String (k.name) + " <- \"" + c.text + "\"");
            const auto expected = c.hasNumber ? juce::jlimit (k.minimum, k.maximum, c.number) : k.start;

            TestSupport::setInOwnUnits (processor, k.parameterId, k.start);
            typeInto (knob (k.name), c.text);
            EXPECT_EQ (rawValue (processor, k.parameterId), expected) << "typed into the text box";
            if (! c.hasNumber)
            {
                EXPECT_EQ (textBoxOf (knob (k.name)).getText(), k.startText);
            }

            // A screen reader sets the value as text: the same reading, and
            // a text without a number is no gesture at all.
            TestSupport::setInOwnUnits (processor, k.parameterId, k.start);
            GestureLog log (processor);
            accessibleValue->setValueAsString (c.text);
            EXPECT_EQ (rawValue (processor, k.parameterId), expected) << "set through the accessible value";
            EXPECT_EQ (log.events, c.hasNumber && ! juce::exactlyEqual (expected, k.start) ? oneGesture (k.parameterId) : juce::StringArray());
        }
    }
}

TEST_F (EditorInput, AWheelNotchMovesAKnobOneUnitInOneGestureAndSmallDeltasAddUp)
{
    // One notch as JUCE's X11 window reports it.
    const auto notch = 50.0f / 256.0f;

    struct Case
    {
        const char* name;
        const char* parameterId;
        float delta; // of each event, in notches
        int events;
        float expected;
        int gestures;
    };

    const Case cases[] {
        { "Tempo (BPM)", "tempo", 1.0f, 3, 123.0f, 3 },
        { "Gate (%)", "gate", 1.0f, 3, 83.0f, 3 },
        { "Mix (%)", "mix", -1.0f, 1, 99.0f, 1 },
        { "Level (dB)", "level", -1.0f, 2, -2.0f, 2 },
        // A touchpad's or a fine wheel's small steps: a unit once they make a notch.
        { "Gate (%)", "gate", 0.25f, 3, 80.0f, 0 },
        { "Gate (%)", "gate", 0.25f, 4, 81.0f, 1 },
        { "Tempo (BPM)", "tempo", -0.1f, 25, 118.0f, 2 },
        // At the end of the range: nothing to tell the host.
        { "Mix (%)", "mix", 1.0f, 2, 100.0f, 0 },
        // A selector is left alone.
        { "clock", "clock", 1.0f, 3, 0.0f, 0 },
        { "Step 3", "step3", -1.0f, 3, 0.0f, 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.name) + ", " + juce::String (c.events) + " x " + juce::String (c.delta) + " notch");

        // Each case on a knob of its own: a new editor, at the defaults.
        editor = nullptr;
        editor = openEditor (processor);
        showInWindow (*editor);
        for (auto* p : processor.getParameters())
            p->setValueNotifyingHost (p->getDefaultValue());

        auto& control = child<juce::Component> (*editor, c.name);
        GestureLog log (processor);
        for (int e = 0; e < c.events; ++e)
            wheel (control, c.delta * notch);

        EXPECT_EQ (rawValue (processor, c.parameterId), c.expected);
        juce::StringArray expectedEvents;
        for (int g = 0; g < c.gestures; ++g)
            expectedEvents.addArray (oneGesture (c.parameterId));
        EXPECT_EQ (log.events, expectedEvents);
    }
}
