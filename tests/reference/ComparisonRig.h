#pragma once

#include "ReferenceEngine.h"
#include "plugin/OrvantiProcessor.h"

#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <vector>

/** A host transport that the test moves block by block: it plays on from
    where it stands, can loop, and can report its position rounded to a tick
    grid as some hosts do. */
struct TestTransport : public juce::AudioPlayHead
{
    juce::Optional<PositionInfo> getPosition() const override;

    /** Moves the position on by one block, as a playing host would. */
    void advance (int numSamples, double sampleRate);

    bool hasPosition = true;
    bool playing = false;
    bool hasPpq = true;
    bool hasBpm = true;
    double ppq = 0.0;
    double bpm = 120.0;
    int ticksPerQuarter = 0; // 0: exact positions; else rounded to this grid
    double loopStart = 0.0;
    double loopEnd = 0.0; // a loop runs while loopEnd > loopStart
};

/** The same deterministic guitar for every run: two tones per channel and
    seeded noise, a function of the absolute sample index only. */
float guitarSample (int channel, int64_t sampleIndex, double sampleRate);

/** Drives the processor and the reference with the same input, parameters
    and transport, block by block, and compares them bit for bit. */
class ComparisonRig
{
public:
    ComparisonRig (int numChannels, double sampleRate);

    /** Sets a parameter through its parameter object, as a host would, and
        hands the reference the raw value that results. */
    void setParameter (const juce::String& id, float plainValue);

    /** Stores a raw value directly (values the parameter itself never
        produces, such as a clock of exactly 0.5). */
    void setRawValue (const juce::String& id, float rawValue);

    void attachPlayHead (bool attached);
    void prepare (double newSampleRate);
    void reset();

    /** Processes one block on both sides and compares; returns false (with a
        description in `firstMismatch`) at the first difference. */
    bool processAndCompare (int numSamples);

    TestTransport transport;
    std::string firstMismatch;
    int64_t samplesProcessed = 0;
    int blocksProcessed = 0;
    double sampleRate;
    const double configuredSampleRate;

private:
    float* referenceField (const juce::String& id);
    std::string describeState() const;

    const int numChannels;
    OrvantiProcessor processor;
    ReferenceEngine reference;
};
