#pragma once

#include "plugin/ParameterLayout.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <memory>

class OrvantiProcessor;

/** The plug-in's fixed-size window: step, option and knob controls bound to the
    parameters, over a painted face that shows the live status. */
class OrvantiEditor : public juce::AudioProcessorEditor, private juce::Timer
{
public:
    OrvantiEditor (OrvantiProcessor& processorToEdit,
        juce::AudioProcessorValueTreeState& parameters,
        std::atomic<int>& currentStep,
        std::atomic<float>& currentBpm,
        std::atomic<bool>& clockRunning);
    ~OrvantiEditor() override;

    //==============================================================================
    void paint (juce::Graphics&) override;
    void resized() override;

private:
    void timerCallback() override;

    using ComboBoxAttachment = juce::AudioProcessorValueTreeState::ComboBoxAttachment;
    using SliderAttachment = juce::AudioProcessorValueTreeState::SliderAttachment;

    // The processor's live status, written by the audio thread; only read here.
    std::atomic<int>& currentStep;
    std::atomic<float>& currentBpm;
    std::atomic<bool>& clockRunning;

    // Each attachment is declared after its control, so it is destroyed first.
    static constexpr auto numSteps = (size_t) OrvantiParameters::numSteps;
    static constexpr auto numOptions = OrvantiParameters::options.size();
    static constexpr auto numKnobs = OrvantiParameters::controls.size();

    std::array<juce::ComboBox, numSteps> stepBoxes;
    std::array<std::unique_ptr<ComboBoxAttachment>, numSteps> stepAttachments;
    std::array<juce::ComboBox, numOptions> optionBoxes;
    std::array<std::unique_ptr<ComboBoxAttachment>, numOptions> optionAttachments;
    std::array<juce::Slider, numKnobs> knobs;
    std::array<std::unique_ptr<SliderAttachment>, numKnobs> knobAttachments;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OrvantiEditor)
};
