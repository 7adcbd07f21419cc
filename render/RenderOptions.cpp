#include "RenderOptions.h"

#include "PluginParameters.h"
#include "PresetOption.h"
#include "RenderError.h"
#include "StepTimeline.h"
#include "TextNumbers.h"
#include "engine/ParameterFacts.h"
#include "io/BytePath.h"

#include <algorithm>
#include <cmath>

namespace
{
using OrvantiParameters::numSteps;

/** The item text of the step mode with this letter, in either case; empty for none. */
juce::String stepModeForLetter (juce::juce_wchar letter)
{
    for (int mode = 0; mode < OrvantiParameters::stepItems.size; ++mode)
        if (letterOf ((OrvantiParameters::Mode) mode) == juce::String::charToString (juce::CharacterFunctions::toUpperCase (letter)))
            return OrvantiParameters::stepItems.textOf (mode);

    return {};
}

void addPattern (RenderOptions& options, const juce::String& pattern)
{
    // Checked before the loop, so that pattern[i] stays inside the text for every step.
    if (pattern.length() != numSteps)
        throw RenderError ("--pattern needs " + juce::String (numSteps) + " letters, one per step (O Off, P Play, S Stutter); got " + juce::String (pattern.length()) + ": \"" + shownValue (pattern) + "\"");

    for (int i = 0; i < numSteps; ++i)
    {
        const auto mode = stepModeForLetter (pattern[i]);

        if (mode.isEmpty())
            throw RenderError ("--pattern letter " + juce::String (i + 1) + " is \"" + juce::String::charToString (pattern[i]) + "\"; valid letters: O (Off), P (Play), S (Stutter)");

        // Step IDs count from 1, the letters from 0: the third letter, at i = 2, sets step 3. A
        // later --set for the same step comes after this entry in the list and so is applied after
        // it.
        options.settings.emplace_back (OrvantiParameters::stepId (i + 1), mode);
    }
}

bool isInteger (double value) { return std::floor (value) >= value && std::floor (value) <= value; }

double numberArgument (const juce::String& option, const juce::String& text)
{
    const auto value = parseNumber (text);

    if (! value)
        throw RenderError (option + " needs a number, not \"" + shownValue (text) + "\"");

    // A number can parse and still be infinite; stopping it here lets callers do range checks and
    // arithmetic on a finite value.
    if (! std::isfinite (*value))
        throw RenderError (option + ": " + shownValue (text) + " is too large a number");

    return *value;
}

/** A whole number from `low` to `high`; `what` names it in the message ("a whole number of samples"). */
int wholeNumberArgument (const juce::String& option, const juce::String& text, int low, int high, const juce::String& what)
{
    const auto number = numberArgument (option, text);

    // The range is tested before the cast below, because converting a double that does not fit an
    // int is undefined. For --block-size, 1.5e2 passes as 150, while 0 and 2.5 are refused.
    if (number < low || number > high || ! isInteger (number))
        throw RenderError (option + " must be " + what + " from " + juce::String (low) + " to " + juce::String (high) + ", not " + shownValue (text));

    return (int) number;
}

/** "START:END" in seconds; either side may be left out ("30:", ":90"). */
RenderOptions::PlotRange plotRangeArgument (const juce::String& text)
{
    // Builds the error without throwing it, so that the three places that find bad form share one
    // message.
    const auto malformed = [&text]
    { return RenderError ("--plot-range needs START:END in seconds, for example 60:90, 60: or :90; got \"" + shownValue (text) + "\""); };

    // Needed because a text without a colon would otherwise split into itself and an empty end,
    // making "60" mean the same as "60:".
    if (! text.containsChar (':'))
        throw malformed();

    const auto startText = text.upToFirstOccurrenceOf (":", false, false).trim();
    const auto endText = text.fromFirstOccurrenceOf (":", false, false).trim();
    RenderOptions::PlotRange range;

    // An empty side keeps its default: ":90" starts at 0 s, and "30:" leaves the end unset, which
    // means the end of the render.
    if (startText.isNotEmpty())
    {
        const auto start = parseNumber (startText);

        if (! start || ! std::isfinite (*start))
            throw malformed();

        range.start = *start;
    }

    if (endText.isNotEmpty())
    {
        range.end = parseNumber (endText);

        if (! range.end || ! std::isfinite (*range.end))
            throw malformed();
    }

    // Equal ends are refused too, so "30:30" fails like "90:30", and a range that passes has a
    // length above zero. Whether it lies within the render cannot be known here.
    if (range.start < 0.0 || (range.end && *range.end <= range.start))
        throw RenderError ("--plot-range must start at 0 s or later and end after it starts; got \"" + shownValue (text) + "\"");

    return range;
}
} // namespace

