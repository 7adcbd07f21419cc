#pragma once

// The Standalone app as a user runs it: a process of its own with its own
// home folder, its window on the X display, and, for the audio tests, a JACK
// dummy server and a JACK client that plays into the app and records it.

#include "support/FormatTestSupport.h"

#include <jack/jack.h>

#include <atomic>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

/** A program started with extra environment variables ("NAME=value"; a bare
    "NAME" removes one), ended by its process id. */
class ChildProcessWithId
{
public:
    ChildProcessWithId (const std::vector<std::string>& command, const std::vector<std::string>& environment, const juce::File& log);
    ~ChildProcessWithId(); // kills the process if it still runs

    bool isRunning();

    /** Waits up to timeoutMs for the process to end; its wait status, or nothing. */
    std::optional<int> waitForExit (int timeoutMs);

    /** Sends a signal, then waits as waitForExit does. */
    std::optional<int> signalAndWait (int signal, int timeoutMs);

    pid_t id() const { return pid; }

private:
    pid_t pid = -1;
    std::optional<int> status;
};

/** True if a wait status says the process returned 0 from main. */
bool exitedCleanly (int status);

/** A new empty folder, deleted with everything in it. */
class TemporaryFolder
{
public:
    TemporaryFolder();
    ~TemporaryFolder() { folder.deleteRecursively(); }

    const juce::File& get() const { return folder; }

private:
    juce::File folder;
};

//==============================================================================
/** The app's window around the editor: JUCE's title bar, a one-pixel border,
    and, while the input is muted, JUCE's "Audio input is muted" banner above
    the editor. */
namespace StandaloneWindow
{
constexpr int editorWidth = 880, editorHeight = 510, titleBarHeight = 26, border = 1, mutedBannerHeight = 30;
constexpr int width = editorWidth + 2 * border, height = editorHeight + titleBarHeight + 2 * border;
} // namespace StandaloneWindow

/** The app, started with HOME set to a fresh folder that the session owns. */
class StandaloneSession
{
public:
    /** jackServer: the JACK server the app should use; empty for none. */
    explicit StandaloneSession (const juce::String& jackServer = {});

    juce::File settingsFile() const;

    /** Writes the settings file before start(), as an earlier run of the app would. */
    void writeSettings (const juce::String& xml);
    void writeSettings (const juce::MemoryBlock& bytes);

    /** What the app has printed so far (standard output and error). */
    juce::String log() const;

    /** How the app is started: its arguments, extra environment variables (as
        ChildProcessWithId takes them), and a command it runs under (setpriv). */
    struct Launch
    {
        std::vector<std::string> arguments = {}, environment = {}, runUnder = {};
    };

    void start (const Launch& launch);
    void start();

    const juce::File& homeFolder() const { return home.get(); }

    /** The app's window (X id), once it shows, within timeoutMs; 0 if it does not. */
    unsigned long waitForWindow (int timeoutMs);

    /** Width and height of an X window. */
    static std::pair<int, int> windowSize (unsigned long window);

    /** Clicks at a point of a window, in its own coordinates. */
    static void click (unsigned long window, int x, int y);

    /** Gives a window the keyboard and presses Return. */
    static void pressReturn (unsigned long window);

    ChildProcessWithId& process() { return *app; }

    /** The lines of a log that name `text`. */
    static juce::StringArray linesNaming (const juce::String& log, const juce::String& text)
    {
        juce::StringArray lines;
        for (const auto& line : juce::StringArray::fromLines (log))
            if (line.contains (text))
                lines.add (line);
        return lines;
    }

private:
    juce::File logFile() const;

    TemporaryFolder home;
    juce::String jackServer;
    std::unique_ptr<ChildProcessWithId> app;
};

//==============================================================================
/** The plug-in's state as the app saves it. */
namespace StandaloneState
{
/** The plug-in's state block, through the VST3, at its defaults or with a tempo of 150. */
juce::MemoryBlock pluginBlock (bool changed);

/** The state tree of a block as the settings file holds it (base64). */
std::unique_ptr<juce::XmlElement> stateTree (const juce::String& base64);
} // namespace StandaloneState

//==============================================================================
/** A JACK dummy server of a unique name, started for a test and ended by its id. */
class JackDummyServer
{
public:
    JackDummyServer (double sampleRate, int blockSize);

    /** Stops the server with SIGTERM, so that it leaves JACK's registry of
        servers; a killed server keeps its slot, and JACK has only a few. */
    ~JackDummyServer();

    const juce::String& name() const { return serverName; }

    /** Whether a client can connect within timeoutMs. */
    bool waitUntilReady (int timeoutMs);

private:
    juce::String serverName;
    TemporaryFolder logFolder;
    ChildProcessWithId server;
};

//==============================================================================
/** A JACK client that plays the test input into a client's inputs and records
    that client's outputs. */
class JackLoopback
{
public:
    JackLoopback (const juce::String& server, int maxRecordedSamples);
    ~JackLoopback();

    bool isOpen() const { return client != nullptr; }

    /** Connects to the client's "in_1", "in_2", "out_1" and "out_2" once they exist, within timeoutMs. */
    bool connectTo (const juce::String& otherClient, int timeoutMs);

    /** Records the next numSamples and returns them (empty if JACK stopped delivering). */
    FormatTestSupport::Recording record (int numSamples, int timeoutMs);

private:
    static int process (jack_nframes_t numFrames, void* self);

    jack_client_t* client = nullptr;
    jack_port_t* outputs[2] {};
    jack_port_t* inputs[2] {};

    std::vector<float> recorded[2];
    std::atomic<int> recordedCount { 0 };
    std::atomic<int> wanted { 0 };
    juce::int64 fedSamples = 0; // the JACK thread's alone
};
