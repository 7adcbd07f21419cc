#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <vector>

/** The lowest and highest sample over all channels, in buckets of a power of
    two samples. When the buckets run out, neighbours merge and the bucket size
    doubles, so a signal of any length, even one whose length is not known in
    advance, fits a fixed size that still gives each pixel column of a plot
    its exact extremes to within a few samples.

    Only samples from `from` up to `to` are gathered, for a plot of a range. */
class WaveformPeaks
{
public:
    WaveformPeaks (juce::int64 from = 0, juce::int64 to = std::numeric_limits<juce::int64>::max());

    /** Gathers `numSamples` of `block`, which start at sample `position`.
        Non-finite samples are left out of the extremes, and only marked. */
    void add (const juce::AudioBuffer<float>& block, int numSamples, juce::int64 position);

    /** The extremes between samples `from` and `to` (absolute positions, `to`
        exclusive); empty where nothing was gathered. */
    juce::Range<float> rangeBetween (juce::int64 from, juce::int64 to) const;

    /** Whether a NaN or infinite sample lies between `from` and `to` (to within a bucket). */
    bool nonFiniteBetween (juce::int64 from, juce::int64 to) const;

private:
    static constexpr size_t maxBuckets = 1 << 16;

    juce::int64 start, end;
    int bucketShift = 0;
    struct Bucket
    {
        juce::Range<float> range;
        bool nonFinite = false;
    };

    std::vector<Bucket> buckets;
    juce::int64 gathered = 0; // samples since `start`

    void mergePairs();

    template <typename Visit>
    void forBucketsBetween (juce::int64 from, juce::int64 to, Visit&& visit) const;
};
