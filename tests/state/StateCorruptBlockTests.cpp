/*
 * Runs a long, repeatable random test of state restoring. CorruptBlocks makes blocks of six kinds,
 * from plain noise to XML with absurd contents, and one processor receives them in turn; after
 * each, its parameters are checked against their ranges and a block of audio is checked for finite
 * samples. That processor and the random generator live through the whole run, so a failure is
 * reproduced by running from the seed, not from the one block. At intervals the current state is
 * saved and loaded into a second processor, which must end up with equal values.
 */
#include "StateBlocks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

using namespace StateBlocks;

namespace
{
/** Writes corrupted and hostile state blocks from a fixed seed. */
class CorruptBlocks
{
public:
    // All draws come from this one generator, so adding, removing or reordering a draw anywhere
    // changes every block made after it.
    explicit CorruptBlocks (uint32_t seed)
        : random (seed)
    {
    }

    // The test picks a kind by taking the block number modulo numKinds, so numKinds must stay last
    // and the values must run from 0 without gaps.
    enum Kind
    {
        randomBytes,
        flippedBytes,
        truncated,
        extended,
        lyingLength,
        hostileXml,
        numKinds
    };

    // The kinds that damage a block start from validBlock, so that most of its bytes still make
    // sense and the damage can get past the first checks. The last two labels leave the switch and
    // share the return below it.
    Bytes next (Kind kind)
    {
        switch (kind)
        {
            case randomBytes:
                return randomBytesBlock();
            case flippedBytes:
                return withFlippedBytes (validBlock());
            case truncated:
            {
                auto block = validBlock();
                // The new size runs from 0 to the full size, so both an empty block and an
                // undamaged one can come out.
                block.resize (below (block.size() + 1));
                return block;
            }
            case extended:
            {
                auto block = validBlock();
                const auto extra = 1 + below (64);
                for (size_t i = 0; i < extra; ++i)
                    block.push_back (randomByte());
                // Half of the blocks admit to the extra bytes and half keep the old length. With
                // 10 bytes added to a block of 100, the restated length is 110 - 8 = 102, which
                // also counts the byte that ended the original text.
                if (chance (2))
                    writeLength (block, (uint32_t) (block.size() - 8));
                return block;
            }
            case lyingLength:
            {
                auto block = validBlock();
                writeLength (block, lyingLengthFor (block.size()));
                return block;
            }
            case hostileXml:
            case numKinds:
                break;
        }

        return blockFromText (hostileStateText());
    }

private:
    std::mt19937 random;

    // Gives 0 to n - 1. The test for zero avoids a division by zero, but the 0 it returns is not a
    // valid index into an empty container, so callers that index must check for that themselves.
    size_t below (size_t n) { return n == 0 ? 0 : (size_t) (random() % n); }
    bool chance (int oneIn) { return below ((size_t) oneIn) == 0; }
    uint8_t randomByte() { return (uint8_t) random(); }

    // Taking the array by reference lets N follow from the table, so the index stays in bounds
    // when entries are added. An entry listed several times is drawn that much more often.
    template <typename T, size_t N>
    const T& pick (const T (&items)[N])
    {
        return items[below (N)];
    }

    // Overwrites bytes 4 to 7, lowest byte first: 0x01020304 is stored as 04 03 02 01. A block too
    // short to hold a whole header is left as it is.
    static void writeLength (Bytes& block, uint32_t length)
    {
        if (block.size() >= 8)
            for (int i = 0; i < 4; ++i)
                block[(size_t) (4 + i)] = (uint8_t) (length >> (8 * i));
    }

    Bytes randomBytesBlock()
    {
        Bytes block;
        // The size is a target for the filling loop, not a limit: a marker or length already
        // written stays even when the drawn size is smaller. Blocks with a correct marker get
        // further into the reader than pure noise would.
        const auto size = below (80);

        if (chance (2))
            appendLittleEndian (block, marker);

        if (chance (2))
            appendLittleEndian (block, (uint32_t) random());

        while (block.size() < size)
            block.push_back (randomByte());

        return block;
    }

    Bytes withFlippedBytes (Bytes block)
    {
        // One to eight changes, which may hit the same byte twice. Half of them flip a single bit,
        // which surely alters the byte; the others put in a random byte, which may equal the old
        // one.
        const auto flips = 1 + below (8);

        for (size_t i = 0; i < flips && ! block.empty(); ++i)
        {
            auto& byte = block[below (block.size())];
            byte = chance (2) ? (uint8_t) (byte ^ (1u << below (8))) : randomByte();
        }

        return block;
    }

    uint32_t lyingLengthFor (size_t blockSize)
    {
        // Eight header bytes and one final byte surround the text, so a block of 109 bytes has a
        // true length of 100, and the lies include 99, 101, 102, 50 and 109. The subtraction is
        // unsigned, so the block must have at least 9 bytes.
        const auto trueLength = (uint32_t) (blockSize - 9);
        const uint32_t lies[] { 0u, 1u, trueLength - 1, trueLength + 1, trueLength + 2, trueLength / 2, (uint32_t) blockSize, 0x7fffffffu, 0x80000000u, 0xffffffffu, (uint32_t) random() };
        return pick (lies);
    }