RenderOptions parseRenderOptions (const std::vector<std::string>& bytes)
{
    // Options and their values are read as text; paths keep the bytes given.
    juce::StringArray arguments;

    for (const auto& argument : bytes)
        arguments.add (BytePath::isUtf8 (argument) ? juce::String::fromUTF8 (argument.data(), (int) argument.size()) : BytePath::shown (argument));

    RenderOptions options;
    std::vector<std::string> positional;
    juce::StringArray optionsBefore; // the option right before each file name, if any
    juce::StringArray given;         // the options given, before any --
    auto endOfOptions = false;

    for (int i = 0; i < arguments.size(); ++i)
    {
        const auto& argument = arguments[i];

        if (endOfOptions || argument == "--" || ! argument.startsWith ("-") || argument.length() == 1)
        {
            if (endOfOptions || argument != "--")
            {
                positional.push_back (bytes[(size_t) i]);
                optionsBefore.add (i > 0 && given.contains (arguments[i - 1]) && ! endOfOptions ? arguments[i - 1] : juce::String());
            }

            endOfOptions = endOfOptions || argument == "--";
            continue;
        }

        given.add (argument);

        const auto value = [&]() -> juce::String
        {
            if (i + 1 >= arguments.size())
                throw RenderError (shownValue (argument) + " needs a value (see --help)");

            return arguments[++i];
        };

        const auto path = [&]() -> std::string
        {
            value();
            return bytes[(size_t) i];
        };

        if (argument == "--help" || argument == "-h")
            options.showHelp = true;
        else if (argument == "--version")
            options.showVersion = true;
        else if (argument == "--list")
            options.listParameters = true;
        else if (argument == "--list-presets")
            options.listPresets = true;
        else if (argument == "--preset")
            options.preset = PresetOption::checkedName (value());
        else if (argument == "--demo")
            options.demo = true;
        else if (argument == "--demo-bars")
            options.demoBars = wholeNumberArgument (argument, value(), 1, 64, "a whole number");
        else if (argument == "--plugin")
            options.pluginPath = path();
        else if (argument == "--plot")
        {
            options.plotPath = path();

            if (! BytePath::hasExtension (options.plotPath, ".png"))
                throw RenderError ("--plot writes a PNG picture: its file name must end in .png, not \"" + shownValue (arguments[i]) + "\"");
        }
        else if (argument == "--plot-range")
            options.plotRange = plotRangeArgument (value());
        else if (argument == "--overwrite")
            options.overwrite = true;
        else if (argument == "--write-input")
            options.inputCopyPath = path();
        else if (argument == "--set")
        {
            const auto setting = value();
            const auto id = setting.upToFirstOccurrenceOf ("=", false, false).trim();

            if (! setting.containsChar ('=') || id.isEmpty())
                throw RenderError ("--set needs ID=TEXT, for example --set rate=1/8; got \"" + shownValue (setting) + "\"");

            options.settings.emplace_back (id, setting.fromFirstOccurrenceOf ("=", false, false).trim());
        }
        else if (argument == "--pattern")
            addPattern (options, value().trim());
        else if (argument == "--clock")
        {
            // The clock's own items, in any case: live or host.
            const auto clock = value();
            const auto& clockItems = OrvantiParameters::options[OrvantiParameters::clockOption].items;
            const auto item = clockItems.texts().indexOf (clock, true);

            if (item < 0)
                throw RenderError ("--clock must be live or host, not \"" + shownValue (arguments[i]) + "\"");

            options.settings.emplace_back ("clock", clockItems.textOf (item));
        }
        else if (argument == "--host-bpm")
        {
            const auto bpm = numberArgument (argument, value());

            if (bpm < 8.0 || bpm > 1000.0)
                throw RenderError ("--host-bpm must lie from 8 to 1000 BPM, not " + shownValue (arguments[i]));

            options.hostBpm = bpm;
        }
        else if (argument == "--start-ppq")
        {
            const auto ppq = numberArgument (argument, value());

            if (std::abs (ppq) >= 1.0e9)
                throw RenderError ("--start-ppq must lie between -1e9 and 1e9 quarter notes, not " + shownValue (arguments[i]));

            options.startPpq = ppq;
        }
        else if (argument == "--block-size")
            options.blockSize = wholeNumberArgument (argument, value(), 1, 65536, "a whole number of samples");
        else if (argument == "--tail")
            options.appendTail = true;
        else
            throw RenderError ("unknown option " + shownValue (argument) + " (see --help; a file whose name starts with - goes after --)");
    }

    if (options.showHelp || options.showVersion || options.listParameters || options.listPresets)
        return options;

    if (given.contains ("--plot-range") && options.plotPath.empty())
        throw RenderError ("--plot-range applies only with --plot PATH.png");

    if (given.contains ("--demo-bars") && ! options.demo)
        throw RenderError ("--demo-bars applies only with --demo");

    const auto expected = options.demo ? (size_t) 1 : (size_t) 2;
    const juce::StringArray flags { "--demo", "--overwrite", "--tail", "--list", "--list-presets", "--help", "-h" };

    // "--tail 3": the extra word is most likely a value given to a flag; a word
    // with a dot or a slash ("--overwrite a.wav b.wav c.wav") is a file name.
    for (size_t i = 0; positional.size() > expected && i < positional.size(); ++i)
        if (flags.contains (optionsBefore[(int) i]) && positional[i].find_first_of ("./") == std::string::npos)
            throw RenderError (optionsBefore[(int) i] + " takes no value; got \"" + shownValue (BytePath::shown (positional[i])) + "\" after it");

    if (positional.size() > expected)
        throw RenderError ("one file too many: \"" + shownValue (BytePath::shown (positional[expected])) + "\" (" + (options.demo ? "--demo takes one file, the output" : "give an input and an output file") + "; see --help)");

    if (positional.size() != expected)
        throw RenderError (options.demo ? "--demo takes one file, the output (see --help)"
                                        : "give an input and an output file, or --demo and an output file (see --help)");

    if (options.demo)
    {
        options.outputPath = positional[0];
    }
    else
    {
        options.inputPath = positional[0];
        options.outputPath = positional[1];
    }

    return options;
}

