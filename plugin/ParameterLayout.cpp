#include "ParameterLayout.h"

juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout()
{
    using namespace OrvantiParameters;

    juce::AudioProcessorValueTreeState::ParameterLayout layout;

    for (int n = 1; n <= numSteps; ++n)
        layout.add (std::make_unique<juce::AudioParameterChoice> (juce::ParameterID { stepId (n), 1 },
            stepName (n),
            stepItems.texts(),
            defaultPattern[(size_t) (n - 1)]));

    for (const auto& option : options)
        layout.add (std::make_unique<juce::AudioParameterChoice> (juce::ParameterID { option.id, 1 },
            option.name,
            option.items.texts(),
            option.defaultIndex));

    for (const auto& control : controls)
        layout.add (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { control.id, 1 },
            control.name,
            control.minimum,
            control.maximum,
            control.defaultValue));

    return layout;
}
