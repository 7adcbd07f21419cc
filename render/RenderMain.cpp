#include "AudioFiles.h"
#include "DemoRiff.h"
#include "HostedPlugin.h"
#include "OfflineRender.h"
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
    juce::File audio, plot, inputCopy;

    OutputFiles (const RenderOptions& options, const juce::File* input)
    {
        audio = absoluteFile (options.outputPath);
        plot = options.plotPath.isNotEmpty() ? absoluteFile (options.plotPath) : juce::File();
        inputCopy = options.inputCopyPath.isNotEmpty() ? absoluteFile (options.inputCopyPath) : juce::File();

        const std::pair<juce::File, const char*> files[] { { audio, "the output" }, { plot, "the --plot file" }, { inputCopy, "the --write-input file" } };

        for (const auto& [file, what] : files)
        {
            if (file == juce::File())
                continue;

            if (input != nullptr && isSameFile (file, *input))
                throw RenderError (juce::String (what) + " would overwrite the input " + input->getFullPathName() + "; choose another path");

            checkWritable (file);
        }

        if ((plot != juce::File() && isSameFile (plot, audio)) || (inputCopy != juce::File() && isSameFile (inputCopy, audio)))
            throw RenderError ("the output, --plot and --write-input need three different paths");
    }
};

int run (const juce::StringArray& arguments)
{
    const auto options = parseRenderOptions (arguments);

    if (options.showHelp)
    {
        std::cout << renderUsage();
        return 0;
    }

    const auto bundle = resolvePluginBundle (options.pluginPath);

    // The input and the output paths are checked before the plug-in loads, so
    // a wrong file name fails fast; nothing is written until the render is done.
    AudioClip input;
    std::unique_ptr<OutputFiles> outputs;

    if (! options.listParameters)
    {
        const auto inputFile = absoluteFile (options.inputPath);
        input = options.demo ? AudioClip { DemoRiff::render (options.demoBars), DemoRiff::sampleRate, 24, false }
                             : readAudioFile (inputFile);
        outputs = std::make_unique<OutputFiles> (options, options.demo ? nullptr : &inputFile);
    }

    auto plugin = loadPlugin (bundle, input.sampleRate, options.blockSize);
    PluginParameters parameters (*plugin);

    if (options.listParameters)
    {
        std::cout << parameters.describe();
        return 0;
    }

    // As a host restoring a project: the settings are in place before the
    // plug-in is prepared, so it starts on them with no ramp.
    parameters.apply (options.settings);

    const auto hostClock = parameters.currentText ("clock") == "Host";

    if (! hostClock && (options.hostBpm || options.startPpq))
        throw RenderError ("--host-bpm and --start-ppq apply only with --clock host");

    const auto sampleRate = input.sampleRate;
    const auto numChannels = input.samples.getNumChannels();
    const auto hostBpm = options.hostBpm.value_or (120.0);
    const auto startPpq = options.startPpq.value_or (0.0);

    setMainBuses (*plugin, numChannels);
    plugin->setNonRealtime (true);

    TransportPlayHead playHead (sampleRate, hostBpm, startPpq);
    plugin->setPlayHead (&playHead);
    plugin->prepareToPlay (sampleRate, options.blockSize);

    const auto tail = options.appendTail ? juce::roundToInt (plugin->getTailLengthSeconds() * sampleRate) : 0;
    const auto seconds = (double) (input.samples.getNumSamples() + tail) / sampleRate;

    AudioClip output { renderThrough (*plugin, input.samples, tail, options.blockSize, &playHead, wantsProgressBar (seconds)),
        sampleRate,
        input.bitsPerSample,
        input.floatingPoint };

    plugin->releaseResources();
    plugin->setPlayHead (nullptr);

    const auto clipped = writeWavFile (outputs->audio, output);

    if (outputs->inputCopy != juce::File())
        writeWavFile (outputs->inputCopy, input);

    const auto clock = clockSettingsFor (parameters, sampleRate, hostClock, hostBpm, startPpq);
    const auto timeline = buildStepTimeline (clock, output.samples.getNumSamples());

    if (outputs->plot != juce::File())
        RenderPlot::write (outputs->plot,
            { input.samples,
                output.samples,
                sampleRate,
                timeline,
                "The Orvanti: " + (options.demo ? juce::String ("built-in demo riff") : absoluteFile (options.inputPath).getFileName()),
                plotSettingsText (parameters, clock, hostClock, startPpq) });

    if (! options.settings.empty())
        std::cout << settingsLine (parameters, options.settings) << "\n";

    std::cout << summaryLine (outputs->audio, input, output, timeline, clipped) << std::endl;

    return 0;
}
} // namespace

int main (int argc, char* argv[])
{
    // VST3 hosting needs JUCE's message manager; this thread is its message thread.
    juce::ScopedJuceInitialiser_GUI juceInitialiser;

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
