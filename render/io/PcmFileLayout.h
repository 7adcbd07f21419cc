#pragma once

#include "SampleFormat.h"

#include <juce_core/juce_core.h>

#include <optional>

/** What the chunks of a WAV or AIFF file say, checked against the file's real
    size: the samples are read only from a layout that holds together. */
struct PcmFileLayout
{
    juce::String formatName; // "WAV", "AIFF" or "AIFF-C"
    int numChannels = 0;
    double sampleRate = 0.0;
    SampleFormat format;
    bool bigEndian = false;          // AIFF, except AIFF-C 'sowt'
    bool unsignedBytes = false;      // 8-bit WAV
    juce::int64 dataStart = 0;       // the first sample's byte in the file
    juce::int64 declaredSamples = 0; // what the header claims
    juce::int64 presentSamples = 0;  // what the file holds
    bool lengthStated = true;        // false: a placeholder size, the data runs to the file's end

    int bytesPerFrame() const { return numChannels * format.bits / 8; }
};

/** Walks the chunks of a WAV (RIFF or RF64) or AIFF/AIFF-C file without
    trusting any size in them. Returns nothing if the bytes are neither;
    throws RenderError (prefixed "cannot read <path>: ") for an encoding that
    is not supported, naming it, or for a chunk before the audio data that
    runs past the file's end (the audio data's own shortfall is the caller's
    to report). The first audio data chunk counts, for length and samples
    alike; chunks after it may hold the format (AIFF allows any order).
    A data size that tools writing to a pipe leave as a placeholder
    (0xFFFFFFFF, 0x7FFFF000, 0x7FFFFFFF, or 0 with a placeholder RIFF size;
    an AIFF frame count of 0) stands for whole frames to the file's end. */
std::optional<PcmFileLayout> readPcmFileLayout (juce::InputStream& stream, const juce::String& path);
