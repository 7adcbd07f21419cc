#pragma once

#include <array>

/** The sequencer's step count and the choices that drive its steps, each as item
    indexes with the texts the parameters show for them. The engine, the
    parameter layout, the editor and the renderer read them from here; the
    renderer includes it without linking any of the plug-in's code. */
namespace OrvantiSteps
{
constexpr int numSteps = 16;

/** A step parameter's item indexes. */
enum Mode
{
    off = 0,
    play = 1,
    stutter = 2
};

inline constexpr std::array<const char*, 3> modeItems { "Off", "Play", "Stutter" };
constexpr int numModes = (int) modeItems.size();

/** The step rate's items, and the steps per beat of each. */
inline constexpr std::array<const char*, 4> rateItems { "1/4", "1/8", "1/16", "1/32" };
inline constexpr std::array<int, rateItems.size()> stepsPerBeatOfRate { 1, 2, 4, 8 };

/** The clock's items: the plug-in's own tempo, or the host's transport. */
inline constexpr std::array<const char*, 2> clockItems { "Live", "Host" };
constexpr int hostClockItem = 1;
} // namespace OrvantiSteps
