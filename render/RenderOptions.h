#pragma once

#include <juce_core/juce_core.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

/** Everything the command line asks for, checked for form but not yet against
    the plug-in (parameter IDs and texts are checked once it is loaded). */
struct RenderOptions
{
    // Paths are the bytes given, whatever their encoding.
    std::string inputPath; // empty when rendering the demo
    std::string outputPath;
    std::string pluginPath;    // empty: the default bundle
    std::string plotPath;      // empty: no plot
    std::string inputCopyPath; // empty: the input is not written out
    bool overwrite = false;    // replace existing files at the output paths

    /** The part of the render the plot shows, in seconds; the whole of it by default. */
    struct PlotRange
    {
        double start = 0.0;
        std::optional<double> end; // empty: to the end
    };
    PlotRange plotRange;

    bool demo = false;
    int demoBars = 4;

    /** The factory preset the settings start from (its name as the table writes
        it); empty for the plug-in's defaults. */
    juce::String preset;

    /** Parameter settings as given, in order: text ID and the text to apply. */
    std::vector<std::pair<juce::String, juce::String>> settings;

    std::optional<double> hostBpm;
    std::optional<double> startPpq;

    int blockSize = 512;
    bool appendTail = false;
    bool listParameters = false;
    bool listPresets = false;
    bool showHelp = false;
    bool showVersion = false;
};

/** Parses the arguments after the program name, as the bytes argv holds;
    throws RenderError with a one-line message on anything malformed. */
RenderOptions parseRenderOptions (const std::vector<std::string>& arguments);

juce::String renderUsage();
