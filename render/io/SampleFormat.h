#pragma once

#include <juce_core/juce_core.h>

/** How a file stores its samples: integer of some depth, or floating point. */
struct SampleFormat
{
    int bits = 24;
    bool floatingPoint = false;

    /** "16-bit" or "32-bit float". */
    juce::String describe() const { return juce::String (bits) + (floatingPoint ? "-bit float" : "-bit"); }

    bool operator== (const SampleFormat& other) const { return bits == other.bits && floatingPoint == other.floatingPoint; }
    bool operator!= (const SampleFormat& other) const { return ! operator== (other); }
};
