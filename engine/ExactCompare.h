#pragma once

#include <juce_core/juce_core.h>

#include <cmath>
#include <cstdint>
#include <cstring>

/** Comparisons for caches that must give the same bits as computing afresh. */
namespace OrvantiExact
{
/** True when a and b are the same number with the same sign; NaN matches nothing. */
template <typename Type>
inline bool sameValue (Type a, Type b) noexcept
{
    return juce::exactlyEqual (a, b) && std::signbit (a) == std::signbit (b);
}

/** The bits of a float. */
inline uint32_t bitsOf (float a) noexcept
{
    uint32_t bits;
    std::memcpy (&bits, &a, sizeof (bits));
    return bits;
}

/** The bits of a double. */
inline uint64_t bitsOf (double a) noexcept
{
    uint64_t bits;
    std::memcpy (&bits, &a, sizeof (bits));
    return bits;
}

/** True when a and b have the same bits. */
inline bool sameBits (float a, float b) noexcept { return bitsOf (a) == bitsOf (b); }
inline bool sameBits (double a, double b) noexcept { return bitsOf (a) == bitsOf (b); }
} // namespace OrvantiExact
