#pragma once

#include "engine/ParameterFacts.h"

#include <juce_core/juce_core.h>

#include <array>
#include <vector>

/** The factory presets: starting patterns for a guitarist, each a full set of the
    twenty-three values with a name and a line saying what it does. They stand here
    alone; the build writes every format's preset files from them through the
    processor's own state (presets/WriteFactoryPresets.cpp), and the renderer's
    --preset reads them here.

    The plug-in keeps its single unnamed program: a preset is a host-side file. */
namespace FactoryPresets
{
/** One preset, in the plug-in's terms: steps by their letters (O Off, P Play,
    S Stutter, as orvanti-render's --pattern takes them), the clock by its source,
    the rate in steps per beat and the repeats as a count (the items' meanings in
    the parameter table), the controls in their own units. */
struct Preset
{
    const char* name; // also the presets' file names: letters, digits, spaces and '-' only
    const char* description;
    const char* pattern;
    OrvantiParameters::ClockSource clock;
    int stepsPerBeat;
    int repeats;
    float tempo, gate, mix, level;
};

using OrvantiParameters::hostClock;
using OrvantiParameters::liveClock;

// clang-format off
inline constexpr std::array<Preset, 14> all { {
    { "Straight Chop",       "Every sixteenth played and cut short: a straight, even 1/16 chop.",
      "PPPPPPPPPPPPPPPP", liveClock,  4, 4, 120.0f, 50.0f, 100.0f,  0.0f },
    { "Gallop",              "An eighth and two sixteenths on every beat: the metal gallop.",
      "POPPPOPPPOPPPOPP", liveClock,  4, 4, 140.0f, 85.0f, 100.0f,  0.0f },
    { "Half-Time Gate",      "Quarter-note steps on beats one and three only, held long: a half-time pulse.",
      "POPOPOPOPOPOPOPO", liveClock,  1, 4,  90.0f, 90.0f, 100.0f,  0.0f },
    { "Off-Beat Skank",      "Short chops on the and of every beat, the upbeat skank of reggae and ska.",
      "OPOPOPOPOPOPOPOP", liveClock,  2, 4,  84.0f, 40.0f, 100.0f,  0.0f },
    { "Three Against Four",  "A sixteenth every three, so the accents pull across the bar's four beats.",
      "POOPOOPOOPOOPOOP", liveClock,  4, 4, 110.0f, 75.0f, 100.0f,  0.0f },
    { "Tremolo 32nds",       "Every thirty-second note, half gated: a hard-edged tremolo.",
      "PPPPPPPPPPPPPPPP", liveClock,  8, 4, 100.0f, 55.0f, 100.0f,  0.0f },
    { "Bar-End Fill",        "Three beats played straight, then the last beat stutters as a fill into the next bar.",
      "PPPPPPPPPPPPSSSS", liveClock,  4, 4, 120.0f, 95.0f, 100.0f,  0.0f },
    { "Dub Stutter",         "Two-repeat stutters on the last eighth of each bar, half mixed with the dry guitar.",
      "PPPPPPPSPPPPPPSS", liveClock,  2, 2,  80.0f, 100.0f, 50.0f,  0.0f },
    { "Glitch Roll",         "Eighth steps that burst into eight-repeat rolls, busier towards the end.",
      "PSPPSPSSPSPSSSSS", liveClock,  2, 8, 120.0f, 100.0f, 100.0f, -2.0f },
    { "Sparse Accents",      "A few sixteenths scattered over the bar and room around them.",
      "POOOOOPOOOPOOOOO", liveClock,  4, 4, 100.0f, 70.0f, 100.0f,  2.0f },
    { "Host Sync Chop",      "A chugging sixteenth pattern on the host's clock: it follows the song's tempo and bar.",
      "PPOPPPOPPPOPPOSS", hostClock,  4, 4, 120.0f, 65.0f, 100.0f,  0.0f },
    { "Triplet Stutter",     "Every other quarter note replayed three times: triplets out of a straight part.",
      "PSPSPSPSPSPSPSPS", liveClock,  1, 3, 100.0f, 90.0f, 100.0f,  0.0f },
    { "Staccato Eighths",    "Every eighth note, barely open: a tight, percussive mute.",
      "PPPPPPPPPPPPPPPP", liveClock,  2, 4, 130.0f, 20.0f, 100.0f,  3.0f },
    { "Stutter Wash",        "Every eighth a four-repeat stutter, blended with the dry guitar into a shimmer.",
      "SSSSSSSSSSSSSSSS", liveClock,  2, 4, 110.0f, 100.0f, 65.0f, -1.0f },
} };
// clang-format on

//==============================================================================
/** The item index of `meaning` in a choice's items; -1 for none. */
constexpr int indexOfMeaning (const OrvantiParameters::ItemList& items, int meaning)
{
    for (int k = 0; k < items.size; ++k)
        if (items.meaningOf (k) == meaning)
            return k;

    return -1;
}

/** The step mode of a pattern letter; -1 for none. */
constexpr int modeOfLetter (char letter)
{
    return letter == 'O' ? OrvantiParameters::off : letter == 'P' ? OrvantiParameters::play
                                                : letter == 'S'   ? OrvantiParameters::stutter
                                                                  : -1;
}

constexpr bool isValid (const Preset& preset)
{
    using namespace OrvantiParameters;

    for (int i = 0; i < numSteps; ++i)
        if (preset.pattern[i] == 0 || modeOfLetter (preset.pattern[i]) < 0)
            return false;

    const auto within = [] (const ControlFacts& control, float value)
    { return value >= control.minimum && value <= control.maximum; };

    return preset.pattern[numSteps] == 0
           && indexOfMeaning (options[clockOption].items, preset.clock) >= 0
           && indexOfMeaning (options[rateOption].items, preset.stepsPerBeat) >= 0
           && indexOfMeaning (options[repeatsOption].items, preset.repeats) >= 0
           && within (controls[tempoControl], preset.tempo) && within (controls[gateControl], preset.gate)
           && within (controls[mixControl], preset.mix) && within (controls[levelControl], preset.level);
}

constexpr bool allValid()
{
    for (const auto& preset : all)
        if (! isValid (preset))
            return false;

    return true;
}

static_assert (allValid(), "a preset's pattern, choice or control is not one the parameter table has");

//==============================================================================
/** One parameter's value in a preset: its text ID and its value in its own units
    (a choice's item index, BPM, percent or decibels), as the saved state holds it. */
struct Value
{
    juce::String id;
    float value;
};

/** The preset's twenty-three values in host order. */
inline std::vector<Value> valuesOf (const Preset& preset)
{
    using namespace OrvantiParameters;

    std::vector<Value> values;

    for (int n = 1; n <= numSteps; ++n)
        values.push_back ({ stepId (n), (float) modeOfLetter (preset.pattern[n - 1]) });

    values.push_back ({ options[clockOption].id, (float) indexOfMeaning (options[clockOption].items, preset.clock) });
    values.push_back ({ options[rateOption].id, (float) indexOfMeaning (options[rateOption].items, preset.stepsPerBeat) });
    values.push_back ({ options[repeatsOption].id, (float) indexOfMeaning (options[repeatsOption].items, preset.repeats) });

    for (const auto& [control, value] : { std::pair { tempoControl, preset.tempo }, { gateControl, preset.gate }, { mixControl, preset.mix }, { levelControl, preset.level } })
        values.push_back ({ controls[(size_t) control].id, value });

    return values;
}

/** The preset named `name` (letter case ignored), or nothing. */
inline const Preset* find (const juce::String& name)
{
    for (const auto& preset : all)
        if (name.equalsIgnoreCase (preset.name))
            return &preset;

    return nullptr;
}
} // namespace FactoryPresets
