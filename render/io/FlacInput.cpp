#include "FlacInput.h"

#include "BytePath.h"
#include "FileReadStream.h"
#include "RenderError.h"

#include <FLAC/stream_decoder.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <optional>

namespace
{
/** What the bytes from `from` to the file's end look like, for a note: "an
    ID3v1 tag (128 bytes)", "an APE tag", "zero padding", or just their count. */
juce::String describeTrailingBytes (const std::string& file, juce::int64 from)
{
    FileReadStream stream (file);
    const auto size = stream.getTotalLength() - from;
    juce::MemoryBlock bytes;

    if (! stream.openedOk() || size <= 0 || size > (1 << 20) || ! stream.setPosition (from) || stream.readIntoMemoryBlock (bytes, (::ssize_t) size) != (size_t) size)
        return juce::String (size) + " bytes of other data";

    const auto* data = static_cast<const char*> (bytes.getData());
    const auto count = " (" + juce::String (size) + " bytes)";
    const auto id3v1 = size >= 128 && std::memcmp (data + size - 128, "TAG", 3) == 0;
    const auto ape = size >= 32 && std::memcmp (data, "APETAGEX", 8) == 0;

    if (ape && id3v1)
        return "an APE tag and an ID3v1 tag" + count;

    if (ape)
        return "an APE tag" + count;

    if (id3v1 && size == 128)
        return "an ID3v1 tag" + count;

    if (std::all_of (data, data + size, [] (char c)
            { return c == 0; }))
        return "zero padding" + count;

    return juce::String (size) + " bytes of other data";
}

class FlacInput final : public AudioInput
{
public:
    FlacInput (const std::string& fileToRead, juce::int64 streamStart)
        : file (fileToRead)
        , path (BytePath::shown (fileToRead))
        , start (streamStart)
        , decoder (FLAC__stream_decoder_new())
    {
    }

    ~FlacInput() override
    {
        if (decoder != nullptr)
            FLAC__stream_decoder_delete (decoder);
    }

    /** False if the stream's metadata cannot be read to its end. */
    bool open()
    {
        if (decoder == nullptr)
            return false;

        // From where the stream starts, past any tags in front of it; the decoder owns the FILE.
        auto* handle = std::fopen (file.c_str(), "rb");

        if (handle == nullptr || ::fseeko (handle, (off_t) start, SEEK_SET) != 0)
        {
            if (handle != nullptr)
                std::fclose (handle);

            return false;
        }

        if (FLAC__stream_decoder_init_FILE (decoder, handle, writeCallback, metadataCallback, errorCallback, this) != FLAC__STREAM_DECODER_INIT_STATUS_OK)
            return false;

        return FLAC__stream_decoder_process_until_end_of_metadata (decoder) && haveStreamInfo
               && FLAC__stream_decoder_get_state (decoder) == FLAC__STREAM_DECODER_SEARCH_FOR_FRAME_SYNC;
    }

    int read (juce::AudioBuffer<float>& buffer, int numSamples) override
    {
        auto done = 0;

        while (done < numSamples)
        {
            if (framePosition == frameLength && ! decodeNextFrame())
                break;

            const auto count = juce::jmin (numSamples - done, frameLength - framePosition);

            for (int channel = 0; channel < numChannels; ++channel)
                buffer.copyFrom (channel, done, frame, channel, framePosition, count);

            framePosition += count;
            done += count;
        }

        return done;
    }

private:
    bool decodeNextFrame()
    {
        framePosition = frameLength = 0;

        while (! finished && frameLength == 0)
        {
            const auto ok = FLAC__stream_decoder_process_single (decoder);
            const auto state = FLAC__stream_decoder_get_state (decoder);

            // Samples after damage would be heard as if nothing were wrong.
            if (frameAfterDamage)
                throw RenderError ("cannot read " + path + ": damaged FLAC data near sample " + juce::String (decoded) + " (" + errorText + ")");

            if (frameLength > 0)
                FLAC__stream_decoder_get_decode_position (decoder, &lastFrameEnd);

            if (! ok || state == FLAC__STREAM_DECODER_END_OF_STREAM)
            {
                if (! ok && errorText.isEmpty())
                    errorText = FLAC__StreamDecoderStateString[state];

                if (frameLength == 0)
                    finishStream();

                break;
            }
        }

        return frameLength > 0;
    }

    void finishStream()
    {
        finished = true;
        const auto shortBy = length ? *length - decoded : 0;

        // More than one frame missing is a cut file. One frame short, with a complaint,
        // is a damaged last frame (or one cut inside it: the decoder cannot tell them apart).
        if (shortBy > 0 && (errorText.isEmpty() || shortBy > maxBlockSize))
            throw RenderError ("cannot read " + path + ": truncated: " + juce::String (decoded) + " of " + juce::String (*length) + " samples present");

        if (shortBy > 0 || (errorText.isNotEmpty() && ! lostSyncOnly))
            throw RenderError ("cannot read " + path + ": damaged FLAC data near sample " + juce::String (decoded) + " (" + errorText + ")");

        // Every sample is there (or none was promised): what follows the last frame is
        // a tag or padding that other tools append, not audio.
        if (errorText.isNotEmpty())
            notes.add (describeTrailingBytes (file, (juce::int64) lastFrameEnd) + " after the last FLAC frame, ignored");
    }

