/*
 * Gives the editor tests one way to open an editor and to reach its parameters by id and its
 * controls by name.
 */
#pragma once

#include "plugin/OrvantiProcessor.h"
#include "support/MessageLoop.h"
#include "support/ParameterSetting.h"
#include "support/ProcessorInternals.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

namespace editortest
{
using TestSupport::pumpMessages;

/** Opens the editor the way the plug-in wrapper does. */
inline std::unique_ptr<juce::AudioProcessorEditor> openEditor (OrvantiProcessor& processor)
{
    // Call it once per open editor: JUCE returns an editor that is already open, and two
    // unique_ptrs would then own it.
    return std::unique_ptr<juce::AudioProcessorEditor> (processor.createEditorIfNeeded());
}

inline juce::RangedAudioParameter& parameter (OrvantiProcessor& processor, const juce::String& id)
{
    return TestSupport::rangedParameter (processor, id);
}

// The id must exist, since JUCE returns a null pointer for an unknown one.
inline float rawValue (OrvantiProcessor& processor, const juce::String& id)
{
    return processor.getValueTreeState().getRawParameterValue (id)->load();
}

// Searches direct children only and needs both name and type to match, so a control may share its
// name with a child of another type.
template <typename ComponentType>
ComponentType& child (juce::Component& parent, const juce::String& name)
{
    for (auto* c : parent.getChildren())
        if (c->getName() == name)
            if (auto* typed = dynamic_cast<ComponentType*> (c))
                return *typed;

    ADD_FAILURE() << "no child named " << name;
    // There is no component to return a reference to, so the test ends here.
    throw std::runtime_error ("missing child");
}
} // namespace editortest
