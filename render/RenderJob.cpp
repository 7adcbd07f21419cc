#include "RenderJob.h"

#include "DemoRiff.h"
#include "HostedPlugin.h"
#include "PresetOption.h"
#include "ProgressBar.h"
#include "RenderError.h"
#include "RenderPlot.h"
#include "RenderReport.h"
#include "io/BytePath.h"
#include "io/PathIdentity.h"

#include <iostream>
#include <limits>

namespace
{
std::string pathOrNone (const std::string& path)
{
    return path.empty() ? std::string() : BytePath::absolute (path);
}
} // namespace

RenderJob::RenderJob (const RenderOptions& optionsIn)
    : options (optionsIn)
{
}

RenderJob::~RenderJob() = default;

int RenderJob::run()
{
    // A wrong bundle fails first, then a wrong file name, before the plug-in loads.
    // JUCE's plug-in hosting takes a bundle's path as text.
    if (! BytePath::isUtf8 (options.pluginPath))
        throw RenderError ("--plugin " + BytePath::shown (options.pluginPath) + ": the bundle's path is not valid UTF-8, and plug-in hosting takes only UTF-8 paths; rename it, or give a symbolic link to it with a UTF-8 name");

    bundle = resolvePluginBundle (juce::String::fromUTF8 (options.pluginPath.data(), (int) options.pluginPath.size()));
    const auto listing = options.listParameters;

    if (! listing)
        plan();

    load();

    if (listing)
    {
        if (options.preset.isNotEmpty())
            std::cout << "preset   " << options.preset << "\n";

        std::cout << parameters->describe();
        return 0;
    }

    check();
    render();
    commit();
    report();
    return 0;
}

//==============================================================================
void RenderJob::plan()
{
    inputFile = BytePath::absolute (options.inputPath);
    input = options.demo ? makeBufferInput (DemoRiff::render (options.demoBars), DemoRiff::sampleRate, { 24, false })
                         : openAudioInput (inputFile);

    const auto audioPath = BytePath::absolute (options.outputPath);
    const auto plotPath = pathOrNone (options.plotPath);
    const auto inputCopyPath = pathOrNone (options.inputCopyPath);

    const std::pair<std::string, const char*> files[] { { audioPath, "the output" }, { plotPath, "the --plot file" }, { inputCopyPath, "the --write-input file" } };

    if (! options.demo)
        for (const auto& [file, what] : files)
            if (! file.empty() && isSameFile (file, inputFile))
                throw RenderError (juce::String (what) + " would overwrite the input " + BytePath::shown (inputFile) + "; choose another path");

    if ((! plotPath.empty() && isSameFile (plotPath, audioPath)) || (! inputCopyPath.empty() && isSameFile (inputCopyPath, audioPath))
        || (! plotPath.empty() && ! inputCopyPath.empty() && isSameFile (plotPath, inputCopyPath)))
        throw RenderError ("the output, --plot and --write-input need three different paths");

    // What is at a path is checked before its name: a device is refused as one.
    const auto checkedOutput = [this] (const std::string& path, const char* what)
    {
        Output output;
        output.file = std::make_unique<OutputFile> (path, options.overwrite, what);
        output.type = audioFileTypeFor (path, what);
        output.format = writtenFormatFor (output.type, input->format);
        checkRateFits (*output.file, output.type, input->sampleRate);
        return output;
    };

    audio = checkedOutput (audioPath, "the output");

    if (! inputCopyPath.empty())
        inputCopy = checkedOutput (inputCopyPath, "the --write-input file");

    if (! plotPath.empty())
        plot = std::make_unique<OutputFile> (plotPath, options.overwrite, "the --plot file");

    const auto sampleRate = input->sampleRate;
    plotStart = (juce::int64) std::llround (options.plotRange.start * sampleRate);
    plotEnd = options.plotRange.end ? (juce::int64) std::llround (*options.plotRange.end * sampleRate) : std::numeric_limits<juce::int64>::max();
}

void RenderJob::load()
{
    plugin = loadPlugin (bundle, input != nullptr ? input->sampleRate : 48000.0, options.blockSize);
    parameters = std::make_unique<PluginParameters> (*plugin);

    if (options.preset.isNotEmpty())
        parameters->apply (PresetOption::settingsOf (options.preset));

    parameters->apply (options.settings);
}

