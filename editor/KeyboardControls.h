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

/** A rotary knob that takes keyboard focus; each arrow key and each notch of
    a mouse wheel moves it by one unit of its parameter inside a begin/end
    gesture, so the host records the change as it records a drag. Its text box
    stays inside it for assistive technology. */
class Knob : public juce::Slider
{
public:
    Knob();

    bool keyPressed (const juce::KeyPress&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;

    /** Reads a typed value through the attachment's text function; a text
        with no number in front keeps the current value (the parameter would
        read it as 0, and clamp that). */
    double getValueFromText (const juce::String&) override;

    /** Whether a text starts with a number, after spaces and a sign. */
    static bool startsWithNumber (const juce::String&);

    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;

private:
    /** Moves by whole units inside one gesture; nothing at the end of the range. */
    void moveByUnits (int units);

    // Wheel movement short of a whole notch, kept for the next event.
    double wheelNotches = 0.0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Knob)
};
