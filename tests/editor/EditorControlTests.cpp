#include "EditorTestSupport.h"

#include <thread>
#include <vector>

using namespace editortest;

namespace
{
// A step parameter's value is the index into this list: 0 is Off, 1 is Play, 2 is Stutter.
const juce::StringArray stepTexts { "Off", "Play", "Stutter" };

struct ExpectedControl
{
    juce::String name;
    juce::StringArray items; // empty for a knob
    juce::Rectangle<int> bounds;
};

// In the order the controls are added, which is also their z-order from back to
// front: steps, options, knobs.
std::vector<ExpectedControl> expectedControls()
{
    // The steps stand in two rows of eight. Step 10, for example, has column (10 - 1) % 8 = 1 and
    // row (10 - 1) / 8 = 1, so its selector is at x 135, y 277.
    const int columns[] { 31, 135, 239, 343, 447, 551, 655, 759 };
    const int rows[] { 187, 277 };
    std::vector<ExpectedControl> expected;

    for (int step = 1; step <= 16; ++step)
        expected.push_back ({ "Step " + juce::String (step), stepTexts, { columns[(step - 1) % 8], rows[(step - 1) / 8], 88, 28 } });

    expected.push_back ({ "clock", { "Live", "Host" }, { 27, 108, 195, 28 } });
    expected.push_back ({ "rate", { "1/4", "1/8", "1/16", "1/32" }, { 247, 108, 195, 28 } });
    expected.push_back ({ "repeats", { "2 repeats", "3 repeats", "4 repeats", "8 repeats" }, { 467, 108, 195, 28 } });
    expected.push_back ({ "Tempo (BPM)", {}, { 51, 349, 150, 110 } });
    expected.push_back ({ "Gate (%)", {}, { 253, 349, 150, 110 } });
    expected.push_back ({ "Mix (%)", {}, { 455, 349, 150, 110 } });
    expected.push_back ({ "Level (dB)", {}, { 657, 349, 150, 110 } });
    return expected;
}

// Range and default in the parameter's own units, with the text that the knob's box shows at the
// default, always with two decimals.
struct Knob
{
    const char* name;
    const char* parameterId;
    double minimum, maximum, defaultValue;
    const char* defaultText;
};

const Knob knobTable[] {
    { "Tempo (BPM)", "tempo", 30.0, 240.0, 120.0, "120.00" },
    { "Gate (%)", "gate", 10.0, 100.0, 80.0, "80.00" },
    { "Mix (%)", "mix", 0.0, 100.0, 100.0, "100.00" },
    { "Level (dB)", "level", -24.0, 6.0, 0.0, "0.00" },
};

/** Picks an item by its text, as a user does from the drop-down list. */
void choose (juce::ComboBox& box, const juce::String& itemText)
{
    for (int index = 0; index < box.getNumItems(); ++index)
    {
        if (box.getItemText (index) == itemText)
        {
            // Item IDs are not indices: JUCE keeps ID 0 for "nothing selected". The synchronous
            // notification means the listeners have run when this returns, so a caller can read
            // the parameter straight away. Choosing the item already selected notifies nobody.
            box.setSelectedId (box.getItemId (index), juce::sendNotificationSync);
            return;
        }
    }

    ADD_FAILURE() << box.getName() << " has no item " << itemText;
}

// Holds only the processor. Each test opens its own editor, so it can change parameters before
// opening or open a second editor later, and the editor, a local variable, is gone before the
// processor is destroyed.
class EditorControls : public ::testing::Test
{
protected:
    OrvantiProcessor processor;

    juce::ComboBox& box (juce::Component& editor, const juce::String& name) { return child<juce::ComboBox> (editor, name); }
    juce::Slider& knob (juce::Component& editor, const juce::String& name) { return child<juce::Slider> (editor, name); }
};
} // namespace

