#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The painted status line as assistive technology sees it: a read-only text
    over the line, which draws nothing itself (the editor paints the face). */
class StatusReadout : public juce::Component
{
public:
    StatusReadout();

    /** The text shown now; tells assistive technology when it changes. */
    void setText (const juce::String& newText);
    const juce::String& getText() const noexcept { return text; }

    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;

private:
    juce::String text;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StatusReadout)
};
