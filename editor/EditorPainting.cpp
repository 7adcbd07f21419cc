#include "OrvantiEditor.h"

namespace
{
const juce::Colour backgroundColour { 0xff1b202a };
const juce::Colour textColour { 0xfff5eece };
const juce::Colour oddGroupTileColour { 0xff35303c };  // steps 1 to 4 and 9 to 12
const juce::Colour evenGroupTileColour { 0xff243b42 }; // steps 5 to 8 and 13 to 16
const juce::Colour litTileColour { 0xff395a59 };
const juce::Colour accentColour { 0xff79dfd0 };

const std::array<const char*, 3> optionCaptions { "Clock", "Step rate", "Stutter" };
const std::array<const char*, 4> knobCaptions { "Tempo (BPM)", "Gate (%)", "Mix (%)", "Level (dB)" };

const char* const helpText = "Live uses the Tempo knob. Host follows REAPER playback. Stutter repeats a slice of recent guitar audio.";
} // namespace

void OrvantiEditor::paint (juce::Graphics& g)
{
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
        g.drawText (optionCaptions[(size_t) k], 27 + 220 * k, 85, 195, 20, juce::Justification::centredLeft, true);

    for (int i = 0; i < 16; ++i)
    {
        const auto lit = currentStep.load() == i && clockRunning.load();
        const auto x = 25 + 104 * (i % 8);
        const auto y = 151 + 90 * (i / 8);

        g.setColour (lit ? litTileColour : ((i & 4) == 0 ? oddGroupTileColour : evenGroupTileColour));
        g.fillRoundedRectangle ((float) x, (float) y, 100.0f, 78.0f, 9.0f);

        g.setColour (lit ? accentColour : textColour);
        g.drawText (juce::String (i + 1), x, y + 4, 100, 26, juce::Justification::centred, true);
    }

    g.setColour (textColour);

    for (int k = 0; k < (int) knobCaptions.size(); ++k)
        g.drawText (knobCaptions[(size_t) k], 51 + 202 * k, 464, 150, 22, juce::Justification::centred, true);

    g.setFont (helpFont);
    g.drawText (helpText, 26, 488, 830, 19, juce::Justification::centredLeft, true);
}

void OrvantiEditor::timerCallback()
{
    repaint (getLocalBounds());
}
