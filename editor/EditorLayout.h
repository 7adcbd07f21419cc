#pragma once

#include "engine/ParameterFacts.h"

#include <juce_graphics/juce_graphics.h>

#include <array>

/** Where everything stands in the 880 x 510 window, and its colours: stated
    once, for the controls that resized() places and the face that paint() draws
    beneath them. */
namespace OrvantiEditorLayout
{
constexpr int width = 880;
constexpr int height = 510;

// The running tempo, or that the host is stopped, ending at x 852.
inline juce::Rectangle<int> statusBounds() { return { 480, 22, 372, 28 }; }

// Sixteen step tiles in two rows of eight; each tile holds its number and its selector.
constexpr int numTiles = OrvantiParameters::numSteps;
constexpr int tilesPerRow = 8;
constexpr int tileLeft = 25, tileTop = 151;
constexpr int tileWidth = 100, tileHeight = 78;
constexpr int tileColumnPitch = 104, tileRowPitch = 90;
constexpr float tileCornerSize = 9.0f;

inline juce::Rectangle<int> tileBounds (int i)
{
    return { tileLeft + tileColumnPitch * (i % tilesPerRow), tileTop + tileRowPitch * (i / tilesPerRow), tileWidth, tileHeight };
}

/** A tile with half the gap around it: a clip edge on the tile's own edge would
    shade its outermost pixels one level darker than a whole paint does. */
inline juce::Rectangle<int> tileRepaintBounds (int i) { return tileBounds (i).expanded (2); }

inline juce::Rectangle<int> stepNumberBounds (int i) { return tileBounds (i).withTrimmedTop (4).withHeight (26); }

inline juce::Rectangle<int> stepBoxBounds (int i) { return tileBounds (i).withTrimmedLeft (6).withTrimmedTop (36).withSize (88, 28); }

// The clock, rate and repeats selectors, each under its caption (the face's own
// words, which are also the selectors' accessible titles).
inline constexpr std::array<const char*, 3> optionCaptions { "Clock", "Step rate", "Stutter" };

inline juce::Rectangle<int> optionCaptionBounds (int k) { return { 27 + 220 * k, 85, 195, 20 }; }

inline juce::Rectangle<int> optionBoxBounds (int k) { return { 27 + 220 * k, 108, 195, 28 }; }

// The four knobs, each over its caption.
inline juce::Rectangle<int> knobBounds (int k) { return { 51 + 202 * k, 349, 150, 110 }; }

inline juce::Rectangle<int> knobCaptionBounds (int k) { return { 51 + 202 * k, 464, 150, 22 }; }

const juce::Colour backgroundColour { 0xff1b202a };
const juce::Colour textColour { 0xfff5eece };
const juce::Colour oddGroupTileColour { 0xff35303c };  // steps 1 to 4 and 9 to 12
const juce::Colour evenGroupTileColour { 0xff243b42 }; // steps 5 to 8 and 13 to 16
const juce::Colour litTileColour { 0xff395a59 };
/** The lit step's number and the knobs' fill. */
const juce::Colour accentColour { 0xff79dfd0 };
} // namespace OrvantiEditorLayout
