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

    using namespace OrvantiParameters;
    tempoValue = parameters.getRawParameterValue (controls[tempoControl].id);
    gateValue = parameters.getRawParameterValue (controls[gateControl].id);
    mixValue = parameters.getRawParameterValue (controls[mixControl].id);
    levelValue = parameters.getRawParameterValue (controls[levelControl].id);
    clockValue = parameters.getRawParameterValue (options[clockOption].id);
    rateValue = parameters.getRawParameterValue (options[rateOption].id);
    repeatsValue = parameters.getRawParameterValue (options[repeatsOption].id);
}

OrvantiProcessor::~OrvantiProcessor() = default;

const juce::String OrvantiProcessor::getName() const { return "The Orvanti"; }

//==============================================================================
OrvantiEngine::Controls OrvantiProcessor::currentControls() const noexcept
{
    return { tempoValue->load(), gateValue->load(), mixValue->load(), levelValue->load() };
}

void OrvantiProcessor::prepareToPlay (double newSampleRate, int)
{
    engine.prepare (newSampleRate, currentControls(), OrvantiChoices::readHostMode (clockValue->load()));
}

void OrvantiProcessor::reset()
{
    engine.reset();
}

void OrvantiProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    juce::ScopedNoDenormals noDenormals;

    if (buffer.getNumSamples() == 0 || ! engine.isPrepared())
        return;

    OrvantiEngine::BlockSettings settings { currentControls(),
        OrvantiChoices::readStepsPerBeat (rateValue->load()),
        OrvantiChoices::readRepeatCount (repeatsValue->load()),
        OrvantiChoices::readHostMode (clockValue->load()),
        {} };

    // The transport is asked for only when the clock follows it.
    if (settings.hostMode)
        if (auto* hostPlayHead = getPlayHead())
            if (const auto position = hostPlayHead->getPosition())
                settings.hostPosition = OrvantiEngine::HostPosition { position->getIsPlaying(),
                    position->getPpqPosition() ? std::optional<double> (*position->getPpqPosition()) : std::nullopt,
                    position->getBpm() ? std::optional<double> (*position->getBpm()) : std::nullopt };

    engine.process (buffer, settings);
}

//==============================================================================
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
