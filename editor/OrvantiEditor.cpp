#include "OrvantiEditor.h"

#include "EditorLayout.h"
#include "plugin/ParameterLayout.h"

namespace
{
/** The parameter's own items, in the order of its choices: an attachment maps
    choice n to item ID n + 1. */
juce::StringArray choicesOf (juce::AudioProcessorValueTreeState& parameters, const juce::String& id)
{
    auto* choice = dynamic_cast<juce::AudioParameterChoice*> (parameters.getParameter (id));
    jassert (choice != nullptr);
    return choice != nullptr ? choice->choices : juce::StringArray();
}
} // namespace

OrvantiEditor::OrvantiEditor (juce::AudioProcessor& processorToEdit, juce::AudioProcessorValueTreeState& parameters, const LiveStatus& liveStatus)
    : juce::AudioProcessorEditor (processorToEdit)
    , status (liveStatus)
{
    using namespace OrvantiParameters;

    for (size_t i = 0; i < stepBoxes.size(); ++i)
    {
        auto& box = stepBoxes[i];
        const auto n = (int) i + 1;

        box.addItemList (choicesOf (parameters, stepId (n)), 1);
        box.setName (stepName (n));
        box.setTitle (stepName (n));
        addAndMakeVisible (box);
        stepAttachments[i] = std::make_unique<ComboBoxAttachment> (parameters, stepId (n), box);
    }

    for (size_t k = 0; k < optionBoxes.size(); ++k)
        optionBoxes[k].addItemList (choicesOf (parameters, options[k].id), 1);

    for (size_t k = 0; k < optionBoxes.size(); ++k)
    {
        optionBoxes[k].setName (options[k].id);
        optionBoxes[k].setTitle (OrvantiEditorLayout::optionCaptions[k]);
        addAndMakeVisible (optionBoxes[k]);
        optionAttachments[k] = std::make_unique<ComboBoxAttachment> (parameters, options[k].id, optionBoxes[k]);
    }

    for (size_t k = 0; k < knobs.size(); ++k)
    {
        auto& knob = knobs[k];

        knob.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
        knob.setTextBoxStyle (juce::Slider::TextBoxBelow, false, 100, 24);
        knob.setColour (juce::Slider::rotarySliderFillColourId, OrvantiEditorLayout::accentColour);
        knob.setName (controls[k].name);
        knob.setTitle (controls[k].name);
        addAndMakeVisible (knob);
        knobAttachments[k] = std::make_unique<SliderAttachment> (parameters, controls[k].id, knob);
    }

    // Over the painted status line, drawing nothing; in front of the controls.
    shown = spoken = readStatus();
    statusReadout.setText (spoken.statusText());
    addAndMakeVisible (statusReadout);

    // Tab and Shift-Tab stay within the window, in the visual order: the three
    // selectors, the steps row by row, the knobs (the framework orders focus by
    // position).
    setTitle ("The Orvanti");
    setFocusContainerType (FocusContainerType::keyboardFocusContainer);

    // A click on the panel focuses the editor itself, where arrows change
    // nothing; without this JUCE hands the focus to the first control (Clock).
    setWantsKeyboardFocus (true);

    // Only now that every child exists, so that the first resized() places them all.
    setSize (OrvantiEditorLayout::width, OrvantiEditorLayout::height);
    startTimerHz (20);
}

OrvantiEditor::~OrvantiEditor() = default;

void OrvantiEditor::resized()
{
    using namespace OrvantiEditorLayout;

    for (int i = 0; i < (int) stepBoxes.size(); ++i)
        stepBoxes[(size_t) i].setBounds (stepBoxBounds (i));

    for (int k = 0; k < (int) optionBoxes.size(); ++k)
        optionBoxes[(size_t) k].setBounds (optionBoxBounds (k));

    for (int k = 0; k < (int) knobs.size(); ++k)
        knobs[(size_t) k].setBounds (knobBounds (k));

    statusReadout.setBounds (statusBounds());
}

bool OrvantiEditor::keyPressed (const juce::KeyPress& key)
{
    // A control's Tab is not handled here: JUCE moves on from the control.
    if (! hasKeyboardFocus (false) || ! key.isKeyCode (juce::KeyPress::tabKey))
        return false;

    const auto modifiers = key.getModifiers();
    if (modifiers.isCtrlDown() || modifiers.isAltDown() || modifiers.isCommandDown())
        return false;

    // JUCE's own move would leave the editor for its parent's other children.
    const auto order = createKeyboardFocusTraverser()->getAllComponents (this);
    if (order.empty())
        return false;

    (modifiers.isShiftDown() ? order.back() : order.front())->grabKeyboardFocus();
    return true;
}

StatusSnapshot OrvantiEditor::readStatus() const
{
    return { status.currentStep.load(), status.currentBpm.load(), status.clockRunning.load() };
}
