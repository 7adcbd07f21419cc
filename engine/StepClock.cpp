#include "plugin/OrvantiProcessor.h"

void OrvantiProcessor::prepareToPlay (double newSampleRate, int)
{
    sampleRate = newSampleRate;
}

void OrvantiProcessor::reset()
{
}

void OrvantiProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    juce::ScopedNoDenormals noDenormals;

    if (buffer.getNumSamples() == 0 || historyBuffer.getNumSamples() == 0)
        return;
}
