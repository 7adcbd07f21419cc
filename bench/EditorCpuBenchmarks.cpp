// CPU of an open editor, on a real window of the X display named by DISPLAY
// (bench/editor-cpu.sh starts a virtual one), while a stand-in for the audio
// thread publishes the live status the way the engine does. Each iteration is
// one second of the message loop; the counters give the editor process's CPU
// and, when ORVANTI_XSERVER_PID names it, the X server's, in percent of a core.

#include "editor/OrvantiEditor.h"
#include "engine/ParameterFacts.h"
#include "plugin/OrvantiProcessor.h"
#include "support/MessageLoop.h"
#include "support/ProcessorInternals.h"

#include <X11/Xlib.h>
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <memory>
#include <mutex>
#include <sstream>
#include <thread>

namespace
{
double processCpuSeconds()
{
    timespec t {};
    clock_gettime (CLOCK_PROCESS_CPUTIME_ID, &t);
    return (double) t.tv_sec + (double) t.tv_nsec * 1.0e-9;
}

/** User and system time of another process, from /proc (in clock ticks). */
double otherProcessCpuSeconds (long pid)
{
    std::ifstream stat ("/proc/" + std::to_string (pid) + "/stat");
    std::string line;
    std::getline (stat, line);

    // The fields after the command name, which is in parentheses.
    std::istringstream fields (line.substr (line.rfind (')') + 2));
    std::string field;
    double ticks = 0.0;

    for (int i = 3; fields >> field && i <= 15; ++i)
        if (i == 14 || i == 15)
            ticks += std::stod (field);

    return ticks / (double) sysconf (_SC_CLK_TCK);
}

/** The message loop as a host runs it: asleep until the next event. (The tests'
    pumpMessages polls every millisecond, which would cost more than the editor.) */
void runMessageLoop (double seconds)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration_cast<std::chrono::steady_clock::duration> (std::chrono::duration<double> (seconds));

    // JUCE's timers wake the loop (the editor's twenty times a second, the
    // window's refresh timer while it has something to paint); one more at the
    // end, for a window that asks for nothing, which would otherwise sleep on.
    juce::Timer::callAfterDelay ((int) std::ceil (seconds * 1000.0) + 20, [] {}); // a timer may fire a little early

    while (std::chrono::steady_clock::now() < end)
        juce::detail::dispatchNextMessageOnSystemQueue (false);
}

long xServerPid()
{
    const auto* pid = std::getenv ("ORVANTI_XSERVER_PID");
    return pid != nullptr ? std::atol (pid) : 0;
}

/** Publishes the status as the engine does: the step moves on at the step
    rate, the tempo and the running flag stay. Sleeps between steps. */
class StatusWriter
{
public:
    StatusWriter (OrvantiProcessor& p, double stepsPerSecond, float bpm)
        : status (ProcessorInternals::liveStatus (p))
    {
        status.currentBpm.store (bpm);
        status.currentStep.store (0);
        status.clockRunning.store (true);

        thread = std::thread ([this, stepsPerSecond]
            {
                const auto start = std::chrono::steady_clock::now();
                std::unique_lock<std::mutex> lock (mutex);

                for (long n = 1;; ++n)
                {
                    const auto next = start + std::chrono::duration_cast<std::chrono::steady_clock::duration> (std::chrono::duration<double> ((double) n / stepsPerSecond));

                    if (wake.wait_until (lock, next, [this] { return stopping; }))
                        return;

                    status.currentStep.store ((int) (n % OrvantiParameters::numSteps), std::memory_order_relaxed);
                } });
    }

    ~StatusWriter()
    {
        {
            const std::lock_guard<std::mutex> lock (mutex);
            stopping = true;
        }
        wake.notify_one();
        thread.join();
        status.clockRunning.store (false);
        status.currentStep.store (-1);
    }

private:
    LiveStatus& status;
    std::mutex mutex;
    std::condition_variable wake;
    bool stopping = false;
    std::thread thread;
};

