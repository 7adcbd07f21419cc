#pragma once

// The component state as the VST3 wrapper keeps it: the plug-in's block, then the
// wrapper's trailer, <zero word><private data><u64 size of the private data>JUCEPrivateData.

#include "Vst3Module.h"
#include "tests/state/StateBlockText.h"

#include <juce_data_structures/juce_data_structures.h>

#include <gtest/gtest.h>

#include <optional>

namespace ComponentState
{
using StateBlocks::Bytes;

constexpr char trailerId[] = "JUCEPrivateData";
constexpr size_t trailerIdSize = sizeof (trailerId) - 1;

inline void appendWord64 (Bytes& bytes, uint64_t word)
{
    for (int shift = 0; shift < 64; shift += 8)
        bytes.push_back ((uint8_t) (word >> shift));
}

/** The block followed by a trailer holding `privateData`, whose size field states
    `statedSize` when given, the true size otherwise. */
inline Bytes withTrailer (Bytes block, const Bytes& privateData, std::optional<uint64_t> statedSize = {})
{
    appendWord64 (block, 0);
    block.insert (block.end(), privateData.begin(), privateData.end());
    appendWord64 (block, statedSize.value_or (privateData.size()));
    block.insert (block.end(), trailerId, trailerId + trailerIdSize);
    return block;
}

/** The private data as the wrapper writes it: a tree holding the bypass state. */
inline Bytes bypassData (bool bypassed)
{
    juce::ValueTree tree (trailerId);
    tree.setProperty ("Bypass", bypassed, nullptr);
    juce::MemoryOutputStream out;
    tree.writeToStream (out);
    const auto* bytes = static_cast<const uint8_t*> (out.getData());
    return Bytes (bytes, bytes + out.getDataSize());
}

inline bool setState (Vst3::Plugin& plugin, const Bytes& block)
{
    RawVst3::Stream stream (std::vector<char> (block.begin(), block.end()));
    return plugin.component->setState (&stream) == Steinberg::kResultOk;
}

inline Bytes componentState (Vst3::Plugin& plugin)
{
    RawVst3::Stream stream;
    EXPECT_EQ (plugin.component->getState (&stream), Steinberg::kResultOk);
    return Bytes (stream.bytes.begin(), stream.bytes.end());
}
} // namespace ComponentState
