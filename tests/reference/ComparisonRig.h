#pragma once

#include "ReferenceEngine.h"
#include "plugin/OrvantiProcessor.h"
#include "support/ScriptedPlayHead.h"

#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <vector>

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

    TestSupport::ScriptedPlayHead transport; // stopped until a scenario starts it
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
