#pragma once

#include "plugin/OrvantiProcessor.h"
#include "plugin/ParameterLayout.h"

#include <utility>
#include <vector>

/** What tests need of the processor beyond its public face: the raw-value
    handles it reads, and its live status to write as the engine would, so that
    the editor can be shown any status without running audio. */
struct ProcessorInternals
{
    /** Every handle the audio callbacks read, with its parameter ID. */
    static std::vector<std::pair<juce::String, std::atomic<float>*>> rawValueHandles (const OrvantiProcessor& processor)
    {
        const auto& raw = processor.rawValues;
        std::vector<std::pair<juce::String, std::atomic<float>*>> handles;

        using namespace OrvantiParameters;

        for (int n = 1; n <= (int) raw.steps.size(); ++n)
            handles.emplace_back (stepId (n), raw.steps[(size_t) (n - 1)]);

        handles.emplace_back (controls[tempoControl].id, raw.tempo);
        handles.emplace_back (controls[gateControl].id, raw.gate);
        handles.emplace_back (controls[mixControl].id, raw.mix);
        handles.emplace_back (controls[levelControl].id, raw.level);
        handles.emplace_back (options[clockOption].id, raw.clock);
        handles.emplace_back (options[rateOption].id, raw.rate);
        handles.emplace_back (options[repeatsOption].id, raw.repeats);
        return handles;
    }

    /** The status the engine writes, to write as it would. */
    static LiveStatus& liveStatus (OrvantiProcessor& processor) { return processor.liveStatus; }

    static void publishStatus (OrvantiProcessor& processor, int step, float bpm, bool running)
    {
        auto& status = liveStatus (processor);
        status.currentStep.store (step);
        status.currentBpm.store (bpm);
        status.clockRunning.store (running);
    }
};
