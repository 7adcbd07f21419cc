#include "AudioInput.h"

#include "BytePath.h"
#include "FileReadStream.h"
#include "FlacInput.h"
#include "PcmFileLayout.h"
#include "RenderError.h"
#include "TextNumbers.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
// The plug-in sizes its buffers by the rate: a header must not make that huge.
constexpr double lowestRate = 1000.0, highestRate = 768000.0;

/** A WAV or AIFF file's samples, read from its data chunk as its layout says.
    Integers of N bits become value / 2^(N-1), exactly (32-bit ones to the
    nearest float); a file that ends early while it is read is an error. */
class PcmInput final : public AudioInput
{
public:
    PcmInput (const std::string& file, const PcmFileLayout& fileLayout)
        : layout (fileLayout)
        , stream (file)
        , path (BytePath::shown (file))
    {
        sampleRate = layout.sampleRate;
        numChannels = layout.numChannels;
        format = layout.format;
        length = layout.presentSamples;
        lengthStated = layout.lengthStated;
    }

    bool openedOk() { return stream.openedOk() && stream.setPosition (layout.dataStart); }

    int read (juce::AudioBuffer<float>& buffer, int numSamples) override
    {
        const auto count = (int) juce::jmin ((juce::int64) numSamples, *length - position);

        if (count <= 0)
            return 0;

        const auto frameBytes = layout.bytesPerFrame();
        bytes.ensureSize ((size_t) (count * frameBytes));
        const auto got = stream.read (bytes.getData(), count * frameBytes);

        // The file was shortened after it was opened: what is missing must not become silence.
        if (got < count * frameBytes)
            throw RenderError ("cannot read " + path + ": truncated while reading: " + juce::String (position + juce::jmax (0, got) / frameBytes) + " of " + juce::String (*length) + " samples");

        for (int channel = 0; channel < numChannels; ++channel)
            convert (static_cast<const juce::uint8*> (bytes.getData()) + channel * (format.bits / 8), frameBytes, buffer.getWritePointer (channel), count);

        position += count;
        return count;
    }

private:
    /** One channel's samples, `stride` bytes apart, to floats. */
    void convert (const juce::uint8* from, int stride, float* to, int count) const
    {
        const auto bytesPerSample = format.bits / 8;
        const auto scale = 1.0 / (double) (1u << (format.bits - 1));

        for (int i = 0; i < count; ++i, from += stride)
        {
            // Assembled big-endian first, whatever the file's order.
            juce::uint32 word = 0;

            for (int b = 0; b < bytesPerSample; ++b)
                word = (word << 8) | from[layout.bigEndian ? b : bytesPerSample - 1 - b];

            if (format.floatingPoint)
            {
                std::memcpy (to + i, &word, 4);
                continue;
            }

            // Sign-extended from the top bit; 8-bit WAV is unsigned, offset by 128.
            const auto shift = 32 - format.bits;
            auto value = (juce::int32) (word << shift) >> shift;

            if (layout.unsignedBytes)
                value = (juce::int32) word - 128;

            to[i] = (float) ((double) value * scale);
        }
    }

    PcmFileLayout layout;
    FileReadStream stream;
    juce::String path;
    juce::MemoryBlock bytes;
    juce::int64 position = 0;
};

class BufferInput final : public AudioInput
{
public:
    BufferInput (juce::AudioBuffer<float> samplesToPlay, double rate, SampleFormat sampleFormat)
        : samples (std::move (samplesToPlay))
    {
        sampleRate = rate;
        numChannels = samples.getNumChannels();
        format = sampleFormat;
        length = samples.getNumSamples();
    }

    int read (juce::AudioBuffer<float>& buffer, int numSamples) override
    {
        const auto count = juce::jmin (numSamples, samples.getNumSamples() - position);

        for (int channel = 0; channel < numChannels; ++channel)
            buffer.copyFrom (channel, 0, samples, channel, position, count);

        position += count;
        return count;
    }

private:
    juce::AudioBuffer<float> samples;
    int position = 0;
};

