#pragma once

#include "OutputFile.h"
#include "SampleFormat.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <string>
#include <vector>

/** The audio file formats the renderer writes, chosen by the file's extension. */
enum class AudioFileType
{
    wav,
    aiff,
    flac
};

/** The type for `.wav`, `.aif`/`.aiff` or `.flac` (any case); throws
    RenderError for any other extension. */
AudioFileType audioFileTypeFor (const std::string& path, const juce::String& what);

/** The input's sample format where the type holds it, else the closest it
    holds: JUCE writes WAV at 8, 16, 24 or 32 bits (32 always as float), AIFF
    at 8, 16 or 24 and FLAC at 16 or 24 bits. */
SampleFormat writtenFormatFor (AudioFileType type, SampleFormat input);

/** Throws RenderError if `length` samples do not fit the type: AIFF's sizes
    are 32 bits, and JUCE's writer stops at 4 GiB less 1 MiB of samples. WAV
    switches to RF64 beyond 4 GiB, and FLAC counts samples in 36 bits. */
void checkLengthFits (const OutputFile& file, AudioFileType type, juce::int64 length, int numChannels, SampleFormat format);

/** Throws RenderError, naming the rule, if the type cannot be written at this
    rate: FLAC's streamable subset holds rates of 65536 Hz and more only as
    multiples of 10, and none above 655350 Hz. */
void checkRateFits (const OutputFile& file, AudioFileType type, double sampleRate);

/** Streams blocks of audio into an OutputFile. A sample x becomes the N-bit
    integer round (x × 2^(N-1)), ties to even, limited to the format's range:
    +1.0 is written as the largest value (one step below it), samples beyond
    full scale are clipped and counted, and NaN is written as 0. Float formats
    are written as they are. */
class AudioFileWriter
{
public:
    /** Opens `file`'s temporary file; throws RenderError if no writer can be made. */
    AudioFileWriter (OutputFile& file, AudioFileType type, double sampleRate, int numChannels, SampleFormat format, int maxBlockSize);
    ~AudioFileWriter();

    /** Writes the first `numSamples` of `block`; throws RenderError on a failed write. */
    void write (const juce::AudioBuffer<float>& block, int numSamples);

    /** Completes the file's headers; throws RenderError if anything failed. */
    void finish();

    const SampleFormat format;
    juce::int64 clippedSamples = 0;

private:
    OutputFile& file;
    std::unique_ptr<juce::AudioFormatWriter> writer;
    std::vector<std::vector<int>> integers; // one block, left-justified
    std::vector<int*> channelPointers;

    static int toInteger (float sample, int bits);
    [[noreturn]] void fail();
};
