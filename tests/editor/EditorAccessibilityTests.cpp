#include "EditorTestSupport.h"

#include "editor/OrvantiEditor.h"
#include "support/ScriptedPlayHead.h"

#include <vector>

using namespace editortest;

namespace
{
using Role = juce::AccessibilityRole;

class EditorAccessibility : public ::testing::Test
{
protected:
    EditorAccessibility()
    {
        // JUCE makes accessibility handlers only for components on the desktop.
        showInWindow (*editor);
    }

    OrvantiEditor& orvantiEditor() { return dynamic_cast<OrvantiEditor&> (*editor); }

    // Only the direct children of the editor's handler. The handlers belong to their components,
    // so these pointers last no longer than the editor's controls do.
    std::vector<juce::AccessibilityHandler*> elements() { return editor->getAccessibilityHandler()->getChildren(); }

    juce::AccessibilityHandler& element (const juce::String& title)
    {
        for (auto* handler : elements())
            if (handler->getTitle() == title)
                return *handler;

        // ADD_FAILURE records the failure but does not stop the test, and there is no element to
        // return a reference to, so the exception ends the test here.
        ADD_FAILURE() << "no accessible element titled " << title;
        throw std::runtime_error ("missing element");
    }

    // Presses Tab, or Shift+Tab, and notes the title of the focused component after each press.
    // With 23 controls, 22 presses go from one end of the order to the other; the starting control
    // is not in the result.
    juce::StringArray focusWalk (bool forwards)
    {
        juce::StringArray titles;
        for (int i = 0; i < 22; ++i)
        {
            editor->getPeer()->handleKeyPress (juce::KeyPress (juce::KeyPress::tabKey, forwards ? juce::ModifierKeys() : juce::ModifierKeys (juce::ModifierKeys::shiftModifier), 0));
            auto* focused = juce::Component::getCurrentlyFocusedComponent();
            titles.add (focused != nullptr ? focused->getTitle() : "(nothing)");
        }
        return titles;
    }

    // Declared before the editor, which is opened on it: members are built in this order and
    // destroyed in reverse, so the processor outlives its editor.
    OrvantiProcessor processor;
    std::unique_ptr<juce::AudioProcessorEditor> editor = openEditor (processor);
};

/** The controls in the visual order: the selectors, the steps row by row, the knobs. */
juce::StringArray controlTitles()
{
    // These are accessible titles, which differ from component names for the selectors: "Clock"
    // here is the component "clock". The status line is left out because it is read-only text and
    // no stop on the Tab walk.
    juce::StringArray titles { "Clock", "Step rate", "Stutter" };
    for (int step = 1; step <= 16; ++step)
        titles.add ("Step " + juce::String (step));
    titles.addArray ({ "Tempo (BPM)", "Gate (%)", "Mix (%)", "Level (dB)" });
    return titles;
}
} // namespace

