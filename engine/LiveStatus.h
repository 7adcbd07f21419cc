#pragma once

#include <atomic>

/** The live status: written by the engine on the audio thread, read by the
    editor's timer, one atomic load per field. */
struct LiveStatus
{
    /** 0 .. 15 while the clock runs, -1 while it stands. */
    std::atomic<int> currentStep { -1 };
    std::atomic<float> currentBpm { 120.0f };
    std::atomic<bool> clockRunning { false };
};
