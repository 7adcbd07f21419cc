#pragma once

#include <juce_core/juce_core.h>

#include <optional>
#include <vector>

/** The twenty-three parameters as a host sees them, in host order: what the
    VST3 and LV2 host tests hold each format's parameters against. */
struct ExpectedParameter
{
    juce::String id;
    juce::String title;
    juce::StringArray items; // empty for a float parameter
    double minimum, maximum, defaultValue;

    bool isChoice() const { return ! items.isEmpty(); }
    double defaultNormalised() const { return (defaultValue - minimum) / (maximum - minimum); }
    double normalised (double plain) const { return (plain - minimum) / (maximum - minimum); }
};

inline std::vector<ExpectedParameter> expectedParameters()
{
    const int pattern[] { 1, 1, 0, 2, 1, 0, 1, 2, 1, 1, 0, 2, 1, 1, 2, 2 };

    std::vector<ExpectedParameter> result;
    for (int n = 1; n <= 16; ++n)
        result.push_back ({ "step" + juce::String (n), "Step " + juce::String (n), { "Off", "Play", "Stutter" }, 0.0, 2.0, (double) pattern[n - 1] });

    result.push_back ({ "clock", "Clock", { "Live", "Host" }, 0.0, 1.0, 0.0 });
    result.push_back ({ "rate", "Step rate", { "1/4", "1/8", "1/16", "1/32" }, 0.0, 3.0, 2.0 });
    result.push_back ({ "repeats", "Stutter repeats", { "2 repeats", "3 repeats", "4 repeats", "8 repeats" }, 0.0, 3.0, 2.0 });
    result.push_back ({ "tempo", "Tempo (BPM)", {}, 30.0, 240.0, 120.0 });
    result.push_back ({ "gate", "Gate (%)", {}, 10.0, 100.0, 80.0 });
    result.push_back ({ "mix", "Mix (%)", {}, 0.0, 100.0, 100.0 });
    result.push_back ({ "level", "Level (dB)", {}, -24.0, 6.0, 0.0 });
    return result;
}

/** The expected parameter with the text ID `id`, if there is one. */
inline std::optional<ExpectedParameter> expectedParameterWithId (const juce::String& id)
{
    for (auto& e : expectedParameters())
        if (e.id == id)
            return e;
    return std::nullopt;
}
