#include "OrvantiEditor.h"

#include "plugin/OrvantiProcessor.h"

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
    juce::ignoreUnused (parameters);
    setSize (880, 510);
    startTimerHz (20);
}

OrvantiEditor::~OrvantiEditor() = default;

void OrvantiEditor::resized()
{
}
