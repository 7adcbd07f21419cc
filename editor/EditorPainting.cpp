#include "OrvantiEditor.h"

#include "EditorLayout.h"
#include "plugin/ParameterLayout.h"

namespace
{
const char* const helpText = "Live uses the Tempo knob. Host follows REAPER playback. Stutter repeats a slice of recent guitar audio.";
} // namespace

void OrvantiEditor::paint (juce::Graphics& g)
{
    using namespace OrvantiEditorLayout;

    // A paint of the whole face (the window uncovered, a snapshot image) shows
    // the status as it is now; a partial one draws what the timer last read, so
    // the parts it repaints agree with the rest.
    if (g.getClipBounds().contains (getLocalBounds()))
        shown = readStatus();

    // Fonts are made on every call; nothing else is cached between frames.
    const juce::Font titleFont (juce::FontOptions (30.0f, juce::Font::bold));
    const juce::Font bodyFont (juce::FontOptions (15.0f));
    const juce::Font helpFont (juce::FontOptions (13.0f));

    g.fillAll (backgroundColour);
    g.setColour (textColour);

    g.setFont (titleFont);
    g.drawText ("The Orvanti", 25, 12, 560, 42, juce::Justification::centredLeft, true);

    g.setFont (bodyFont);
    g.drawText ("Guitar audio sequencer + stutter", 27, 57, 560, 23, juce::Justification::centredLeft, true);

    g.drawText (shown.statusText(), statusBounds(), juce::Justification::centredRight, true);

    for (int k = 0; k < (int) optionCaptions.size(); ++k)
        g.drawText (optionCaptions[(size_t) k], optionCaptionBounds (k), juce::Justification::centredLeft, true);

    for (int i = 0; i < (int) numSteps; ++i)
    {
        const auto lit = shown.litStep() == i;

        g.setColour (lit ? litTileColour : ((i & 4) == 0 ? oddGroupTileColour : evenGroupTileColour));
        g.fillRoundedRectangle (tileBounds (i).toFloat(), tileCornerSize);

        g.setColour (lit ? accentColour : textColour);
        g.drawText (juce::String (i + 1), stepNumberBounds (i), juce::Justification::centred, true);
    }

    g.setColour (textColour);

    // The captions under the knobs are the parameters' names.
    for (int k = 0; k < (int) OrvantiParameters::controls.size(); ++k)
        g.drawText (OrvantiParameters::controls[(size_t) k].name, knobCaptionBounds (k), juce::Justification::centred, true);

    g.setFont (helpFont);
    g.drawText (helpText, 26, 488, 830, 19, juce::Justification::centredLeft, true);
}

void OrvantiEditor::paintOverChildren (juce::Graphics& g)
{
    focusMark.paint (g);
}

void OrvantiEditor::timerCallback()
{
    const auto now = readStatus();

    for (const auto& area : changedAreas (shown, now))
        repaint (area);

    shown = now;

    // The readout keeps its own record: a whole paint may have moved `shown` on.
    if (! now.showsSameStatusText (spoken))
        statusReadout.setText (now.statusText());

    // Announced only when the clock starts or stops, not at every step.
    const auto startedOrStopped = now.clockRunning != spoken.clockRunning;
    spoken = now;

    if (startedOrStopped)
        announce (now.statusText());
}
