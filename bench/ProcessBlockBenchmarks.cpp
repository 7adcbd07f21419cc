#include "BenchRig.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <unistd.h>

// processBlock cost per stereo frame, against a baseline that only copies the
// same input in and applies a gain. Every case refills its buffer from the
// same looped input first, so the copy is in both sides of the ratio.

namespace
{
constexpr double sampleRates[] { 44100.0, 48000.0, 96000.0 };
constexpr int blockSizes[] { 64, 512, 4096 };

constexpr auto& cases = namedBenchCases;

std::string where (double sampleRate, int blockSize)
{
    return std::to_string ((int) sampleRate) + "Hz/" + std::to_string (blockSize);
}

// Seconds per frame and audio seconds per second; the reporter shows them as
// plain numbers: ns per frame and the real-time factor.
void addCounters (benchmark::State& state, double sampleRate, int blockSize)
{
    state.counters["frame_seconds"] = benchmark::Counter (blockSize, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["audio_seconds"] = benchmark::Counter (blockSize / sampleRate, benchmark::Counter::kIsIterationInvariantRate);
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

/** Console output in plain numbers: ns per frame, the real-time factor,
    and each case's cost per frame over the baseline's at the same rate and
    block size (the baselines run first). */
class RatioReporter : public benchmark::ConsoleReporter
{
public:
    RatioReporter()
        : ConsoleReporter (isatty (fileno (stdout)) ? OO_ColorTabular : OO_Tabular)
    {
    }

    void ReportRuns (const std::vector<Run>& runs) override
    {
        // The coefficient-of-variation rows are percentages and would break the table.
        std::vector<Run> shown;
        for (const auto& run : runs)
            if (run.aggregate_unit != benchmark::kPercentage)
                shown.push_back (run);

        for (auto& run : shown)
        {
            const auto frame = run.counters.find ("frame_seconds");
            const auto audio = run.counters.find ("audio_seconds");
            if (frame == run.counters.end() || audio == run.counters.end())
                continue;

            const auto nsPerFrame = frame->second.value * 1.0e9;
            const auto realtime = audio->second.value;
            run.counters.clear();
            run.counters["ns_per_frame"] = nsPerFrame;
            run.counters["x_realtime"] = realtime;

            // "Engine/Default/48000Hz/512/preroll:..." is held against "Baseline/48000Hz/512".
            const auto name = run.benchmark_name();
            const auto rate = name.find ("Hz/");
            const auto start = name.rfind ('/', rate) + 1;
            const auto end = name.find ('/', rate + 3);
            const auto key = name.substr (start, end == std::string::npos ? std::string::npos : end - start);

            if (name.rfind ("Baseline/", 0) == 0)
                baselines[key] = nsPerFrame;
            else if (const auto found = baselines.find (key); found != baselines.end())
                run.counters["x_baseline"] = nsPerFrame / found->second;
        }

        ConsoleReporter::ReportRuns (shown);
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
