#include "AudioInput.h"
#include "AudioOutput.h"
#include "DemoRiff.h"
#include "HostedPlugin.h"
#include "InterruptCleanup.h"
#include "OfflineRender.h"
#include "OutputFile.h"
#include "PluginParameters.h"
#include "ProgressBar.h"
#include "RenderError.h"
#include "RenderOptions.h"
#include "RenderPlot.h"
#include "RenderReport.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <iostream>

namespace
{
juce::File absoluteFile (const juce::String& path)
{
    return juce::File::getCurrentWorkingDirectory().getChildFile (path);
}

/** The files a render writes, each checked before anything is rendered. */
struct OutputFiles
{
    std::unique_ptr<OutputFile> audio, plot, inputCopy;
    AudioFileType audioType = AudioFileType::wav, inputCopyType = AudioFileType::wav;

    OutputFiles (const RenderOptions& options, const juce::File* input)
    {
        const auto audioPath = absoluteFile (options.outputPath);
        const auto plotPath = options.plotPath.isNotEmpty() ? absoluteFile (options.plotPath) : juce::File();
        const auto inputCopyPath = options.inputCopyPath.isNotEmpty() ? absoluteFile (options.inputCopyPath) : juce::File();

        const std::pair<juce::File, const char*> files[] { { audioPath, "the output" }, { plotPath, "the --plot file" }, { inputCopyPath, "the --write-input file" } };

        for (const auto& [file, what] : files)
            if (file != juce::File() && input != nullptr && isSameFile (file, *input))
                throw RenderError (juce::String (what) + " would overwrite the input " + input->getFullPathName() + "; choose another path");

        if ((plotPath != juce::File() && isSameFile (plotPath, audioPath)) || (inputCopyPath != juce::File() && isSameFile (inputCopyPath, audioPath))
            || (plotPath != juce::File() && inputCopyPath != juce::File() && isSameFile (plotPath, inputCopyPath)))
            throw RenderError ("the output, --plot and --write-input need three different paths");

        // What is at a path is checked before its name: a device is refused as one.
        audio = std::make_unique<OutputFile> (audioPath, options.overwrite, "the output");
        audioType = audioFileTypeFor (audioPath, "the output");

        if (inputCopyPath != juce::File())
        {
            inputCopy = std::make_unique<OutputFile> (inputCopyPath, options.overwrite, "the --write-input file");
            inputCopyType = audioFileTypeFor (inputCopyPath, "the --write-input file");
        }

        if (plotPath != juce::File())
            plot = std::make_unique<OutputFile> (plotPath, options.overwrite, "the --plot file");
    }