    void useFrame (const FLAC__Frame& header, const FLAC__int32* const channels[])
    {
        const auto blockSize = (int) header.header.blocksize;

        if (frame.getNumSamples() < blockSize)
            frame.setSize (numChannels, blockSize, false, false, true);

        // N-bit values become value / 2^(N-1), exactly.
        const auto scale = 1.0 / (double) (1u << ((int) header.header.bits_per_sample - 1));

        for (int channel = 0; channel < numChannels; ++channel)
        {
            auto* out = frame.getWritePointer (channel);

            for (int i = 0; i < blockSize; ++i)
                out[i] = (float) ((double) channels[channel][i] * scale);
        }

        frameLength = blockSize;
        decoded += blockSize;
    }

    static FLAC__StreamDecoderWriteStatus writeCallback (const FLAC__StreamDecoder*, const FLAC__Frame* header, const FLAC__int32* const channels[], void* client)
    {
        auto& self = *static_cast<FlacInput*> (client);

        if (self.errorText.isNotEmpty())
        {
            self.frameAfterDamage = true;
            return FLAC__STREAM_DECODER_WRITE_STATUS_ABORT;
        }

        self.useFrame (*header, channels);
        return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
    }

    static void metadataCallback (const FLAC__StreamDecoder*, const FLAC__StreamMetadata* metadata, void* client)
    {
        auto& self = *static_cast<FlacInput*> (client);

        if (metadata->type != FLAC__METADATA_TYPE_STREAMINFO)
            return;

        const auto& info = metadata->data.stream_info;
        self.haveStreamInfo = true;
        self.sampleRate = info.sample_rate;
        self.numChannels = (int) info.channels;
        self.format = { (int) info.bits_per_sample, false };

        // Zero means the encoder did not know: read to the real end. A stated total is
        // what must be there at least; more is rendered too.
        if (info.total_samples > 0)
            self.length = (juce::int64) info.total_samples;

        self.lengthStated = info.total_samples > 0;
        self.lengthExact = false;

        self.maxBlockSize = juce::jlimit (16, 65535, (int) info.max_blocksize);
        self.frame.setSize (self.numChannels, self.maxBlockSize);
    }

    static void errorCallback (const FLAC__StreamDecoder*, FLAC__StreamDecoderErrorStatus status, void* client)
    {
        auto& self = *static_cast<FlacInput*> (client);

        if (self.errorText.isEmpty())
            self.errorText = FLAC__StreamDecoderErrorStatusString[status];

        self.lostSyncOnly = self.lostSyncOnly && status == FLAC__STREAM_DECODER_ERROR_STATUS_LOST_SYNC;
    }

    std::string file;
    juce::String path; // for messages
    juce::int64 start;
    FLAC__StreamDecoder* decoder;
    juce::AudioBuffer<float> frame;
    int framePosition = 0, frameLength = 0;
    juce::int64 decoded = 0;
    FLAC__uint64 lastFrameEnd = 0; // the byte after the last frame decoded
    int maxBlockSize = 65535;
    bool haveStreamInfo = false, finished = false, frameAfterDamage = false, lostSyncOnly = true;
    juce::String errorText; // the decoder's first complaint
};
/** Where a FLAC stream starts: at 0, or after the ID3v2 tags that some taggers put
    first (each 10 bytes of header, its size, and a 10-byte footer if flagged);
    nothing if the bytes there are not "fLaC". */
std::optional<juce::int64> flacStreamStart (const std::string& file)
{
    FileReadStream stream (file);
    juce::int64 position = 0;

    for (int tag = 0; stream.openedOk() && tag < 64; ++tag)
    {
        juce::uint8 head[10] {};

        if (! stream.setPosition (position) || stream.read (head, 10) < 4)
            return std::nullopt;

        if (std::memcmp (head, "fLaC", 4) == 0)
            return position;

        if (std::memcmp (head, "ID3", 3) != 0 || ((head[6] | head[7] | head[8] | head[9]) & 0x80) != 0)
            return std::nullopt;

        const auto size = ((juce::int64) head[6] << 21) | ((juce::int64) head[7] << 14) | ((juce::int64) head[8] << 7) | (juce::int64) head[9];
        position += 10 + size + ((head[5] & 0x10) != 0 ? 10 : 0);
    }

    return std::nullopt;
}
} // namespace

std::unique_ptr<AudioInput> openFlacInput (const std::string& file)
{
    // The decoder would search any file for a stream: only one that starts as FLAC is worth its time.
    const auto start = flacStreamStart (file);

    if (! start)
        return nullptr;

    auto input = std::make_unique<FlacInput> (file, *start);

    if (! input->open())
        throw RenderError ("cannot read " + BytePath::shown (file) + ": damaged FLAC file: its metadata blocks are cut short or cannot be read");

    return input;
}
