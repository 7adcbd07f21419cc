/*
 * Gives assistive technology a text to read from a component that draws nothing: setText stores
 * the string and raises an event, and the handler fetches the string through ReadOnlyText when
 * asked.
 */
#include "StatusReadout.h"

namespace
{
class ReadOnlyText final : public juce::AccessibilityTextValueInterface
{
public:
    explicit ReadOnlyText (StatusReadout& r)
        : readout (r)
    {
    }

    bool isReadOnly() const override { return true; }
    juce::String getCurrentValueAsString() const override { return readout.getText(); }
    void setValueAsString (const juce::String&) override {}

private:
    StatusReadout& readout;
};
} // namespace

StatusReadout::StatusReadout()
{
    setTitle ("Status");
    setInterceptsMouseClicks (false, false);
}

void StatusReadout::setText (const juce::String& newText)
{
    // Repeating the same text raises no event, so a caller may pass it on every tick.
    if (newText == text)
        return;

    text = newText;

    // Null while the component is on no window; the stored text is still there for a later
    // handler.
    if (auto* handler = getAccessibilityHandler())
        handler->notifyAccessibilityEvent (juce::AccessibilityEvent::valueChanged);
}

std::unique_ptr<juce::AccessibilityHandler> StatusReadout::createAccessibilityHandler()
{
    return std::make_unique<juce::AccessibilityHandler> (*this,
        juce::AccessibilityRole::staticText,
        juce::AccessibilityActions(),
        juce::AccessibilityHandler::Interfaces { std::make_unique<ReadOnlyText> (*this) });
}
