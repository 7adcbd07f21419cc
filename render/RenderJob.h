#pragma once

#include "OfflineRender.h"
#include "PluginParameters.h"
#include "RenderOptions.h"
#include "StepTimeline.h"
#include "TransportPlayHead.h"
#include "io/AudioFileWriter.h"
#include "io/AudioInput.h"
#include "io/OutputFile.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>
#include <optional>

/** One run of orvanti-render, in the order of its steps: plan the files, load and
    set up the plug-in, check what can be checked before rendering, render,
    commit the files, report. Each step throws RenderError with a one-line
    message; nothing is put in place before the commit. */
class RenderJob
{
public:
    explicit RenderJob (const RenderOptions& options);
    ~RenderJob();

    /** Runs every step; the program's exit status. */
    int run();

private:
    /** The input opened and every output path checked, before the plug-in loads, so
        a wrong file name fails fast. */
    void plan();

    /** The plug-in loaded and set as asked, as a host restoring a project sets it up:
        the settings are in place before it is prepared, so it starts on them. */
    void load();

    /** What can fail before rendering: the clock options, and with a known length
        the plot range and whether each format holds the whole render. */
    void check();

    /** The plug-in prepared and run over the input into the files, and the plot drawn. */
    void render();
    void commit();
    void report() const;

    /** The plot's samples within a render of `length`: throws when it starts past the end. */
    juce::Range<juce::int64> plotSamplesWithin (juce::int64 length) const;

    /** A file the render writes, with its type and the sample format written. */
    struct Output
    {
        std::unique_ptr<OutputFile> file;
        AudioFileType type = AudioFileType::wav;
        SampleFormat format;
    };

    const RenderOptions& options;
    juce::File bundle;
    std::string inputFile; // absolute, in the bytes given
    std::unique_ptr<AudioInput> input;
    Output audio, inputCopy;
    std::unique_ptr<OutputFile> plot;

    std::unique_ptr<juce::AudioPluginInstance> plugin;
    std::unique_ptr<PluginParameters> parameters;
    std::unique_ptr<TransportPlayHead> playHead;
    bool hostClock = false;
    double hostBpm = 120.0, startPpq = 0.0;

    juce::int64 tail = 0;
    std::optional<juce::int64> knownLength;
    juce::int64 plotStart = 0, plotEnd = 0; // samples asked for; plotEnd is the largest int64 for "to the end"

    std::unique_ptr<AudioFileWriter> audioWriter, inputCopyWriter;
    RenderTotals totals;
    std::optional<StepTimeline> timeline;
};
