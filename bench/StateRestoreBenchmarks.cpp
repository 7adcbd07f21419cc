// The time setStateInformation takes for every row of the hostile state table (refused
// or restored), in the C locale and a UTF-8 one: a project or preset file must never
// stall the host that opens it.

#include "plugin/OrvantiProcessor.h"
#include "state/HostileStateBlocks.h"

#include <benchmark/benchmark.h>

#include <clocale>

namespace
{
void restoreRow (benchmark::State& state, const HostileStateBlocks::Row& row, const char* locale)
{
    std::setlocale (LC_ALL, locale);
    const auto block = row.block();
    OrvantiProcessor processor;

    for (auto _ : state)
        processor.setStateInformation (block.data(), (int) block.size());

    state.counters["bytes"] = (double) block.size();
    std::setlocale (LC_ALL, "C");
}

const int registered = []
{
    for (const auto* locale : { "C", "C.UTF-8" })
        for (const auto& row : HostileStateBlocks::xmlRows())
            benchmark::RegisterBenchmark ((std::string ("SetState/") + locale + "/" + row.name).c_str(),
                [row, locale] (benchmark::State& state)
                { restoreRow (state, row, locale); })
                ->Unit (benchmark::kMillisecond);

    return 0;
}();
} // namespace

BENCHMARK_MAIN();
