#pragma once

#include "FocusMark.h"
#include "KeyboardControls.h"
#include "StatusReadout.h"
#include "StatusSnapshot.h"
#include "engine/LiveStatus.h"
#include "plugin/ParameterLayout.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <functional>
#include <memory>

/** The plug-in's fixed-size window: step, option and knob controls bound to the
    parameters, over a painted face that shows the live status. */
class OrvantiEditor : public juce::AudioProcessorEditor, private juce::Timer
{
public:
    /** `status` is read while the editor is open, so it must outlive it. */
    OrvantiEditor (juce::AudioProcessor& processorToEdit, juce::AudioProcessorValueTreeState& parameters, const LiveStatus& status);
    ~OrvantiEditor() override;

    //==============================================================================
    void paint (juce::Graphics&) override;
    void paintOverChildren (juce::Graphics&) override;
    void resized() override;

    /** With the editor itself focused (after a click on the panel), Tab goes to
        the first control and Shift-Tab to the last; other keys change nothing. */
    bool keyPressed (const juce::KeyPress&) override;

    /** Twenty times a second: reads the live status and repaints only the parts
        of the face it changed (nothing when nothing did). */
    void timerCallback() override;

    /** Speaks a change of the running state (the status line's new text) through
        the platform's screen reader; JUCE has no such service on Linux. */
    std::function<void (const juce::String&)> announce = [] (const juce::String& text)
    { juce::AccessibilityHandler::postAnnouncement (text, juce::AccessibilityHandler::AnnouncementPriority::medium); };

private:
    /** The one place the three status fields are read, each with one atomic load. */
    StatusSnapshot readStatus() const;

    using ComboBoxAttachment = juce::AudioProcessorValueTreeState::ComboBoxAttachment;
    using SliderAttachment = juce::AudioProcessorValueTreeState::SliderAttachment;

    // Written by the audio thread; only read here.
    const LiveStatus& status;

    // What the face shows, and what the status readout last said.
    StatusSnapshot shown, spoken;
    StatusReadout statusReadout;

    FocusMark focusMark { *this };

    // Each attachment is declared after its control, so it is destroyed first.
    static constexpr auto numSteps = (size_t) OrvantiParameters::numSteps;
    static constexpr auto numOptions = OrvantiParameters::options.size();
    static constexpr auto numKnobs = OrvantiParameters::controls.size();

    std::array<ChoiceBox, numSteps> stepBoxes;
    std::array<std::unique_ptr<ComboBoxAttachment>, numSteps> stepAttachments;
    std::array<ChoiceBox, numOptions> optionBoxes;
    std::array<std::unique_ptr<ComboBoxAttachment>, numOptions> optionAttachments;
    std::array<Knob, numKnobs> knobs;
    std::array<std::unique_ptr<SliderAttachment>, numKnobs> knobAttachments;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OrvantiEditor)
};
