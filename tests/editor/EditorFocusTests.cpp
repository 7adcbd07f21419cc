#include "EditorTestSupport.h"

#include <algorithm>
#include <vector>

using namespace editortest;

namespace
{
/** The controls in the keyboard's order, by component name. */
juce::StringArray controlsInTabOrder()
{
    juce::StringArray names { "clock", "rate", "repeats" };
    for (int step = 1; step <= 16; ++step)
        names.add ("Step " + juce::String (step));
    names.addArray ({ "Tempo (BPM)", "Gate (%)", "Mix (%)", "Level (dB)" });
    return names;
}

// Empty panel: between the second row of tiles (ending at y 319) and the knobs
// (from y 349).
const juce::Point<int> panelSpot { 440, 334 };

int channelDifference (juce::Colour a, juce::Colour b)
{
    return std::max ({ std::abs ((int) a.getRed() - (int) b.getRed()),
        std::abs ((int) a.getGreen() - (int) b.getGreen()),
        std::abs ((int) a.getBlue() - (int) b.getBlue()) });
}

/** A mark around `bounds`: the 2-pixel ring outside them stands out from the
    unmarked image by at least 64 levels in one channel at every pixel, and
    nothing changes farther out than 3 pixels. */
::testing::AssertionResult markedAround (const juce::Image& marked, const juce::Image& unmarked, juce::Rectangle<int> bounds)
{
    const auto ring = bounds.expanded (2), reach = bounds.expanded (3);
    int faintRingPixels = 0, changedOutside = 0;
    juce::String firstFault;

    for (int y = 0; y < marked.getHeight(); ++y)
    {
        for (int x = 0; x < marked.getWidth(); ++x)
        {
            const auto difference = channelDifference (marked.getPixelAt (x, y), unmarked.getPixelAt (x, y));
            const auto onRing = ring.contains (x, y) && ! bounds.contains (x, y);
            const auto fault = onRing ? difference < 64 : ! reach.contains (x, y) && difference != 0;

            if (fault && firstFault.isEmpty())
                firstFault << " first at (" << x << ", " << y << "), a difference of " << difference;

            faintRingPixels += onRing && difference < 64 ? 1 : 0;
            changedOutside += ! onRing && ! reach.contains (x, y) && difference != 0 ? 1 : 0;
        }
    }

    if (faintRingPixels == 0 && changedOutside == 0)
        return ::testing::AssertionSuccess();

    return ::testing::AssertionFailure() << faintRingPixels << " ring pixels too faint, " << changedOutside << " pixels changed outside the ring;" << firstFault;
}

::testing::AssertionResult unchanged (const juce::Image& now, const juce::Image& before)
{
    int changed = 0;
    for (int y = 0; y < now.getHeight(); ++y)
        for (int x = 0; x < now.getWidth(); ++x)
            changed += now.getPixelAt (x, y) != before.getPixelAt (x, y) ? 1 : 0;

    if (changed == 0)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << changed << " pixels changed";
}

class EditorFocus : public ::testing::Test
{
protected:
    // In a window of the host's, as a plug-in wrapper holds it: when the
    // window gets the input focus, JUCE hands it to the window's component,
    // which here is not the editor.
    EditorFocus()
    {
        window.setBounds (20, 20, 880, 510);
        window.addAndMakeVisible (*editor);
        window.addToDesktop (0);
        window.setVisible (true);
        pumpMessages (50);
    }

    ~EditorFocus() override { window.removeAllChildren(); }

    juce::Image image() { return editor->createComponentSnapshot (editor->getLocalBounds(), true, 1.0f); }

    void press (const juce::KeyPress& key)
    {
        editor->getPeer()->handleKeyPress (key);
        pumpMessages (20); // the focus changes reach listeners through the message queue
    }

    void press (int keyCode) { press (juce::KeyPress (keyCode)); }
    void pressShiftTab() { press (juce::KeyPress (juce::KeyPress::tabKey, juce::ModifierKeys (juce::ModifierKeys::shiftModifier), 0)); }