TEST_F (EditorAccessibility, EveryElementHasItsCaptionARoleAndItsValueAsTextInTheVisualOrder)
{
    struct Expected
    {
        juce::String title;
        Role role;
        juce::String value;
    };

    const char* const pattern[] { "Play", "Play", "Off", "Stutter", "Play", "Off", "Play", "Stutter", "Play", "Play", "Off", "Stutter", "Play", "Play", "Stutter", "Stutter" };

    // The status line stands at the top of the window, so it comes first.
    std::vector<Expected> expected {
        { "Status", Role::staticText, "Host stopped / Guitar passes through" },
        { "Clock", Role::comboBox, "Live" },
        { "Step rate", Role::comboBox, "1/16" },
        { "Stutter", Role::comboBox, "4 repeats" },
    };
    for (int step = 1; step <= 16; ++step)
        expected.push_back ({ "Step " + juce::String (step), Role::comboBox, pattern[step - 1] });
    expected.push_back ({ "Tempo (BPM)", Role::slider, "120.00" });
    expected.push_back ({ "Gate (%)", Role::slider, "80.00" });
    expected.push_back ({ "Mix (%)", Role::slider, "100.00" });
    expected.push_back ({ "Level (dB)", Role::slider, "0.00" });

    EXPECT_EQ (editor->getAccessibilityHandler()->getTitle(), "The Orvanti");

    const auto actual = elements();
    // Status plus 23 controls make 24. This has to stop the test on a mismatch, since the loop
    // below indexes both lists together.
    ASSERT_EQ (actual.size(), expected.size());

    for (size_t i = 0; i < expected.size(); ++i)
    {
        const auto& e = expected[i];
        auto* handler = actual[i];
        SCOPED_TRACE (e.title.toStdString());

        EXPECT_EQ (handler->getTitle(), e.title);
        EXPECT_EQ (handler->getRole(), e.role);
        ASSERT_NE (handler->getValueInterface(), nullptr);
        EXPECT_EQ (handler->getValueInterface()->getCurrentValueAsString(), e.value);
        // Only the status text refuses to be set; every selector and knob must accept a value from
        // assistive technology.
        EXPECT_EQ (handler->getValueInterface()->isReadOnly(), e.role == Role::staticText);
    }

    // A value the host sets is what the element says next.
    TestSupport::setInOwnUnits (processor, "step5", 2.0f);
    TestSupport::setInOwnUnits (processor, "tempo", 97.5f);
    EXPECT_EQ (element ("Step 5").getValueInterface()->getCurrentValueAsString(), "Stutter");
    EXPECT_EQ (element ("Tempo (BPM)").getValueInterface()->getCurrentValueAsString(), "97.50");
}

TEST_F (EditorAccessibility, SettingAValueThroughAnElementMovesItsParameterInOneGesture)
{
    struct Case
    {
        const char* title;
        const char* text; // set as text, or
        double number;    // as a number when there is no text
        const char* parameterId;
        float expected;
    };

    // The cases run one after another on the same editor. Each target differs from the parameter's
    // default, since setting a value already in place would produce no value change to log.
    // Selector results are item indices: "1/32" is the fourth rate, hence 3.
    const Case cases[] {
        { "Step 5", "Stutter", 0.0, "step5", 2.0f },
        { "Step 16", "Off", 0.0, "step16", 0.0f },
        { "Clock", "Host", 0.0, "clock", 1.0f },
        { "Step rate", "1/32", 0.0, "rate", 3.0f },
        { "Stutter", "8 repeats", 0.0, "repeats", 3.0f },
        { "Tempo (BPM)", nullptr, 97.5, "tempo", 97.5f },
        { "Gate (%)", "33", 0.0, "gate", 33.0f },
        { "Mix (%)", nullptr, 12.25, "mix", 12.25f },
        { "Level (dB)", "-6.5", 0.0, "level", -6.5f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.title);
        auto* value = element (c.title).getValueInterface();
        // A new log for each case, so that its events are not mixed with those of the case before.
        GestureLog log (processor);

        if (c.text != nullptr)
            value->setValueAsString (c.text);
        else
            value->setValue (c.number);

        EXPECT_EQ (rawValue (processor, c.parameterId), c.expected);
        EXPECT_EQ (log.events, oneGesture (c.parameterId));
    }

    // An item a selector does not have changes nothing.
    GestureLog log (processor);
    // The rate is still 3 from the loop above. The unknown text must neither move it nor open an
    // empty gesture, so the log has to stay completely empty.
    element ("Step rate").getValueInterface()->setValueAsString ("1/12");
    EXPECT_EQ (rawValue (processor, "rate"), 3.0f);
    EXPECT_TRUE (log.events.isEmpty());
}

