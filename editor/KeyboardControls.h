#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** A selector whose accessible value can be set as well as read, by an item's
    text, through the same selection the mouse and arrow keys make (and so
    through its attachment, as one gesture). */
class ChoiceBox : public juce::ComboBox
{
public:
    ChoiceBox() = default;

    /** Selects the item with this text; any other text changes nothing. */
    void selectItemByText (const juce::String& itemText);

    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ChoiceBox)
};

/** A rotary knob that takes keyboard focus; each arrow key moves it by one
    unit of its parameter inside a begin/end gesture, so the host records the
    change as it records a drag. Its text box stays inside it for assistive
    technology. */
class Knob : public juce::Slider
{
public:
    Knob();

    bool keyPressed (const juce::KeyPress&) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Knob)
};
