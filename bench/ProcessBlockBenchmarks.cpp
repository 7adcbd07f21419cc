#include "BenchReporting.h"
#include "BenchRig.h"
#include "FloorBench.h"

// processBlock cost per stereo frame, against a baseline that only copies the
// same input in and applies a gain, and against the literal reference. Every
// case refills its buffer from the same looped input first, so the copy is in
// every side of the ratios.

int main (int argc, char** argv)
{
    using namespace BenchReporting;

    benchmark::Initialize (&argc, argv);
    registerBaselineAndReference();

    for (auto sampleRate : sampleRates)
        for (auto blockSize : blockSizes)
            for (const auto& c : namedBenchCases)
                benchmark::RegisterBenchmark ((std::string ("Engine/") + c.name + "/" + where (sampleRate, blockSize)).c_str(),
                    [=] (benchmark::State& state)
                    {
                        ProcessorBench bench (c.benchCase, sampleRate, blockSize);
                        playBlocks (state, bench, sampleRate, blockSize);
                    });

    // What no implementation of a case can go under (FloorBench.h), beside it.
    for (auto sampleRate : sampleRates)
        for (auto blockSize : blockSizes)
            for (const auto& c : { namedBenchCases[0], namedBenchCases[1], namedBenchCases[2] })
                benchmark::RegisterBenchmark ((std::string ("Floor/") + c.name + "/" + where (sampleRate, blockSize)).c_str(),
                    [=] (benchmark::State& state)
                    {
                        FloorBench bench (c.benchCase, sampleRate, blockSize);
                        playBlocks (state, bench, sampleRate, blockSize);
                    });

    // The cost must not grow with the four-second history: one second of
    // blocks, measured from an empty history and after it has long been full.
    for (const auto& c : { namedBenchCases[0], namedBenchCases[2] })
        for (double preroll : { 0.0, 4.5, 60.0 })
            benchmark::RegisterBenchmark ((std::string ("Engine/") + c.name + "/" + where (48000.0, 512) + "/preroll:" + juce::String (preroll, 1).toStdString() + "s").c_str(),
                [=] (benchmark::State& state)
                {
                    ProcessorBench bench (c.benchCase, 48000.0, 512);
                    bench.preroll (preroll);
                    playBlocks (state, bench, 48000.0, 512);
                })
                ->Iterations (94)
                ->Repetitions (20)
                ->ReportAggregatesOnly (true);

    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks (&reporter);
    benchmark::Shutdown();
    return 0;
}
