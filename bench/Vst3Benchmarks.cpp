#include "BenchReporting.h"
#include "support/ParameterSetting.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>
#include <stdexcept>

// processBlock through the built VST3 bundle, loaded by JUCE's VST3 hosting as
// a host loads it: the wrapper's parameter and process-context traffic included.
// The same cases, rates and block sizes as orvanti_benchmarks, held against the
// same baseline and literal reference, measured in the same run.
//   orvanti_vst3_benchmarks [bundle] [benchmark options]

namespace
{
juce::String bundlePath = ORVANTI_BUNDLE_PATH;

std::unique_ptr<juce::AudioPluginInstance> createInstance (double sampleRate, int blockSize)
{
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> found;
    format.findAllTypesForFile (found, juce::File (bundlePath).getFullPathName());

    if (found.size() != 1)
        throw std::runtime_error (("expected one plug-in type in " + bundlePath).toStdString());

    juce::String error;
    auto instance = format.createInstanceFromDescription (*found.getFirst(), sampleRate, blockSize, error);

    if (instance == nullptr)
        throw std::runtime_error (error.toStdString());

    return instance;
}

/** The hosted plug-in, set up for one case. */
class HostedBench
{
public:
    HostedBench (BenchCase benchCase, double rate, int blockSize)
        : sampleRate (rate)
        , plugin (createInstance (rate, blockSize))
        , buffer (2, blockSize)
        , input (rate)
    {
        const auto hostPlaying = setUpCase (benchCase, [this] (const juce::String& id, float plainValue)
            { TestSupport::setInOwnUnits (*plugin, id, plainValue); });

        if (hostPlaying)
        {
            playHead = std::make_unique<TestSupport::ScriptedPlayHead>(); // at 120 BPM
            plugin->setPlayHead (playHead.get());
        }

        plugin->setRateAndBufferSizeDetails (sampleRate, blockSize);
        plugin->prepareToPlay (sampleRate, blockSize);
    }

    ~HostedBench() { plugin->releaseResources(); }

    void processNextBlock()
    {
        input.fill (buffer);
        plugin->processBlock (buffer, midi);

        if (playHead != nullptr)
            playHead->advance (buffer.getNumSamples(), sampleRate);
    }

private:
    const double sampleRate;
    std::unique_ptr<juce::AudioPluginInstance> plugin;
    std::unique_ptr<TestSupport::ScriptedPlayHead> playHead;
    juce::AudioBuffer<float> buffer;
    juce::MidiBuffer midi;
    BenchInput input;
};
} // namespace

int main (int argc, char** argv)
{
    using namespace BenchReporting;

    benchmark::Initialize (&argc, argv);

    if (argc > 1)
        bundlePath = juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]).getFullPathName();

    // The hosted instance is made and driven on this thread, JUCE's message thread.
    juce::ScopedJuceInitialiser_GUI juce;

    registerBaselineAndReference();

    for (auto sampleRate : sampleRates)
        for (auto blockSize : blockSizes)
            for (const auto& c : namedBenchCases)
                benchmark::RegisterBenchmark ((std::string ("Vst3/") + c.name + "/" + where (sampleRate, blockSize)).c_str(),
                    [=] (benchmark::State& state)
                    {
                        HostedBench bench (c.benchCase, sampleRate, blockSize);
                        playBlocks (state, bench, sampleRate, blockSize);
                    });

    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks (&reporter);
    benchmark::Shutdown();
    return 0;
}
