/*
 * Turns a snapshot into what the face shows, and two snapshots into the areas to repaint.
 * changedAreas compares lit tiles and status lines, not raw fields, so a change that does not show
 * yields no area.
 */
#include "StatusSnapshot.h"

#include "EditorLayout.h"

int StatusSnapshot::litStep() const noexcept
{
    return clockRunning && currentStep >= 0 && currentStep < OrvantiEditorLayout::numTiles ? currentStep : -1;
}

juce::String StatusSnapshot::statusText() const
{
    // One decimal: 120.01 and 120.04 both read 120.0 BPM.
    return clockRunning ? juce::String (currentBpm, 1) + " BPM" : juce::String ("Host stopped / Guitar passes through");
}

bool StatusSnapshot::showsSameStatusText (const StatusSnapshot& other) const
{
    if (clockRunning != other.clockRunning)
        return false;

    // Compared as text: a tempo that moves within its shown decimal changes nothing.
    return ! clockRunning || juce::exactlyEqual (currentBpm, other.currentBpm) || statusText() == other.statusText();
}

std::vector<juce::Rectangle<int>> changedAreas (const StatusSnapshot& previous, const StatusSnapshot& current)
{
    using namespace OrvantiEditorLayout;
    std::vector<juce::Rectangle<int>> areas;

    // Moving from step 3 to 4 adds both tiles; starting at step 0 from -1 adds tile 0 alone.
    if (const auto was = previous.litStep(), now = current.litStep(); was != now)
    {
        if (was >= 0)
            areas.push_back (tileRepaintBounds (was));

        if (now >= 0)
            areas.push_back (tileRepaintBounds (now));
    }

    if (! previous.showsSameStatusText (current))
        areas.push_back (statusBounds());

    return areas;
}
