#include "KeyboardControls.h"

#include <cmath>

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

class KnobValue final : public juce::AccessibilityValueInterface
{
public:
    explicit KnobValue (Knob& k)
        : knob (k)
    {
    }

    bool isReadOnly() const override { return false; }
    double getCurrentValue() const override { return knob.getValue(); }

    void setValue (double newValue) override
    {
        const juce::Slider::ScopedDragNotification gesture (knob);
        knob.setValue (newValue, juce::sendNotificationSync);
    }

    juce::String getCurrentValueAsString() const override { return knob.getTextFromValue (knob.getValue()); }

    // As the text box reads it; a text with no number is no gesture at all.
    void setValueAsString (const juce::String& text) override
    {
        if (Knob::startsWithNumber (text))
            setValue (knob.getValueFromText (text));
    }

    AccessibleValueRange getRange() const override { return { { knob.getMinimum(), knob.getMaximum() }, knob.getInterval() }; }

private:
    Knob& knob;
};

// The framework's slider handler, with the knob's own reading of text.
class KnobHandler final : public juce::AccessibilityHandler
{
public:
    explicit KnobHandler (Knob& k)
        : juce::AccessibilityHandler (k, juce::AccessibilityRole::slider, juce::AccessibilityActions(), { std::make_unique<KnobValue> (k) })
        , knob (k)
    {
    }

    juce::String getHelp() const override { return knob.getTooltip(); }

private:
    Knob& knob;
};

#if JUCE_WINDOWS
// What JUCE's Windows window reports for one notch: half of WHEEL_DELTA, over 256.
constexpr double wheelNotch = 60.0 / 256.0;
#else
// What JUCE's X11 window reports for one notch (one press of button 4 or 5).
constexpr double wheelNotch = 50.0 / 256.0;
#endif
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

void Knob::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    // One unit a notch, not JUCE's 0.15 x delta x range, which varies by platform.
    if (! isEnabled() || e.mods.isAnyMouseButtonDown())
        return;

    const auto delta = (std::abs (wheel.deltaX) > std::abs (wheel.deltaY) ? -wheel.deltaX : wheel.deltaY) * (wheel.isReversed ? -1.0f : 1.0f);

    // Small deltas (touchpads, fine wheels) add up to a unit; a turn the other
    // way starts afresh.
    if (delta * wheelNotches < 0.0)
        wheelNotches = 0.0;

    wheelNotches += delta / wheelNotch;
    const auto units = (int) wheelNotches;
    wheelNotches -= units;

    if (units != 0)
        moveByUnits (units);
}

void Knob::moveByUnits (int units)
{
    const auto target = juce::jlimit (getMinimum(), getMaximum(), getValue() + units);

    if (juce::exactlyEqual (target, getValue()))
        return;

    const ScopedDragNotification gesture (*this);
    setValue (target, juce::sendNotificationSync);
}

bool Knob::startsWithNumber (const juce::String& text)
{
    auto t = text.trimStart();

    if (t.startsWithChar ('+') || t.startsWithChar ('-'))
        t = t.substring (1);

    if (t.startsWithChar ('.'))
        t = t.substring (1);

    return juce::CharacterFunctions::isDigit (t[0]);
}

double Knob::getValueFromText (const juce::String& text)
{
    return startsWithNumber (text) ? juce::Slider::getValueFromText (text) : getValue();
}

std::unique_ptr<juce::AccessibilityHandler> Knob::createAccessibilityHandler()
{
    return std::make_unique<KnobHandler> (*this);
}
