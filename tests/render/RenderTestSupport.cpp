#include "RenderTestSupport.h"

#include "support/ParameterSetting.h"
#include "support/ScriptedPlayHead.h"

#include <csignal>
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace RenderTest
{
namespace
{
    // Raised in outFile's initialiser and read in errFile's, so outFile has to be initialised
    // first for the two to share a number.
    int runCount = 0;
}

namespace
{
    ArgumentBytes bytesOf (const juce::StringArray& arguments)
    {
        ArgumentBytes bytes;

        for (const auto& a : arguments)
            bytes.arguments.push_back (a.toStdString());

        return bytes;
    }
} // namespace

RunningRenderer::RunningRenderer (const juce::StringArray& arguments, const juce::File& workingFolder, const RunLimits& limits)
    : RunningRenderer (bytesOf (arguments), workingFolder, limits)
{
}

RunningRenderer::RunningRenderer (const ArgumentBytes& arguments, const juce::File& workingFolder, const RunLimits& limits)
    // Numbered, so renderers that run at once never share their files.
    : outFile (workingFolder.getNonexistentChildFile ("stdout-" + juce::String (++runCount), ".txt"))
    , errFile (workingFolder.getNonexistentChildFile ("stderr-" + juce::String (runCount), ".txt"))
{
    // Everything the child needs is made before fork: after it, only
    // async-signal-safe calls until exec.
    std::vector<std::string> storage { ORVANTI_RENDER_PATH, "--plugin", ORVANTI_BUNDLE_PATH };
    storage.insert (storage.end(), arguments.arguments.begin(), arguments.arguments.end());

    std::vector<char*> pointers;
    for (auto& s : storage)
        pointers.push_back (s.data());
    pointers.push_back (nullptr);

    const auto folder = workingFolder.getFullPathName().toStdString();
    const auto outPath = outFile.getFullPathName().toStdString(), errPath = errFile.getFullPathName().toStdString();
    const auto mountSource = limits.mount ? limits.mount->source.toStdString() : std::string();
    const auto mountTarget = limits.mount ? limits.mount->target.toStdString() : std::string();
    const auto tmpfsOptions = limits.mount && limits.mount->tmpfsSize.isNotEmpty() ? "size=" + limits.mount->tmpfsSize.toStdString() : std::string();

    pid = fork();

    if (pid == 0)
    {
        // Separate files for stdout and stderr: stderr must hold one line on
        // an error and nothing at all on success when it is not a terminal.
        const auto out = open (outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const auto err = open (errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);

        if (out < 0 || err < 0 || dup2 (out, 1) < 0 || dup2 (err, 2) < 0 || chdir (folder.c_str()) != 0)
            _exit (126);

        if (limits.mount)
        {
            const auto made = unshare (CLONE_NEWNS) == 0 && mount (nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0
                              && (tmpfsOptions.empty() ? mount (mountSource.c_str(), mountTarget.c_str(), nullptr, MS_BIND, nullptr)
                                                       : mount ("tmpfs", mountTarget.c_str(), "tmpfs", 0, tmpfsOptions.c_str()))
                                     == 0;

            if (! made)
                _exit (mountRefused);
        }

        if (limits.addressSpace)
        {
            const rlimit limit { *limits.addressSpace, *limits.addressSpace };
            setrlimit (RLIMIT_AS, &limit);
        }

        if (limits.fileSize)
        {
            const rlimit limit { *limits.fileSize, *limits.fileSize };
            setrlimit (RLIMIT_FSIZE, &limit);
        }

        if (limits.user && (setgid (*limits.user) != 0 || setuid (*limits.user) != 0))
            _exit (126);

        execve (pointers[0], pointers.data(), environ);
        _exit (127);
    }
}

RunningRenderer::~RunningRenderer()
{
    // finish() sets pid to -1, so a child already collected is not waited for again. Otherwise
    // this blocks until the renderer exits.
    if (pid > 0)
        finish();
}

Run RunningRenderer::finish()
{
    Run run;
    int status = 0;
    rusage usage {};

    // wait4 also reports the child's resource use. The files are read after it, when the output is
    // complete; a second call finds them deleted and returns empty text.
    if (pid > 0 && wait4 (pid, &status, 0, &usage) == pid)
    {
        // A child ended by a signal has no exit code and gives -1.
        run.exitCode = WIFEXITED (status) ? WEXITSTATUS (status) : -1;
        run.maxResidentKilobytes = usage.ru_maxrss;
    }

    // A collected process number can be reused, so it must not be signalled or waited for again.
    pid = -1;
    run.out = outFile.loadFileAsString();
    run.err = errFile.loadFileAsString();
    outFile.deleteFile();
    errFile.deleteFile();
    return run;
}

void RunningRenderer::signal (int signalNumber) const
{
    // kill with -1 would signal every process this user may reach.
    if (pid > 0)
        kill (pid, signalNumber);
}

Run runRenderer (const juce::StringArray& arguments, const juce::File& workingFolder, const RunLimits& limits)
{
    // The temporary lives until finish() has returned its Run by value.
    return RunningRenderer (arguments, workingFolder, limits).finish();
}

Run runRenderer (const ArgumentBytes& arguments, const juce::File& workingFolder, const RunLimits& limits)
{
    return RunningRenderer (arguments, workingFolder, limits).finish();
}

ScratchFolder::ScratchFolder()
    : folder (juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("orvanti-render-test-" + juce::String (getpid()), {}))
{
    folder.createDirectory();
}

ScratchFolder::~ScratchFolder() { folder.deleteRecursively(); }

// An unreadable file gives an empty block, so two missing files compare equal; check the size
// where that matters.
juce::MemoryBlock fileBytes (const juce::File& file)
{
    juce::MemoryBlock bytes;
    file.loadFileAsData (bytes);
    return bytes;
}

juce::AudioBuffer<float> readAudio (const juce::File& file, double* sampleRate, int* bitsPerSample)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    // By contents, whatever the name.
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file.createInputStream()));

    // The caller's sampleRate and bitsPerSample stay untouched in this case.
    if (reader == nullptr)
        return {};

    juce::AudioBuffer<float> samples ((int) reader->numChannels, (int) reader->lengthInSamples);
    reader->read (&samples, 0, samples.getNumSamples(), 0, true, true);

    if (sampleRate != nullptr)
        *sampleRate = reader->sampleRate;

    if (bitsPerSample != nullptr)
        *bitsPerSample = (int) reader->bitsPerSample;

    return samples;
}

