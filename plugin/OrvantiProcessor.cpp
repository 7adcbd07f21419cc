/*
 * Connects the host to the sound engine: the constructor builds the parameter tree and keeps
 * pointers to its raw values, and the audio callbacks load those atomics and pass on plain
 * numbers. prepareToPlay gives the engine the sample rate, the current controls and the clock
 * mode; processBlock then hands it the buffer and a callback that reads the block's settings. The
 * pointers are set once, in the constructor, so the callbacks need no lookup by ID.
 */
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
    // Step IDs count from 1 and the slots from 0: step16 goes to slot 15.
    for (int n = 1; n <= OrvantiParameters::numSteps; ++n)
        rawValues.steps[(size_t) (n - 1)] = parameters.getRawParameterValue (OrvantiParameters::stepId (n));

    using namespace OrvantiParameters;
    // getRawParameterValue returns null for an ID the layout lacks, and the callbacks dereference
    // these pointers unchecked, so the IDs come from the same tables that createParameterLayout
    // reads.
    rawValues.tempo = parameters.getRawParameterValue (controls[tempoControl].id);
    rawValues.gate = parameters.getRawParameterValue (controls[gateControl].id);
    rawValues.mix = parameters.getRawParameterValue (controls[mixControl].id);
    rawValues.level = parameters.getRawParameterValue (controls[levelControl].id);
    rawValues.clock = parameters.getRawParameterValue (options[clockOption].id);
    rawValues.rate = parameters.getRawParameterValue (options[rateOption].id);
    rawValues.repeats = parameters.getRawParameterValue (options[repeatsOption].id);
}

OrvantiProcessor::~OrvantiProcessor() = default;

const juce::String OrvantiProcessor::getName() const { return "The Orvanti"; }

//==============================================================================
OrvantiEngine::Controls OrvantiProcessor::currentControls() const noexcept
{
    return { rawValues.tempo->load(), rawValues.gate->load(), rawValues.mix->load(), rawValues.level->load() };
}

void OrvantiProcessor::prepareToPlay (double newSampleRate, int)
{
    engine.prepare (newSampleRate, currentControls(), OrvantiChoices::readHostMode (rawValues.clock->load()));
}

void OrvantiProcessor::reset()
{
    engine.reset();
}

OrvantiEngine::BlockSettings OrvantiProcessor::readBlockSettings() noexcept
{
    // The play head is valid only during processBlock, so this must run inside that call.
    return OrvantiEngine::BlockSettings::of (currentControls(), rawValues.rate->load(), rawValues.repeats->load(), rawValues.clock->load(), getPlayHead());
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
