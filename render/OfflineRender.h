#pragma once

#include "TransportPlayHead.h"

#include <juce_audio_processors/juce_audio_processors.h>

/** Runs a prepared plug-in over `input` block by block, as a host's offline
    bounce does, and returns its output: the input's length plus `extraSamples`
    of silence fed in after it. The play head, if any, is moved to each block's
    first sample. */
juce::AudioBuffer<float> renderThrough (juce::AudioProcessor& plugin,
    const juce::AudioBuffer<float>& input,
    int extraSamples,
    int blockSize,
    TransportPlayHead* playHead,
    bool showProgress);
