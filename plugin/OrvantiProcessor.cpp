#include "OrvantiProcessor.h"

#include "ParameterLayout.h"
#include "editor/OrvantiEditor.h"

OrvantiProcessor::OrvantiProcessor()
    : juce::AudioProcessor (BusesProperties()
                                .withInput ("Guitar", juce::AudioChannelSet::stereo(), true)
                                .withOutput ("Output", juce::AudioChannelSet::stereo(), true))
    , parameters (*this, nullptr, juce::Identifier ("Orvanti"), createParameterLayout())
{
    for (int n = 1; n <= OrvantiParameters::numSteps; ++n)
        stepValues[(size_t) (n - 1)] = parameters.getRawParameterValue (OrvantiParameters::stepId (n));

    tempoValue = parameters.getRawParameterValue ("tempo");
    gateValue = parameters.getRawParameterValue ("gate");
    mixValue = parameters.getRawParameterValue ("mix");
    levelValue = parameters.getRawParameterValue ("level");
    clockValue = parameters.getRawParameterValue ("clock");
    rateValue = parameters.getRawParameterValue ("rate");
    repeatsValue = parameters.getRawParameterValue ("repeats");
}

OrvantiProcessor::~OrvantiProcessor() = default;

const juce::String OrvantiProcessor::getName() const { return "The Orvanti"; }

juce::AudioProcessorEditor* OrvantiProcessor::createEditor()
{
    return new OrvantiEditor (*this, parameters, currentStep, currentBpm, clockRunning);
}

bool OrvantiProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto input = layouts.getMainInputChannelSet();
    const auto output = layouts.getMainOutputChannelSet();

    if (input != output)
        return false;

    return output == juce::AudioChannelSet::mono() || output == juce::AudioChannelSet::stereo();
}

//==============================================================================
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new OrvantiProcessor();
}
