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
    /** Every handle the audio callbacks read, with its parameter ID, in the order they are filled. */
    static std::vector<std::pair<juce::String, std::atomic<float>*>> rawValueHandles (const OrvantiProcessor& processor)
    {
        const auto& raw = processor.rawValues;
        std::vector<std::pair<juce::String, std::atomic<float>*>> handles;

        using namespace OrvantiParameters;

        for (int n = 1; n <= (int) raw.steps.size(); ++n)
            handles.emplace_back (stepId (n), raw.steps[(size_t) (n - 1)]);

        for (size_t k = 0; k < controls.size(); ++k)
            handles.emplace_back (controls[k].id, raw.controls[k]);

        for (size_t k = 0; k < options.size(); ++k)
            handles.emplace_back (options[k].id, raw.options[k]);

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
