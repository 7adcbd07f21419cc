#pragma once

#include "plugin/OrvantiProcessor.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

namespace juce::detail
{
// One step of JUCE's Linux message loop. The plug-in is built without modal
// loops, so MessageManager::runDispatchLoopUntil is not available to tests.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce::detail

namespace editortest
{
/** Runs the message loop for a while, as a host's message thread would. */
inline void pumpMessages (int milliseconds)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) milliseconds;

    while (juce::Time::getMillisecondCounter() < end)
        if (! juce::detail::dispatchNextMessageOnSystemQueue (true))
            juce::Thread::sleep (1);
}

/** Opens the editor the way the plug-in wrapper does. */
inline std::unique_ptr<juce::AudioProcessorEditor> openEditor (OrvantiProcessor& processor)
{
    return std::unique_ptr<juce::AudioProcessorEditor> (processor.createEditorIfNeeded());
}

inline juce::RangedAudioParameter& parameter (OrvantiProcessor& processor, const juce::String& id)
{
    return *processor.parameters.getParameter (id);
}

/** Sets a parameter in its own units, as a host does. */
inline void setFromHost (OrvantiProcessor& processor, const juce::String& id, float value)
{
    auto& p = parameter (processor, id);
    p.setValueNotifyingHost (p.convertTo0to1 (value));
}

inline float rawValue (OrvantiProcessor& processor, const juce::String& id)
{
    return processor.parameters.getRawParameterValue (id)->load();
}

template <typename ComponentType>
ComponentType& child (juce::Component& parent, const juce::String& name)
{
    for (auto* c : parent.getChildren())
        if (c->getName() == name)
            if (auto* typed = dynamic_cast<ComponentType*> (c))
                return *typed;

    ADD_FAILURE() << "no child named " << name;
    throw std::runtime_error ("missing child");
}
} // namespace editortest
