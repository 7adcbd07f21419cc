#pragma once

#include "BenchCases.h"
#include "engine/FadeEnvelope.h"
#include "engine/ParameterFacts.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <benchmark/benchmark.h>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <smmintrin.h>
#include <vector>

/** The least a case's audio can cost: only the work that every sample of it
    must do, as tightly as it can be written, with none of the engine's
    generality. The clock is an integer sample count (the units' bounds once per
    run, not a position per sample), the smoothers are taken as settled (their
    targets as constants), and the mode is still loaded on every sample. What
    stays per sample: one relaxed load of the step's raw value, the envelope
    (one division and the raised cosine for each sample in a fade, by the
    engine's exact fast method, engine/FadeEnvelope.h, a constant elsewhere),
    the wet source (the input, or the slice read by linear interpolation), the
    mix, level and engage arithmetic on both channels, and
    the history write; per block, the flush-to-zero mode set and restored; per
    Stutter step, the slice's copy. Past the gate a
    repeat's wet source is taken as silence, and Off as silence, so the floor
    leaves out even the slice reads the engine must do there. Its output is
    not the engine's and is never compared: it only times the same work. */
class FloorBench
{
public:
    FloorBench (BenchCase benchCase, double rate, int blockSize)
        : buffer (2, blockSize)
        , input (rate)
        , envelope ((size_t) blockSize)
        , argument ((size_t) blockSize)
        , historyLength ((int) std::ceil (4.0 * rate))
    {
        using namespace OrvantiParameters;

        std::array<int, numSteps> modes = defaultPattern;
        auto stepsPerBeat = 4;

        if (benchCase == BenchCase::allPlay || benchCase == BenchCase::allStutter8At32)
            modes.fill (benchCase == BenchCase::allPlay ? play : stutter);

        if (benchCase == BenchCase::allStutter8At32)
        {
            stepsPerBeat = 8;
            repeats = 8;
        }

        for (size_t s = 0; s < modes.size(); ++s)
        {
            pattern[s] = modes[s];
            stepRaw[s].store ((float) modes[s], std::memory_order_relaxed);
        }

        samplesPerStep = rate * 60.0 / (120.0 * stepsPerBeat);
        fadeSamples = rate * 0.003;
        sliceLength = (int) std::lround (samplesPerStep / repeats);

        for (auto& channel : history)
            channel.assign ((size_t) historyLength, 0.0f);

        for (auto& channel : slice)
            channel.assign ((size_t) historyLength, 0.0f);
    }

    void processNextBlock()
    {
        input.fill (buffer);

        // Denormals are flushed for each block, as the processor does.
        const juce::ScopedNoDenormals noDenormals;

        const auto numSamples = buffer.getNumSamples();

        for (int k = 0; k < numSamples;)
            k = processRun (k, numSamples);

        sampleCount += numSamples;
        benchmark::DoNotOptimize (modeChanges);
    }

private:
    static constexpr double gateFraction = 0.8;

    enum Region
    {
        fadeIn,
        top,
        fadeOut,
        pastGate
    };

    /** Samples k to the returned end, all in one region of one unit. */
    int processRun (int k, int numSamples)
    {
        const auto n = (double) (sampleCount + k);
        const auto step = (int64_t) std::floor (n / samplesPerStep);
        const auto stepIndex = (size_t) (step % OrvantiParameters::numSteps);
        const auto mode = pattern[stepIndex];
        const auto stepStart = (double) step * samplesPerStep;

        if (step != enteredStep)
        {
            enteredStep = step;

            if (mode == OrvantiParameters::stutter)
                captureSlice();
        }

        const auto units = mode == OrvantiParameters::stutter ? repeats : 1;
        const auto unitSamples = samplesPerStep / units;
        const auto unit = std::min ((int) std::floor ((n - stepStart) / unitSamples), units - 1);
        const auto unitStart = stepStart + unit * unitSamples;
        const auto unitEnd = unit == units - 1 ? stepStart + samplesPerStep : unitStart + unitSamples;
        const auto fade = std::min (fadeSamples, 0.25 * gateFraction * unitSamples);
        const auto gateEnd = unitStart + gateFraction * unitSamples;

        const double bounds[] { unitStart + fade, gateEnd - fade, gateEnd, unitEnd };
        auto region = 0;

        while (region < pastGate && ! (n < bounds[region]))
            ++region;

        const auto length = std::min (numSamples - k, std::max (1, (int) (std::ceil (bounds[region]) - n)));
        const auto end = k + length;

        loadModes (stepRaw[stepIndex], length);
        fillEnvelope ((Region) region, n, unitStart, gateEnd, fade, length);

        auto* const* channels = buffer.getArrayOfWritePointers();

        if (mode == OrvantiParameters::play)
            mixRun<true> (channels, k, length);
        else if (mode == OrvantiParameters::stutter && region != pastGate)
            stutterRun (channels, k, length, (n - unitStart) * (sliceLength / unitSamples), sliceLength / unitSamples);
        else
            mixRun<false> (channels, k, length);

        return end;
    }

