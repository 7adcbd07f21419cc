#pragma once

#include <juce_core/juce_core.h>

#include <array>

/** The twenty-three parameters of the plug-in, one row each: ID, name, items or range,
    default, and for a choice what each item means to the engine beside the text a host
    shows for it. The parameter layout, the engine's readings, the editor, the renderer
    and the tests read them here and nowhere else; the renderer includes this header
    without linking any of the plug-in's code.

    Host order: the sixteen steps, the three options, the four controls. */
namespace OrvantiParameters
{
constexpr int numSteps = 16;

/** A step's item indexes, which are also what they mean. */
enum Mode
{
    off = 0,
    play = 1,
    stutter = 2
};

/** What the clock's items mean: the plug-in's own tempo, or the host's transport. */
enum ClockSource
{
    liveClock = 0,
    hostClock = 1
};

/** One item of a choice: the text the host shows, and the number the engine takes from
    it (a step mode, a clock source, steps per beat or a repeat count). */
struct Item
{
    const char* text;
    int meaning;
};

/** A choice's items in index order. */
struct ItemList
{
    std::array<Item, 4> items;
    int size;

    constexpr int meaningOf (int index) const { return items[(size_t) index].meaning; }
    constexpr const char* textOf (int index) const { return items[(size_t) index].text; }

    juce::StringArray texts() const
    {
        juce::StringArray list;

        for (int k = 0; k < size; ++k)
            list.add (textOf (k));

        return list;
    }
};

/** A choice parameter besides the steps. */
struct ChoiceFacts
{
    const char* id;
    const char* name;
    ItemList items;
    int defaultIndex;
};

//==============================================================================
/** The sixteen steps share their items; each has an ID, a name and a default of its own. */
inline constexpr ItemList stepItems { { { { "Off", off }, { "Play", play }, { "Stutter", stutter } } }, 3 };

/** Default item index of step1 .. step16. */
constexpr std::array<int, numSteps> defaultPattern { play, play, off, stutter, play, off, play, stutter, play, play, off, stutter, play, play, stutter, stutter };

/** "step1" .. "step16"; n counts from 1. */
inline juce::String stepId (int n) { return "step" + juce::String (n); }

/** "Step 1" .. "Step 16"; n counts from 1. */
inline juce::String stepName (int n) { return "Step " + juce::String (n); }

//==============================================================================
/** The choices besides the steps, in host order. */
enum Option
{
    clockOption = 0,
    rateOption,
    repeatsOption
};

inline constexpr std::array<ChoiceFacts, 3> options { {
    { "clock", "Clock", { { { { "Live", liveClock }, { "Host", hostClock } } }, 2 }, 0 },
    // Steps per beat: a step lasts a quarter, an eighth, a sixteenth or a thirty-second note.
    { "rate", "Step rate", { { { { "1/4", 1 }, { "1/8", 2 }, { "1/16", 4 }, { "1/32", 8 } } }, 4 }, 2 },
    // Repeats of the stutter slice within one step.
    { "repeats", "Stutter repeats", { { { { "2 repeats", 2 }, { "3 repeats", 3 }, { "4 repeats", 4 }, { "8 repeats", 8 } } }, 4 }, 2 },
} };

//==============================================================================
/** A continuous parameter: its name carries its unit; its values sit on a 0.01 grid. */
struct ControlFacts
{
    const char* id;
    const char* name;
    float minimum;
    float maximum;
    float defaultValue;
};

/** In host order, which is also the order in which the engine smooths them as a group. */
enum Control
{
    tempoControl = 0,
    gateControl,
    mixControl,
    levelControl
};

inline constexpr std::array<ControlFacts, 4> controls { {
    { "tempo", "Tempo (BPM)", 30.0f, 240.0f, 120.0f },
    { "gate", "Gate (%)", 10.0f, 100.0f, 80.0f },
    { "mix", "Mix (%)", 0.0f, 100.0f, 100.0f },
    { "level", "Level (dB)", -24.0f, 6.0f, 0.0f },
} };

/** The grid every control's values sit on: the interval the framework gives a float
    parameter built from its minimum, maximum and default, as the layout builds them. */
constexpr float controlInterval = 0.01f;
} // namespace OrvantiParameters
