#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>

/** The twenty-three parameters of the plug-in, in host order. */
namespace OrvantiParameters
{
constexpr int numSteps = 16;

/** Default item index of step1 .. step16 (Off 0, Play 1, Stutter 2). */
constexpr std::array<int, numSteps> defaultPattern { 1, 1, 0, 2, 1, 0, 1, 2, 1, 1, 0, 2, 1, 1, 2, 2 };

/** "step1" .. "step16"; n counts from 1. */
juce::String stepId (int n);

} // namespace OrvantiParameters

juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();
