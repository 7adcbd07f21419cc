#include "DemoRiff.h"

#include <cmath>
#include <cstdint>
#include <vector>

namespace DemoRiff
{
namespace
{
    /** One picked or strummed event, on the grid of eighth notes. */
    struct Note
    {
        int eighth;
        int lengthInEighths;
        std::vector<int> midiNotes; // low string first; more than one is a strum
        bool palmMuted;
    };

    // E5, G5, A5, D5, C5 power chords and single notes; bar 3 repeats bar 1.
    const std::vector<int> e5 { 40, 47, 52 }, g5 { 43, 50, 55 }, a5 { 45, 52, 57 }, d5 { 50, 57 }, c5 { 48, 55 }, highE5 { 52, 59, 64 };

    std::vector<Note> fourBars()
    {
        std::vector<Note> bars;
        const auto addBarOne = [&bars] (int offset)
        {
            bars.push_back ({ offset + 0, 2, e5, false });
            bars.push_back ({ offset + 2, 1, { 40 }, true });
            bars.push_back ({ offset + 3, 1, { 40 }, true });
            bars.push_back ({ offset + 4, 1, g5, false });
            bars.push_back ({ offset + 5, 1, { 40 }, true });
            bars.push_back ({ offset + 6, 2, a5, false });
        };

        addBarOne (0);
        bars.push_back ({ 8, 2, e5, false });
        bars.push_back ({ 10, 1, { 40 }, true });
        bars.push_back ({ 11, 1, { 40 }, true });
        bars.push_back ({ 12, 1, d5, false });
        bars.push_back ({ 13, 1, c5, false });
        bars.push_back ({ 14, 1, { 47 }, false });
        bars.push_back ({ 15, 1, { 50 }, false });
        addBarOne (16);
        bars.push_back ({ 24, 2, e5, false });
        bars.push_back ({ 26, 1, { 55 }, false });
        bars.push_back ({ 27, 1, { 57 }, false });
        bars.push_back ({ 28, 1, { 59 }, false });
        bars.push_back ({ 29, 1, { 62 }, false });
        bars.push_back ({ 30, 2, highE5, false });
        return bars;
    }

    /** A small, fixed pseudo-random source, so the riff does not depend on a library's generator. */
    struct NoiseSource
    {
        explicit NoiseSource (int seed)
            : state ((std::uint32_t) seed * 2654435761u + 12345u)
        {
        }

        float next()
        {
            state ^= state << 13;
            state ^= state >> 17;
            state ^= state << 5;
            return (float) (state & 0xffffff) / (float) 0x800000 - 1.0f;
        }

        std::uint32_t state;
    };

    double frequencyOf (int midiNote) { return 440.0 * std::pow (2.0, (midiNote - 69) / 12.0); }

    /** One string plucked at `start`, ringing for `length` samples, added into `out` with a pan. */
    void pluck (std::vector<float>& left, std::vector<float>& right, int start, int length, double frequency, bool palmMuted, float gain, float pan, NoiseSource& noise)
    {
        const auto delay = std::max (2, (int) std::lround (sampleRate / frequency));
        std::vector<float> line ((size_t) delay);

        // A pick is brighter than a thumb: a one-pole lowpass softens the burst a little.
        float smoothed = 0.0f, sum = 0.0f;
        for (auto& sample : line)
        {
            smoothed += 0.6f * (noise.next() - smoothed);
            sample = smoothed;
            sum += smoothed;
        }

        // The string's loop keeps any offset of the burst for a long time: remove it.
        const auto mean = sum / (float) delay;
        for (auto& sample : line)
            sample -= mean;

        const auto damping = palmMuted ? 0.93f : 0.9965f;
        const auto releaseLength = (int) (0.01 * sampleRate);
        const auto leftGain = gain * std::sqrt (1.0f - pan);
        const auto rightGain = gain * std::sqrt (pan);
        const auto total = (int) left.size();

        float previous = 0.0f;
        for (int n = 0; n < length && start + n < total; ++n)
        {
            const auto slot = (size_t) (n % delay);
            const auto current = line[slot];
            line[slot] = damping * 0.5f * (current + previous);
            previous = current;

            const auto remaining = length - n;
            const auto release = remaining < releaseLength ? (float) remaining / (float) releaseLength : 1.0f;
            const auto value = current * release;

            left[(size_t) (start + n)] += value * leftGain;
            right[(size_t) (start + n)] += value * rightGain;
        }
    }
} // namespace

juce::AudioBuffer<float> render (int bars, int seed)
{
    const auto samplesPerEighth = (int) std::lround (sampleRate * 60.0 / bpm / 2.0);
    const auto total = bars * 8 * samplesPerEighth;
    const auto strumSpacing = (int) (0.008 * sampleRate);

    std::vector<float> left ((size_t) total), right ((size_t) total);
    NoiseSource noise (seed);
    const auto pattern = fourBars();

    for (int barGroup = 0; barGroup * 4 < bars; ++barGroup)
    {
        for (const auto& note : pattern)
        {
            const auto eighth = barGroup * 32 + note.eighth;

            if (eighth >= bars * 8)
                continue;

            const auto start = eighth * samplesPerEighth;
            // Let a note ring a little into the next one, as a held chord does.
            const auto length = note.lengthInEighths * samplesPerEighth + (note.palmMuted ? 0 : samplesPerEighth / 4);
            const auto gain = note.palmMuted ? 0.8f : 0.55f;

            for (size_t s = 0; s < note.midiNotes.size(); ++s)
            {
                const auto pan = 0.35f + 0.3f * (float) s / (float) std::max<size_t> (1, note.midiNotes.size() - 1);
                pluck (left, right, start + (int) s * strumSpacing, length, frequencyOf (note.midiNotes[s]), note.palmMuted, gain, pan, noise);
            }
        }
    }

    float peak = 0.0f;
    for (size_t i = 0; i < left.size(); ++i)
        peak = std::max ({ peak, std::abs (left[i]), std::abs (right[i]) });

    juce::AudioBuffer<float> riff (2, total);
    const auto scale = peak > 0.0f ? 0.5f / peak : 0.0f;

    for (int i = 0; i < total; ++i)
    {
        riff.setSample (0, i, left[(size_t) i] * scale);
        riff.setSample (1, i, right[(size_t) i] * scale);
    }

    return riff;
}
} // namespace DemoRiff
