#include "BenchRig.h"

#include <benchmark/benchmark.h>

#include <map>
#include <string>

// processBlock cost per stereo frame, against a baseline that only copies the
// same input in and applies a gain. Every case refills its buffer from the
// same looped input first, so the copy is in both sides of the ratio.

namespace
{
constexpr double sampleRates[] { 44100.0, 48000.0, 96000.0 };
constexpr int blockSizes[] { 64, 512, 4096 };

struct NamedCase
{
    const char* name;
    BenchCase benchCase;
};

constexpr NamedCase cases[] {
    { "Default", BenchCase::defaultPattern },
    { "AllPlay", BenchCase::allPlay },
    { "AllStutter8At1_32", BenchCase::allStutter8At32 },
    { "HostPlaying", BenchCase::hostPlaying },
};

std::string where (double sampleRate, int blockSize)
{
    return std::to_string ((int) sampleRate) + "Hz/" + std::to_string (blockSize);
}

void addCounters (benchmark::State& state, double sampleRate, int blockSize)
{
    state.counters["ns_per_frame"] = benchmark::Counter (blockSize * 1.0e-9, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["x_realtime"] = benchmark::Counter (blockSize / sampleRate, benchmark::Counter::kIsIterationInvariantRate);
    state.SetItemsProcessed (state.iterations() * blockSize);
}

void baseline (benchmark::State& state, double sampleRate, int blockSize)
{
    juce::AudioBuffer<float> buffer (2, blockSize);
    BenchInput input (sampleRate);

    for (auto _ : state)
    {
        input.fill (buffer);
        buffer.applyGain (0.5f);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
        benchmark::ClobberMemory();
    }

    addCounters (state, sampleRate, blockSize);
}

template <typename Bench>
void processBlock (benchmark::State& state, BenchCase benchCase, double sampleRate, int blockSize, double prerollSeconds)
{
    Bench bench (benchCase, sampleRate, blockSize);
    if constexpr (std::is_same_v<Bench, ProcessorBench>)
        bench.preroll (prerollSeconds);

    for (auto _ : state)
    {
        bench.processNextBlock();
        benchmark::ClobberMemory();
    }

    addCounters (state, sampleRate, blockSize);
}

/** Console output with one more column: each case's cost per frame over
    the baseline's at the same rate and block size. */
class RatioReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns (const std::vector<Run>& runs) override
    {
        auto withRatios = runs;

        for (auto& run : withRatios)
        {
            const auto name = run.benchmark_name();
            const auto key = name.substr (name.find ('/', name.find ('/') + 1) + 1);
            const auto perFrame = run.counters.find ("ns_per_frame");

            if (perFrame == run.counters.end())
                continue;

            if (name.rfind ("Baseline/", 0) == 0)
                baselines[name.substr (9)] = perFrame->second.value;
            else if (const auto found = baselines.find (key.substr (0, key.find ("/preroll"))); found != baselines.end())
                run.counters["x_baseline"] = benchmark::Counter (perFrame->second.value / found->second);
        }

        ConsoleReporter::ReportRuns (withRatios);
    }

private:
    std::map<std::string, double> baselines;
};
} // namespace

int main (int argc, char** argv)
{
    benchmark::Initialize (&argc, argv);

    for (auto sampleRate : sampleRates)
        for (auto blockSize : blockSizes)
            benchmark::RegisterBenchmark (("Baseline/" + where (sampleRate, blockSize)).c_str(), baseline, sampleRate, blockSize);

    for (auto sampleRate : sampleRates)
        for (auto blockSize : blockSizes)
            for (const auto& c : cases)
                benchmark::RegisterBenchmark ((std::string ("Engine/") + c.name + "/" + where (sampleRate, blockSize)).c_str(),
                    processBlock<ProcessorBench>,
                    c.benchCase,
                    sampleRate,
                    blockSize,
                    0.0);

    // The cost must not grow with the four-second history: one second of
    // blocks, measured from an empty history and after it has long been full.
    for (const auto& c : { cases[0], cases[2] })
        for (double preroll : { 0.0, 4.5, 60.0 })
            benchmark::RegisterBenchmark ((std::string ("Engine/") + c.name + "/" + where (48000.0, 512) + "/preroll:" + juce::String (preroll, 1).toStdString() + "s").c_str(),
                processBlock<ProcessorBench>,
                c.benchCase,
                48000.0,
                512,
                preroll)
                ->Iterations (94)
                ->Repetitions (20)
                ->ReportAggregatesOnly (true);

    // The literal reference, for scale.
    for (auto blockSize : blockSizes)
        for (const auto& c : cases)
            benchmark::RegisterBenchmark ((std::string ("Reference/") + c.name + "/" + where (48000.0, blockSize)).c_str(),
                processBlock<ReferenceBench>,
                c.benchCase,
                48000.0,
                blockSize,
                0.0);

    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks (&reporter);
    benchmark::Shutdown();
    return 0;
}
