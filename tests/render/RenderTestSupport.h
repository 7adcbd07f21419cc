#pragma once

#include "plugin/OrvantiProcessor.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <optional>
#include <string>
#include <sys/resource.h>
#include <sys/types.h>
#include <utility>
#include <vector>

/** Runs orvanti-render as a user would and renders the same input in-process
    through OrvantiProcessor, so the two can be compared. */
namespace RenderTest
{
struct Run
{
    int exitCode = -1; // -1 if killed by a signal
    juce::String out, err;
    long maxResidentKilobytes = 0; // the child's peak resident memory (ru_maxrss)
};

/** A mount made for the renderer alone: in a mount namespace of its own, so
    it goes when the renderer ends (needs root). */
struct ChildMount
{
    juce::String source, target;
    juce::String tmpfsSize; // a tmpfs of this size ("32k") at target; else a bind mount of source
};

/** The exit code of a renderer whose mount could not be made. */
constexpr int mountRefused = 125;

/** Limits the renderer runs under. */
struct RunLimits
{
    std::optional<rlim_t> addressSpace; // bytes (RLIMIT_AS)
    std::optional<rlim_t> fileSize;     // bytes (RLIMIT_FSIZE)
    std::optional<uid_t> user;          // run as this user and group (needs root)
    std::optional<ChildMount> mount;
};

/** Arguments handed to the renderer byte for byte (a juce::String holds only UTF-8). */
struct ArgumentBytes
{
    std::vector<std::string> arguments;
};

/** The renderer started with the built bundle and these arguments, from
    `workingFolder`; finish() waits for it. */
class RunningRenderer
{
public:
    RunningRenderer (const juce::StringArray& arguments, const juce::File& workingFolder, const RunLimits& limits = {});
    RunningRenderer (const ArgumentBytes& arguments, const juce::File& workingFolder, const RunLimits& limits = {});
    ~RunningRenderer();

    void signal (int signalNumber) const;
    Run finish();

private:
    juce::File outFile, errFile;
    pid_t pid = -1;
};

/** Runs the renderer to its end. */
Run runRenderer (const juce::StringArray& arguments, const juce::File& workingFolder, const RunLimits& limits = {});
Run runRenderer (const ArgumentBytes& arguments, const juce::File& workingFolder, const RunLimits& limits = {});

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

/** Hands `numSamples` of `samples` to `writer`: as they are for a float
    format, else as the N-bit integers round (x × 2^(N-1)), ties to even,
    limited to the format's range (NaN as 0), which the writer stores exactly. */
bool writeSamples (juce::AudioFormatWriter& writer, const juce::AudioBuffer<float>& samples, int startSample, int numSamples);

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
