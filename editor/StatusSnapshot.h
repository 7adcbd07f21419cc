#pragma once

#include <juce_graphics/juce_graphics.h>

#include <vector>

/** The live status as the editor's timer last read it: what the face shows.
    A partial repaint draws this, not the fields themselves, so a repainted
    tile always agrees with the rest of the face. */
struct StatusSnapshot
{
    int currentStep = -1;
    float currentBpm = 120.0f;
    bool clockRunning = false;

    /** The tile that is lit, or -1. */
    int litStep() const noexcept;

    /** The status line: the running tempo, or that the host is stopped. */
    juce::String statusText() const;

    /** Whether the two show the same status line; formats text only when the
        tempo itself moved, so that a tick at rest costs next to nothing. */
    bool showsSameStatusText (const StatusSnapshot& other) const;
};

/** The parts of the face whose pixels differ between two snapshots: the tile
    that was lit and the one lit now, and the status line. Empty when the face
    would not change. */
std::vector<juce::Rectangle<int>> changedAreas (const StatusSnapshot& previous, const StatusSnapshot& current);
