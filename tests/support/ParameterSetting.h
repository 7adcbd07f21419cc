#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace TestSupport
{
/** Sets a parameter to a value in its own units (a choice by item index), through
    the parameter object, as a host or the editor would. */
inline void setInOwnUnits (juce::RangedAudioParameter& parameter, float value)
{
    parameter.setValueNotifyingHost (parameter.convertTo0to1 (value));
}

inline void setInOwnUnits (juce::AudioProcessorValueTreeState& parameters, const juce::String& id, float value)
{
    auto* parameter = parameters.getParameter (id);
    jassert (parameter != nullptr);
    setInOwnUnits (*parameter, value);
}
} // namespace TestSupport
