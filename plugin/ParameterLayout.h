#pragma once

#include "engine/ParameterFacts.h"

#include <juce_audio_processors/juce_audio_processors.h>

/** The twenty-three parameters of engine/ParameterFacts.h as the framework's
    parameter objects, in host order: the sixteen steps, the three options, the
    four controls. */
juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();
