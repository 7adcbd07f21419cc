#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The outline that shows which control the keyboard drives. It appears when
    the focus moves by the keyboard (Tab, Shift-Tab) or a key is pressed on a
    control that a click focused, and not after a click, as desktop toolkits do;
    it goes when the focus leaves the editor. The editor draws it over its
    children in its own painting, so its image and a host's window show it. */
class FocusMark : private juce::KeyListener, private juce::MouseListener, private juce::FocusChangeListener
{
public:
    /** Marks the editor's direct children, around their bounds. */
    explicit FocusMark (juce::Component& editor);
    ~FocusMark() override;

    void paint (juce::Graphics&) const;

    /** The ring the mark takes: two pixels outside the control's bounds. */
    static juce::Rectangle<int> areaAround (const juce::Component& control) { return control.getBounds().expanded (2); }

private:
    bool keyPressed (const juce::KeyPress&, juce::Component*) override;
    void mouseDown (const juce::MouseEvent&) override;
    void globalFocusChanged (juce::Component*) override;

    /** The editor's child that holds the keyboard focus, or nullptr. */
    juce::Component* focusedControl() const;

    void update();

    juce::Component& editor;
    juce::Component::SafePointer<juce::Component> listenedTo;
    bool keyboardDriven = false; // the last hand on the editor was on the keys
    juce::Component::SafePointer<juce::Component> marked;

    JUCE_DECLARE_NON_COPYABLE (FocusMark)
};
