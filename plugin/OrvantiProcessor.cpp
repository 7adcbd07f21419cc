#include "OrvantiProcessor.h"

#include "ParameterLayout.h"
#include "editor/OrvantiEditor.h"
#include "engine/ChoiceReading.h"

OrvantiProcessor::OrvantiProcessor()
    : juce::AudioProcessor (BusesProperties()
                                .withInput ("Guitar", juce::AudioChannelSet::stereo(), true)
                                .withOutput ("Output", juce::AudioChannelSet::stereo(), true))
    , parameters (*this, nullptr, juce::Identifier ("Orvanti"), createParameterLayout())
{
    using namespace OrvantiParameters;

    for (int n = 1; n <= numSteps; ++n)
        rawValues.steps[(size_t) (n - 1)] = parameters.getRawParameterValue (stepId (n));

    for (size_t k = 0; k < controls.size(); ++k)
        rawValues.controls[k] = parameters.getRawParameterValue (controls[k].id);

    for (size_t k = 0; k < options.size(); ++k)
        rawValues.options[k] = parameters.getRawParameterValue (options[k].id);
}

OrvantiProcessor::~OrvantiProcessor() = default;

const juce::String OrvantiProcessor::getName() const { return "The Orvanti"; }

//==============================================================================
OrvantiEngine::Controls OrvantiProcessor::currentControls() const noexcept
{
    using namespace OrvantiParameters;
    return { rawValues.load (tempoControl), rawValues.load (gateControl), rawValues.load (mixControl), rawValues.load (levelControl) };
}

void OrvantiProcessor::prepareToPlay (double newSampleRate, int)
{
    engine.prepare (newSampleRate, currentControls(), OrvantiChoices::readHostMode (rawValues.load (OrvantiParameters::clockOption)));
}

void OrvantiProcessor::reset()
{
    engine.reset();
}

OrvantiEngine::BlockSettings OrvantiProcessor::readBlockSettings() noexcept
{
    using namespace OrvantiParameters;
    return OrvantiEngine::BlockSettings::of (currentControls(), rawValues.load (rateOption), rawValues.load (repeatsOption), rawValues.load (clockOption), getPlayHead());
}

void OrvantiProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    juce::ScopedNoDenormals noDenormals;

    // Read only for a block the engine will process.
    engine.process (buffer, [this]
        { return readBlockSettings(); });
}

//==============================================================================
juce::AudioProcessorEditor* OrvantiProcessor::createEditor()
{
    return new OrvantiEditor (*this, parameters, liveStatus);
}

bool OrvantiProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto input = layouts.getMainInputChannelSet();
    const auto output = layouts.getMainOutputChannelSet();

    // A disabled input beside a stereo output is refused here; with both disabled the sets match,
    // but the last test refuses them as neither mono nor stereo.
    if (input != output)
        return false;

    return output == juce::AudioChannelSet::mono() || output == juce::AudioChannelSet::stereo();
}

//==============================================================================
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new OrvantiProcessor();
}
