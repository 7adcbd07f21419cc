/*
 * Defines captureSlice with a body that reads and changes nothing.
 */
#include "plugin/OrvantiProcessor.h"

void OrvantiProcessor::captureSlice (int length, int numChannels)
{
    juce::ignoreUnused (length, numChannels);
}
