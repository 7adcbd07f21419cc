#pragma once

#include "plugin/OrvantiProcessor.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <optional>
#include <utility>
#include <vector>

/** Runs orvanti-render as a user would and renders the same input in-process
    through OrvantiProcessor, so the two can be compared. */
namespace RenderTest
{
struct Run
{
    int exitCode = -1;
    juce::String out, err;
};

/** Runs the renderer with the built bundle and these arguments, from `workingFolder`. */
Run runRenderer (const juce::StringArray& arguments, const juce::File& workingFolder);

/** A fresh folder for a test's files, removed again afterwards. */
struct ScratchFolder
{
    ScratchFolder();
    ~ScratchFolder();

    juce::File file (const juce::String& name) const { return folder.getChildFile (name); }

    juce::File folder;
};

juce::MemoryBlock fileBytes (const juce::File& file);

juce::AudioBuffer<float> readAudio (const juce::File& file, double* sampleRate = nullptr, int* bitsPerSample = nullptr);

/** Writes a WAV file; 32 bits is floating point. */
void writeWav (const juce::File& file, const juce::AudioBuffer<float>& samples, double sampleRate, int bitsPerSample);

struct HostTransport
{
    double bpm;
    double startPpq;
};

/** The processor's own output for `input`: settings in the parameters' own
    units applied before prepareToPlay, blocks of `blockSize`, silence fed
    for `extraSamples` after the input, and a playing transport moved to
    each block's start. */
juce::AudioBuffer<float> renderInProcess (const juce::AudioBuffer<float>& input,
    double sampleRate,
    int blockSize,
    const std::vector<std::pair<juce::String, float>>& plainSettings,
    HostTransport transport = { 120.0, 0.0 },
    int extraSamples = 0);

/** The number of samples in which two buffers of the same shape differ;
    -1 if the shapes differ. */
int countDifferences (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b);
} // namespace RenderTest
