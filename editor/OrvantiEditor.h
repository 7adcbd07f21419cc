#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>

class OrvantiProcessor;

/** The plug-in's fixed-size window: step, option and knob controls bound to the
    parameters, over a painted face that shows the live status. */
class OrvantiEditor : public juce::AudioProcessorEditor
    , private juce::Timer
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

    std::atomic<int>& currentStep;
    std::atomic<float>& currentBpm;
    std::atomic<bool>& clockRunning;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OrvantiEditor)
};