TEST_F (EditorAccessibility, TheStatusAnnouncesTheHostClockStartingAndStoppingButNotEachStep)
{
    juce::StringArray announced;
    // Replaces the editor's announcement hook, so the test can count what would be spoken.
    orvantiEditor().announce = [&] (const juce::String& text)
    { announced.add (text); };

    TestSupport::ScriptedPlayHead playHead;
    playHead.playing = true;
    TestSupport::setInOwnUnits (processor, "clock", 1.0f);
    processor.setPlayHead (&playHead);
    processor.prepareToPlay (48000.0, 512);

    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    // Each round processes a block at the current position, moves the play head on by the same 512
    // samples, and then calls the editor's timer callback by hand, so the status is refreshed once
    // per block without waiting for a real timer.
    const auto play = [&] (int blocks)
    {
        for (int b = 0; b < blocks; ++b)
        {
            buffer.clear();
            processor.processBlock (buffer, midi);
            playHead.advance (512, 48000.0);
            orvantiEditor().timerCallback();
        }
    };
    const auto status = [&]
    { return element ("Status").getValueInterface()->getCurrentValueAsString(); };

    EXPECT_EQ (status(), "Host stopped / Guitar passes through");

    // About a bar and a half: steps go by, the tempo stays.
    play (150);
    EXPECT_EQ (status(), "120.0 BPM");
    // One entry after 150 refreshes shows that only a change of the status text is announced. The
    // text shown before playing started is not in the list either.
    EXPECT_EQ (announced, juce::StringArray ({ "120.0 BPM" }));

    playHead.playing = false;
    play (3);
    EXPECT_EQ (status(), "Host stopped / Guitar passes through");
    EXPECT_EQ (announced, juce::StringArray ({ "120.0 BPM", "Host stopped / Guitar passes through" }));

    // The play head is local to this test while the processor belongs to the fixture and lives
    // longer, so the pointer is taken back first.
    processor.setPlayHead (nullptr);
}

TEST_F (EditorAccessibility, TabAndShiftTabWalkTheControlsInTheVisualOrder)
{
    const auto titles = controlTitles();

    auto& first = child<juce::ComboBox> (*editor, "clock");
    first.grabKeyboardFocus();
    ASSERT_TRUE (first.hasKeyboardFocus (false)) << "the window did not get the keyboard focus";

    // The walk starts on Clock, so the first title reached is "Step rate" and Clock itself is
    // dropped from the expectation.
    juce::StringArray forwards (titles);
    forwards.remove (0);
    EXPECT_EQ (focusWalk (true).joinIntoString (", "), forwards.joinIntoString (", "));

    // Relies on the forward walk having ended on "Level (dB)", the last control. Going back from
    // there, the first title is "Mix (%)" and the last is "Clock".
    juce::StringArray backwards (titles);
    backwards.remove (backwards.size() - 1);
    std::reverse (backwards.begin(), backwards.end());
    EXPECT_EQ (focusWalk (false).joinIntoString (", "), backwards.joinIntoString (", "));
}

TEST_F (EditorAccessibility, ArrowKeysChangeTheFocusedKnobOrSelectorInOneGesture)
{
    struct Case
    {
        const char* name; // the control's component name
        int keyCode;
        const char* parameterId;
        float expected;
    };

    // Order matters, because later cases start where earlier ones ended: the tempo goes from 120
    // to 121 and back, the rate from 2 to 3 and back. Down lowers a knob by 1 but moves a selector
    // to its next item, so its index rises.
    const Case cases[] {
        { "Tempo (BPM)", juce::KeyPress::upKey, "tempo", 121.0f },
        { "Tempo (BPM)", juce::KeyPress::leftKey, "tempo", 120.0f },
        { "Level (dB)", juce::KeyPress::downKey, "level", -1.0f },
        { "Gate (%)", juce::KeyPress::rightKey, "gate", 81.0f },
        { "rate", juce::KeyPress::downKey, "rate", 3.0f },
        { "rate", juce::KeyPress::upKey, "rate", 2.0f },
        { "Step 1", juce::KeyPress::rightKey, "step1", 2.0f },
        { "repeats", juce::KeyPress::leftKey, "repeats", 1.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.name) + ", key " + juce::String (c.keyCode));
        auto& control = child<juce::Component> (*editor, c.name);
        control.grabKeyboardFocus();
        ASSERT_TRUE (control.hasKeyboardFocus (false));

        GestureLog log (processor);
        EXPECT_TRUE (editor->getPeer()->handleKeyPress (juce::KeyPress (c.keyCode)));

        // A selector hands its change on through the message queue.
        for (int i = 0; i < 100 && log.events.size() < 3; ++i)
            pumpMessages (2);

        EXPECT_EQ (rawValue (processor, c.parameterId), c.expected);
        EXPECT_EQ (log.events, oneGesture (c.parameterId));
    }
}