TEST_F (EditorControls, TwentyThreeNamedControlsWithTheirItemsAtFixedPlaces)
{
    const auto editor = openEditor (processor);
    const auto expected = expectedControls();

    EXPECT_EQ (editor->getWidth(), 880);
    EXPECT_EQ (editor->getHeight(), 510);
    EXPECT_FALSE (editor->isResizable());
    // The controls, then the status line's readout for assistive technology,
    // which draws nothing.
    ASSERT_EQ (editor->getNumChildComponents(), 24);
    // The readout is added after the controls, so its index 23 follows their 0 to 22. The count is
    // asserted first because getChildComponent gives null for an index out of range.
    EXPECT_EQ (editor->getChildComponent (23)->getBounds(), juce::Rectangle<int> (480, 22, 372, 28));

    // Compares every control with the table. It is run three times because places are fixed:
    // neither a repeated layout nor another window size may move or scale a control.
    const auto checkBounds = [&] (const char* when)
    {
        SCOPED_TRACE (when);
        for (int i = 0; i < 23; ++i)
            EXPECT_EQ (editor->getChildComponent (i)->getBounds(), expected[(size_t) i].bounds) << expected[(size_t) i].name;
    };

    for (int i = 0; i < 23; ++i)
    {
        const auto& e = expected[(size_t) i];
        auto* control = editor->getChildComponent (i);
        SCOPED_TRACE (e.name.toStdString());

        EXPECT_EQ (control->getName(), e.name);
        EXPECT_TRUE (control->isVisible());

        if (e.items.isEmpty())
        {
            EXPECT_NE (dynamic_cast<juce::Slider*> (control), nullptr);
            continue;
        }

        auto* comboBox = dynamic_cast<juce::ComboBox*> (control);
        ASSERT_NE (comboBox, nullptr);
        ASSERT_EQ (comboBox->getNumItems(), e.items.size());

        for (int item = 0; item < e.items.size(); ++item)
        {
            EXPECT_EQ (comboBox->getItemText (item), e.items[item]);
            // IDs start at 1 and follow the item order, so an item's ID is the parameter's index
            // plus 1: "1/16" is index 2 with ID 3.
            EXPECT_EQ (comboBox->getItemId (item), item + 1);
        }
    }

    checkBounds ("after opening");
    editor->resized();
    checkBounds ("after a second layout");
    editor->setSize (1000, 700);
    checkBounds ("at another size");
}

TEST_F (EditorControls, KnobsAreRotaryWithAnEditableTextBoxBelowAndTheAccentFill)
{
    const auto editor = openEditor (processor);
    // Given as alpha, red, green and blue, so the leading ff makes it fully opaque.
    const juce::Colour accent (0xff79dfd0);

    for (const auto& k : knobTable)
    {
        auto& slider = knob (*editor, k.name);
        SCOPED_TRACE (k.name);

        EXPECT_EQ (slider.getSliderStyle(), juce::Slider::RotaryHorizontalVerticalDrag);
        EXPECT_EQ (slider.getTextBoxPosition(), juce::Slider::TextBoxBelow);
        EXPECT_TRUE (slider.isTextBoxEditable());
        EXPECT_EQ (slider.getTextBoxWidth(), 100);
        EXPECT_EQ (slider.getTextBoxHeight(), 24);
        EXPECT_EQ (slider.findColour (juce::Slider::rotarySliderFillColourId), accent);

        // Range and step come from the parameter, not from the editor.
        EXPECT_EQ (slider.getMinimum(), k.minimum);
        // The limits are whole numbers that a float holds exactly, so they can be compared
        // exactly. The step of 0.01 has no exact binary form and passes through the parameter's
        // float range, which is why the next check compares it as a float.
        EXPECT_EQ (slider.getMaximum(), k.maximum);
        EXPECT_FLOAT_EQ ((float) slider.getInterval(), 0.01f);

        // The fill is the only colour set on a knob.
        for (const auto id : { juce::Slider::backgroundColourId, juce::Slider::thumbColourId, juce::Slider::trackColourId, juce::Slider::rotarySliderOutlineColourId, juce::Slider::textBoxTextColourId, juce::Slider::textBoxBackgroundColourId, juce::Slider::textBoxHighlightColourId, juce::Slider::textBoxOutlineColourId })
            EXPECT_FALSE (slider.isColourSpecified (id)) << "colour id " << id;
    }
}

TEST_F (EditorControls, DrawnByTheFrameworksDefaultLookWithNoColoursOnTheSelectors)
{
    const auto editor = openEditor (processor);
    auto& defaultLook = juce::LookAndFeel::getDefaultLookAndFeel();

    EXPECT_NE (dynamic_cast<juce::LookAndFeel_V4*> (&defaultLook), nullptr);
    // Compares addresses, not types. A component without a look of its own takes its parent's, and
    // in the end the default one, so this fails as soon as a custom look is set on the editor; the
    // loop below does the same for its children.
    EXPECT_EQ (&editor->getLookAndFeel(), &defaultLook);

    for (auto* control : editor->getChildren())
    {
        SCOPED_TRACE (control->getName().toStdString());
        EXPECT_EQ (&control->getLookAndFeel(), &defaultLook);

        if (dynamic_cast<juce::ComboBox*> (control) != nullptr)
        {
            // isColourSpecified looks only at colours set on the component itself, so those
            // supplied by the default look do not count.
            for (const auto id : { juce::ComboBox::backgroundColourId, juce::ComboBox::textColourId, juce::ComboBox::outlineColourId, juce::ComboBox::buttonColourId, juce::ComboBox::arrowColourId, juce::ComboBox::focusedOutlineColourId })
                EXPECT_FALSE (control->isColourSpecified (id)) << "colour id " << id;
        }
    }
}

