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

/** True when a and b have the same bits. */
inline bool sameBits (float a, float b) noexcept
{
    uint32_t aBits, bBits;
    std::memcpy (&aBits, &a, sizeof (aBits));
    std::memcpy (&bBits, &b, sizeof (bBits));
    return aBits == bBits;
}
} // namespace OrvantiExact