    juce::String validId()
    {
        const auto ids = allIds();
        return ids[below (ids.size())];
    }

    juce::String valueText()
    {
        // Exponents stay below ten digits: beyond that the framework's number reading
        // overflows a signed int (harmless in practice, but undefined, and the sanitizer
        // build stops on it).
        static const char* const special[] {
            "nan", "NaN", "-nan", "+nan", " nan", "nan(0x7)", "inf", "-inf", "INF", "Infinity", "1e40", "-1e40", "1e38", "3.4028235e38", "1e400", "-1e400", "1e-400", "abc", "", " ", "-", "+", ".", "e5", "1e", "1e+", "0x10", "1,5", "--1", "0.5.5", "2147483647", "4294967296", "-9223372036854775807", "99999999999999999999999999", "0.00000000000000000000000001"
        };

        // Five cases are written out and the draws 5 and 6 both go to the default, so the special
        // texts come up twice as often as each other form.
        switch (below (7))
        {
            case 0:
                return juce::String ((int) below (320) - 30);
            case 1:
                // Hundredths from -50.00 to 349.99 plus a small fraction: draws of 17345 and 678
                // give 123.45 + 0.00678, written as 123.45678.
                return juce::String ((double) ((int) below (40000) - 5000) / 100.0 + (double) below (1000) * 1.0e-5, 5);
            case 2:
                // A mantissa from -2 to 6 with an exponent from -500 to 499, which goes past both
                // ends of what a double can hold.
                return juce::String ((int) below (9) - 2) + "e" + juce::String ((int) below (1000) - 500);
            case 3:
            {
                juce::String digits (chance (2) ? "-" : "");
                // Up to 400 digits, more than the largest finite double has, so the longest
                // numbers overflow without any exponent.
                const auto count = 1 + below (400);
                for (size_t i = 0; i < count; ++i)
                    digits += juce::String::charToString ((juce::juce_wchar) ('0' + below (10)));
                return digits;
            }
            case 4:
            {
                juce::String text;
                // About a quarter of the characters lie from 0x80 to 0x307f and take two or three
                // bytes in UTF-8. The others are printable ASCII, including quotes, ampersands and
                // angle brackets, which is why attribute passes its value through escaped.
                const auto count = below (12);
                for (size_t i = 0; i < count; ++i)
                    text += juce::String::charToString ((juce::juce_wchar) (chance (4) ? 0x80 + below (0x3000) : 0x20 + below (0x5f)));
                return text;
            }
            default:
                return special[below (std::size (special))];
        }
    }

    juce::String attribute (const juce::String& name, const juce::String& value)
    {
        return " " + name + "=\"" + escaped (value) + "\"";
    }

    // Builds one element whose id, value or both may be missing, unknown or repeated among its
    // siblings. Four of the seven tags are the real one, so that many children get as far as
    // having their value read.
    juce::String hostileChild (int depth)
    {
        static const char* const tags[] { "PARAM", "PARAM", "PARAM", "PARAM", "param", "Orvanti", "X" };
        static const char* const oddIds[] { "", "step0", "step17", "STEP1", "tempo ", "step01", "bypass" };
        static const char* const oddNames[] { "base64:value", "VALUE", "value2", "schemaVersion", "id2" };

        const juce::String tag = pick (tags);
        juce::String text = "<" + tag;

        if (! chance (10))
            text += attribute ("id", chance (8) ? juce::String (pick (oddIds)) : validId());

        if (! chance (6))
            text += attribute ("value", valueText());

        if (chance (8))
            text += attribute (pick (oddNames), chance (2) ? valueText() : juce::String ("AAAAAA=="));

        // Nesting starts at depth 0 and stops at 3, so a chain has at most four elements and the
        // recursion is bounded.
        if (depth < 3 && chance (10))
            return text + ">" + hostileChild (depth + 1) + "</" + tag + ">";

        return text + "/>";
    }

    juce::String hostileStateText()
    {
        static const char* const roots[] { "Orvanti", "Orvanti", "Orvanti", "Orvanti", "ORVANTI", "orvanti", "Other", "OrvantiX" };
        static const char* const versions[] { "1", "2", "2", "3", "0", "-1", "abc", "1e3", "2.9", "nan" };

        // Half of the roots have the exact name and a quarter differ from it only in letter case,
        // which a restore also accepts. This keeps a good part of these blocks from being refused
        // at the root.
        const juce::String root = pick (roots);
        juce::String text = "<" + root;

        if (! chance (4))
            text += attribute ("schemaVersion", chance (3) ? valueText() : juce::String (pick (versions)));

        text += ">";

        const auto children = below (40);
        for (size_t i = 0; i < children; ++i)
            text += hostileChild (0);

        return text + "</" + root + ">";
    }

