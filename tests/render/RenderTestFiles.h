#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <optional>

/** Audio files made for the renderer's tests: JUCE's writers for ordinary
    files, hand-built headers for what those writers never make (other
    encodings, lying sizes). */
namespace RenderTest
{
/** Writes `samples` with JUCE's writer for the file's extension (.wav, .aiff, .flac). */
void writeAudio (const juce::File& file, const juce::AudioBuffer<float>& samples, double sampleRate, int bitsPerSample);

/** A WAV file: a RIFF header, `extraChunk` (whole, with its header) if any,
    the format chunk, and the data chunk, whose size field says
    `claimedDataBytes` if given, else the true size. */
juce::MemoryBlock wavFile (int formatTag, int numChannels, int sampleRate, int bitsPerSample, const juce::MemoryBlock& data, std::optional<juce::uint32> claimedDataBytes = {}, const juce::MemoryBlock& extraChunk = {});

/** An AIFF-C file with the given compression type; `data` is the sample bytes as stored. */
juce::MemoryBlock aifcFile (const char* compression, int numChannels, int sampleRate, int bitsPerSample, const juce::MemoryBlock& data);

/** `numSamples` of a two-tone signal peaking below 0.6, different on each channel. */
juce::AudioBuffer<float> testSignal (int numChannels, int numSamples, double sampleRate);

/** Where a chunk's bytes begin (after its 8-byte header), or -1. */
int chunkDataOffset (const juce::MemoryBlock& file, const char* chunkId);

/** The renderer's temporary files left in a folder. */
juce::Array<juce::File> leftoverTemporaryFiles (const juce::File& folder);
} // namespace RenderTest
