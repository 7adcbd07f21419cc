#include "RenderTestSupport.h"

#include <gtest/gtest.h>

#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace RenderTest;

namespace
{
// The sine advances 0.05 radians per sample, alike on each channel, and peaks at 0.25, well below
// full scale. The default half second gives (int) (0.5 * 48000.0) = 24000 samples.
void writeTone (const juce::File& file, int numChannels, double seconds = 0.5)
{
    juce::AudioBuffer<float> tone (numChannels, (int) (seconds * 48000.0));

    for (int channel = 0; channel < numChannels; ++channel)
        for (int i = 0; i < tone.getNumSamples(); ++i)
            tone.setSample (channel, i, 0.25f * (float) std::sin (0.05 * i));

    writeWav (file, tone, 48000.0, 24);
}

// One accepted command line without its two file names, which the loop appends. Only the IDs
// listed in appliedAsShown are compared, so a row may leave out settings that do not matter to it.
struct ValidCase
{
    const char* name;
    juce::StringArray arguments;
    juce::StringArray appliedAsShown; // read back from the hosted plug-in
};

// One rejected command line. Each of messageParts must occur somewhere in stderr, in any order, so
// a row pins the facts of a message and not its whole wording.
struct RefusedCase
{
    const char* name;
    juce::StringArray arguments; // input "in.wav" and output "out.wav" are added unless the case names files
    juce::StringArray messageParts;
};
} // namespace

TEST (RenderSettings, ValidSettingsAreAppliedInThePluginsOwnTexts)
{
    // A pattern has one letter per step, in either case. In ppossoppssoopsps letter 3 is o, so
    // step3=Play shows that the later --set wins, while step4 keeps its s and reads Stutter.
    // Numbers are shown with two decimals: 33.333 comes back as 33.33.
    const ValidCase cases[] {
        { "a typical command line",
            { "--set", "rate=1/8", "--set", "step3=Stutter", "--set", "tempo=100", "--set", "mix=50" },
            { "rate=1/8", "step3=Stutter", "tempo=100.00", "mix=50.00" } },
        { "range ends and a value between grid points",
            { "--set", "tempo=240", "--set", "gate=10", "--set", "level=-24", "--set", "mix=33.333" },
            { "tempo=240.00", "gate=10.00", "level=-24.00", "mix=33.33" } },
        { "pattern shorthand, then one step set on its own",
            { "--pattern", "ppossoppssoopsps", "--set", "step3=Play" },
            { "step1=Play", "step3=Play", "step4=Stutter", "step7=Play", "step11=Off", "step16=Stutter" } },
        { "numbers with exponents",
            { "--set", "tempo=1e2", "--set", "mix=5E1", "--clock", "host", "--start-ppq", "1e6", "--host-bpm", "1.2e2" },
            { "tempo=100.00", "mix=50.00", "clock=Host" } },
        { "clock from --clock, and the last setting of a parameter wins",
            { "--clock", "host", "--set", "repeats=2 repeats", "--set", "repeats=8 repeats" },
            { "clock=Host", "repeats=8 repeats" } },
    };

    // Its destructor removes the folder, also when an ASSERT leaves the test early.
    const ScratchFolder scratch;
    // Longer than the few seconds that get a progress bar on a terminal; here
    // stderr is a file, so it must stay empty.
    writeTone (scratch.file ("in.wav"), 2, 6.0);

    for (const auto& c : cases)
    {
        // The assertions are shared by all rows, so each failure needs the row's name.
        SCOPED_TRACE (c.name);
        scratch.file ("out.wav").deleteFile();

        juce::StringArray arguments (c.arguments);
        arguments.addArray ({ "in.wav", "out.wav" });
        // The scratch folder becomes the child's working directory, which is why bare file names
        // are enough.
        const auto run = runRenderer (arguments, scratch.folder);

        ASSERT_EQ (run.exitCode, 0) << run.err;
        EXPECT_TRUE (run.err.isEmpty()) << run.err;
        EXPECT_TRUE (scratch.file ("out.wav").existsAsFile());

        // The first line of stdout holds the settings, split at blanks into tokens such as
        // rate=1/8. If the label "settings: " were absent there would be no tokens, and the lookup
        // below would fail and print the line.
        const auto settingsLine = run.out.upToFirstOccurrenceOf ("\n", false, false);
        juce::StringArray shown;
        shown.addTokens (settingsLine.fromFirstOccurrenceOf ("settings: ", false, false), " ", {});

        for (const auto& expected : c.appliedAsShown)
        {
            // The equals sign stays in the ID: "step1=" cannot match step11=Off, where plain
            // "step1" would.
            const auto id = expected.upToFirstOccurrenceOf ("=", true, false);
            const auto it = std::find_if (shown.begin(), shown.end(), [&id] (const juce::String& s)
                { return s.startsWith (id); });
            // The iterator is dereferenced next, so a missing ID must end the test here.
            ASSERT_NE (it, shown.end()) << "no " << id << " in: " << settingsLine;
            // Item texts with a blank ("8 repeats") are two tokens.
            const auto text = expected.contains (" ") ? *it + " " + *(it + 1) : *it;
            EXPECT_EQ (text, expected);
        }
    }
}