// The raw string is returned exactly as laid out here, line breaks included, and would end at the
// first closing parenthesis directly followed by a double quote. Defaults and limits are written
// out by hand, so a change to one in the code, such as the block size of 512 or the 4 demo bars,
// must be made here as well.
juce::String renderUsage()
{
    return R"(Renders audio through The Orvanti, loaded from its VST3 (or LV2) bundle as a host loads it.

Usage: orvanti-render [options] INPUT OUTPUT
       orvanti-render [options] --demo OUTPUT

INPUT is a WAV, AIFF(-C) or FLAC file, mono or stereo, known by its contents
whatever its name. It is read, rendered and written block by block, so any
length renders in the same small memory. The length present in the file
counts: a file shorter than its header says is refused as truncated. A WAV or
AIFF written to a pipe (a placeholder size, such as 0xFFFFFFFF, or a frame
count of 0) is read to the end of the file, and tags or padding after a FLAC
stream are ignored; the summary says so. Paths may hold any bytes (--plugin's
must be UTF-8); messages show bytes that are not UTF-8 as \xNN.

OUTPUT's extension chooses its format: .wav, .aif, .aiff or .flac. It has the
input's sample rate and length (--tail adds the plug-in's tail), and the
input's sample format where that format holds it, else the closest it holds:
32-bit integer becomes 32-bit float in WAV and 24-bit in AIFF and FLAC, float
becomes 24-bit in AIFF and FLAC, 8-bit becomes 16-bit in FLAC. The summary
line names the format written. The demo is 24-bit.

