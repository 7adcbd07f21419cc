#pragma once

#include <cstdint>

// Two or four samples at a time with SSE4.1 (within the x86-64-v2 baseline):
// the same IEEE operations as the scalar formulas in SampleStage.h, lane by
// lane. Elsewhere every function here does nothing and the scalar loop does all.
// (ReferenceComparison: EveryStepMode, RatesAndRepeats.)
#if defined(__SSE4_1__) // what the compiler targets (x86-64-v2 here); MSVC on x64 promises only SSE2
    #define ORVANTI_ENGINE_SSE41 1
    #include <smmintrin.h>
#else
    #define ORVANTI_ENGINE_SSE41 0
#endif

namespace OrvantiSampleLanes
{
/** repeatPhaseOf (stepFractionOf (position[j], stepFloor), repeatCount) for
    the leading pairs of j; returns how many samples it did. */
inline int repeatPhases (const double* position, double* repeatPhase, int length, double stepFloor, int repeatCount) noexcept
{
    auto j = 0;

#if ORVANTI_ENGINE_SSE41
    // _mm_max_pd (0, d) is std::max (d, 0.0), NaN and -0 included.
    const auto zero = _mm_setzero_pd();
    const auto floor2 = _mm_set1_pd (stepFloor);
    const auto repeats2 = _mm_set1_pd ((double) repeatCount);

    for (; j + 2 <= length; j += 2)
    {
        const auto stepFraction = _mm_max_pd (zero, _mm_sub_pd (_mm_loadu_pd (position + j), floor2));
        const auto scaled = _mm_mul_pd (stepFraction, repeats2);
        _mm_storeu_pd (repeatPhase + j, _mm_sub_pd (scaled, _mm_floor_pd (scaled)));
    }
#else
    (void) position, (void) repeatPhase, (void) length, (void) stepFloor, (void) repeatCount;
#endif

    return j;
}

/** The slice read of readSlice (SampleStage.h) for the leading fours of j;
    returns how many samples it did. */
template <int numChannels, typename Slice, typename Sources>
inline int readSlice (const Slice& slice, const double* repeatPhase, Sources& source, int length) noexcept
{
    auto j = 0;

#if ORVANTI_ENGINE_SSE41
    // _mm_cvttpd_epi32 truncates as (int) does.
    const auto sliceLength2 = _mm_set1_pd ((double) slice.length);
    const auto lastIndex4 = _mm_set1_epi32 (slice.length - 1);
    const auto one4 = _mm_set1_epi32 (1);
    const auto ascending4 = _mm_setr_epi32 (0, 1, 2, 3);

    for (; j + 4 <= length; j += 4)
    {
        const auto pLow = _mm_mul_pd (sliceLength2, _mm_loadu_pd (repeatPhase + j));
        const auto pHigh = _mm_mul_pd (sliceLength2, _mm_loadu_pd (repeatPhase + j + 2));
        const auto i0 = _mm_min_epi32 (_mm_unpacklo_epi64 (_mm_cvttpd_epi32 (pLow), _mm_cvttpd_epi32 (pHigh)), lastIndex4);
        const auto i1 = _mm_min_epi32 (_mm_add_epi32 (i0, one4), lastIndex4);
        const auto fractionLow = _mm_cvtpd_ps (_mm_sub_pd (pLow, _mm_cvtepi32_pd (i0)));
        const auto fractionHigh = _mm_cvtpd_ps (_mm_sub_pd (pHigh, _mm_cvtepi32_pd (_mm_unpackhi_epi64 (i0, i0))));
        const auto fraction = _mm_movelh_ps (fractionLow, fractionHigh);

        // Where the four reads are neighbours, i0 = n, n + 1, n + 2, n + 3 with
        // n + 4 at most the last index, so i1 = i0 + 1 unclamped: the same
        // samples come in two plain loads instead of eight gathered ones.
        const auto n = _mm_cvtsi128_si32 (i0);
        const auto neighbours = _mm_movemask_ps (_mm_castsi128_ps (_mm_cmpeq_epi32 (i0, _mm_add_epi32 (_mm_set1_epi32 (n), ascending4)))) == 15
                                && n + 4 <= slice.length - 1;

        if (neighbours)
        {
            for (int c = 0; c < numChannels; ++c)
            {
                const auto* samples = slice.channels[c] + n;
                const auto s0 = _mm_loadu_ps (samples);
                const auto s1 = _mm_loadu_ps (samples + 1);
                _mm_storeu_ps (source[c] + j, _mm_add_ps (s0, _mm_mul_ps (fraction, _mm_sub_ps (s1, s0))));
            }

            continue;
        }

        alignas (16) int32_t first[4], second[4];
        _mm_store_si128 (reinterpret_cast<__m128i*> (first), i0);
        _mm_store_si128 (reinterpret_cast<__m128i*> (second), i1);

        for (int c = 0; c < numChannels; ++c)
        {
            const auto* samples = slice.channels[c];
            const auto s0 = _mm_setr_ps (samples[first[0]], samples[first[1]], samples[first[2]], samples[first[3]]);
            const auto s1 = _mm_setr_ps (samples[second[0]], samples[second[1]], samples[second[2]], samples[second[3]]);
            _mm_storeu_ps (source[c] + j, _mm_add_ps (s0, _mm_mul_ps (fraction, _mm_sub_ps (s1, s0))));
        }
    }
#else
    (void) slice, (void) repeatPhase, (void) source, (void) length;
#endif

    return j;
}
} // namespace OrvantiSampleLanes
