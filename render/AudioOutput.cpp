#include "AudioOutput.h"

#include "RenderError.h"

AudioFileType audioFileTypeFor (const juce::File& file, const juce::String& what)
{
    const auto extension = file.getFileExtension().toLowerCase();

    if (extension == ".wav")
        return AudioFileType::wav;

    if (extension == ".aif" || extension == ".aiff")
        return AudioFileType::aiff;

    if (extension == ".flac")
        return AudioFileType::flac;

    throw RenderError ("cannot write " + file.getFullPathName() + ": " + what + " must end in .wav, .aif, .aiff or .flac, which choose its format");
}

// Only WAV keeps floating point; AIFF and FLAC get 24-bit integers for it. Lower depths round up:
// 12 becomes 16 for all three, while 8 stays 8 except in FLAC, where it becomes 16.
SampleFormat writtenFormatFor (AudioFileType type, SampleFormat input)
{
    if (type == AudioFileType::wav)
        return input.floatingPoint || input.bits > 24 ? SampleFormat { 32, true } : SampleFormat { input.bits <= 8 ? 8 : (input.bits <= 16 ? 16 : 24), false };

    const auto lowest = type == AudioFileType::aiff ? 8 : 16;

    if (input.floatingPoint || input.bits > 24)
        return { 24, false };

    return { input.bits <= lowest ? lowest : (input.bits <= 16 ? 16 : 24), false };
}

namespace
{
/** Handed to a JUCE writer, which deletes its stream: the OutputFile keeps the real one. */
class StreamForWriter final : public juce::OutputStream
{
public:
    explicit StreamForWriter (juce::OutputStream& streamToUse)
        : stream (streamToUse)
    {
    }

    void flush() override { stream.flush(); }
    bool setPosition (juce::int64 position) override { return stream.setPosition (position); }
    juce::int64 getPosition() override { return stream.getPosition(); }
    bool write (const void* data, size_t numBytes) override { return stream.write (data, numBytes); }

private:
    juce::OutputStream& stream;
};

std::unique_ptr<juce::AudioFormat> formatFor (AudioFileType type)
{
    switch (type)
    {
        case AudioFileType::aiff:
            return std::make_unique<juce::AiffAudioFormat>();
        case AudioFileType::flac:
            return std::make_unique<juce::FlacAudioFormat>();
        case AudioFileType::wav:
        default:
            return std::make_unique<juce::WavAudioFormat>();
    }
}
} // namespace

AudioFileWriter::AudioFileWriter (OutputFile& fileToWrite, AudioFileType type, double sampleRate, int numChannels, SampleFormat writtenFormat, int maxBlockSize)
    : format (writtenFormat)
    , file (fileToWrite)
    , clipped (numChannels, maxBlockSize)
{
    auto stream = std::make_unique<StreamForWriter> (file.open());
    writer.reset (formatFor (type)->createWriterFor (stream.get(), sampleRate, (unsigned int) numChannels, format.bits, {}, 0));

    if (writer != nullptr)
        stream.release(); // the writer owns it now
    else
        throw RenderError ("cannot write " + file.path().getFullPathName() + ": no " + format.describe() + " writer for this format");
}

// Checks no failure, so an error while the headers are completed is reported only if finish was
// called.
AudioFileWriter::~AudioFileWriter() = default;

void AudioFileWriter::write (const juce::AudioBuffer<float>& block, int numSamples)
{
    const auto* source = &block;

    if (! format.floatingPoint)
    {
        for (int channel = 0; channel < block.getNumChannels(); ++channel)
        {
            const auto* in = block.getReadPointer (channel);
            auto* out = clipped.getWritePointer (channel);

            for (int i = 0; i < numSamples; ++i)
            {
                const auto clippedValue = juce::jlimit (-1.0f, 1.0f, in[i]);
                clippedSamples += juce::exactlyEqual (clippedValue, in[i]) || std::isnan (in[i]) ? 0 : 1;
                out[i] = clippedValue;
            }
        }

        source = &clipped;
    }

    if (! writer->writeFromAudioSampleBuffer (*source, 0, numSamples) || file.failure().isNotEmpty())
        fail();
}

void AudioFileWriter::finish()
{
    // Destroying the writer completes the headers.
    writer.reset();

    if (file.failure().isNotEmpty())
        fail();
}

// Does not return; the file's own reason is preferred to the general one.
void AudioFileWriter::fail()
{
    throw RenderError ("cannot write " + file.path().getFullPathName() + ": " + (file.failure().isNotEmpty() ? file.failure() : juce::String ("the writer failed")));
}