    /** One relaxed load of the step's raw value per sample, as every sample must read it. */
    void loadModes (const std::atomic<float>& raw, int length) noexcept
    {
        const auto expected = raw.load (std::memory_order_relaxed);
        uint32_t expectedBits, changes = 0;
        std::memcpy (&expectedBits, &expected, sizeof (expectedBits));

        // Four loads to a step, each into its own accumulator: no chain between them.
        uint32_t other[3] {};
        const auto bitsOf = [&raw]
        {
            const auto value = raw.load (std::memory_order_relaxed);
            uint32_t bits;
            std::memcpy (&bits, &value, sizeof (bits));
            return bits;
        };

        auto j = 0;

        for (; j + 4 <= length; j += 4)
        {
            changes |= bitsOf() ^ expectedBits;
            other[0] |= bitsOf() ^ expectedBits;
            other[1] |= bitsOf() ^ expectedBits;
            other[2] |= bitsOf() ^ expectedBits;
        }

        for (; j < length; ++j)
            changes |= bitsOf() ^ expectedBits;

        changes |= other[0] | other[1] | other[2];
        modeChanges |= changes;
    }

    void fillEnvelope (Region region, double n, double unitStart, double gateEnd, double fade, int length) noexcept
    {
        auto* env = envelope.data();

        if (region == fadeIn || region == fadeOut)
        {
            auto* x = argument.data();

            for (int j = 0; j < length; ++j)
                x[j] = (region == fadeIn ? n + j - unitStart : gateEnd - (n + j)) / fade;

            OrvantiFadeEnvelope::raisedCosines (x, env, 0, length);
        }
        else
        {
            std::fill (env, env + length, region == top ? 1.0f : 0.0f);
        }
    }

    /** The mix, level and engage arithmetic of four samples of one channel. */
    struct Gains
    {
        __m128 mix, level, engage;
    };

    Gains gains() const noexcept { return { _mm_set1_ps (mixAmount), _mm_set1_ps (levelGain), _mm_set1_ps (engage) }; }

    static __m128 mix4 (__m128 wet, __m128 in, const Gains& g) noexcept
    {
        const auto mixed = _mm_add_ps (_mm_mul_ps (_mm_sub_ps (wet, in), g.mix), in);
        const auto levelled = _mm_mul_ps (mixed, g.level);
        return _mm_add_ps (_mm_mul_ps (_mm_sub_ps (levelled, in), g.engage), in);
    }

    /** The mix of a run, four samples at a time, and the history write, in the
        pieces the ring's end leaves: the wet source is the gated input, or silence. */
    template <bool gatedInput>
    void mixRun (float* const* channels, int k, int length) noexcept
    {
        const auto g = gains();
        const auto* env = envelope.data();

        for (int first = 0; first < length;)
        {
            const auto piece = std::min (length - first, historyLength - historyWrite);

            for (int c = 0; c < 2; ++c)
            {
                auto* samples = channels[c] + k;
                auto* ring = history[c].data() + historyWrite - first;
                auto j = first;

                for (; j + 4 <= first + piece; j += 4)
                {
                    const auto in = _mm_loadu_ps (samples + j);
                    const auto wet = gatedInput ? _mm_mul_ps (in, _mm_loadu_ps (env + j)) : _mm_setzero_ps();
                    _mm_storeu_ps (samples + j, mix4 (wet, in, g));
                    _mm_storeu_ps (ring + j, in);
                }

                for (; j < first + piece; ++j)
                {
                    const auto in = samples[j];
                    ring[j] = in;
                    samples[j] = _mm_cvtss_f32 (mix4 (_mm_set_ss (gatedInput ? in * env[j] : 0.0f), _mm_set_ss (in), g));
                }
            }

            first += piece;
            historyWrite = historyWrite + piece == historyLength ? 0 : historyWrite + piece;
        }
    }

