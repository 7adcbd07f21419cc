#include "StandaloneSession.h"
#include "support/HostedVst3.h"
#include "support/ParameterSetting.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace
{
using Clock = std::chrono::steady_clock;

/** Polls `done` every 20 ms until it holds or timeoutMs pass. */
template <typename Condition>
bool waitFor (int timeoutMs, Condition done)
{
    // A steady clock, so a change of the system time cannot stretch or cut the wait.
    const auto deadline = Clock::now() + std::chrono::milliseconds (timeoutMs);
    for (;;)
    {
        // Tested before the deadline, so the condition is checked at least once even with a
        // timeout of 0; isRunning() relies on that.
        if (done())
            return true;
        if (Clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for (std::chrono::milliseconds (20));
    }
}

/** What a command prints on its standard output. */
juce::String outputOf (const juce::String& command)
{
    // Stays empty if the command cannot be started or prints nothing; its exit code is not
    // reported. Lines longer than the buffer arrive in pieces and are joined again here.
    juce::String text;
    if (std::FILE* pipe = popen (command.toRawUTF8(), "r"))
    {
        char buffer[512];
        while (std::fgets (buffer, sizeof (buffer), pipe) != nullptr)
            text << buffer;
        pclose (pipe);
    }
    return text;
}
} // namespace

//==============================================================================
ChildProcessWithId::ChildProcessWithId (const std::vector<std::string>& command, const std::vector<std::string>& environment, const juce::File& log)
{
    std::vector<std::string> variables;
    for (char** v = environ; *v != nullptr; ++v)
    {
        const std::string variable (*v);
        const auto name = variable.substr (0, variable.find ('=') + 1);
        bool replaced = false;
        for (const auto& e : environment)
            replaced = replaced || e.rfind (name, 0) == 0 || e + "=" == name;
        if (! replaced)
            variables.push_back (variable);
    }
    for (const auto& e : environment)
        if (e.find ('=') != std::string::npos)
            variables.push_back (e);

    std::vector<char*> argv, envp;
    for (const auto& a : command)
        argv.push_back (const_cast<char*> (a.c_str()));
    argv.push_back (nullptr);
    for (const auto& v : variables)
        envp.push_back (const_cast<char*> (v.c_str()));
    envp.push_back (nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init (&actions);
    posix_spawn_file_actions_addopen (&actions, STDOUT_FILENO, log.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    posix_spawn_file_actions_adddup2 (&actions, STDOUT_FILENO, STDERR_FILENO);

    if (posix_spawnp (&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0)
    {
        ADD_FAILURE() << "cannot start " << command[0];
        pid = -1;
    }
    posix_spawn_file_actions_destroy (&actions);
}

ChildProcessWithId::~ChildProcessWithId()
{
    // SIGKILL cannot be caught or ignored, and the wait afterwards collects the child so that no
    // zombie is left.
    if (isRunning())
        signalAndWait (SIGKILL, 5000);
}

bool ChildProcessWithId::isRunning()
{
    // Not a mere query: if the child has just ended, this collects it and stores its status for
    // later calls.
    return pid > 0 && ! waitForExit (0).has_value();
}

std::optional<int> ChildProcessWithId::waitForExit (int timeoutMs)
{
    // Once waitpid has collected the child, its number may go to another process, so the stored
    // status is returned from then on. After a failed start there is none, and the result is
    // empty.
    if (pid <= 0 || status.has_value())
        return status;

    waitFor (timeoutMs, [this]
        {
                 // WNOHANG makes waitpid return 0 while the child still runs. What is stored is
                 // the raw wait status, to be read with the W... macros, not an exit code.
                 int s = 0;
                 if (waitpid (pid, &s, WNOHANG) == pid)
                     status = s;
                 return status.has_value(); });
    return status;
}

std::optional<int> ChildProcessWithId::signalAndWait (int signal, int timeoutMs)
{
    // No signal is sent after the child has been collected, as its number may by then belong to
    // another process.
    if (pid > 0 && ! status.has_value())
        kill (pid, signal);
    return waitForExit (timeoutMs);
}

bool exitedCleanly (int status)
{
    // Death by a signal does not count: after SIGTERM the app has to handle the signal and exit
    // with 0 by itself.
    return WIFEXITED (status) && WEXITSTATUS (status) == 0;
}

TemporaryFolder::TemporaryFolder()
    : folder (juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("orvanti-test-", ""))
{
    folder.createDirectory();
}

//==============================================================================
StandaloneSession::StandaloneSession (const juce::String& server)
    : jackServer (server)
{
}

juce::File StandaloneSession::settingsFile() const
{
    // Lies below the folder that start() passes as HOME.
    return home.get().getChildFile (".config/The Orvanti.settings");
}

void StandaloneSession::writeSettings (const juce::String& xml)
{
    // The app has not run in a new home yet, so .config may not be there.
    settingsFile().getParentDirectory().createDirectory();
    settingsFile().replaceWithText (xml);
}

void StandaloneSession::writeSettings (const juce::MemoryBlock& bytes)
{
    settingsFile().getParentDirectory().createDirectory();
    // replaceWithData deletes the file when given no bytes.
    settingsFile().deleteFile();
    // When `bytes` is empty, this is what leaves an empty file rather than none.
    settingsFile().create();
    settingsFile().appendData (bytes.getData(), bytes.getSize());
}

juce::String StandaloneSession::log() const
{
    return logFile().loadFileAsString();
}

juce::File StandaloneSession::logFile() const
{
    return home.get().getChildFile ("app.log");
}

void StandaloneSession::start()
{
    start (Launch {});
}

void StandaloneSession::start (const Launch& launch)
{
    std::vector<std::string> environment { "HOME=" + home.get().getFullPathName().toStdString() };
    if (jackServer.isNotEmpty())
        environment.push_back ("JACK_DEFAULT_SERVER=" + jackServer.toStdString());
    // Never start a JACK server of its own: without one the app has no device.
    environment.push_back ("JACK_NO_START_SERVER=1");
    // A user's desktop locale, in which the XML reader skips more than ASCII space.
    environment.push_back ("LC_ALL=C.UTF-8");
    environment.insert (environment.end(), launch.environment.begin(), launch.environment.end());

    auto command = launch.runUnder;
    command.push_back (ORVANTI_STANDALONE_APP);
    command.insert (command.end(), launch.arguments.begin(), launch.arguments.end());
    app = std::make_unique<ChildProcessWithId> (command, environment, logFile());
}

unsigned long StandaloneSession::waitForWindow (int timeoutMs)
{
    // Once mapped: JUCE names the window before it sizes it around the editor.
    unsigned long window = 0;
    // start() must have been called, as the search goes by the app's process id. The anchored name
    // leaves out windows whose title only contains it, and errors are dropped because a search may
    // simply find nothing yet.
    const auto command = "xdotool search --onlyvisible --pid " + juce::String (app->id()) + " --name '^The Orvanti$' 2>/dev/null";
    waitFor (timeoutMs, [&]
        {
                 // Reads the first number printed, or 0 from empty output. An app that has exited
                 // ends the wait early, so 0 means either no window in time or no app any more.
                 window = (unsigned long) outputOf (command).getLargeIntValue();
                 return window != 0 || ! app->isRunning(); });
    return window;
}

std::pair<int, int> StandaloneSession::windowSize (unsigned long window)
{
    // "WIDTH=882\nHEIGHT=538\n..."
    const auto lines = juce::StringArray::fromLines (outputOf ("xdotool getwindowgeometry --shell " + juce::String (window)));
    // A size whose line is missing stays 0, for instance when the window has gone.
    int width = 0, height = 0;
    for (const auto& line : lines)
    {
        if (line.startsWith ("WIDTH="))
            width = line.fromFirstOccurrenceOf ("=", false, false).getIntValue();
        if (line.startsWith ("HEIGHT="))
            height = line.fromFirstOccurrenceOf ("=", false, false).getIntValue();
    }
    return { width, height };
}

// x and y count from the window's top left corner. The call returns once xdotool has finished,
// after the click has been sent.
void StandaloneSession::click (unsigned long window, int x, int y)
{
    // The pointer rests on the spot before the click, as a hand's does: a click
    // in the same instant as the move can reach a window just mapped before it
    // takes input, and is lost.
    outputOf ("xdotool mousemove --window " + juce::String (window) + " " + juce::String (x) + " " + juce::String (y) + " sleep 0.25 click 1");
}

void StandaloneSession::pressReturn (unsigned long window)
{
    outputOf ("xdotool windowfocus --sync " + juce::String (window) + " sleep 0.25 key Return");
}

//==============================================================================
juce::MemoryBlock StandaloneState::pluginBlock (bool changed)
{
    auto vst3 = HostedVst3::create();
    if (vst3 == nullptr)
    {
        ADD_FAILURE() << "cannot load the VST3";
        return {};
    }
    if (changed)
        TestSupport::setInOwnUnits (*vst3, "tempo", 150.0);
    return FormatTestSupport::processorBlock (*vst3);
}

std::unique_ptr<juce::XmlElement> StandaloneState::stateTree (const juce::String& base64)
{
    juce::MemoryBlock block;
    if (! block.fromBase64Encoding (base64))
        return {};
    return juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize());
}

//==============================================================================
namespace
{
// One name per build folder: the JACK tests run one at a time, and should a
// server ever die without leaving JACK's registry, the next one of that name
// takes its slot over instead of using up another.
juce::String uniqueServerName()
{
    const auto executable = juce::File::getSpecialLocation (juce::File::currentExecutableFile);
    // The hash turns the path into a short name without slashes, and it is the same on every run
    // from the same place.
    return "orvanti-test-" + juce::String::toHexString (executable.getFullPathName().hashCode64());
}

jack_client_t* openClient (const juce::String& server, const char* name)
{
    jack_status_t status {};
    // JackServerName makes JACK read the extra argument as the server's name. With
    // JackNoStartServer a missing server gives a null client instead of a new server, which
    // waitUntilReady() depends on for its probing.
    return jack_client_open (name, (jack_options_t) (JackNoStartServer | JackServerName), &status, server.toRawUTF8());
}
} // namespace

// The command reads serverName and the log path reads logFolder, so both members must be declared
// before `server`: members are initialised in order of declaration.
JackDummyServer::JackDummyServer (double sampleRate, int blockSize)
    : serverName (uniqueServerName())
    , server ({ "jackd", "--no-realtime", "-n", serverName.toStdString(), "-d", "dummy", "-r", std::to_string ((int) sampleRate), "-p", std::to_string (blockSize) },
          {},
          logFolder.get().getChildFile ("jackd.log"))
{
}

JackDummyServer::~JackDummyServer()
{
    // SIGTERM comes first so that jackd can leave the registry; the ChildProcessWithId destructor
    // alone would kill it outright.
    if (server.isRunning() && ! server.signalAndWait (SIGTERM, 5000).has_value())
        server.signalAndWait (SIGKILL, 5000);
}

bool JackDummyServer::waitUntilReady (int timeoutMs)
{
    // The condition also holds once the server has died, to end the wait early; the isRunning() at
    // the end turns that case into false.
    return waitFor (timeoutMs, [this]
               {
                        if (auto* probe = openClient (serverName, "orvanti-probe"))
                        {
                            jack_client_close (probe);
                            return true;
                        }
                        return ! server.isRunning(); })
           && server.isRunning();
}

//==============================================================================
JackLoopback::JackLoopback (const juce::String& server, int maxRecordedSamples)
    : client (openClient (server, "orvanti-loopback"))
{
    if (client == nullptr)
        return;

    // Sized before activation, so that the JACK thread never has to allocate and has room from its
    // first call.
    for (auto& r : recorded)
        r.resize ((size_t) maxRecordedSamples);

    for (int c = 0; c < 2; ++c)
    {
        const auto n = std::to_string (c + 1);
        outputs[c] = jack_port_register (client, ("out_" + n).c_str(), JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0);
        inputs[c] = jack_port_register (client, ("in_" + n).c_str(), JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
    }
    // JACK may call process() as soon as the client is active, so the buffers, ports and callback
    // must all be in place by then.
    jack_set_process_callback (client, process, this);
    jack_activate (client);
}

JackLoopback::~JackLoopback()
{
    if (client != nullptr)
    {
        // Stops the callbacks before the client and the buffers they use go away.
        jack_deactivate (client);
        jack_client_close (client);
    }
}

int JackLoopback::process (jack_nframes_t numFrames, void* self)
{
    auto& loopback = *static_cast<JackLoopback*> (self);

    // Input is fed in every period, recording or not. fedSamples carries the position on, so the
    // signal runs without a break across periods and from one recording to the next.
    for (int c = 0; c < 2; ++c)
    {
        auto* out = static_cast<float*> (jack_port_get_buffer (loopback.outputs[c], numFrames));
        for (jack_nframes_t i = 0; i < numFrames; ++i)
            out[i] = FormatTestSupport::inputSample (c, loopback.fedSamples + (juce::int64) i);
    }
    loopback.fedSamples += numFrames;

    const auto count = loopback.recordedCount.load();
    // Takes no more than is still wanted: for 1000 samples in periods of 256 it takes 256 three
    // times, then 232, then 0. It is negative, and nothing is taken, while `wanted` is back at 0
    // with the old count still standing.
    const auto take = std::min ((int) numFrames, loopback.wanted.load() - count);
    if (take > 0)
    {
        for (int c = 0; c < 2; ++c)
        {
            const auto* in = static_cast<const float*> (jack_port_get_buffer (loopback.inputs[c], numFrames));
            std::copy (in, in + take, loopback.recorded[c].begin() + count);
        }
        // Stored after the copy, so that a reader who sees the new count finds the samples in
        // place.
        loopback.recordedCount.store (count + take);
    }
    return 0;
}

bool JackLoopback::connectTo (const juce::String& other, int timeoutMs)
{
    // Asked of JACK rather than assumed, since JACK may alter a client's name that is already
    // taken.
    const auto own = juce::String (jack_get_client_name (client)) + ":";
    return waitFor (timeoutMs, [&]
        {
                        for (int c = 1; c <= 2; ++c)
                        {
                            const auto n = juce::String (c);
                            const auto toApp = jack_connect (client, (own + "out_" + n).toRawUTF8(), (other + ":in_" + n).toRawUTF8());
                            const auto fromApp = jack_connect (client, (other + ":out_" + n).toRawUTF8(), (own + "in_" + n).toRawUTF8());
                            // Each try goes through both channels again. A connection made by an
                            // earlier try reports EEXIST, which counts as success; any other error
                            // means that a port is not there yet, and the wait goes on.
                            if ((toApp != 0 && toApp != EEXIST) || (fromApp != 0 && fromApp != EEXIST))
                                return false;
                        }
                        return true; });
}

FormatTestSupport::Recording JackLoopback::record (int numSamples, int timeoutMs)
{
    // Limited to the buffers' size, because process() writes up to `wanted` samples without
    // checking it again.
    numSamples = std::min (numSamples, (int) recorded[0].size());
    wanted = 0; // the JACK thread records nothing until the count is back at 0
    recordedCount = 0;
    wanted = numSamples;

    FormatTestSupport::Recording r;
    // Too few samples in time give an empty recording, not a partial one, so callers can tell by
    // its size.
    if (! waitFor (timeoutMs, [&]
            { return recordedCount.load() >= numSamples; }))
        return r;

    // The count has reached `wanted`, so process() takes nothing more and the buffers keep still
    // while they are copied.
    for (size_t c = 0; c < 2; ++c)
        r.channels[c].assign (recorded[c].begin(), recorded[c].begin() + numSamples);
    return r;
}