TEST (RenderSettings, BadSettingsAndFilesAreRefusedWithOneLineAndNoOutput)
{
    // Bounds are probed from just outside: tempo 241 against 240, level -24.5 against -24, host
    // tempo 7.9 against 8. 1e400 is beyond the largest double, about 1.8e308, and has a message of
    // its own. PPOS fails on its length; PPOSPOPSPPOSPPSX has the full 16 letters, so there the
    // message must name the last one.
    const RefusedCase cases[] {
        { "unknown parameter ID", { "--set", "speed=3" }, { "unknown parameter \"speed\"", "valid IDs", "step1", "tempo", "level" } },
        { "unknown item text", { "--set", "step3=Stuter" }, { "step3", "\"Stuter\"", "Off, Play, Stutter" } },
        { "item text in the wrong case", { "--set", "clock=host" }, { "clock", "\"host\"", "Live, Host" } },
        { "rate that is not an item", { "--set", "rate=1/12" }, { "rate", "1/4, 1/8, 1/16, 1/32" } },
        { "repeats without its word", { "--set", "repeats=4" }, { "repeats", "2 repeats, 3 repeats, 4 repeats, 8 repeats" } },
        { "number above its range", { "--set", "tempo=241" }, { "tempo", "out of range", "30.00 to 240.00" } },
        { "number below its range", { "--set", "level=-24.5" }, { "level", "out of range", "-24.00 to 6.00" } },
        { "text for a number", { "--set", "mix=loud" }, { "mix", "not a number", "0.00 to 100.00" } },
        { "number with a unit", { "--set", "gate=50%" }, { "gate", "not a number", "10.00 to 100.00" } },
        { "number in hexadecimal", { "--set", "tempo=0x10" }, { "tempo", "\"0x10\" is not a number" } },
        { "number too large for a double", { "--block-size", "1e400" }, { "--block-size: 1e400 is too large a number" } },
        { "start position out of range, in exponent form", { "--clock", "host", "--start-ppq", "-1e30" }, { "--start-ppq must lie between -1e9 and 1e9 quarter notes, not -1e30" } },
        { "a very long value, shortened", { "--set", "mix=" + juce::String::repeatedString ("9", 100000) }, { "mix: 9999999999", "... (100000 characters) is out of range" } },
        { "a value given to a flag", { "--tail", "3", "in.wav", "out.wav" }, { "--tail takes no value; got \"3\" after it" } },
        { "one file too many", { "in.wav", "out.wav", "more.wav" }, { "one file too many: \"more.wav\"" } },
        { "--demo-bars without --demo", { "--demo-bars", "2" }, { "--demo-bars applies only with --demo" } },
        { "a bad setting after good ones", { "--set", "tempo=100", "--set", "mix=200" }, { "mix", "out of range" } },
        { "--set without =", { "--set", "tempo" }, { "--set", "ID=TEXT" } },
        { "pattern too short", { "--pattern", "PPOS" }, { "--pattern", "16 letters" } },
        { "pattern with a wrong letter", { "--pattern", "PPOSPOPSPPOSPPSX" }, { "--pattern", "letter 16", "O (Off), P (Play), S (Stutter)" } },
        { "unknown clock", { "--clock", "midi" }, { "--clock", "live or host" } },
        { "host tempo without the host clock", { "--host-bpm", "128" }, { "--host-bpm", "--clock host" } },
        { "host tempo out of range", { "--clock", "host", "--host-bpm", "7.9" }, { "--host-bpm", "8 to 1000" } },
        { "block size zero", { "--block-size", "0" }, { "--block-size" } },
        { "unknown option", { "--wet" }, { "unknown option --wet" } },
        { "plot range without a plot", { "--plot-range", "1:2" }, { "--plot-range", "only with --plot" } },
        { "plot range that ends before it starts", { "--plot", "p.png", "--plot-range", "5:2" }, { "--plot-range", "end after it starts" } },
        { "missing input file", { "missing.wav", "out.wav" }, { "input file not found", "missing.wav" } },
        { "unreadable input", { "notes.wav", "out.wav" }, { "cannot read", "notes.wav" } },
        { "three channels", { "three.wav", "out.wav" }, { "3 channels", "mono and stereo" } },
        { "output into a missing folder", { "in.wav", "nowhere/out.wav" }, { "cannot write", "folder does not exist" } },
    };

    const ScratchFolder scratch;
    writeTone (scratch.file ("in.wav"), 2);
    writeTone (scratch.file ("three.wav"), 3);
    // Text under a .wav name: the file exists, so the error has to come from reading it and not
    // from finding it.
    scratch.file ("notes.wav").replaceWithText ("not audio\n");

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        scratch.file ("out.wav").deleteFile();

        juce::StringArray arguments (c.arguments);
        // A row that names its own files has one of these two outputs among its arguments. Adding
        // the pair again would give it too many files and so a different error.
        if (! arguments.contains ("out.wav") && ! arguments.contains ("nowhere/out.wav"))
            arguments.addArray ({ "in.wav", "out.wav" });

        const auto run = runRenderer (arguments, scratch.folder);

        // A child killed by a signal is reported as -1 and would pass this check too; the message
        // checks below tell a refusal from a crash.
        EXPECT_NE (run.exitCode, 0);
        // The final newline is trimmed first, so one that is still found means a second line. The
        // next check looks for that final newline in the untrimmed text.
        EXPECT_EQ (run.err.trimEnd().indexOfChar ('\n'), -1) << "one line: " << run.err;
        EXPECT_TRUE (run.err.endsWithChar ('\n'));

        for (const auto& part : c.messageParts)
            EXPECT_TRUE (run.err.contains (part)) << "\"" << part << "\" missing from: " << run.err;

        EXPECT_FALSE (scratch.file ("out.wav").exists()) << "nothing is rendered on an error";
        EXPECT_TRUE (run.out.isEmpty()) << run.out;
        // The row with 100000 nines needs this bound: echoed in full, its value alone would break
        // it.
        EXPECT_LT (run.err.length(), 400) << "long values are shortened";
    }
}