void RenderJob::check()
{
    hostClock = parameters->currentIndex (OrvantiParameters::options[OrvantiParameters::clockOption].id) == OrvantiParameters::hostClock;

    if (! hostClock && (options.hostBpm || options.startPpq))
        throw RenderError ("--host-bpm and --start-ppq apply only with --clock host");

    hostBpm = options.hostBpm.value_or (120.0);
    startPpq = options.startPpq.value_or (0.0);

    tail = options.appendTail ? (juce::int64) juce::roundToInt (plugin->getTailLengthSeconds() * input->sampleRate) : 0;
    knownLength = input->length ? std::optional<juce::int64> (*input->length + tail) : std::nullopt;

    if (! knownLength)
        return;

    // A FLAC header's figure is what is there at least: the range is checked once the end is known.
    if (plot != nullptr && input->lengthExact)
        plotSamplesWithin (*knownLength);

    checkLengthFits (*audio.file, audio.type, *knownLength, input->numChannels, audio.format);

    if (inputCopy.file != nullptr)
        checkLengthFits (*inputCopy.file, inputCopy.type, *input->length, input->numChannels, inputCopy.format);
}

void RenderJob::render()
{
    const auto sampleRate = input->sampleRate;
    const auto numChannels = input->numChannels;

    setMainBuses (*plugin, numChannels);
    plugin->setNonRealtime (true);

    playHead = std::make_unique<TransportPlayHead> (sampleRate, hostBpm, startPpq);
    plugin->setPlayHead (playHead.get());
    plugin->prepareToPlay (sampleRate, options.blockSize);

    audioWriter = std::make_unique<AudioFileWriter> (*audio.file, audio.type, sampleRate, numChannels, audio.format, options.blockSize);

    if (inputCopy.file != nullptr)
        inputCopyWriter = std::make_unique<AudioFileWriter> (*inputCopy.file, inputCopy.type, sampleRate, numChannels, inputCopy.format, options.blockSize);

    WaveformPeaks inputPeaks (plotStart, plotEnd), outputPeaks (plotStart, plotEnd);

    {
        const auto seconds = knownLength ? std::optional<double> ((double) *knownLength / sampleRate) : std::nullopt;
        ProgressBar progress (knownLength, sampleRate, wantsProgressBar (seconds));
        totals = renderThrough (*plugin, *input, tail, options.blockSize, playHead.get(), { *audioWriter, inputCopyWriter.get(), inputPeaks, outputPeaks, progress });
    }

    plugin->releaseResources();
    plugin->setPlayHead (nullptr);

    audioWriter->finish();

    if (inputCopyWriter != nullptr)
        inputCopyWriter->finish();

    const auto clock = clockSettingsFor (*parameters, sampleRate, hostClock, hostBpm, startPpq);
    timeline = buildStepTimeline (clock, totals.length);

    if (plot != nullptr)
        RenderPlot::write (*plot,
            { inputPeaks,
                outputPeaks,
                plotSamplesWithin (totals.length),
                sampleRate,
                *timeline,
                "The Orvanti: " + (options.demo ? juce::String ("built-in demo riff") : BytePath::shown (BytePath::nameOf (inputFile))),
                plotSettingsText (*parameters, clock, hostClock, startPpq) });
}

void RenderJob::commit()
{
    std::vector<OutputFile*> files;

    for (auto* file : { audio.file.get(), inputCopy.file.get(), plot.get() })
        if (file != nullptr)
            files.push_back (file);

    placeAll (files);
}

void RenderJob::report() const
{
    if (options.preset.isNotEmpty())
        std::cout << "preset: " << options.preset << "\n";

    if (! options.settings.empty())
        std::cout << settingsLine (*parameters, options.settings) << "\n";

    std::cout << summaryLine ({ audio.file->shownPath(), input->sampleRate, input->numChannels, totals.length, input->format, audioWriter->format, totals.input, totals.output, audioWriter->clippedSamples, input->lengthStated, totals.inputLength, input->notes }, *timeline)
              << std::endl;
}

juce::Range<juce::int64> RenderJob::plotSamplesWithin (juce::int64 length) const
{
    // Within the render, but rounded to no sample at all.
    const auto seconds = (double) length / input->sampleRate;
    const auto overlap = juce::jmin (options.plotRange.end.value_or (seconds), seconds) - options.plotRange.start;

    if (plotStart >= juce::jmin (length, plotEnd) && overlap > 0.0)
        throw RenderError ("--plot-range is shorter than one sample of this render (1/" + juce::String (input->sampleRate, 0) + " s); give a longer range");

    if (plotStart >= length)
        throw RenderError ("--plot-range starts at " + juce::String (options.plotRange.start) + " s, but the render ends at " + juce::String ((double) length / input->sampleRate, 2) + " s");

    return { plotStart, juce::jmin (length, plotEnd) };
}