    /** A block the processor could have written: every parameter at a random value of
        its own units (out of range now and then), version 1 or 2. */
    Bytes validBlock()
    {
        std::vector<Param> params;

        // Each parameter is left out once in twenty times, so blocks with missing children are
        // covered too. The values run from -30.00 to 269.99, whatever the parameter's range.
        for (const auto& id : allIds())
            if (! chance (20))
                params.push_back ({ id, juce::String ((double) ((int) below (30000) - 3000) / 100.0, 2) });

        return blockFromText (stateText (params, juce::String (chance (4) ? "1" : "2")));
    }
};

/** Every parameter finite and within its range; the first fault found, or an empty text. */
juce::String parameterFault (OrvantiProcessor& processor)
{
    for (auto* p : processor.getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p);
        const auto& range = ranged->getNormalisableRange();
        const auto rawValue = raw (processor, ranged->getParameterID());
        const auto normalised = ranged->getValue();

        // The finite check is needed beside the two comparisons, because NaN is neither below the
        // start nor above the end and would pass them both.
        if (! std::isfinite (rawValue) || rawValue < range.start || rawValue > range.end)
            return ranged->getParameterID() + " raw value " + juce::String (rawValue);

        if (! std::isfinite (normalised) || normalised < 0.0f || normalised > 1.0f)
            return ranged->getParameterID() + " normalised value " + juce::String (normalised);
    }

    return {};
}

// The sample position counts on from block to block, so the sine has no jump at block edges, and
// each channel is shifted by one radian to make the channels differ.
void fillWithSignal (juce::AudioBuffer<float>& buffer, int blockIndex)
{
    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            buffer.setSample (channel, i, 0.5f * std::sin (0.05f * (float) (blockIndex * buffer.getNumSamples() + i) + (float) channel));
}

bool allFinite (const juce::AudioBuffer<float>& buffer)
{
    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            if (! std::isfinite (buffer.getSample (channel, i)))
                return false;

    return true;
}
} // namespace

TEST (StateBadInput, ThousandsOfCorruptBlocksLeaveFiniteParametersInRangeAndFiniteOutput)
{
    constexpr uint32_t seed = 20261221;
    constexpr int iterations = 24000;
    constexpr int blockSize = 256;

    CorruptBlocks blocks (seed);
    OrvantiProcessor processor;
    OrvantiProcessor reloaded;
    processor.prepareToPlay (48000.0, blockSize);

    juce::AudioBuffer<float> audio (2, blockSize);
    juce::MidiBuffer midi;
    int accepted = 0;

    for (int i = 0; i < iterations; ++i)
    {
        // The kinds take turns, so 24000 iterations give 4000 blocks of each.
        const auto kind = (CorruptBlocks::Kind) (i % CorruptBlocks::numKinds);

        // A restore stamps the live tree, so a missing stamp afterwards marks a rejected block.
        processor.getValueTreeState().state.removeProperty ("schemaVersion", nullptr);

        // An exact-size copy on the heap, so the sanitizer sees any read past the end.
        const auto block = blocks.next (kind);
        const auto exact = std::make_unique<uint8_t[]> (block.size());
        std::copy (block.begin(), block.end(), exact.get());

        processor.setStateInformation (block.empty() ? nullptr : exact.get(), (int) block.size());
        // Counts the blocks that were restored; more than 4800 of the 24000 are required at the
        // end.
        accepted += processor.getValueTreeState().state.hasProperty ("schemaVersion") ? 1 : 0;

        const auto fault = parameterFault (processor);
        ASSERT_TRUE (fault.isEmpty()) << "seed " << seed << ", block " << i << " (kind " << kind << "): " << fault;

        fillWithSignal (audio, i);
        // The processor is prepared once and not reset between blocks, so a non-finite value
        // caught in its internal state could also surface in a later block.
        processor.processBlock (audio, midi);
        ASSERT_TRUE (allFinite (audio)) << "seed " << seed << ", block " << i << " (kind " << kind << "): output not finite";

        // Whatever was accepted saves as a block that restores to the same values.
        if (i % 7 == 0)
        {
            // Seven shares no factor with the six kinds, so these round trips fall on every kind
            // in turn. They also follow refused blocks, where they save what the processor still
            // holds.
            juce::MemoryBlock saved;
            processor.getStateInformation (saved);
            reloaded.setStateInformation (saved.getData(), (int) saved.getSize());

            for (const auto& id : allIds())
                ASSERT_FLOAT_EQ (raw (reloaded, id), raw (processor, id)) << "seed " << seed << ", block " << i << ": " << id;
        }
    }

    // The corruption must leave a fair share of blocks readable, or the test would only
    // ever exercise the rejection paths.
    EXPECT_GT (accepted, iterations / 5);
}