// --list shows the values the other options set; -- ends the options, so a
// file may start with a dash.
TEST (RenderSettings, ListShowsTheSettingsGivenAndDoubleDashEndsTheOptions)
{
    const ScratchFolder scratch;
    writeTone (scratch.file ("-take.wav"), 1);

    // No files are named, and the run must still succeed. The pattern's leading S makes step1
    // Stutter, and 1e2 is shown as 100.00; the values start in the tenth column.
    const auto list = runRenderer ({ "--set", "tempo=1e2", "--pattern", "SPPPPPPPPPPPPPPP", "--list" }, scratch.folder);
    ASSERT_EQ (list.exitCode, 0) << list.err;
    EXPECT_TRUE (list.out.startsWith ("step1    Stutter")) << list.out;
    // The newline in front ties the match to the start of a line.
    EXPECT_TRUE (list.out.contains ("\ntempo    100.00")) << list.out;

    const auto run = runRenderer ({ "--", "-take.wav", "-out.wav" }, scratch.folder);
    ASSERT_EQ (run.exitCode, 0) << run.err;
    EXPECT_TRUE (scratch.file ("-out.wav").existsAsFile());
    EXPECT_TRUE (run.out.contains ("steps (")) << run.out;
}

// What went wrong, in the terms the user gave it: the file too many, the
// range too short, the chunk the file could be read up to; and -- ends the
// options for every check, so "--demo-bars" after it is a file name.
TEST (RenderSettings, MessagesNameWhatTheUserCanActOn)
{
    const ScratchFolder scratch;
    writeTone (scratch.file ("in.wav"), 1, 10.0);
    ASSERT_TRUE (scratch.file ("in.wav").copyFileTo (scratch.file ("--demo-bars")));

    // A 3-byte LIST chunk without its pad byte: the data chunk's header comes one byte early.
    juce::MemoryOutputStream wav;
    wav.write ("RIFF", 4);
    wav.writeInt (4 + 24 + 11 + 8 + 4);
    wav.write ("WAVE", 4);
    wav.write ("fmt ", 4);
    wav.writeInt (16);
    wav.writeShort (1);
    wav.writeShort (1);
    wav.writeInt (48000);
    wav.writeInt (96000);
    wav.writeShort (2);
    wav.writeShort (16);
    wav.write ("LIST", 4);
    wav.writeInt (3);
    wav.write ("abc", 3);
    wav.write ("data", 4);
    wav.writeInt (4);
    wav.writeInt (0x7fff0001);
    scratch.file ("unpadded.wav").replaceWithData (wav.getData(), wav.getDataSize());

    const std::pair<juce::StringArray, juce::String> refused[] {
        { { "--overwrite", "in.wav", "out.wav", "more.wav" }, "one file too many: \"more.wav\"" },
        { { "--plot", "p.png", "--plot-range", "9.99999:", "in.wav", "out.wav" }, "--plot-range is shorter than one sample of this render (1/48000 s)" },
        { { "--plot", "p.png", "--plot-range", "0:1e-6", "in.wav", "out.wav" }, "--plot-range is shorter than one sample of this render (1/48000 s)" },
        { { "unpadded.wav", "out.wav" }, "damaged WAV file: it cannot be read past its 'LIST' chunk (at byte 36): the bytes at 48 are no chunk header" },
    };

    for (const auto& [arguments, message] : refused)
    {
        SCOPED_TRACE (arguments.joinIntoString (" "));
        const auto run = runRenderer (arguments, scratch.folder);
        EXPECT_EQ (run.exitCode, 1);
        EXPECT_TRUE (run.err.contains (message)) << run.err;
        EXPECT_FALSE (scratch.file ("out.wav").exists());
    }

    const auto run = runRenderer ({ "--", "--demo-bars", "out.wav" }, scratch.folder);
    ASSERT_EQ (run.exitCode, 0) << run.err;
    EXPECT_TRUE (run.out.contains ("out.wav: 10.00 s")) << run.out;
}

