#pragma once

#include "engine/StepChoices.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>

/** The twenty-three parameters of the plug-in: every ID, name, range and
    default is stated here and nowhere else, and every item list here or, for
    the lists the renderer reads too, in StepChoices.h. In host order: the
    sixteen steps, the three options, the four controls. */
namespace OrvantiParameters
{
using OrvantiSteps::numSteps;

/** Default item index of step1 .. step16 (Off 0, Play 1, Stutter 2). */
constexpr std::array<int, numSteps> defaultPattern { 1, 1, 0, 2, 1, 0, 1, 2, 1, 1, 0, 2, 1, 1, 2, 2 };

/** "step1" .. "step16"; n counts from 1. */
inline juce::String stepId (int n) { return "step" + juce::String (n); }

/** "Step 1" .. "Step 16"; n counts from 1. */
inline juce::String stepName (int n) { return "Step " + juce::String (n); }

/** A choice parameter besides the steps. */
struct OptionFacts
{
    const char* id;
    const char* name;
    std::array<const char*, 4> items;
    int numItems;
    int defaultIndex;
};

enum Option
{
    clockOption = 0,
    rateOption,
    repeatsOption
};

inline constexpr std::array<OptionFacts, 3> options { {
    { "clock", "Clock", { OrvantiSteps::clockItems[0], OrvantiSteps::clockItems[1] }, (int) OrvantiSteps::clockItems.size(), 0 },
    { "rate", "Step rate", OrvantiSteps::rateItems, (int) OrvantiSteps::rateItems.size(), 2 },
    { "repeats", "Stutter repeats", { "2 repeats", "3 repeats", "4 repeats", "8 repeats" }, 4, 2 },
} };

/** A continuous parameter: its name carries its unit. */
struct ControlFacts
{
    const char* id;
    const char* name;
    float minimum;
    float maximum;
    float defaultValue;
};

/** In the order in which the engine smooths them. */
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
} // namespace OrvantiParameters

juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();
