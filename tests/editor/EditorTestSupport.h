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

/** The editor in a window of its own on the display, as a standalone host
    shows it: focus, key presses and accessibility need a peer. */
inline void showInWindow (juce::Component& editor)
{
    editor.setTopLeftPosition (20, 20);
    editor.addToDesktop (0);
    editor.setVisible (true);
    pumpMessages (50);
}

/** Begin, end and value changes of every parameter, as the host hears them. */
class GestureLog : private juce::AudioProcessorParameter::Listener
{
public:
    explicit GestureLog (OrvantiProcessor& p)
        : processor (p)
    {
        for (auto* parameter : processor.getParameters())
            parameter->addListener (this);
    }

    ~GestureLog() override
    {
        for (auto* parameter : processor.getParameters())
            parameter->removeListener (this);
    }

    juce::StringArray events;

private:
    juce::String idOf (int index) const
    {
        return dynamic_cast<juce::RangedAudioParameter*> (processor.getParameters()[index])->getParameterID();
    }

    void parameterValueChanged (int index, float) override { events.add ("value " + idOf (index)); }
    void parameterGestureChanged (int index, bool starting) override { events.add ((starting ? "begin " : "end ") + idOf (index)); }

    OrvantiProcessor& processor;
};

inline juce::StringArray oneGesture (const juce::String& id) { return { "begin " + id, "value " + id, "end " + id }; }

inline juce::Label& textBoxOf (juce::Slider& knob)
{
    for (auto* c : knob.getChildren())
        if (auto* label = dynamic_cast<juce::Label*> (c))
            return *label;

    ADD_FAILURE() << "knob " << knob.getName() << " has no text box";
    throw std::runtime_error ("missing text box");
}

/** Types into a knob's text box and presses Return. */
inline void typeInto (juce::Slider& knob, const juce::String& text)
{
    auto& label = textBoxOf (knob);
    label.showEditor();
    auto* textEditor = label.getCurrentTextEditor();
    ASSERT_NE (textEditor, nullptr);
    textEditor->selectAll();
    textEditor->insertTextAtCaret (text);
    textEditor->keyPressed (juce::KeyPress (juce::KeyPress::returnKey));

    // The text editor hands Return on through the message queue.
    for (int i = 0; i < 100 && label.isBeingEdited(); ++i)
        pumpMessages (5);

    EXPECT_FALSE (label.isBeingEdited());
}
} // namespace editortest