Integer samples are exact: an N-bit value v reads as v / 2^(N-1), and a sample
x is written as round (x * 2^(N-1)), ties to even, +1.0 as the largest value;
samples beyond full scale are clipped and counted. A dry render (--set mix=0)
of an integer file gives its samples back bit for bit.

Existing files are kept: a path that holds a file is refused unless
--overwrite is given. All outputs are written beside their paths first and put
in place only when all are complete; a file that appeared at a path meanwhile
is never replaced without --overwrite, and if one output cannot be placed,
the others are taken back. A replaced file keeps its permission bits but not
its hard links (they keep the old contents). A symbolic link is followed and
its target replaced. A folder, device, named pipe or socket is never written.
These rules hold for OUTPUT, --write-input and --plot alike. A render killed
outright (SIGKILL, a power cut) leaves its hidden temporary file
(.NAME.orvanti-HOST-BOOT-PID-START-RANDOM); the next render to that path
removes those of renders no longer running on this machine, and says so.

Options:
  --demo                 render the built-in guitar riff (48 kHz, 120 BPM) instead of a file
  --demo-bars N          length of the riff in bars (default 4)
  --write-input PATH     also write the input signal (for example the riff) as
                         an audio file, its format chosen as for OUTPUT
  --overwrite            replace files that exist at OUTPUT, --write-input and --plot
  --preset NAME          start from a factory preset (see --list-presets) instead of
                         the defaults; --set, --pattern and --clock adjust it,
                         wherever they stand
  --set ID=TEXT          set a parameter as the plug-in shows it, for example
                         --set rate=1/8 --set step3=Stutter --set tempo=100 --set mix=50
  --pattern LETTERS      the sixteen steps at once: O Off, P Play, S Stutter,
                         for example PPOSPOPSPPOSPPSS (the default pattern)
  --clock live|host      the plug-in's own clock (default) or a host transport
  --host-bpm BPM         tempo of the host transport (default 120)
  --start-ppq PPQ        where the host transport starts, in quarter notes (default 0)
  --block-size N         samples per processing block (default 512)
  --tail                 append the plug-in's tail (2 s) to the output
  --plot PATH.png        draw input and output with the step grid into a PNG (1600 x 640)
  --plot-range START:END plot only this part of the render, in seconds: 60:90,
                         60: (to the end) or :90 (default: all of it)
  --plugin PATH          the VST3 or LV2 bundle to load (default: this build's
                         VST3 bundle; installed, the first The Orvanti.vst3 in
                         ../lib/vst3 beside this program's real file,
                         ~/.vst3, /usr/local/lib/vst3, /usr/lib/vst3); an LV2
                         bundle renders stereo only
  --list                 list the parameters with their current texts and choices
                         (and the preset they start from)
  --list-presets         list the factory presets, each with what it does
  --help                 show this text
  --version              show the version
  --                     ends the options: what follows is a file name, even
                         one that starts with -

Numbers may be written plainly or with an exponent (120, 1.5e2, -1e6).

Exit code 0 on success; otherwise one line on stderr says what went wrong, and
no file is changed. Ctrl-C (SIGINT) or SIGTERM stops it, removes what it had
written and exits with 130 or 143.
)";
}