bool writeSamples (juce::AudioFormatWriter& writer, const juce::AudioBuffer<float>& samples, int startSample, int numSamples)
{
    if (writer.isFloatingPoint())
        return writer.writeFromAudioSampleBuffer (samples, startSample, numSamples);

    const auto bits = (int) writer.getBitsPerSample();
    // For 16 bits top is 32768: 0.5 becomes 16384, and 1.0 is limited to 32767.
    const auto top = (double) (1 << (bits - 1));
    std::vector<std::vector<int>> integers ((size_t) samples.getNumChannels(), std::vector<int> ((size_t) numSamples));
    std::vector<const int*> pointers;

    for (int channel = 0; channel < samples.getNumChannels(); ++channel)
    {
        for (int i = 0; i < numSamples; ++i)
        {
            const auto x = samples.getSample (channel, startSample + i);
            // NaN is turned into silence first, because converting it to int is undefined.
            const auto value = std::isnan (x) ? 0.0 : juce::jlimit (-top, top - 1.0, std::nearbyint ((double) x * top));
            // JUCE's writer takes integers aligned to the top of 32 bits, so 16384 at 16 bits is
            // shifted to 0x40000000. The shift is done unsigned because the value may be negative.
            integers[(size_t) channel][(size_t) i] = (int) ((juce::uint32) (int) value << (32 - bits));
        }

        pointers.push_back (integers[(size_t) channel].data());
    }

    // The writer finds the end of the channel list by this null pointer.
    pointers.push_back (nullptr);
    return writer.write (pointers.data(), numSamples);
}

void writeWav (const juce::File& file, const juce::AudioBuffer<float>& samples, double sampleRate, int bitsPerSample)
{
    // The stream would otherwise append to the old file.
    file.deleteFile();
    auto stream = file.createOutputStream();
    std::unique_ptr<juce::AudioFormatWriter> writer (juce::WavAudioFormat().createWriterFor (stream.get(), sampleRate, (unsigned int) samples.getNumChannels(), bitsPerSample, {}, 0));

    if (writer != nullptr)
    {
        // The writer now owns the stream and deletes it.
        stream.release();
        writeSamples (*writer, samples, 0, samples.getNumSamples());
    }
}

juce::AudioBuffer<float> renderInProcess (const juce::AudioBuffer<float>& input,
    double sampleRate,
    int blockSize,
    const std::vector<std::pair<juce::String, float>>& plainSettings,
    HostTransport transport,
    int extraSamples)
{
    OrvantiProcessor processor;
    const auto numChannels = input.getNumChannels();
    const auto set = numChannels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();

    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (set);
    layout.outputBuses.add (set);
    processor.setBusesLayout (layout);

    for (const auto& [id, plain] : plainSettings)
        TestSupport::setInOwnUnits (processor, id, plain);

    TestSupport::ScriptedPlayHead playHead;
    playHead.bpm = transport.bpm;
    processor.setPlayHead (&playHead);
    processor.prepareToPlay (sampleRate, blockSize);

    const auto length = input.getNumSamples() + extraSamples;
    juce::AudioBuffer<float> output (numChannels, length);
    output.clear();

    for (int channel = 0; channel < numChannels; ++channel)
        output.copyFrom (channel, 0, input, channel, 0, input.getNumSamples());

    juce::MidiBuffer midi;

    for (int start = 0; start < length; start += blockSize)
    {
        juce::AudioBuffer<float> block (output.getArrayOfWritePointers(), numChannels, start, juce::jmin (blockSize, length - start));
        // As the renderer's transport does: the position from the sample count, not accumulated.
        playHead.timeInSamples = start;
        playHead.ppq = transport.startPpq + (double) start / sampleRate * transport.bpm / 60.0;
        processor.processBlock (block, midi);
    }

    processor.setPlayHead (nullptr);
    return output;
}

// Returns -1 for buffers of different shape, so that 0 means equal. NaN is unequal to itself and
// counts as a difference.
int countDifferences (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    if (a.getNumChannels() != b.getNumChannels() || a.getNumSamples() != b.getNumSamples())
        return -1;

    int differences = 0;

    for (int channel = 0; channel < a.getNumChannels(); ++channel)
        for (int i = 0; i < a.getNumSamples(); ++i)
            differences += juce::exactlyEqual (a.getSample (channel, i), b.getSample (channel, i)) ? 0 : 1;

    return differences;
}
} // namespace RenderTest