void openEditorFor (benchmark::State& state, double stepsPerSecond, float bpm)
{
    OrvantiProcessor processor;
    const std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditorIfNeeded());
    editor->setTopLeftPosition (40, 40);
    editor->addToDesktop (0);
    editor->setVisible (true);

    std::unique_ptr<StatusWriter> writer;
    if (stepsPerSecond > 0.0)
        writer = std::make_unique<StatusWriter> (processor, stepsPerSecond, bpm);

    // Let the window appear and settle before measuring.
    runMessageLoop (0.5);

    const auto server = xServerPid();
    double editorCpu = 0.0, serverCpu = 0.0, wall = 0.0;

    for (auto _ : state)
    {
        const auto cpu0 = processCpuSeconds();
        const auto server0 = server != 0 ? otherProcessCpuSeconds (server) : 0.0;
        const auto wall0 = std::chrono::steady_clock::now();

        runMessageLoop (1.0);

        wall += std::chrono::duration<double> (std::chrono::steady_clock::now() - wall0).count();
        editorCpu += processCpuSeconds() - cpu0;
        serverCpu += server != 0 ? otherProcessCpuSeconds (server) - server0 : 0.0;
    }

    state.counters["editor_cpu_%"] = 100.0 * editorCpu / wall;
    if (server != 0)
        state.counters["xserver_cpu_%"] = 100.0 * serverCpu / wall;
}

/** The framework's own floor: an empty component of the editor's size in a
    window (JUCE's Linux window runs a refresh timer of its own). */
void emptyWindow (benchmark::State& state)
{
    juce::Component window;
    window.setSize (880, 510);
    window.setTopLeftPosition (40, 40);
    window.addToDesktop (0);
    window.setVisible (true);
    runMessageLoop (0.5);

    double cpu = 0.0, wall = 0.0;

    for (auto _ : state)
    {
        const auto cpu0 = processCpuSeconds();
        const auto wall0 = std::chrono::steady_clock::now();
        runMessageLoop (1.0);
        wall += std::chrono::duration<double> (std::chrono::steady_clock::now() - wall0).count();
        cpu += processCpuSeconds() - cpu0;
    }

    state.counters["editor_cpu_%"] = 100.0 * cpu / wall;
}

void atRest (benchmark::State& state) { openEditorFor (state, 0.0, 120.0f); }

// Steps per second: four per beat at 1/16, eight at 1/32.
void running1_16At120 (benchmark::State& state) { openEditorFor (state, 120.0 / 60.0 * 4.0, 120.0f); }

void running1_32At300 (benchmark::State& state) { openEditorFor (state, 300.0 / 60.0 * 8.0, 300.0f); }
} // namespace

/** One tick of the editor's timer alone, called directly, with nothing changed:
    what the editor itself spends twenty times a second at rest. */
void timerTickAtRest (benchmark::State& state)
{
    OrvantiProcessor processor;
    const std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditorIfNeeded());
    auto& orvantiEditor = dynamic_cast<OrvantiEditor&> (*editor);

    for (auto _ : state)
        orvantiEditor.timerCallback();
}

BENCHMARK (emptyWindow)->Name ("Framework/EmptyWindow")->Iterations (10)->UseRealTime()->Unit (benchmark::kMillisecond);
BENCHMARK (atRest)->Name ("Editor/AtRest")->Iterations (10)->UseRealTime()->Unit (benchmark::kMillisecond);
BENCHMARK (running1_16At120)->Name ("Editor/Running_1_16_at_120")->Iterations (10)->UseRealTime()->Unit (benchmark::kMillisecond);
BENCHMARK (running1_32At300)->Name ("Editor/Running_1_32_at_300")->Iterations (10)->UseRealTime()->Unit (benchmark::kMillisecond);
// Last: it keeps the message thread busy for a second with no message loop
// running, and JUCE's timer thread then waits out its own schedule; a window case
// after it, whose loop sleeps until the next event, would wait with it.
BENCHMARK (timerTickAtRest)->Name ("Editor/TimerTickAtRest");

int main (int argc, char** argv)
{
    // As a host does: JUCE installs no X error handler inside a plug-in, and
    // Xlib's default one quits on the first error (a missing window-manager atom
    // under a bare X server).
    XSetErrorHandler ([] (Display*, XErrorEvent*)
        { return 0; });

    const juce::ScopedJuceInitialiser_GUI gui;
    benchmark::Initialize (&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
