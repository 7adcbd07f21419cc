#include "ParameterLayout.h"

namespace OrvantiParameters
{
juce::String stepId (int n) { return "step" + juce::String (n); }
} // namespace OrvantiParameters

juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout()
{
    using namespace OrvantiParameters;

    juce::AudioProcessorValueTreeState::ParameterLayout layout;

    for (int n = 1; n <= numSteps; ++n)
    {
        const juce::StringArray stepItems { "Off", "Play", "Stutter" };
        layout.add (std::make_unique<juce::AudioParameterChoice> (juce::ParameterID { stepId (n), 1 },
            "Step " + juce::String (n),
            stepItems,
            defaultPattern[(size_t) (n - 1)]));
    }

    layout.add (std::make_unique<juce::AudioParameterChoice> (juce::ParameterID { "clock", 1 },
        "Clock",
        juce::StringArray { "Live", "Host" },
        0));
    layout.add (std::make_unique<juce::AudioParameterChoice> (juce::ParameterID { "rate", 1 },
        "Step rate",
        juce::StringArray { "1/4", "1/8", "1/16", "1/32" },
        2));
    layout.add (std::make_unique<juce::AudioParameterChoice> (juce::ParameterID { "repeats", 1 },
        "Stutter repeats",
        juce::StringArray { "2 repeats", "3 repeats", "4 repeats", "8 repeats" },
        2));

    layout.add (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { "tempo", 1 }, "Tempo (BPM)", 30.0f, 240.0f, 120.0f));
    layout.add (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { "gate", 1 }, "Gate (%)", 10.0f, 100.0f, 80.0f));
    layout.add (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { "mix", 1 }, "Mix (%)", 0.0f, 100.0f, 100.0f));
    layout.add (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { "level", 1 }, "Level (dB)", -24.0f, 6.0f, 0.0f));

    return layout;
}
