/*
 * Loads whole audio files into an AudioClip, writes clips out as WAV, and answers questions about
 * paths. The clip carries the rate, bit depth and number type the reader reported, and the output
 * depth is derived from these alone. No state is kept between calls, and failures are reported by
 * throwing RenderError.
 */
#include "AudioFiles.h"

#include "RenderError.h"

#include <filesystem>
#include <limits>

AudioClip readAudioFile (const juce::File& file)
{
    if (! file.existsAsFile())
        throw RenderError ("input file not found: " + file.getFullPathName());

    juce::AudioFormatManager formats;
    formats.registerBasicFormats();

    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));

    if (reader == nullptr)
        throw RenderError ("cannot read " + file.getFullPathName() + ": not a WAV, AIFF or FLAC file, or damaged");

    if (reader->numChannels != 1 && reader->numChannels != 2)
        throw RenderError (file.getFullPathName() + " has " + juce::String (reader->numChannels) + " channels; only mono and stereo files can be rendered");

    // The buffer's size is an int, so the length is bounded before the narrowing cast below.
    if (reader->lengthInSamples <= 0 || reader->lengthInSamples > std::numeric_limits<int>::max() / 2)
        throw RenderError (file.getFullPathName() + " has " + juce::String (reader->lengthInSamples) + " samples; that length cannot be rendered");

    AudioClip clip;
    clip.sampleRate = reader->sampleRate;
    clip.bitsPerSample = (int) reader->bitsPerSample;
    clip.floatingPoint = reader->usesFloatingPointData;
    clip.samples.setSize ((int) reader->numChannels, (int) reader->lengthInSamples);

    if (! reader->read (&clip.samples, 0, clip.samples.getNumSamples(), 0, true, true))
        throw RenderError ("cannot read the samples of " + file.getFullPathName());

    return clip;
}

// A 12-bit clip is written at 16 bits and a 20-bit one at 24, while a 32-bit integer clip goes out
// as float.
int wavBitsFor (const AudioClip& clip)
{
    if (clip.floatingPoint || clip.bitsPerSample > 24)
        return 32;

    return clip.bitsPerSample <= 8 ? 8 : (clip.bitsPerSample <= 16 ? 16 : 24);
}

namespace
{
// Limits in place and counts samples, not frames, so one stereo frame can add two. Exactly 1.0 or
// -1.0 is left alone and not counted.
int clipToFullScale (juce::AudioBuffer<float>& samples)
{
    int clipped = 0;

    for (int channel = 0; channel < samples.getNumChannels(); ++channel)
    {
        auto* data = samples.getWritePointer (channel);

        for (int i = 0; i < samples.getNumSamples(); ++i)
        {
            if (data[i] > 1.0f || data[i] < -1.0f)
            {
                data[i] = juce::jlimit (-1.0f, 1.0f, data[i]);
                ++clipped;
            }
        }
    }

    return clipped;
}
} // namespace

void checkWritable (const juce::File& file)
{
    if (! file.getParentDirectory().isDirectory())
        throw RenderError ("cannot write " + file.getFullPathName() + ": its folder does not exist");

    if (file.isDirectory())
        throw RenderError ("cannot write " + file.getFullPathName() + ": it is a folder");
}

int writeWavFile (const juce::File& file, const AudioClip& clip)
{
    checkWritable (file);

    const auto bits = wavBitsFor (clip);
    // Clipping works in place, so it gets a copy and the caller's clip stays as it was. 32-bit
    // float can hold values beyond full scale, so nothing is clipped then.
    auto samples = clip.samples;
    const auto clipped = bits == 32 ? 0 : clipToFullScale (samples);

    // The inner scope must end before the replacement: destroying the writer completes the header
    // and closes the temporary file.
    juce::TemporaryFile temporary (file);
    {
        std::unique_ptr<juce::OutputStream> stream = temporary.getFile().createOutputStream();
        std::unique_ptr<juce::AudioFormatWriter> writer;

        if (stream != nullptr)
            writer.reset (juce::WavAudioFormat().createWriterFor (stream.get(), clip.sampleRate, (unsigned int) samples.getNumChannels(), bits, {}, 0));

        if (writer == nullptr)
            throw RenderError ("cannot write " + file.getFullPathName());

        stream.release(); // the writer owns the stream now

        if (! writer->writeFromAudioSampleBuffer (samples, 0, samples.getNumSamples()))
            throw RenderError ("cannot write " + file.getFullPathName());
    }

    if (! temporary.overwriteTargetFileWithTemporary())
        throw RenderError ("cannot write " + file.getFullPathName());

    return clipped;
}

bool isSameFile (const juce::File& a, const juce::File& b)
{
    std::error_code error;
    const std::filesystem::path pathA (a.getFullPathName().toStdString()), pathB (b.getFullPathName().toStdString());

    // Existing files are compared by identity, so two links to one file match. Otherwise the paths
    // are compared, with links resolved in the part that exists.
    if (std::filesystem::exists (pathA, error) && std::filesystem::exists (pathB, error))
        return std::filesystem::equivalent (pathA, pathB, error);

    return std::filesystem::weakly_canonical (pathA, error) == std::filesystem::weakly_canonical (pathB, error);
}
