#include "PcmFileLayout.h"

#include "RenderError.h"

#include <cmath>

namespace
{
juce::uint32 fourCC (const char* text)
{
    return juce::ByteOrder::bigEndianInt (text);
}

juce::String fourCCText (juce::uint32 code)
{
    juce::String text;

    for (int shift = 24; shift >= 0; shift -= 8)
    {
        const auto c = (char) ((code >> shift) & 0xff);
        text << (c >= 32 && c < 127 ? juce::String::charToString (c) : juce::String ("?"));
    }

    return "'" + text + "'";
}

/** Reads exactly `size` bytes at `position`; false if the file ends first. */
bool readAt (juce::InputStream& stream, juce::int64 position, void* destination, int size)
{
    return stream.setPosition (position) && stream.read (destination, size) == size;
}

[[noreturn]] void refuse (const juce::String& path, const juce::String& reason)
{
    throw RenderError ("cannot read " + path + ": " + reason);
}

[[noreturn]] void unsupported (const juce::String& path, const juce::String& container, const juce::String& encoding)
{
    refuse (path, "its audio encoding is not supported (" + container + " with " + encoding + "; WAV and AIFF must hold 8-, 16-, 24- or 32-bit integer or 32-bit float samples)");
}

juce::String wavEncodingName (int tag, int bits)
{
    switch (tag)
    {
        case 1:
            return juce::String (bits) + "-bit integer samples";
        case 2:
            return "Microsoft ADPCM";
        case 3:
            return juce::String (bits) + "-bit float samples";
        case 6:
            return "A-law";
        case 7:
            return "u-law";
        case 0x11:
            return "IMA ADPCM";
        case 0x31:
            return "GSM 6.10";
        case 0x50:
            return "MPEG audio";
        case 0x55:
            return "MP3";
        default:
            break;
    }

    if (tag >= 0x674f && tag <= 0x6771)
        return "Ogg Vorbis";

    return "format tag 0x" + juce::String::toHexString (tag).paddedLeft ('0', 4);
}

bool isSupportedPcm (int bits, bool floatingPoint)
{
    return floatingPoint ? bits == 32 : (bits == 8 || bits == 16 || bits == 24 || bits == 32);
}

/** Four printable ASCII characters, as every chunk ID is: anything else is a
    header read from the wrong place. */
bool isChunkId (juce::uint32 id)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        if (const auto c = (id >> shift) & 0xff; c < 32 || c > 126)
            return false;

    return true;
}

/** The sizes that tools writing to a pipe, which cannot seek back, leave in a header. */
bool isPlaceholderSize (juce::uint64 size)
{
    return size == 0xffffffff || size == 0x7ffff000 || size == 0x7fffffff;
}

/** One chunk of a RIFF or IFF file: its ID, the size its header claims, where its data
    starts, and how many bytes of the file follow that start. */
struct Chunk
{
    juce::uint32 id;
    juce::uint64 size;
    juce::int64 start;
    juce::uint64 remaining;
};

/** Walks the chunks after a RIFF or IFF file's 12-byte header, in order, padded to an even
    size, and returns the first audio data chunk (dataId), if any. Every chunk before it
    must fit in the file, and goes to onChunk. The walk goes on past the data chunk, as
    far as the chunks still fit, for a format chunk that may follow it; later data chunks
    are left alone. */
template <typename OnChunk>
std::optional<Chunk> walkChunks (juce::InputStream& stream, const juce::String& path, const juce::String& container, bool bigEndianSizes, juce::uint32 dataId, const bool& haveFormat, OnChunk&& onChunk)
{
    const auto fileSize = stream.getTotalLength();
    std::optional<Chunk> data, previous;

    // After the data, a few chunks at most are worth looking at for a format.
    for (juce::int64 position = 12, chunksAfterData = 0; position + 8 <= fileSize && chunksAfterData < 64; chunksAfterData += data ? 1 : 0)
    {
        juce::uint8 header[8];

        if (! readAt (stream, position, header, 8))
            break;

        const auto start = position + 8;
        const Chunk chunk { juce::ByteOrder::bigEndianInt (header),
            bigEndianSizes ? juce::ByteOrder::bigEndianInt (header + 4) : juce::ByteOrder::littleEndianInt (header + 4),
            start,
            (juce::uint64) (fileSize - start) };

        if (chunk.id == dataId && ! data)
            data = chunk;
        else if (chunk.size > chunk.remaining && data)
            break;
        else if (chunk.size > chunk.remaining && ! isChunkId (chunk.id))
            refuse (path, "damaged " + container + " file: it cannot be read past " + (previous ? "its " + fourCCText (previous->id) + " chunk (at byte " + juce::String (previous->start - 8) + ")" : juce::String ("its header")) + ": the bytes at " + juce::String (position) + " are no chunk header (a missing pad byte after an odd-sized chunk shifts every chunk after it)");
        else if (chunk.size > chunk.remaining)
            refuse (path, "damaged " + container + " file: its " + fourCCText (chunk.id) + " chunk claims " + juce::String ((juce::int64) chunk.size) + " bytes, but only " + juce::String ((juce::int64) chunk.remaining) + " follow");
        else if (chunk.id != dataId)
            onChunk (chunk);

        previous = chunk;

        // Audio data that runs to the end (or past it, or RF64's 0xffffffff) ends the walk, as does the format once found.
        if (chunk.size >= chunk.remaining || (data && (haveFormat || data->size == 0xffffffff)))
            break;

        position = start + (juce::int64) chunk.size + (juce::int64) (chunk.size & 1);
    }

    return data;
}