    /** A left click through the window, as the pointer makes it. */
    void click (juce::Point<int> at)
    {
        using Source = juce::MouseInputSource;
        auto* peer = editor->getPeer();
        const auto time = juce::Time::currentTimeMillis();
        peer->handleMouseEvent (Source::InputSourceType::mouse, at.toFloat(), juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier), Source::defaultPressure, Source::defaultOrientation, time);
        peer->handleMouseEvent (Source::InputSourceType::mouse, at.toFloat(), juce::ModifierKeys(), Source::defaultPressure, Source::defaultOrientation, time + 40);
        pumpMessages (20);
    }

    juce::Component& control (const juce::String& name) { return child<juce::Component> (*editor, name); }

    juce::String focusedName()
    {
        auto* focused = juce::Component::getCurrentlyFocusedComponent();
        return focused == editor.get() ? "(the editor)" : focused != nullptr ? focused->getName()
                                                                             : "(nothing)";
    }

    std::vector<float> allValues()
    {
        std::vector<float> values;
        for (auto* p : processor.getParameters())
            values.push_back (p->getValue());
        return values;
    }

    OrvantiProcessor processor;
    std::unique_ptr<juce::AudioProcessorEditor> editor = openEditor (processor);
    juce::Component window;
};
} // namespace

TEST_F (EditorFocus, TabOutlinesEachControlInTurnAndChangesNoOtherPixel)
{
    const auto unmarked = image();

    click (panelSpot);
    ASSERT_EQ (focusedName(), "(the editor)");

    for (const auto& name : controlsInTabOrder())
    {
        SCOPED_TRACE (name.toStdString());
        press (juce::KeyPress::tabKey);
        ASSERT_EQ (focusedName(), name);
        EXPECT_TRUE (markedAround (image(), unmarked, control (name).getBounds()));
    }
}

TEST_F (EditorFocus, AClickShowsNoMarkUntilAKeyIsPressedAndTheMarkGoesWithTheFocus)
{
    const auto unmarked = image();
    auto& gate = control ("Gate (%)");

    click (gate.getBounds().getCentre().withY (gate.getY() + 40));
    ASSERT_EQ (focusedName(), "Gate (%)");
    EXPECT_TRUE (unchanged (image(), unmarked));

    // Up and back down: the value as it was, the mark shown.
    press (juce::KeyPress::upKey);
    press (juce::KeyPress::downKey);
    ASSERT_EQ (rawValue (processor, "gate"), 80.0f);
    EXPECT_TRUE (markedAround (image(), unmarked, gate.getBounds()));

    click (panelSpot);
    EXPECT_TRUE (unchanged (image(), unmarked));

    // Marked again from the keyboard, then the focus goes to another window.
    press (juce::KeyPress::tabKey);
    ASSERT_EQ (focusedName(), "clock");
    EXPECT_TRUE (markedAround (image(), unmarked, control ("clock").getBounds()));

    juce::Component elsewhere;
    elsewhere.setWantsKeyboardFocus (true);
    elsewhere.setBounds (20, 600, 100, 40);
    elsewhere.addToDesktop (0);
    elsewhere.setVisible (true);
    elsewhere.grabKeyboardFocus();
    pumpMessages (50);
    ASSERT_TRUE (elsewhere.hasKeyboardFocus (false));
    EXPECT_TRUE (unchanged (image(), unmarked));
}

TEST_F (EditorFocus, AClickOnThePanelFocusesTheEditorWhereKeysChangeNothingButTabEntersTheControls)
{
    const auto before = allValues();

    click (panelSpot);
    ASSERT_EQ (focusedName(), "(the editor)");

    for (const auto key : { juce::KeyPress::downKey, juce::KeyPress::upKey, juce::KeyPress::leftKey, juce::KeyPress::rightKey, juce::KeyPress::returnKey })
        press (key);

    EXPECT_EQ (focusedName(), "(the editor)");
    EXPECT_EQ (allValues(), before);

    // Tab enters at Clock, the first control: Down moves it one item, Live to Host.
    press (juce::KeyPress::tabKey);
    EXPECT_EQ (focusedName(), "clock");
    press (juce::KeyPress::downKey);
    for (int i = 0; i < 50 && rawValue (processor, "clock") < 0.5f; ++i)
        pumpMessages (2);
    EXPECT_EQ (rawValue (processor, "clock"), 1.0f);

    // Shift-Tab from the editor enters at Level, the last.
    click (panelSpot);
    pressShiftTab();
    EXPECT_EQ (focusedName(), "Level (dB)");
}