TEST_F (EditorControls, ANewEditorShowsTheDefaults)
{
    const auto editor = openEditor (processor);
    // The starting pattern, where entry 0 belongs to step 1. It has to match the defaults of the
    // step parameters.
    const char* const pattern[] { "Play", "Play", "Off", "Stutter", "Play", "Off", "Play", "Stutter", "Play", "Play", "Off", "Stutter", "Play", "Play", "Stutter", "Stutter" };

    for (int step = 1; step <= 16; ++step)
        EXPECT_EQ (box (*editor, "Step " + juce::String (step)).getText(), pattern[step - 1]) << "step " << step;

    EXPECT_EQ (box (*editor, "clock").getText(), "Live");
    EXPECT_EQ (box (*editor, "rate").getText(), "1/16");
    EXPECT_EQ (box (*editor, "repeats").getText(), "4 repeats");

    for (const auto& k : knobTable)
    {
        auto& slider = knob (*editor, k.name);
        EXPECT_EQ (slider.getValue(), k.defaultValue) << k.name;
        EXPECT_EQ (textBoxOf (slider).getText(), k.defaultText) << k.name;
    }
}

TEST_F (EditorControls, ParametersChangedBeforeOpeningAreShownAtOnce)
{
    // Every value set here differs from its default, so an editor that opened with defaults of its
    // own would be caught. Selectors take an item index, such as 3 for "1/32"; knobs take their
    // own units.
    TestSupport::setInOwnUnits (processor, "step3", 1.0f);
    TestSupport::setInOwnUnits (processor, "step16", 0.0f);
    TestSupport::setInOwnUnits (processor, "clock", 1.0f);
    TestSupport::setInOwnUnits (processor, "rate", 3.0f);
    TestSupport::setInOwnUnits (processor, "repeats", 3.0f);
    TestSupport::setInOwnUnits (processor, "tempo", 97.5f);
    TestSupport::setInOwnUnits (processor, "level", -6.0f);

    const auto editor = openEditor (processor);

    EXPECT_EQ (box (*editor, "Step 3").getText(), "Play");
    EXPECT_EQ (box (*editor, "Step 16").getText(), "Off");
    EXPECT_EQ (box (*editor, "clock").getText(), "Host");
    EXPECT_EQ (box (*editor, "rate").getText(), "1/32");
    EXPECT_EQ (box (*editor, "repeats").getText(), "8 repeats");
    EXPECT_EQ (knob (*editor, "Tempo (BPM)").getValue(), 97.5);
    EXPECT_EQ (textBoxOf (knob (*editor, "Tempo (BPM)")).getText(), "97.50");
    EXPECT_EQ (knob (*editor, "Level (dB)").getValue(), -6.0);
}

TEST_F (EditorControls, ChoosingAnItemSetsItsParameter)
{
    struct Case
    {
        const char* boxName;
        const char* item;
        const char* parameterId;
        float expectedIndex;
    };

    // Includes the first and last items of the rate selector's neighbours and both ends of the
    // step row. The expected value is the chosen item's index.
    const Case cases[] {
        { "rate", "1/16", "rate", 2.0f },
        { "rate", "1/4", "rate", 0.0f },
        { "repeats", "8 repeats", "repeats", 3.0f },
        { "clock", "Host", "clock", 1.0f },
        { "Step 1", "Off", "step1", 0.0f },
        { "Step 3", "Stutter", "step3", 2.0f },
        { "Step 16", "Play", "step16", 1.0f },
    };

    const auto editor = openEditor (processor);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.boxName) + " <- " + c.item);

        // Start from another choice, so that the choice itself must move the parameter.
        TestSupport::setInOwnUnits (processor, c.parameterId, c.expectedIndex < 0.5f ? 1.0f : 0.0f);
        // Before choosing, the parameter was set to 0, or to 1 if 0 is the target: for "1/16" the
        // rate first goes to "1/4", for "1/4" to "1/8". The box must already show that other item,
        // or choosing the wanted one might change nothing.
        ASSERT_NE (box (*editor, c.boxName).getText(), c.item);

        choose (box (*editor, c.boxName), c.item);
        EXPECT_EQ (rawValue (processor, c.parameterId), c.expectedIndex);
    }
}

