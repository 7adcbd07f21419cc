/*
 * Keeps a bounded overview of a long signal: equal buckets hold the value range and a non-finite
 * flag, and pairs merge whenever the signal outgrows them. Blocks are added in time order, and
 * queries answer from whole buckets.
 */
#include "WaveformPeaks.h"

#include <cmath>

namespace
{
juce::Range<float> unionOf (juce::Range<float> a, juce::Range<float> b)
{
    return { juce::jmin (a.getStart(), b.getStart()), juce::jmax (a.getEnd(), b.getEnd()) };
}
} // namespace

WaveformPeaks::WaveformPeaks (juce::int64 from, juce::int64 to)
    : start (from)
    , end (to)
{
    buckets.reserve (maxBuckets);
}

void WaveformPeaks::add (const juce::AudioBuffer<float>& block, int numSamples, juce::int64 position)
{
    // Limits the loop to the part of the block inside start to end; a block outside gives an empty
    // loop.
    const auto first = (int) juce::jlimit ((juce::int64) 0, (juce::int64) numSamples, start - position);
    const auto last = (int) juce::jlimit ((juce::int64) 0, (juce::int64) numSamples, end - position);

    for (int i = first; i < last; ++i)
    {
        const auto offset = position + i - start;
        auto index = (size_t) (offset >> bucketShift);

        // One merge is enough while positions advance sample by sample: the index has then just
        // reached maxBuckets, and halving brings it back in range.
        if (index >= maxBuckets)
        {
            mergePairs();
            index = (size_t) (offset >> bucketShift);
        }

        if (index >= buckets.size())
            buckets.resize (index + 1);

        auto& bucket = buckets[index];

        for (int channel = 0; channel < block.getNumChannels(); ++channel)
        {
            const auto value = block.getSample (channel, i);

            if (std::isfinite (value))
                bucket.range = unionOf (bucket.range, { value, value });
            else
                bucket.nonFinite = true;
        }
    }

    gathered = juce::jmax (gathered, position + last - start);
}

void WaveformPeaks::mergePairs()
{
    // Works in place, since each write lands at or before the pair being read. An odd last bucket
    // moves over alone, so 5 buckets become 3.
    for (size_t i = 0; i < buckets.size(); i += 2)
        buckets[i / 2] = i + 1 < buckets.size() ? Bucket { unionOf (buckets[i].range, buckets[i + 1].range), buckets[i].nonFinite || buckets[i + 1].nonFinite } : buckets[i];

    buckets.resize ((buckets.size() + 1) / 2);
    ++bucketShift;
}

template <typename Visit>
void WaveformPeaks::forBucketsBetween (juce::int64 from, juce::int64 to, Visit&& visit) const
{
    from = juce::jmax (from, start) - start;
    to = juce::jmin (to, start + gathered) - start;

    if (to <= from)
        return;

    // Whole buckets are visited, so the answer can include neighbouring samples: with 8-sample
    // buckets, offsets 10 to 20 touch buckets 1 and 2, which cover 8 to 23.
    const auto firstBucket = (size_t) (from >> bucketShift), lastBucket = (size_t) ((to - 1) >> bucketShift);

    for (auto i = firstBucket; i <= lastBucket && i < buckets.size(); ++i)
        visit (buckets[i]);
}

juce::Range<float> WaveformPeaks::rangeBetween (juce::int64 from, juce::int64 to) const
{
    // Starts at zero, so the range includes zero even when nothing was gathered there.
    juce::Range<float> range;
    forBucketsBetween (from, to, [&range] (const Bucket& bucket)
        { range = unionOf (range, bucket.range); });
    return range;
}

bool WaveformPeaks::nonFiniteBetween (juce::int64 from, juce::int64 to) const
{
    auto any = false;
    forBucketsBetween (from, to, [&any] (const Bucket& bucket)
        { any = any || bucket.nonFinite; });
    return any;
}