    /** Puts every file in place, once all of them are complete; if one
        cannot be placed, those placed before it are taken back out, so every
        path holds what it held. Ctrl-C waits until this is done. */
    void commit()
    {
        std::vector<OutputFile*> files;

        for (auto* file : { audio.get(), inputCopy.get(), plot.get() })
            if (file != nullptr)
                files.push_back (file);

        for (auto* file : files)
            file->finish();

        const InterruptCleanup::Deferred deferred;
        std::vector<OutputFile*> placed;

        try
        {
            for (auto* file : files)
            {
                file->place();
                placed.push_back (file);
            }
        }
        catch (...)
        {
            for (auto it = placed.rbegin(); it != placed.rend(); ++it)
                (*it)->undo();

            throw;
        }

        for (auto* file : placed)
            file->settle();
    }
};

/** The plot's samples: the range asked for, within the render. */
juce::Range<juce::int64> plotSamples (const RenderOptions::PlotRange& range, double sampleRate, juce::int64 length)
{
    const auto start = (juce::int64) std::llround (range.start * sampleRate);
    const auto end = range.end ? juce::jmin (length, (juce::int64) std::llround (*range.end * sampleRate)) : length;

    if (start >= length)
        throw RenderError ("--plot-range starts at " + juce::String (range.start) + " s, but the render ends at " + juce::String ((double) length / sampleRate, 2) + " s");

    return { start, end };
}

int run (const juce::StringArray& arguments)
{
    const auto options = parseRenderOptions (arguments);

    if (options.showHelp)
    {
        std::cout << renderUsage();
        return 0;
    }

    if (options.showVersion)
    {
        std::cout << "orvanti-render " ORVANTI_VERSION "\n";
        return 0;
    }

    const auto bundle = resolvePluginBundle (options.pluginPath);

    // The input and the output paths are checked before the plug-in loads, so
    // a wrong file name fails fast; nothing is put in place until all is done.
    std::unique_ptr<AudioInput> input;
    std::unique_ptr<OutputFiles> outputs;

    if (! options.listParameters)
    {
        const auto inputFile = absoluteFile (options.inputPath);
        input = options.demo ? makeBufferInput (DemoRiff::render (options.demoBars), DemoRiff::sampleRate, { 24, false })
                             : openAudioInput (inputFile);
        outputs = std::make_unique<OutputFiles> (options, options.demo ? nullptr : &inputFile);
    }

    auto plugin = loadPlugin (bundle, input != nullptr ? input->sampleRate : 48000.0, options.blockSize);
    PluginParameters parameters (*plugin);

    // As a host restoring a project: the settings are in place before the
    // plug-in is prepared, so it starts on them with no ramp.
    parameters.apply (options.settings);

    if (options.listParameters)
    {
        std::cout << parameters.describe();
        return 0;
    }

    const auto hostClock = parameters.currentIndex ("clock") == OrvantiParameters::hostClock;

    if (! hostClock && (options.hostBpm || options.startPpq))
        throw RenderError ("--host-bpm and --start-ppq apply only with --clock host");

    const auto sampleRate = input->sampleRate;
    const auto numChannels = input->numChannels;
    const auto hostBpm = options.hostBpm.value_or (120.0);
    const auto startPpq = options.startPpq.value_or (0.0);

    setMainBuses (*plugin, numChannels);
    plugin->setNonRealtime (true);

    TransportPlayHead playHead (sampleRate, hostBpm, startPpq);
    plugin->setPlayHead (&playHead);
    plugin->prepareToPlay (sampleRate, options.blockSize);

    const auto tail = options.appendTail ? (juce::int64) juce::roundToInt (plugin->getTailLengthSeconds() * sampleRate) : 0;
    const auto knownLength = input->length ? std::optional<juce::int64> (*input->length + tail) : std::nullopt;

    // With a known length a wrong range fails now, not after the render.
    if (outputs->plot != nullptr && knownLength)
        plotSamples (options.plotRange, sampleRate, *knownLength);

    // A format that cannot hold the whole render fails now, not at its end.
    if (knownLength)
    {
        checkLengthFits (*outputs->audio, outputs->audioType, *knownLength, numChannels, writtenFormatFor (outputs->audioType, input->format));

        if (outputs->inputCopy != nullptr)
            checkLengthFits (*outputs->inputCopy, outputs->inputCopyType, *input->length, numChannels, writtenFormatFor (outputs->inputCopyType, input->format));
    }

    AudioFileWriter output (*outputs->audio, outputs->audioType, sampleRate, numChannels, writtenFormatFor (outputs->audioType, input->format), options.blockSize);
    std::unique_ptr<AudioFileWriter> inputCopy;

    if (outputs->inputCopy != nullptr)
        inputCopy = std::make_unique<AudioFileWriter> (*outputs->inputCopy, outputs->inputCopyType, sampleRate, numChannels, writtenFormatFor (outputs->inputCopyType, input->format), options.blockSize);

    const auto plotStart = (juce::int64) std::llround (options.plotRange.start * sampleRate);
    const auto plotEnd = options.plotRange.end ? (juce::int64) std::llround (*options.plotRange.end * sampleRate) : std::numeric_limits<juce::int64>::max();
    WaveformPeaks inputPeaks (plotStart, plotEnd), outputPeaks (plotStart, plotEnd);
    RenderTotals totals;

    {
        const auto seconds = knownLength ? std::optional<double> ((double) *knownLength / sampleRate) : std::nullopt;
        ProgressBar progress (knownLength, sampleRate, wantsProgressBar (seconds));
        totals = renderThrough (*plugin, *input, tail, options.blockSize, &playHead, { output, inputCopy.get(), inputPeaks, outputPeaks, progress });
    }

    plugin->releaseResources();
    plugin->setPlayHead (nullptr);

    output.finish();

    if (inputCopy != nullptr)
        inputCopy->finish();

    const auto clock = clockSettingsFor (parameters, sampleRate, hostClock, hostBpm, startPpq);
    const auto timeline = buildStepTimeline (clock, totals.length);

    if (outputs->plot != nullptr)
        RenderPlot::write (*outputs->plot,
            { inputPeaks,
                outputPeaks,
                plotSamples (options.plotRange, sampleRate, totals.length),
                sampleRate,
                timeline,
                "The Orvanti: " + (options.demo ? juce::String ("built-in demo riff") : absoluteFile (options.inputPath).getFileName()),
                plotSettingsText (parameters, clock, hostClock, startPpq) });

    outputs->commit();

    if (! options.settings.empty())
        std::cout << settingsLine (parameters, options.settings) << "\n";

    std::cout << summaryLine ({ outputs->audio->path(), sampleRate, numChannels, totals.length, input->format, output.format, totals.input, totals.output, output.clippedSamples }, timeline) << std::endl;

    return 0;
}
} // namespace

int main (int argc, char* argv[])
{
    // VST3 hosting needs JUCE's message manager; this thread is its message thread.
    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    InterruptCleanup::install();

    juce::StringArray arguments;

    for (int i = 1; i < argc; ++i)
        arguments.add (juce::String::fromUTF8 (argv[i]));

    try
    {
        return run (arguments);
    }
    catch (const std::exception& error)
    {
        // RenderError's messages, and the rare failure of the library (for
        // example memory for a very long file), each on one line.
        std::cerr << "orvanti-render: " << error.what() << std::endl;
        return 1;
    }
}