TEST_F (EditorControls, HostChangesMoveTheControlsWhileOpen)
{
    const auto editor = openEditor (processor);

    // From the message thread, as an edit controller or a restored state does.
    TestSupport::setInOwnUnits (processor, "step5", 2.0f);
    TestSupport::setInOwnUnits (processor, "repeats", 0.0f);
    TestSupport::setInOwnUnits (processor, "mix", 25.5f);

    // Checked without running the message loop in between: a change made on the message thread has
    // to reach the controls at once.
    EXPECT_EQ (box (*editor, "Step 5").getText(), "Stutter");
    EXPECT_EQ (box (*editor, "repeats").getText(), "2 repeats");
    EXPECT_EQ (knob (*editor, "Mix (%)").getValue(), 25.5);

    // From another thread, as automation played back by the host does: the
    // controls follow once the message thread runs.
    std::thread automation ([this]
        {
            TestSupport::setInOwnUnits (processor, "rate", 0.0f);
            TestSupport::setInOwnUnits (processor, "gate", 33.0f); });
    // The thread has finished before any message is handled, so setting a parameter must not wait
    // for the message thread, which is blocked here.
    automation.join();

    // Waits for the gate, the later of the two changes, and gives up after 100 rounds so that a
    // broken link fails the checks below instead of hanging the test.
    for (int i = 0; i < 100 && std::abs (knob (*editor, "Gate (%)").getValue() - 33.0) > 1.0e-9; ++i)
        pumpMessages (10);

    EXPECT_EQ (box (*editor, "rate").getText(), "1/4");
    EXPECT_EQ (knob (*editor, "Gate (%)").getValue(), 33.0);
    EXPECT_EQ (textBoxOf (knob (*editor, "Gate (%)")).getText(), "33.00");
}

TEST_F (EditorControls, TypingIntoAKnobsTextBoxSetsItsParameter)
{
    struct Case
    {
        const char* knobName;
        const char* typed;
        const char* parameterId;
        float expected;
    };

    // Each typed number has an exact float form, so the parameter can be compared without a
    // tolerance. "33" shows that decimals are optional, "-6.5" that a sign is accepted.
    const Case cases[] {
        { "Tempo (BPM)", "97.5", "tempo", 97.5f },
        { "Gate (%)", "33", "gate", 33.0f },
        { "Mix (%)", "12.25", "mix", 12.25f },
        { "Level (dB)", "-6.5", "level", -6.5f },
    };

    const auto editor = openEditor (processor);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.knobName);
        typeInto (knob (*editor, c.knobName), c.typed);
        EXPECT_EQ (rawValue (processor, c.parameterId), c.expected);
    }
}

TEST_F (EditorControls, EditorsOpenedOneAfterTheOtherAreIndependentAndBoundToTheSameParameters)
{
    auto first = openEditor (processor);
    choose (box (*first, "rate"), "1/4");
    typeInto (knob (*first, "Tempo (BPM)"), "150");
    // Destroys the first editor while the processor lives on. Its choices have to survive in the
    // parameters, since the second editor has nowhere else to read them from.
    first.reset();

    EXPECT_EQ (processor.getActiveEditor(), nullptr);

    // A change while no window is open reaches no stale control.
    TestSupport::setInOwnUnits (processor, "repeats", 0.0f);

    const auto second = openEditor (processor);
    EXPECT_EQ (processor.getActiveEditor(), second.get());
    EXPECT_EQ (box (*second, "rate").getText(), "1/4");
    EXPECT_EQ (box (*second, "repeats").getText(), "2 repeats");
    EXPECT_EQ (knob (*second, "Tempo (BPM)").getValue(), 150.0);

    choose (box (*second, "Step 2"), "Off");
    // Shows that the second editor's controls also write to the processor, beyond displaying what
    // the first one left there.
    EXPECT_EQ (rawValue (processor, "step2"), 0.0f);

    // The second window reads the same live status as the first did.
    ProcessorInternals::publishStatus (processor, 6, processor.getLiveStatus().currentBpm.load(), true);
    // A software image as large as the editor, cleared at the start, so its pixels can be read
    // back without a window on the screen.
    juce::Image face (juce::Image::ARGB, 880, 510, true, juce::SoftwareImageType());
    {
        // The inner scope ends the drawing context before the pixels are read. Calling paint
        // directly draws the editor's own face only, without its child controls.
        juce::Graphics g (face);
        second->paint (g);
    }
    // The published step 6 counts from 0. The point read is x 699, y 223: within the width of step
    // 7's selector, which starts at x 655, and 8 pixels below its lower edge at 187 + 28 = 215.
    EXPECT_EQ (face.getPixelAt (649 + 50, 151 + 72), juce::Colour (0xff395a59)); // tile of step 7
}
