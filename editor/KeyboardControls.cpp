#include "KeyboardControls.h"

namespace
{
class ChoiceBoxValue final : public juce::AccessibilityTextValueInterface
{
public:
    explicit ChoiceBoxValue (ChoiceBox& b)
        : box (b)
    {
    }

    bool isReadOnly() const override { return false; }
    juce::String getCurrentValueAsString() const override { return box.getText(); }
    void setValueAsString (const juce::String& itemText) override { box.selectItemByText (itemText); }

private:
    ChoiceBox& box;
};

// The framework's selector handler, but with a value that can be set.
class ChoiceBoxHandler final : public juce::AccessibilityHandler
{
public:
    explicit ChoiceBoxHandler (ChoiceBox& b)
        : juce::AccessibilityHandler (b,
            juce::AccessibilityRole::comboBox,
            juce::AccessibilityActions()
                .addAction (juce::AccessibilityActionType::press, [&b]
                    { b.showPopup(); })
                .addAction (juce::AccessibilityActionType::showMenu, [&b]
                    { b.showPopup(); }),
            { std::make_unique<ChoiceBoxValue> (b) })
        , box (b)
    {
    }

    juce::AccessibleState getCurrentState() const override
    {
        const auto state = juce::AccessibilityHandler::getCurrentState().withExpandable();
        return box.isPopupActive() ? state.withExpanded() : state.withCollapsed();
    }

    juce::String getHelp() const override { return box.getTooltip(); }

private:
    ChoiceBox& box;
};
} // namespace

void ChoiceBox::selectItemByText (const juce::String& itemText)
{
    for (int index = 0; index < getNumItems(); ++index)
        if (getItemText (index) == itemText)
            setSelectedId (getItemId (index), juce::sendNotificationSync);
}

std::unique_ptr<juce::AccessibilityHandler> ChoiceBox::createAccessibilityHandler()
{
    return std::make_unique<ChoiceBoxHandler> (*this);
}

//==============================================================================
Knob::Knob()
{
    // The framework's sliders refuse keyboard focus; a knob is a Tab stop.
    setWantsKeyboardFocus (true);

    // Its text box is a part of the knob, not a Tab stop or an element of its
    // own (the knob's accessible value takes typed values too).
    setFocusContainerType (FocusContainerType::keyboardFocusContainer);
}

bool Knob::keyPressed (const juce::KeyPress& key)
{
    const auto up = key == juce::KeyPress::upKey || key == juce::KeyPress::rightKey;
    const auto down = key == juce::KeyPress::downKey || key == juce::KeyPress::leftKey;

    if (! (up || down) || key.getModifiers().isAnyModifierKeyDown())
        return juce::Slider::keyPressed (key);

    // The parameter's own step (0.01) is far too fine for a key press.
    const ScopedDragNotification gesture (*this);
    setValue (getValue() + (up ? 1.0 : -1.0), juce::sendNotificationSync);
    return true;
}
