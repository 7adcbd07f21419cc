#include "FlacInput.h"

#include "RenderError.h"

#include <FLAC/stream_decoder.h>

#include <cstring>

namespace
{
class FlacInput final : public AudioInput
{
public:
    explicit FlacInput (const juce::File& fileToRead)
        : file (fileToRead)
        , decoder (FLAC__stream_decoder_new())
    {
        formatName = "FLAC";
    }

    // Deleting the decoder also closes the FILE it was given.
    ~FlacInput() override
    {
        if (decoder != nullptr)
            FLAC__stream_decoder_delete (decoder);
    }

    /** False if the bytes are not a FLAC stream. */
    bool open()
    {
        if (decoder == nullptr)
            return false;

        if (FLAC__stream_decoder_init_file (decoder, file.getFullPathName().toRawUTF8(), writeCallback, metadataCallback, errorCallback, this) != FLAC__STREAM_DECODER_INIT_STATUS_OK)
            return false;

        return FLAC__stream_decoder_process_until_end_of_metadata (decoder) && haveStreamInfo;
    }

    int read (juce::AudioBuffer<float>& buffer, int numSamples) override
    {
        auto done = 0;

        while (done < numSamples)
        {
            // Equal positions mean the frame is used up; both start at 0, so the first read
            // decodes one. With frames of 4096 samples, a request for 5000 copies 4096, decodes
            // again and copies 904, and the next read goes on from position 904.
            if (framePosition == frameLength && ! decodeNextFrame())
                break;

            const auto count = juce::jmin (numSamples - done, frameLength - framePosition);

            for (int channel = 0; channel < numChannels; ++channel)
                buffer.copyFrom (channel, done, frame, channel, framePosition, count);

            framePosition += count;
            done += count;
        }

        // Less than numSamples means the stream has ended; later calls then return 0.
        return done;
    }

private:
    bool decodeNextFrame()
    {
        framePosition = frameLength = 0;

        // One decoder call may yield no audio, for instance when a frame is lost, so this repeats
        // until a frame arrives or the stream ends.
        while (! finished && frameLength == 0)
        {
            const auto ok = FLAC__stream_decoder_process_single (decoder);
            const auto state = FLAC__stream_decoder_get_state (decoder);

            // Samples after damage would be heard as if nothing were wrong.
            if (frameAfterDamage)
                throw RenderError ("cannot read " + file.getFullPathName() + ": damaged FLAC data near sample " + juce::String (decoded) + " (" + errorText + ")");

            if (! ok || state == FLAC__STREAM_DECODER_END_OF_STREAM)
            {
                // finishStream takes an empty errorText for a clean end, so a failure that
                // reported nothing gets the decoder's state as its text.
                if (! ok && errorText.isEmpty())
                    errorText = FLAC__StreamDecoderStateString[state];

                // If a frame came with the end, it is delivered first; the next call meets the end
                // again and finishes the stream then.
                if (frameLength == 0)
                    finishStream();

                break;
            }
        }

        return frameLength > 0;
    }

    // Decides whether the end is a proper one. The length check comes first, so a stream that
    // states 48000 samples and yields 44100 is reported as truncated even if an error was recorded
    // too. With an unknown or fully reached length, a recorded error alone makes it fail.
    void finishStream()
    {
        finished = true;

        // A cut file ends early, often with a lost frame: that is truncation.
        if (length && decoded < *length)
            throw RenderError ("cannot read " + file.getFullPathName() + ": truncated: " + juce::String (decoded) + " of " + juce::String (*length) + " samples present");

        if (errorText.isNotEmpty())
            throw RenderError ("cannot read " + file.getFullPathName() + ": damaged FLAC data (" + errorText + ")");
    }

    void useFrame (const FLAC__Frame& header, const FLAC__int32* const channels[])
    {
        const auto blockSize = (int) header.header.blocksize;
        const auto shift = 32 - (int) header.header.bits_per_sample;

        if (frame.getNumSamples() < blockSize)
            frame.setSize (numChannels, blockSize, false, false, true);

        // As JUCE's own FLAC reader: left-justified to 32 bits, then scaled
        // to full scale, so both read a file to the same floats.
        for (int channel = 0; channel < numChannels; ++channel)
        {
            auto* asInt = reinterpret_cast<int*> (frame.getWritePointer (channel));

            for (int i = 0; i < blockSize; ++i)
                asInt[i] = (int) ((juce::uint32) channels[channel][i] << shift);

            juce::FloatVectorOperations::convertFixedToFloat (frame.getWritePointer (channel), asInt, 1.0f / (float) 0x7fffffff, blockSize);
        }

        frameLength = blockSize;
        decoded += blockSize;
    }

    // An exception must not pass through libFLAC's C code, so a frame that follows an error sets a
    // flag and aborts, and decodeNextFrame throws. An error with no frame after it is left to
    // finishStream.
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

    // Takes the stream's properties from STREAMINFO; useFrame relies on the channel count and
    // buffer set here, so this must run before the first frame is decoded.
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

        // Zero means the encoder did not know: read to the real end.
        if (info.total_samples > 0)
            self.length = (juce::int64) info.total_samples;

        self.frame.setSize (self.numChannels, juce::jlimit (16, 65535, (int) info.max_blocksize));
    }

    // Only records the error, since libFLAC goes on to look for the next frame; writeCallback
    // refuses that frame because the text is set.
    static void errorCallback (const FLAC__StreamDecoder*, FLAC__StreamDecoderErrorStatus status, void* client)
    {
        auto& self = *static_cast<FlacInput*> (client);

        if (self.errorText.isEmpty())
            self.errorText = FLAC__StreamDecoderErrorStatusString[status];
    }

    juce::File file;
    FLAC__StreamDecoder* decoder;
    juce::AudioBuffer<float> frame;
    // Samples from framePosition up to frameLength are decoded but not yet read.
    int framePosition = 0, frameLength = 0;
    juce::int64 decoded = 0;
    bool haveStreamInfo = false, finished = false, frameAfterDamage = false;
    juce::String errorText; // the decoder's first complaint
};
} // namespace

std::unique_ptr<AudioInput> openFlacInput (const juce::File& file)
{
    // The decoder would search any file for a stream: only one that starts as FLAC,
    // or with the ID3 tag that some taggers put first, is worth its time.
    char head[4] {};

    if (juce::FileInputStream stream (file); ! stream.openedOk() || stream.read (head, 4) != 4
                                             || (std::memcmp (head, "fLaC", 4) != 0 && std::memcmp (head, "ID3", 3) != 0))
        return nullptr;

    auto input = std::make_unique<FlacInput> (file);

    if (! input->open())
        return nullptr;

    return input;
}
