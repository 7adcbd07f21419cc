#pragma once

#include "io/AudioInput.h"
#include "io/AudioFileWriter.h"
#include "ProgressBar.h"
#include "RenderReport.h"
#include "TransportPlayHead.h"
#include "WaveformPeaks.h"

#include <juce_audio_processors/juce_audio_processors.h>

/** Where the blocks of a render go as they are made. */
struct RenderSinks
{
    AudioFileWriter& output;
    AudioFileWriter* inputCopy; // the input as read, or none
    WaveformPeaks& inputPeaks;
    WaveformPeaks& outputPeaks;
    ProgressBar& progress;
};

/** What a render measured on the way. */
struct RenderTotals
{
    juce::int64 inputLength = 0, length = 0; // samples
    SignalStats input, output;
};

/** Streams `input` through a prepared plug-in block by block, as a host's
    offline bounce does, followed by `extraSamples` of silence: every block
    is `blockSize` long but the last, whether it holds input, silence or both.
    Memory stays the same whatever the length. The play head, if any, is
    moved to each block's first sample. */
RenderTotals renderThrough (juce::AudioProcessor& plugin,
    AudioInput& input,
    juce::int64 extraSamples,
    int blockSize,
    TransportPlayHead* playHead,
    const RenderSinks& sinks);
