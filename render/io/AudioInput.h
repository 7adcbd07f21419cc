#pragma once

#include "SampleFormat.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <optional>
#include <string>

/** Audio read block by block, so a file of any length is never held whole. */
class AudioInput
{
public:
    virtual ~AudioInput() = default;

    /** Reads up to `numSamples` into the start of `buffer`; returns how many
        were read, 0 at the end. Throws RenderError if the data proves damaged
        or shorter than the file said. */
    virtual int read (juce::AudioBuffer<float>& buffer, int numSamples) = 0;

    double sampleRate = 48000.0;
    int numChannels = 2;
    SampleFormat format;
    std::optional<juce::int64> length; // samples; empty when nothing says
    bool lengthExact = true;           // false: at least `length` will be read (a FLAC header's figure)
    bool lengthStated = true;          // false: no header said it (found at the file's end)
    juce::StringArray notes;           // what was odd but harmless, found while reading
};

/** Opens a WAV, AIFF or FLAC file (its path in any bytes), whatever its name, by what its bytes are.
    The length present in the file decides, never a header's claim. Throws
    RenderError naming the cause: missing, a folder, permission denied, not an
    audio file, an encoding that is not supported, truncated or damaged, or
    neither mono nor stereo. */
std::unique_ptr<AudioInput> openAudioInput (const std::string& file);

/** An input over samples already in memory (the built-in riff). */
std::unique_ptr<AudioInput> makeBufferInput (juce::AudioBuffer<float> samples, double sampleRate, SampleFormat format);
