#pragma once

#include "SampleFormat.h"

#include <juce_core/juce_core.h>

#include <optional>

/** What the chunks of a WAV or AIFF file say, checked against the file's real
    size: the reader is opened only on a layout that holds together. */
struct PcmFileLayout
{
    juce::String formatName; // "WAV", "AIFF" or "AIFF-C"
    int numChannels = 0;
    SampleFormat format;
    juce::int64 declaredSamples = 0; // what the header claims
    juce::int64 presentSamples = 0;  // what the file holds
};

/** Walks the chunks of a WAV (RIFF or RF64) or AIFF/AIFF-C file without
    trusting any size in them. Returns nothing if the bytes are neither;
    throws RenderError (prefixed "cannot read <path>: ") for an encoding that
    is not supported, naming it, or for a chunk that runs past the file's end
    (other than the audio data, whose shortfall the caller reports). */
std::optional<PcmFileLayout> readPcmFileLayout (juce::InputStream& stream, const juce::String& path);