/** The length the data chunk's size gives and the length the file holds. */
void setLengths (PcmFileLayout& layout, juce::uint64 dataSize, juce::uint64 dataPresent)
{
    const auto frameBytes = (juce::uint64) layout.bytesPerFrame();
    layout.declaredSamples = (juce::int64) (dataSize / frameBytes);
    layout.presentSamples = (juce::int64) (juce::jmin (dataSize, dataPresent) / frameBytes);
}

/** A length no header states: the whole frames present, whatever follows them. */
void readToTheEnd (PcmFileLayout& layout, juce::uint64 dataPresent)
{
    layout.presentSamples = layout.declaredSamples = (juce::int64) (dataPresent / (juce::uint64) layout.bytesPerFrame());
    layout.lengthStated = false;
}

std::optional<PcmFileLayout> readWav (juce::InputStream& stream, const juce::String& path, bool rf64, juce::uint32 riffSize)
{
    PcmFileLayout layout;
    layout.formatName = "WAV";

    bool haveFormat = false;
    juce::uint64 rf64DataSize = 0;

    const auto onChunk = [&] (const Chunk& chunk)
    {
        if (chunk.id == fourCC ("ds64") && rf64 && chunk.size >= 28)
        {
            juce::uint8 ds64[28];
            readAt (stream, chunk.start, ds64, 28);
            rf64DataSize = juce::ByteOrder::littleEndianInt64 (ds64 + 8);
        }
        else if (chunk.id == fourCC ("fmt ") && ! haveFormat)
        {
            juce::uint8 fmt[40] {};

            if (chunk.size < 16 || ! readAt (stream, chunk.start, fmt, (int) juce::jmin ((juce::uint64) 40, chunk.size)))
                refuse (path, "damaged WAV file: its format chunk is too short (" + juce::String ((juce::int64) chunk.size) + " bytes)");

            auto tag = (int) juce::ByteOrder::littleEndianShort (fmt);
            layout.numChannels = (int) juce::ByteOrder::littleEndianShort (fmt + 2);
            layout.sampleRate = (double) juce::ByteOrder::littleEndianInt (fmt + 4);
            const auto bits = (int) juce::ByteOrder::littleEndianShort (fmt + 14);

            // WAVE_FORMAT_EXTENSIBLE: the real tag is the first field of the sub-format GUID.
            if (tag == 0xfffe)
            {
                if (chunk.size < 40)
                    refuse (path, "damaged WAV file: its extensible format chunk is too short (" + juce::String ((juce::int64) chunk.size) + " bytes)");

                tag = (int) (juce::ByteOrder::littleEndianInt (fmt + 24) & 0xffff);
            }

            if ((tag != 1 && tag != 3) || ! isSupportedPcm (bits, tag == 3))
                unsupported (path, "WAV", wavEncodingName (tag, bits));

            if (layout.numChannels < 1)
                refuse (path, "damaged WAV file: its format chunk gives 0 channels");

            layout.format = { bits, tag == 3 };
            layout.unsignedBytes = bits == 8;
            haveFormat = true;
        }
    };

    const auto data = walkChunks (stream, path, "WAV", false, fourCC ("data"), haveFormat, onChunk);

    if (! haveFormat)
        refuse (path, "damaged WAV file: it has no format chunk");

    if (! data)
        refuse (path, "damaged WAV file: it has no audio data chunk");

    layout.dataStart = data->start;

    // An empty data chunk counts as a placeholder only where the RIFF size is one too, or
    // ends right after the data chunk's header: there nothing else can follow.
    const auto placeholder = ! (rf64 && data->size == 0xffffffff)
                             && (isPlaceholderSize (data->size)
                                 || (data->size == 0 && (riffSize == 0 || riffSize == 0xffffffff || (juce::int64) riffSize + 8 == data->start)));

    if (placeholder)
        readToTheEnd (layout, data->remaining);
    else
        setLengths (layout, rf64 && data->size == 0xffffffff ? rf64DataSize : data->size, data->remaining);

    return layout;
}

juce::String aiffEncodingName (juce::uint32 compression)
{
    const std::pair<const char*, const char*> names[] {
        { "fl64", "64-bit float samples" },
        { "FL64", "64-bit float samples" },
        { "ulaw", "u-law" },
        { "ULAW", "u-law" },
        { "alaw", "A-law" },
        { "ALAW", "A-law" },
        { "ima4", "IMA ADPCM" },
        { "MAC3", "MACE 3:1" },
        { "MAC6", "MACE 6:1" },
    };

    for (const auto& [code, name] : names)
        if (compression == fourCC (code))
            return name;

    return "compression " + fourCCText (compression);
}

