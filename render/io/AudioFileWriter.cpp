#include "AudioFileWriter.h"

#include "BytePath.h"
#include "RenderError.h"

#include <FLAC/format.h>

#include <cmath>

AudioFileType audioFileTypeFor (const std::string& path, const juce::String& what)
{
    if (BytePath::hasExtension (path, ".wav"))
        return AudioFileType::wav;

    if (BytePath::hasExtension (path, ".aif") || BytePath::hasExtension (path, ".aiff"))
        return AudioFileType::aiff;

    if (BytePath::hasExtension (path, ".flac"))
        return AudioFileType::flac;

    throw RenderError ("cannot write " + BytePath::shown (path) + ": " + what + " must end in .wav, .aif, .aiff or .flac, which choose its format");
}

SampleFormat writtenFormatFor (AudioFileType type, SampleFormat input)
{
    if (type == AudioFileType::wav)
        return input.floatingPoint || input.bits > 24 ? SampleFormat { 32, true } : SampleFormat { input.bits <= 8 ? 8 : (input.bits <= 16 ? 16 : 24), false };

    const auto lowest = type == AudioFileType::aiff ? 8 : 16;

    if (input.floatingPoint || input.bits > 24)
        return { 24, false };

    return { input.bits <= lowest ? lowest : (input.bits <= 16 ? 16 : 24), false };
}

void checkLengthFits (const OutputFile& file, AudioFileType type, juce::int64 length, int numChannels, SampleFormat format)
{
    const auto bytes = length * numChannels * (format.bits / 8);
    constexpr juce::int64 aiffLimit = 0xfff00000;

    if (type == AudioFileType::aiff && bytes >= aiffLimit)
        throw RenderError ("cannot write " + file.shownPath() + ": AIFF holds at most " + juce::String (aiffLimit) + " bytes of samples, and this render needs "
                           + juce::String (bytes) + " (" + juce::String (length) + " samples); use .wav or .flac");
}

void checkRateFits (const OutputFile& file, AudioFileType type, double sampleRate)
{
    // JUCE's writer keeps libFLAC to its streamable subset, which states the rule.
    if (type == AudioFileType::flac && ! FLAC__format_sample_rate_is_subset ((unsigned int) sampleRate))
        throw RenderError ("cannot write " + file.shownPath() + ": FLAC cannot be written at " + juce::String (sampleRate, 0)
                           + " Hz (its streamable subset, which the writer keeps to, holds rates up to 65535 Hz, and multiples of 10 Hz up to 655350 Hz); use .wav");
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
    , integers ((size_t) numChannels, std::vector<int> ((size_t) maxBlockSize))
{
    auto stream = std::make_unique<StreamForWriter> (file.open());
    writer.reset (formatFor (type)->createWriterFor (stream.get(), sampleRate, (unsigned int) numChannels, format.bits, {}, 0));

    if (writer != nullptr)
        stream.release(); // the writer owns it now
    else
        throw RenderError ("cannot write " + file.shownPath() + ": no " + format.describe() + " writer for this format");

    // Null-terminated, as the writers' interface asks.
    for (auto& channel : integers)
        channelPointers.push_back (channel.data());

    channelPointers.push_back (nullptr);
}

AudioFileWriter::~AudioFileWriter() = default;

int AudioFileWriter::toInteger (float sample, int bits)
{
    const auto top = (double) (1 << (bits - 1));

    // NaN has no integer: it is written as silence (and counted by the caller).
    if (std::isnan (sample))
        return 0;

    return (int) juce::jlimit (-top, top - 1.0, std::nearbyint ((double) sample * top));
}

void AudioFileWriter::write (const juce::AudioBuffer<float>& block, int numSamples)
{
    if (format.floatingPoint)
    {
        if (! writer->writeFromAudioSampleBuffer (block, 0, numSamples) || file.failure().isNotEmpty())
            fail();

        return;
    }

    // JUCE's writers take integers left-justified to 32 bits and shift them
    // down exactly; its own float conversion scales by 2^31 - 1 and would be
    // one step low on most positive samples.
    const auto shift = 32 - format.bits;

    for (int channel = 0; channel < block.getNumChannels(); ++channel)
    {
        const auto* in = block.getReadPointer (channel);
        auto* out = integers[(size_t) channel].data();

        for (int i = 0; i < numSamples; ++i)
        {
            clippedSamples += std::abs (in[i]) > 1.0f && std::isfinite (in[i]) ? 1 : 0;
            out[i] = (int) ((juce::uint32) toInteger (in[i], format.bits) << shift);
        }
    }

    if (! writer->write (const_cast<const int**> (channelPointers.data()), numSamples) || file.failure().isNotEmpty())
        fail();
}

void AudioFileWriter::finish()
{
    // Destroying the writer completes the headers.
    writer.reset();

    if (file.failure().isNotEmpty())
        fail();
}

void AudioFileWriter::fail()
{
    throw RenderError ("cannot write " + file.shownPath() + ": " + (file.failure().isNotEmpty() ? file.failure() : juce::String ("the writer failed")));
}
