#include "OrvantiEditor.h"

#include "plugin/OrvantiProcessor.h"

namespace
{
const juce::StringArray stepItems { "Off", "Play", "Stutter" };

// Item lists in the order of the parameters' choices: an attachment maps
// choice n to item ID n + 1.
const std::array<juce::StringArray, 3> optionItems {
    juce::StringArray { "Live", "Host" },
    juce::StringArray { "1/4", "1/8", "1/16", "1/32" },
    juce::StringArray { "2 repeats", "3 repeats", "4 repeats", "8 repeats" }
};
const std::array<const char*, 3> optionIds { "clock", "rate", "repeats" };

const std::array<const char*, 4> knobCaptions { "Tempo (BPM)", "Gate (%)", "Mix (%)", "Level (dB)" };
const std::array<const char*, 4> knobIds { "tempo", "gate", "mix", "level" };

const juce::Colour knobFillColour { 0xff79dfd0 };
} // namespace

OrvantiEditor::OrvantiEditor (OrvantiProcessor& processorToEdit,
    juce::AudioProcessorValueTreeState& parameters,
    std::atomic<int>& step,
    std::atomic<float>& bpm,
    std::atomic<bool>& running)
    : juce::AudioProcessorEditor (processorToEdit)
    , currentStep (step)
    , currentBpm (bpm)
    , clockRunning (running)
{
    for (size_t i = 0; i < stepBoxes.size(); ++i)
    {
        auto& box = stepBoxes[i];
        const auto stepNumber = juce::String ((int) i + 1);

        box.addItemList (stepItems, 1);
        box.setName ("Step " + stepNumber);
        addAndMakeVisible (box);
        stepAttachments[i] = std::make_unique<ComboBoxAttachment> (parameters, "step" + stepNumber, box);
    }

    for (size_t k = 0; k < optionBoxes.size(); ++k)
        optionBoxes[k].addItemList (optionItems[k], 1);

    for (size_t k = 0; k < optionBoxes.size(); ++k)
    {
        optionBoxes[k].setName (optionIds[k]);
        addAndMakeVisible (optionBoxes[k]);
        optionAttachments[k] = std::make_unique<ComboBoxAttachment> (parameters, optionIds[k], optionBoxes[k]);
    }

    for (size_t k = 0; k < knobs.size(); ++k)
    {
        auto& knob = knobs[k];

        knob.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
        knob.setTextBoxStyle (juce::Slider::TextBoxBelow, false, 100, 24);
        knob.setColour (juce::Slider::rotarySliderFillColourId, knobFillColour);
        knob.setName (knobCaptions[k]);
        addAndMakeVisible (knob);
        knobAttachments[k] = std::make_unique<SliderAttachment> (parameters, knobIds[k], knob);
    }

    // Only now that every child exists, so that the first resized() places them all.
    setSize (880, 510);
    startTimerHz (20);
}

OrvantiEditor::~OrvantiEditor() = default;

void OrvantiEditor::resized()
{
    for (int i = 0; i < (int) stepBoxes.size(); ++i)
        stepBoxes[(size_t) i].setBounds (31 + 104 * (i % 8), 187 + 90 * (i / 8), 88, 28);

    for (int k = 0; k < (int) optionBoxes.size(); ++k)
        optionBoxes[(size_t) k].setBounds (27 + 220 * k, 108, 195, 28);

    for (int k = 0; k < (int) knobs.size(); ++k)
        knobs[(size_t) k].setBounds (51 + 202 * k, 349, 150, 110);
}