TEST (RenderSettings, BundleThatIsMissingOrNotAPluginIsAClearError)
{
    const ScratchFolder scratch;
    writeTone (scratch.file ("in.wav"), 1);
    // A folder laid out like a bundle but with no library in it, so it is found and the failure
    // has to come at loading.
    scratch.file ("Fake.vst3/Contents/x86_64-linux").createDirectory();

    // A later --plugin overrides the built bundle that runRenderer passes first.
    const std::pair<juce::String, juce::String> cases[] {
        { "/nonexistent/The Orvanti.vst3", "plug-in bundle not found" },
        { "Fake.vst3", "cannot load" },
    };

    for (const auto& [bundle, message] : cases)
    {
        const auto run = runRenderer ({ "--plugin", bundle, "in.wav", "out.wav" }, scratch.folder);
        EXPECT_NE (run.exitCode, 0);
        EXPECT_TRUE (run.err.contains (message)) << run.err;
        // Nothing is deleted between these rows, since no row may create the file.
        EXPECT_FALSE (scratch.file ("out.wav").exists());
    }
}

TEST (RenderSettings, NeverOverwritesTheInput)
{
    const ScratchFolder scratch;
    writeTone (scratch.file ("take.wav"), 2);
    // The path sub/../take.wav needs a real folder to pass through before the system can resolve
    // it.
    scratch.file ("sub").createDirectory();
    // The call is made on the target and given the link to create, so both links point at
    // take.wav.
    ASSERT_TRUE (scratch.file ("take.wav").createSymbolicLink (scratch.file ("link.wav"), false));
    ASSERT_TRUE (scratch.file ("take.wav").createSymbolicLink (scratch.file ("link.png"), false));
    const auto before = fileBytes (scratch.file ("take.wav"));
    // Two empty blocks would compare equal whatever happened. The tone holds 24000 * 2 * 3 =
    // 144000 data bytes, so this proves that it was written.
    ASSERT_GT (before.getSize(), 1000u);

    // The same file is reached by its name, by a detour, by its full path and through a link, then
    // through --plot and --write-input. In those last two rows out.wav is a different file, yet it
    // must not appear either.
    const juce::StringArray outputs[] {
        { "take.wav", "take.wav" },
        { "take.wav", "sub/../take.wav" },
        { "take.wav", scratch.file ("take.wav").getFullPathName() },
        { "take.wav", "link.wav" },
        { "take.wav", "out.wav", "--plot", "link.png" },
        { "take.wav", "out.wav", "--write-input", "./take.wav" },
    };

    for (const auto& arguments : outputs)
    {
        SCOPED_TRACE (arguments.joinIntoString (" "));
        juce::StringArray withOverwrite (arguments);
        withOverwrite.add ("--overwrite"); // even asked to replace files, it keeps the input
        const auto run = runRenderer (withOverwrite, scratch.folder);

        EXPECT_NE (run.exitCode, 0);
        EXPECT_TRUE (run.err.contains ("overwrite the input")) << run.err;
        // The input is not written anew between rows, so one snapshot serves them all.
        EXPECT_EQ (fileBytes (scratch.file ("take.wav")), before);
        EXPECT_FALSE (scratch.file ("out.wav").exists());
    }
}

