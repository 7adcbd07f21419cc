#pragma once

#include "BenchCases.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <unistd.h>

// What the processBlock benchmarks share: the rates and block sizes, the names,
// the counters, the copy-and-gain baseline and the console table with its ratios.

namespace BenchReporting
{
inline constexpr double sampleRates[] { 44100.0, 48000.0, 96000.0 };
inline constexpr int blockSizes[] { 64, 512, 4096 };

inline std::string where (double sampleRate, int blockSize)
{
    return std::to_string ((int) sampleRate) + "Hz/" + std::to_string (blockSize);
}

/** Seconds per frame and audio seconds per second; the reporter shows them as
    plain numbers: ns per frame and the real-time factor. */
inline void addCounters (benchmark::State& state, double sampleRate, int blockSize)
{
    state.counters["frame_seconds"] = benchmark::Counter (blockSize, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["audio_seconds"] = benchmark::Counter (blockSize / sampleRate, benchmark::Counter::kIsIterationInvariantRate);
}

/** Copies the same input in and applies a gain: the floor every case is held against. */
inline void baseline (benchmark::State& state, double sampleRate, int blockSize)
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

/** Plays blocks of a `Bench` (a class with processNextBlock) made for one case. */
template <typename Bench>
void playBlocks (benchmark::State& state, Bench& bench, double sampleRate, int blockSize)
{
    for (auto _ : state)
    {
        bench.processNextBlock();
        benchmark::ClobberMemory();
    }

    addCounters (state, sampleRate, blockSize);
}

/** Registers the literal reference for every case, rate and block size: before
    the cases measured against it, so the reporter has its figures. */
inline void registerReference()
{
    for (auto sampleRate : sampleRates)
        for (auto blockSize : blockSizes)
            for (const auto& c : namedBenchCases)
                benchmark::RegisterBenchmark ((std::string ("Reference/") + c.name + "/" + where (sampleRate, blockSize)).c_str(),
                    [=] (benchmark::State& state)
                    {
                        ReferenceBench bench (c.benchCase, sampleRate, blockSize);
                        playBlocks (state, bench, sampleRate, blockSize);
                    });
}

/** Console output in plain numbers: ns per frame, the real-time factor, each
    case's cost per frame over the baseline's at the same rate and block size,
    and over the literal reference's for the same case (both run first). */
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

            // "Engine/Default/48000Hz/512/preroll:..." is held against
            // "Baseline/48000Hz/512" and "Reference/Default/48000Hz/512"; an
            // aggregate ("..._median") against the same aggregate: its name ends so.
            const auto name = run.benchmark_name();
            const auto family = name.substr (0, name.find ('/'));
            const auto rate = name.find ("Hz/");
            const auto start = name.rfind ('/', rate) + 1;
            const auto end = name.find ('/', rate + 3);
            const auto place = name.substr (start, end == std::string::npos ? std::string::npos : end - start);
            const auto caseStart = name.find ('/') + 1;
            const auto caseName = name.substr (caseStart, start - caseStart);

            if (family == "Baseline")
                baselines[place] = nsPerFrame;
            else if (const auto found = baselines.find (place); found != baselines.end())
                run.counters["x_baseline"] = nsPerFrame / found->second;

            const auto caseKey = caseName + place;

            if (family == "Reference")
                references[caseKey] = nsPerFrame;
            else if (const auto found = references.find (caseKey); found != references.end())
                run.counters["x_reference"] = nsPerFrame / found->second;
        }

        ConsoleReporter::ReportRuns (shown);
    }

private:
    std::map<std::string, double> baselines;
    std::map<std::string, double> references;
};

/** Registers the baselines, then the reference. */
inline void registerBaselineAndReference()
{
    for (auto sampleRate : sampleRates)
        for (auto blockSize : blockSizes)
            benchmark::RegisterBenchmark (("Baseline/" + where (sampleRate, blockSize)).c_str(), baseline, sampleRate, blockSize);

    registerReference();
}
} // namespace BenchReporting