[[noreturn]] void refuse (const juce::String& path, const juce::String& reason)
{
    throw RenderError ("cannot read " + path + ": " + reason);
}

/** Says why a path cannot be opened for reading, before any format is tried. */
void checkReadable (const std::string& file, const juce::String& path)
{
    struct stat info
    {
    };

    if (::stat (file.c_str(), &info) != 0)
    {
        if (errno == ENOENT || errno == ENOTDIR)
            throw RenderError ("input file not found: " + path);

        refuse (path, std::strerror (errno));
    }

    if (S_ISDIR (info.st_mode))
        refuse (path, "it is a folder, not an audio file");

    if (! S_ISREG (info.st_mode))
        refuse (path, "it is not a regular file (a device, named pipe or socket)");

    const auto fd = ::open (file.c_str(), O_RDONLY | O_CLOEXEC);

    if (fd < 0)
        refuse (path, errno == EACCES ? juce::String ("permission denied") : juce::String (std::strerror (errno)));

    ::close (fd);
}

/** A name for the audio formats that are recognised but not read. */
juce::String otherFormatName (juce::InputStream& stream)
{
    juce::uint8 head[12] {};
    stream.setPosition (0);
    stream.read (head, sizeof (head));

    if (std::memcmp (head, "OggS", 4) == 0)
        return "Ogg";

    if (std::memcmp (head, "ID3", 3) == 0 || (head[0] == 0xff && (head[1] & 0xe0) == 0xe0))
        return "MP3";

    if (std::memcmp (head, "caff", 4) == 0)
        return "CAF";

    if (std::memcmp (head + 4, "ftyp", 4) == 0)
        return "MP4/M4A";

    return {};
}

std::unique_ptr<AudioInput> openPcmInput (const std::string& file, const PcmFileLayout& layout)
{
    const auto path = BytePath::shown (file);

    if (layout.presentSamples < layout.declaredSamples)
        refuse (path, "truncated: " + juce::String (layout.presentSamples) + " of " + juce::String (layout.declaredSamples) + " samples present");

    auto input = std::make_unique<PcmInput> (file, layout);

    if (! input->openedOk())
        refuse (path, "it cannot be opened again for reading");

    return input;
}
} // namespace

std::unique_ptr<AudioInput> openAudioInput (const std::string& file)
{
    const auto path = BytePath::shown (file);
    checkReadable (file, path);

    std::unique_ptr<AudioInput> input;

    {
        FileReadStream stream (file);

        if (! stream.openedOk())
            refuse (path, std::strerror (errno));

        if (const auto layout = readPcmFileLayout (stream, path))
            input = openPcmInput (file, *layout);
        else if ((input = openFlacInput (file)) == nullptr)
        {
            if (const auto other = otherFormatName (stream); other.isNotEmpty())
                refuse (path, "it looks like " + other + ", an audio format that is not supported (use WAV, AIFF or FLAC)");

            refuse (path, "not an audio file (neither WAV, AIFF nor FLAC)");
        }
    }

    if (input->numChannels != 1 && input->numChannels != 2)
        throw RenderError (path + " has " + juce::String (input->numChannels) + " channels; only mono and stereo files can be rendered");

    if (! (input->sampleRate >= lowestRate && input->sampleRate <= highestRate)) // NaN too
        refuse (path, "its sample rate of " + plainDecimal (input->sampleRate) + " Hz is outside what can be rendered (1000 to 768000 Hz)");

    if (input->length && *input->length <= 0)
        refuse (path, "it holds no samples");

    return input;
}

std::unique_ptr<AudioInput> makeBufferInput (juce::AudioBuffer<float> samples, double sampleRate, SampleFormat format)
{
    return std::make_unique<BufferInput> (std::move (samples), sampleRate, format);
}