    /** A Stutter repeat's run: the slice read at p0 + j * ratio (neighbouring
        reads as two plain loads), the envelope, then the mix and the history write. */
    void stutterRun (float* const* channels, int k, int length, double p0, double ratio) noexcept
    {
        const auto lastIndex = sliceLength - 1;
        const auto* env = envelope.data();
        const auto g = gains();
        const float* slices[] { slice[0].data(), slice[1].data() };
        float* rings[] { history[0].data(), history[1].data() };

        for (int first = 0; first < length;)
        {
            const auto piece = std::min (length - first, historyLength - historyWrite);
            auto j = first;

            for (; j + 4 <= first + piece; j += 4)
            {
                const auto pLow = _mm_add_pd (_mm_set1_pd (p0), _mm_mul_pd (_mm_setr_pd (j, j + 1), _mm_set1_pd (ratio)));
                const auto pHigh = _mm_add_pd (_mm_set1_pd (p0), _mm_mul_pd (_mm_setr_pd (j + 2, j + 3), _mm_set1_pd (ratio)));
                const auto i0 = _mm_min_epi32 (_mm_unpacklo_epi64 (_mm_cvttpd_epi32 (pLow), _mm_cvttpd_epi32 (pHigh)), _mm_set1_epi32 (lastIndex));
                const auto fraction = _mm_movelh_ps (_mm_cvtpd_ps (_mm_sub_pd (pLow, _mm_cvtepi32_pd (i0))),
                    _mm_cvtpd_ps (_mm_sub_pd (pHigh, _mm_cvtepi32_pd (_mm_unpackhi_epi64 (i0, i0)))));
                const auto at = std::min (_mm_cvtsi128_si32 (i0), lastIndex - 4);
                const auto e = _mm_loadu_ps (env + j);

                for (int c = 0; c < 2; ++c)
                {
                    auto* samples = channels[c] + k;
                    const auto s0 = _mm_loadu_ps (slices[c] + at);
                    const auto s1 = _mm_loadu_ps (slices[c] + at + 1);
                    const auto wet = _mm_mul_ps (_mm_add_ps (s0, _mm_mul_ps (fraction, _mm_sub_ps (s1, s0))), e);
                    const auto in = _mm_loadu_ps (samples + j);
                    _mm_storeu_ps (samples + j, mix4 (wet, in, g));
                    _mm_storeu_ps (rings[c] + historyWrite - first + j, in);
                }
            }

            for (; j < first + piece; ++j)
            {
                const auto p = p0 + j * ratio;
                const auto i0 = std::min ((int) p, lastIndex);
                const auto i1 = std::min (i0 + 1, lastIndex);

                for (int c = 0; c < 2; ++c)
                {
                    auto* samples = channels[c] + k;
                    const auto* s = slices[c];
                    const auto in = samples[j];
                    const auto wet = (s[i0] + (float) (p - i0) * (s[i1] - s[i0])) * env[j];
                    rings[c][historyWrite - first + j] = in;
                    samples[j] = _mm_cvtss_f32 (mix4 (_mm_set_ss (wet), _mm_set_ss (in), g));
                }
            }

            first += piece;
            historyWrite = historyWrite + piece == historyLength ? 0 : historyWrite + piece;
        }
    }

    void captureSlice() noexcept
    {
        const auto first = (historyWrite + historyLength - sliceLength) % historyLength;
        const auto firstPiece = std::min (sliceLength, historyLength - first);

        for (int c = 0; c < 2; ++c)
        {
            std::memcpy (slice[c].data(), history[c].data() + first, sizeof (float) * (size_t) firstPiece);
            std::memcpy (slice[c].data() + firstPiece, history[c].data(), sizeof (float) * (size_t) (sliceLength - firstPiece));
        }
    }

    juce::AudioBuffer<float> buffer;
    BenchInput input;
    std::vector<float> envelope;
    std::vector<double> argument; // the fade's x, sample by sample
    std::array<std::atomic<float>, OrvantiParameters::numSteps> stepRaw {};
    std::array<int, OrvantiParameters::numSteps> pattern {};
    std::vector<float> history[2], slice[2];
    int historyLength;
    int historyWrite = 0;
    int repeats = 4;
    int sliceLength = 0;
    double samplesPerStep = 0.0;
    double fadeSamples = 0.0;
    int64_t sampleCount = 0;
    int64_t enteredStep = -1;
    uint32_t modeChanges = 0;
    // Settled smoothers' values, as members so that the arithmetic is done as at run time.
    float mixAmount = 1.0f, levelGain = 1.0f, engage = 1.0f;
};
