/*
 * Makes test audio on disk or in memory and looks for what is in a file or left in a folder.
 * writeAudio encodes through a JUCE writer chosen by extension, while wavFile and aifcFile put
 * their bytes together field by field through the two byte-order helpers, so a header can say what
 * a normal writer would not. The functions share no state and can be called in any order.
 */
#include "RenderTestFiles.h"

#include "RenderTestSupport.h"

#include <cmath>

namespace RenderTest
{
namespace
{
    // Lowest byte first, as RIFF stores numbers: 16 in four bytes is 10 00 00 00 in hex. Higher
    // bytes that do not fit are dropped.
    void littleEndian (juce::MemoryOutputStream& out, juce::uint32 value, int bytes)
    {
        for (int i = 0; i < bytes; ++i)
            out.writeByte ((char) ((value >> (8 * i)) & 0xff));
    }

    // Counts down to put the highest byte first. The value has 64 bits because the sample rate's
    // mantissa in aifcFile fills eight bytes.
    void bigEndian (juce::MemoryOutputStream& out, juce::uint64 value, int bytes)
    {
        for (int i = bytes - 1; i >= 0; --i)
            out.writeByte ((char) ((value >> (8 * i)) & 0xff));
    }
} // namespace

void writeAudio (const juce::File& file, const juce::AudioBuffer<float>& samples, double sampleRate, int bitsPerSample)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    auto* format = formats.findFormatForFileExtension (file.getFileExtension());
    // JUCE's file stream would append to an existing file.
    file.deleteFile();
    auto stream = file.createOutputStream();
    std::unique_ptr<juce::AudioFormatWriter> writer (format != nullptr ? format->createWriterFor (stream.get(), sampleRate, (unsigned int) samples.getNumChannels(), bitsPerSample, {}, 0) : nullptr);

    if (writer != nullptr)
    {
        // The writer owns the stream from here on. Without a writer the unique_ptr still frees it,
        // and no audio is written.
        stream.release();
        writeSamples (*writer, samples, 0, samples.getNumSamples());
    }
}

juce::MemoryBlock wavFile (int formatTag, int numChannels, int sampleRate, int bitsPerSample, const juce::MemoryBlock& data, std::optional<juce::uint32> claimedDataBytes, const juce::MemoryBlock& extraChunk)
{
    juce::MemoryOutputStream out;
    // Two channels of 16 bits give 4 bytes per frame; one channel of 4 bits would give 0 and is
    // raised to 1.
    const auto blockAlign = juce::jmax (1, numChannels * bitsPerSample / 8);

    out.write ("RIFF", 4);
    // Counts what follows this field: 4 for WAVE, the extra chunk, 24 for the format chunk, 8 for
    // the data header, then the data. It uses the true size even when claimedDataBytes differs.
    littleEndian (out, (juce::uint32) (4 + extraChunk.getSize() + 24 + 8 + data.getSize()), 4);
    out.write ("WAVE", 4);
    out.write (extraChunk.getData(), extraChunk.getSize());
    out.write ("fmt ", 4);
    littleEndian (out, 16, 4);
    littleEndian (out, (juce::uint32) formatTag, 2);
    littleEndian (out, (juce::uint32) numChannels, 2);
    littleEndian (out, (juce::uint32) sampleRate, 4);
    littleEndian (out, (juce::uint32) (sampleRate * blockAlign), 4);
    littleEndian (out, (juce::uint32) blockAlign, 2);
    littleEndian (out, (juce::uint32) bitsPerSample, 2);
    out.write ("data", 4);
    littleEndian (out, claimedDataBytes.value_or ((juce::uint32) data.getSize()), 4);
    out.write (data.getData(), data.getSize());
    return out.getMemoryBlock();
}

juce::MemoryBlock aifcFile (const char* compression, int numChannels, int sampleRate, int bitsPerSample, const juce::MemoryBlock& data)
{
    juce::MemoryOutputStream out;
    const auto frames = data.getSize() / (size_t) juce::jmax (1, numChannels * bitsPerSample / 8);
    const auto commSize = 18 + 4 + 2; // with the compression type and an empty name

    out.write ("FORM", 4);
    // 4 for AIFC, 12 for FVER, 8 + 24 for COMM, 16 for the SSND header with its two fields, then
    // the data.
    bigEndian (out, 4 + 12 + 8 + commSize + 16 + data.getSize(), 4);
    out.write ("AIFC", 4);
    out.write ("FVER", 4);
    bigEndian (out, 4, 4);
    bigEndian (out, 0xa2805140, 4);
    out.write ("COMM", 4);
    bigEndian (out, commSize, 4);
    bigEndian (out, (juce::uint64) numChannels, 2);
    bigEndian (out, frames, 4);
    bigEndian (out, (juce::uint64) bitsPerSample, 2);

    // The rate as an 80-bit extended float: exponent, then the integer's bits at the top.
    const auto exponent = (int) std::floor (std::log2 ((double) sampleRate));
    // For 44100 the exponent is 15, so 16398 is stored, and a shift by 48 brings the number's top
    // bit to bit 63.
    bigEndian (out, (juce::uint64) (16383 + exponent), 2);
    bigEndian (out, (juce::uint64) sampleRate << (63 - exponent), 8);

    out.write (compression, 4);
    // The empty name is a zero length byte and a pad byte.
    bigEndian (out, 0, 2);
    out.write ("SSND", 4);
    bigEndian (out, 8 + data.getSize(), 4);
    bigEndian (out, 0, 8);
    out.write (data.getData(), data.getSize());
    return out.getMemoryBlock();
}

juce::AudioBuffer<float> testSignal (int numChannels, int numSamples, double sampleRate)
{
    juce::AudioBuffer<float> signal (numChannels, numSamples);

    for (int channel = 0; channel < numChannels; ++channel)
        for (int i = 0; i < numSamples; ++i)
        {
            const auto t = (double) i / sampleRate;
            signal.setSample (channel, i, (float) (0.4 * std::sin (2.0 * juce::MathConstants<double>::pi * (220.0 + 110.0 * channel) * t) + 0.15 * std::sin (2.0 * juce::MathConstants<double>::pi * 1375.0 * t)));
        }

    return signal;
}

int chunkDataOffset (const juce::MemoryBlock& file, const char* chunkId)
{
    const auto* bytes = static_cast<const char*> (file.getData());

    // Starts after the 12-byte file header and tries each byte instead of following chunk sizes,
    // so a false size cannot mislead it. The first match wins, even inside another chunk's data.
    for (size_t i = 12; i + 8 <= file.getSize(); ++i)
        if (std::memcmp (bytes + i, chunkId, 4) == 0)
            return (int) i + 8;

    return -1;
}

juce::Array<juce::File> leftoverTemporaryFiles (const juce::File& folder)
{
    juce::Array<juce::File> leftovers;

    // Looks at files and folders directly in `folder`, not deeper.
    for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*", juce::File::findFilesAndDirectories))
        if (entry.getFile().getFileName().contains (".orvanti-"))
            leftovers.add (entry.getFile());

    return leftovers;
}
} // namespace RenderTest
