#pragma once

#include "plugin/OrvantiProcessor.h"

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

        for (int n = 1; n <= (int) raw.steps.size(); ++n)
            handles.emplace_back ("step" + juce::String (n), raw.steps[(size_t) (n - 1)]);

        handles.emplace_back ("tempo", raw.tempo);
        handles.emplace_back ("gate", raw.gate);
        handles.emplace_back ("mix", raw.mix);
        handles.emplace_back ("level", raw.level);
        handles.emplace_back ("clock", raw.clock);
        handles.emplace_back ("rate", raw.rate);
        handles.emplace_back ("repeats", raw.repeats);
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
