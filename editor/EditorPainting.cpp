#include "OrvantiEditor.h"

#include "EditorLayout.h"
#include "plugin/ParameterLayout.h"

namespace
{
// The captions over the selectors are the face's own words; those under the
// knobs are the parameters' names.
const std::array<const char*, 3> optionCaptions { "Clock", "Step rate", "Stutter" };

const char* const helpText = "Live uses the Tempo knob. Host follows REAPER playback. Stutter repeats a slice of recent guitar audio.";
} // namespace

void OrvantiEditor::paint (juce::Graphics& g)
{
    using namespace OrvantiEditorLayout;

    // Fonts are made on every call; nothing is cached between frames.
    const juce::Font titleFont (juce::FontOptions (30.0f, juce::Font::bold));
    const juce::Font bodyFont (juce::FontOptions (15.0f));
    const juce::Font helpFont (juce::FontOptions (13.0f));

    g.fillAll (backgroundColour);
    g.setColour (textColour);

    g.setFont (titleFont);
    g.drawText ("The Orvanti", 25, 12, 560, 42, juce::Justification::centredLeft, true);

    g.setFont (bodyFont);
    g.drawText ("Guitar audio sequencer + stutter", 27, 57, 560, 23, juce::Justification::centredLeft, true);

    // Each status field is one atomic load where it is used: the audio thread
    // writes them without a lock, and a frame may mix two blocks' values.
    const auto status = clockRunning.load() ? juce::String (currentBpm.load(), 1) + " BPM"
                                            : juce::String ("Host stopped / Guitar passes through");
    g.drawText (status, 480, 22, 372, 28, juce::Justification::centredRight, true);

    for (int k = 0; k < (int) optionCaptions.size(); ++k)
        g.drawText (optionCaptions[(size_t) k], optionCaptionBounds (k), juce::Justification::centredLeft, true);

    for (int i = 0; i < (int) numSteps; ++i)
    {
        const auto lit = currentStep.load() == i && clockRunning.load();

        g.setColour (lit ? litTileColour : ((i & 4) == 0 ? oddGroupTileColour : evenGroupTileColour));
        g.fillRoundedRectangle (tileBounds (i).toFloat(), tileCornerSize);

        g.setColour (lit ? accentColour : textColour);
        g.drawText (juce::String (i + 1), stepNumberBounds (i), juce::Justification::centred, true);
    }

    g.setColour (textColour);

    for (int k = 0; k < (int) OrvantiParameters::controls.size(); ++k)
        g.drawText (OrvantiParameters::controls[(size_t) k].name, knobCaptionBounds (k), juce::Justification::centred, true);

    g.setFont (helpFont);
    g.drawText (helpText, 26, 488, 830, 19, juce::Justification::centredLeft, true);
}

void OrvantiEditor::timerCallback()
{
    repaint (getLocalBounds());
}