/** An 80-bit IEEE extended float, as AIFF stores its sample rate. */
double extendedToDouble (const juce::uint8* bytes)
{
    const auto exponent = (int) (juce::ByteOrder::bigEndianShort (bytes) & 0x7fff);
    const auto mantissa = juce::ByteOrder::bigEndianInt64 (bytes + 2);
    const auto magnitude = std::ldexp ((double) mantissa, exponent - 16383 - 63);
    return (bytes[0] & 0x80) != 0 ? -magnitude : magnitude;
}

std::optional<PcmFileLayout> readAiff (juce::InputStream& stream, const juce::String& path, bool aifc)
{
    PcmFileLayout layout;
    layout.formatName = aifc ? "AIFF-C" : "AIFF";
    layout.bigEndian = true;

    bool haveFormat = false;
    juce::int64 frames = 0;

    const auto onChunk = [&] (const Chunk& chunk)
    {
        if (chunk.id != fourCC ("COMM") || haveFormat)
            return;

        juce::uint8 comm[22] {};

        if (chunk.size < 18 || ! readAt (stream, chunk.start, comm, (int) juce::jmin ((juce::uint64) 22, chunk.size)))
            refuse (path, "damaged AIFF file: its COMM chunk is too short (" + juce::String ((juce::int64) chunk.size) + " bytes)");

        layout.numChannels = (int) juce::ByteOrder::bigEndianShort (comm);
        frames = (juce::int64) juce::ByteOrder::bigEndianInt (comm + 2);
        const auto bits = (int) juce::ByteOrder::bigEndianShort (comm + 6);
        layout.sampleRate = extendedToDouble (comm + 8);
        auto floatingPoint = false;

        if (aifc && chunk.size >= 22)
        {
            const auto compression = juce::ByteOrder::bigEndianInt (comm + 18);
            floatingPoint = compression == fourCC ("fl32") || compression == fourCC ("FL32");
            layout.bigEndian = compression != fourCC ("sowt");

            if (! floatingPoint && compression != fourCC ("NONE") && compression != fourCC ("twos") && compression != fourCC ("sowt"))
                unsupported (path, layout.formatName, aiffEncodingName (compression));
        }

        if (! isSupportedPcm (bits, floatingPoint))
            unsupported (path, layout.formatName, juce::String (bits) + (floatingPoint ? "-bit float samples" : "-bit integer samples"));

        if (layout.numChannels < 1)
            refuse (path, "damaged AIFF file: its COMM chunk gives 0 channels");

        layout.format = { bits, floatingPoint };
        haveFormat = true;
    };

    const auto data = walkChunks (stream, path, "AIFF", true, fourCC ("SSND"), haveFormat, onChunk);

    if (! haveFormat)
        refuse (path, "damaged AIFF file: it has no COMM chunk");

    if (! data)
        refuse (path, "damaged AIFF file: it has no SSND (audio data) chunk");

    juce::uint8 offsets[8];

    // A frame count of 0 with an SSND size of 0 or a placeholder: written to a pipe.
    const auto placeholder = frames == 0 && (data->size == 0 || isPlaceholderSize (data->size));

    if ((data->size < 8 && ! placeholder) || data->remaining < 8 || ! readAt (stream, data->start, offsets, 8))
        refuse (path, "damaged AIFF file: its SSND chunk is too short (" + juce::String ((juce::int64) data->size) + " bytes)");

    // COMM states the length; SSND holds the data, as far as the file goes.
    const juce::uint64 offset = juce::ByteOrder::bigEndianInt (offsets);
    const auto dataSize = data->size - 8 - juce::jmin (data->size - 8, offset);
    const auto dataPresent = data->remaining - juce::jmin (data->remaining, 8 + offset);
    layout.dataStart = data->start + 8 + (juce::int64) offset;

    if (placeholder || (frames == 0 && dataSize > 0))
    {
        readToTheEnd (layout, placeholder ? dataPresent : juce::jmin (dataSize, dataPresent));
        return layout;
    }

    setLengths (layout, dataSize, dataPresent);
    layout.declaredSamples = frames;
    layout.presentSamples = juce::jmin (frames, layout.presentSamples);
    return layout;
}
} // namespace

std::optional<PcmFileLayout> readPcmFileLayout (juce::InputStream& stream, const juce::String& path)
{
    juce::uint8 head[12];

    if (! readAt (stream, 0, head, 12))
        return std::nullopt;

    const auto first = juce::ByteOrder::bigEndianInt (head), third = juce::ByteOrder::bigEndianInt (head + 8);

    if ((first == fourCC ("RIFF") || first == fourCC ("RF64")) && third == fourCC ("WAVE"))
        return readWav (stream, path, first == fourCC ("RF64"), juce::ByteOrder::littleEndianInt (head + 4));

    if (first == fourCC ("FORM") && (third == fourCC ("AIFF") || third == fourCC ("AIFC")))
        return readAiff (stream, path, third == fourCC ("AIFC"));

    return std::nullopt;
}