// On a terminal 40 columns wide the bar is redrawn in place within 39 of them,
// so it never wraps, and it runs to 100 % over the whole render.
TEST (RenderProgress, BarFitsANarrowTerminalAndRunsToTheEnd)
{
    const ScratchFolder scratch;
    writeTone (scratch.file ("in.wav"), 2, 10.0);

    const std::string program = ORVANTI_RENDER_PATH, bundle = ORVANTI_BUNDLE_PATH;
    const auto folder = scratch.folder.getFullPathName().toStdString();
    // Holds pointers into program and bundle, which must therefore stay alive and unchanged. execv
    // needs the closing nullptr.
    std::vector<const char*> argv { program.c_str(), "--plugin", bundle.c_str(), "in.wav", "out.wav", nullptr };

    int terminal = -1;
    winsize size {};
    size.ws_col = 40;
    size.ws_row = 10;
    // The child gets the new terminal as its stdin, stdout and stderr, already 40 columns wide;
    // the parent gets the other end in `terminal`.
    const auto pid = forkpty (&terminal, nullptr, nullptr, &size);
    ASSERT_GE (pid, 0);

    if (pid == 0)
    {
        if (chdir (folder.c_str()) == 0)
            execv (argv[0], const_cast<char* const*> (argv.data()));

        // Reached only when chdir or execv failed. _exit skips the exit handlers and buffers
        // copied from the test program, and 127 fails the status check below.
        _exit (127);
    }

    std::string screen;
    char buffer[4096];

    // Reading comes before waitpid: a child that fills the terminal's buffer would block and never
    // exit. Once the child's end closes, Linux reports an error instead of end of file, so both 0
    // and -1 end the loop.
    for (ssize_t count; (count = read (terminal, buffer, sizeof (buffer))) > 0;)
        screen.append (buffer, (size_t) count);

    close (terminal);
    int status = 0;
    waitpid (pid, &status, 0);
    ASSERT_TRUE (WIFEXITED (status) && WEXITSTATUS (status) == 0) << screen;

    // Each redraw starts with a carriage return and ends by clearing the line's rest.
    const auto text = juce::String (screen);
    juce::StringArray redraws;
    // Cuts at the last carriage return followed directly by a clear, which wipes the bar, so later
    // output is not taken for a redraw.
    redraws.addTokens (text.upToLastOccurrenceOf ("\r\033[K", false, false), "\r", {});
    // The text before the first carriage return is an empty token when the bar comes first.
    redraws.removeEmptyStrings();
    ASSERT_FALSE (redraws.isEmpty()) << screen;

    for (const auto& redraw : redraws)
    {
        // The clear sequence takes up no columns, so it is cut off before the length is measured.
        const auto line = redraw.upToFirstOccurrenceOf ("\033[K", false, false);
        EXPECT_TRUE (line.startsWith ("rendering")) << line;
        EXPECT_LE (line.length(), 39) << line;
        EXPECT_FALSE (line.containsChar ('\n')) << line;
    }

    EXPECT_TRUE (redraws[redraws.size() - 1].contains ("] 100%")) << redraws[redraws.size() - 1];
}
