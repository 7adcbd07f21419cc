#pragma once

#include "support/ExpectedParameters.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <stdexcept>

namespace TestSupport
{
/** The parameter with the text ID `id`, of the processor itself or of an instance a
    host loaded. A hosted VST3 parameter carries the format's hashed ID instead, so it
    is found under the name a host shows for it. Throws (failing the test) if none. */
inline juce::AudioProcessorParameter& parameterWithId (juce::AudioProcessor& plugin, const juce::String& id)
{
    for (auto* p : plugin.getParameters())
        if (auto* withId = dynamic_cast<juce::HostedAudioProcessorParameter*> (p); withId != nullptr && withId->getParameterID() == id)
            return *p;

    if (const auto expected = expectedParameterWithId (id))
        for (auto* p : plugin.getParameters())
            if (p->getName (100) == expected->title)
                return *p;

    throw std::invalid_argument (("no parameter with the ID " + id).toStdString());
}

/** The processor's own parameter with the text ID `id`, with its range. */
inline juce::RangedAudioParameter& rangedParameter (juce::AudioProcessor& processor, const juce::String& id)
{
    if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (&parameterWithId (processor, id)))
        return *ranged;
    throw std::invalid_argument (("the parameter " + id + " has no range of its own").toStdString());
}

/** Sets a parameter to a normalised value (0 to 1), through its object, as a host does. */
inline void setNormalised (juce::AudioProcessor& plugin, const juce::String& id, float normalised)
{
    parameterWithId (plugin, id).setValueNotifyingHost (normalised);
}

/** Sets a parameter to a value in its own units (a choice by item index), through its
    object, as a host or the editor does: by the processor's own range where the
    parameter has one, else by the range a host is expected to show. */
inline void setInOwnUnits (juce::AudioProcessor& plugin, const juce::String& id, double value)
{
    auto& parameter = parameterWithId (plugin, id);
    if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (&parameter))
        return ranged->setValueNotifyingHost (ranged->convertTo0to1 ((float) value));

    const auto expected = expectedParameterWithId (id);
    if (! expected.has_value())
        throw std::invalid_argument (("no range is known for the parameter " + id).toStdString());
    parameter.setValueNotifyingHost ((float) expected->normalised (value));
}
} // namespace TestSupport
