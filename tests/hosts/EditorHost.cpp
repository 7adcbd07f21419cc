// A Windows host that opens the plug-in's editor the way a DAW does: a
// top-level Win32 window, the controller's IPlugView attached to it, the
// message loop running while the processor runs on a thread of its own, held
// on step 5 by the host's transport at 120 BPM.
//
//   orvanti-editor-host show <bundle> <folder>
//       shows the editor for two seconds, then writes <folder>/ready with the
//       editor's screen rectangle ("x y width height") and keeps it on screen
//       until <folder>/captured exists (the test's X screenshot is taken then)
//   orvanti-editor-host focus <bundle> <folder> <count>
//       shows the editor, clicks its empty panel, then presses Tab <count>
//       times; before the first Tab and after each, writes <folder>/ready-<n>
//       with the editor's rectangle and waits for <folder>/captured-<n>
//   orvanti-editor-host cycles <bundle> <count>
//       opens and closes the editor <count> times, with a state save and
//       restore between, and prints and bounds the process's handle and GDI
//       object counts and private bytes across the cycles
//
// <bundle> is the .vst3 folder (or the module inside it). A step that takes
// longer than its time limit ends the process with a message naming it.
// Only the VST3 SDK's interface headers, like the cross host.

#define INIT_CLASS_IID
#include <pluginterfaces/base/ibstream.h>
#include <pluginterfaces/base/ipluginbase.h>
#include <pluginterfaces/gui/iplugview.h>
#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivsteditcontroller.h>
#include <pluginterfaces/vst/ivsthostapplication.h>
#include <pluginterfaces/vst/ivstmessage.h>
#include <pluginterfaces/vst/ivstparameterchanges.h>
#include <pluginterfaces/vst/ivstprocesscontext.h>
#include <pluginterfaces/vst/vstspeaker.h>

#include "support/RawVst3.h"

#include <windows.h>

#include "ProcessUsage.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using namespace Steinberg;

namespace
{
using namespace RawVst3;

using Clock = std::chrono::steady_clock;

[[noreturn]] void fail (const std::string& message)
{
    std::fprintf (stderr, "orvanti-editor-host: %s\n", message.c_str());
    std::fflush (stderr);
    TerminateProcess (GetCurrentProcess(), 1); // no unwinding through a plug-in that may be stuck
    std::abort();
}

void check (bool ok, const std::string& what)
{
    if (! ok)
        fail (what);
}

//==============================================================================
/** Ends the process when a step outlives its time limit: a hang in the
    plug-in then fails the test with the step's name instead of a timeout. */
class Watchdog
{
public:
    Watchdog()
        : thread ([this]
            { run(); })
    {
    }

    ~Watchdog()
    {
        stopping = true;
        thread.join();
    }

    void begin (std::string what, std::chrono::seconds limit)
    {
        deadline = Clock::time_point::max().time_since_epoch().count(); // no expiry while the text changes
        {
            std::lock_guard<std::mutex> lock (mutex);
            step = std::move (what);
        }
        deadline = (Clock::now() + limit).time_since_epoch().count();
    }

    void end() { deadline = Clock::time_point::max().time_since_epoch().count(); }

private:
    void run()
    {
        while (! stopping)
        {
            std::this_thread::sleep_for (std::chrono::milliseconds (50));
            if (Clock::now().time_since_epoch().count() > deadline)
            {
                std::lock_guard<std::mutex> lock (mutex);
                fail (step + " did not return within its time limit");
            }
        }
    }

    std::atomic<Clock::rep> deadline { Clock::time_point::max().time_since_epoch().count() };
    std::atomic<bool> stopping { false };
    std::mutex mutex;
    std::string step;
    std::thread thread;
};

Watchdog* watchdog = nullptr;

/** Runs one host call under the watchdog. */
template <typename Call>
auto guarded (const std::string& what, Call&& call, std::chrono::seconds limit = std::chrono::seconds (10))
{
    watchdog->begin (what, limit);
    auto result = call();
    watchdog->end();
    return result;
}

//==============================================================================
/** The host's side of the view: a resize request resizes the host's window. */
struct PlugFrame final : Unknown<IPlugFrame>
{
    HWND window = nullptr;

    tresult PLUGIN_API resizeView (IPlugView* view, ViewRect* newSize) override
    {
        if (view == nullptr || newSize == nullptr)
            return kInvalidArgument;
        RECT r { 0, 0, newSize->getWidth(), newSize->getHeight() };
        AdjustWindowRect (&r, (DWORD) GetWindowLongA (window, GWL_STYLE), FALSE);
        SetWindowPos (window, nullptr, 0, 0, r.right - r.left, r.bottom - r.top, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        return view->onSize (newSize);
    }
};

//==============================================================================
std::string modulePath (std::string bundle)
{
    const auto attributes = GetFileAttributesA (bundle.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0)
        return bundle;
    while (! bundle.empty() && (bundle.back() == '/' || bundle.back() == '\\'))
        bundle.pop_back();
    const auto name = bundle.substr (bundle.find_last_of ("/\\") + 1);
    return bundle + "\\Contents\\x86_64-win\\" + name;
}

/** The module with its entry points; unloaded on exit. */
class Module
{
public:
    explicit Module (const std::string& path)
        : handle (LoadLibraryA (path.c_str()))
    {
        check (handle != nullptr, "cannot load " + path);
        auto initDll = (bool (*)()) (void*) GetProcAddress (handle, "InitDll");
        exitDll = (bool (*)()) (void*) GetProcAddress (handle, "ExitDll");
        check (initDll != nullptr && exitDll != nullptr && initDll(), "InitDll failed");
        auto getFactory = (GetFactoryProc) (void*) GetProcAddress (handle, "GetPluginFactory");
        check (getFactory != nullptr && (factory = getFactory()) != nullptr, "no plug-in factory");
    }

    ~Module()
    {
        factory->release();
        exitDll();
        FreeLibrary (handle);
    }

    template <typename Interface>
    Interface* create (const char* category)
    {
        for (int32 i = 0; i < factory->countClasses(); ++i)
        {
            PClassInfo info {};
            Interface* object = nullptr;
            if (factory->getClassInfo (i, &info) == kResultOk && std::strcmp (info.category, category) == 0)
                if (factory->createInstance (info.cid, Interface::iid, (void**) &object) == kResultOk)
                    return object;
        }
        fail (std::string ("no ") + category);
    }

    IPluginFactory* factory = nullptr;

private:
    HMODULE handle;
    bool (*exitDll)() = nullptr;
};

//==============================================================================
/** The component and its edit controller, connected to each other as a host
    connects them, with the processor running on a thread of its own. */
class Plugin
{
public:
    static constexpr double sampleRate = 48000.0;
    static constexpr int blockSize = 512;

    explicit Plugin (Module& module)
        : component (module.create<Vst::IComponent> (kVstAudioEffectClass))
        , controller (module.create<Vst::IEditController> (kVstComponentControllerClass))
    {
        check (component->initialize (&host) == kResultOk, "component initialize failed");
        check (controller->initialize (&host) == kResultOk, "controller initialize failed");
        check (component->queryInterface (Vst::IConnectionPoint::iid, (void**) &componentPoint) == kResultOk
                   && controller->queryInterface (Vst::IConnectionPoint::iid, (void**) &controllerPoint) == kResultOk,
            "no connection points");
        componentPoint->connect (controllerPoint);
        controllerPoint->connect (componentPoint);

        check (component->queryInterface (Vst::IAudioProcessor::iid, (void**) &processor) == kResultOk, "no IAudioProcessor");
        Vst::SpeakerArrangement stereo[] { Vst::SpeakerArr::kStereo };
        check (processor->setBusArrangements (stereo, 1, stereo, 1) == kResultOk, "setBusArrangements failed");
        component->activateBus (Vst::kAudio, Vst::kInput, 0, true);
        component->activateBus (Vst::kAudio, Vst::kOutput, 0, true);
        Vst::ProcessSetup setup { Vst::kRealtime, Vst::kSample32, blockSize, sampleRate };
        check (processor->setupProcessing (setup) == kResultOk, "setupProcessing failed");
        check (component->setActive (true) == kResultOk, "setActive failed");
        processor->setProcessing (true);

        audio = std::thread ([this]
            { runAudio(); });
        // The editor is opened once the clock has run: step 5 is lit from the first frame.
        watchdog->begin ("the first audio blocks", std::chrono::seconds (10));
        while (blocksDone < 4)
            std::this_thread::sleep_for (std::chrono::milliseconds (5));
        watchdog->end();
    }

    ~Plugin()
    {
        stopping = true;
        audio.join();
        processor->setProcessing (false);
        component->setActive (false);
        componentPoint->disconnect (controllerPoint);
        controllerPoint->disconnect (componentPoint);
        componentPoint->release();
        controllerPoint->release();
        processor->release();
        controller->terminate();
        component->terminate();
        controller->release();
        component->release();
    }

    /** Saves the component's state and restores it into the component and the
        controller, as a host reloading a project does. */
    void saveAndRestore()
    {
        Stream saved;
        check (component->getState (&saved) == kResultOk && ! saved.bytes.empty(), "getState failed");
        Stream forComponent, forController;
        forComponent.bytes = forController.bytes = saved.bytes;
        check (component->setState (&forComponent) == kResultOk, "setState failed");
        check (controller->setComponentState (&forController) == kResultOk, "setComponentState failed");

        Stream again;
        check (component->getState (&again) == kResultOk && again.bytes == saved.bytes, "a restored state saves differently");
    }

    Vst::IComponent* component;
    Vst::IEditController* controller;

private:
    /** Blocks at about their real rate, the transport playing at 120 BPM and
        held inside step 5 (1/16 steps: step 5 spans beats 1 to 1.25). */
    void runAudio()
    {
        std::vector<float> in[2], out[2];
        for (int ch = 0; ch < 2; ++ch)
        {
            in[ch].assign (blockSize, 0.0f);
            out[ch].assign (blockSize, 0.0f);
        }
        float* inputs[] { in[0].data(), in[1].data() };
        float* outputs[] { out[0].data(), out[1].data() };
        Changes firstChanges, noChanges;
        firstChanges.points.emplace_back (parameterId ("clock"), 1.0); // Host, from the first block

        for (int64 block = 0; ! stopping; ++block)
        {
            Vst::ProcessContext context {};
            context.state = Vst::ProcessContext::kPlaying | Vst::ProcessContext::kTempoValid | Vst::ProcessContext::kProjectTimeMusicValid;
            context.sampleRate = sampleRate;
            context.tempo = 120.0;
            context.projectTimeMusic = 1.125;
            context.projectTimeSamples = 27000;

            StereoBlock buffers (inputs, outputs, blockSize);
            buffers.data.inputParameterChanges = block == 0 ? &firstChanges : &noChanges;
            buffers.data.processContext = &context;
            check (processor->process (buffers.data) == kResultOk, "process failed");
            ++blocksDone;
            std::this_thread::sleep_for (std::chrono::microseconds ((int) (1.0e6 * blockSize / sampleRate)));
        }
    }

    HostApplication host { u"Orvanti editor host" };
    Vst::IConnectionPoint* componentPoint = nullptr;
    Vst::IConnectionPoint* controllerPoint = nullptr;
    Vst::IAudioProcessor* processor = nullptr;
    std::atomic<bool> stopping { false };
    std::atomic<int> blocksDone { 0 };
    std::thread audio;
};

//==============================================================================
/** A top-level window of a DAW's kind (caption, not resizable) that holds the view. */
class HostWindow
{
public:
    static constexpr int width = 880, height = 510;

    HostWindow()
    {
        WNDCLASSA windowClass {};
        windowClass.lpfnWndProc = DefWindowProcA;
        windowClass.hInstance = GetModuleHandleA (nullptr);
        windowClass.lpszClassName = "OrvantiEditorHost";
        windowClass.hCursor = LoadCursor (nullptr, IDC_ARROW);
        RegisterClassA (&windowClass); // again in a later cycle: already there

        const DWORD style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN;
        RECT r { 0, 0, width, height };
        AdjustWindowRect (&r, style, FALSE);
        hwnd = CreateWindowExA (0, windowClass.lpszClassName, "The Orvanti", style, 40, 40, r.right - r.left, r.bottom - r.top, nullptr, nullptr, windowClass.hInstance, nullptr);
        check (hwnd != nullptr, "cannot create the host window");
        ShowWindow (hwnd, SW_SHOWNORMAL);
        UpdateWindow (hwnd);
    }

    ~HostWindow() { DestroyWindow (hwnd); }

    HWND hwnd = nullptr;
};

/** Runs the message loop until the time is up or stopWhen returns true. */
template <typename Condition>
void pumpMessages (std::chrono::milliseconds duration, Condition stopWhen)
{
    const auto end = Clock::now() + duration;
    while (Clock::now() < end && ! stopWhen())
    {
        MsgWaitForMultipleObjects (0, nullptr, FALSE, 10, QS_ALLINPUT);
        MSG message;
        while (PeekMessageA (&message, nullptr, 0, 0, PM_REMOVE))
        {
            TranslateMessage (&message);
            DispatchMessageA (&message);
        }
    }
}

void pumpMessages (std::chrono::milliseconds duration)
{
    pumpMessages (duration, []
        { return false; });
}

/** The editor opened in a window of its own, and closed and released at the end. */
class OpenEditor
{
public:
    explicit OpenEditor (Plugin& plugin)
    {
        view = guarded ("createView", [&]
            { return plugin.controller->createView (Vst::ViewType::kEditor); });
        check (view != nullptr, "the controller makes no editor view");
        check (view->isPlatformTypeSupported (kPlatformTypeHWND) == kResultTrue, "the view does not take an HWND");
        check (view->isPlatformTypeSupported (kPlatformTypeX11EmbedWindowID) == kResultFalse, "the Windows view claims an X11 parent");

        ViewRect size;
        check (view->getSize (&size) == kResultOk, "getSize failed");
        check (size.getWidth() == HostWindow::width && size.getHeight() == HostWindow::height,
            "the view's size is " + std::to_string (size.getWidth()) + " x " + std::to_string (size.getHeight()));
        check (view->canResize() == kResultFalse, "the view says it can be resized");

        frame.window = window.hwnd;
        view->setFrame (&frame);
        check (guarded ("attached", [&]
                   { return view->attached (window.hwnd, kPlatformTypeHWND); })
                   == kResultOk,
            "attached failed");
    }

    ~OpenEditor()
    {
        check (guarded ("removed", [&]
                   { return view->removed(); })
                   == kResultOk,
            "removed failed");
        view->setFrame (nullptr);
        guarded ("releasing the view", [&]
            { return view->release(); });
    }

    /** The plug-in's own window inside the host's. */
    HWND editorWindow() const
    {
        const auto child = GetWindow (window.hwnd, GW_CHILD);
        check (child != nullptr, "the editor made no window inside the host's");
        return child;
    }

    /** The plug-in's own window, in screen pixels. */
    RECT editorOnScreen() const
    {
        RECT r {};
        GetWindowRect (editorWindow(), &r);
        return r;
    }

private:
    HostWindow window;
    PlugFrame frame;
    IPlugView* view = nullptr;
};

bool fileExists (const std::string& path) { return GetFileAttributesA (path.c_str()) != INVALID_FILE_ATTRIBUTES; }

/** Writes the editor's screen rectangle to <folder>/<name>, whole or not at all. */
void writeReady (const std::string& folder, const std::string& name, const RECT& r)
{
    {
        std::ofstream ready (folder + "/" + name + ".tmp");
        ready << r.left << ' ' << r.top << ' ' << (r.right - r.left) << ' ' << (r.bottom - r.top) << '\n';
    }
    MoveFileA ((folder + "/" + name + ".tmp").c_str(), (folder + "/" + name).c_str());
}

//==============================================================================
int show (const std::string& bundle, const std::string& folder)
{
    Module module (modulePath (bundle));
    Plugin plugin (module);
    {
        OpenEditor editor (plugin);
        guarded ("the message loop", []
            { pumpMessages (std::chrono::seconds (2)); return 0; });

        const auto r = editor.editorOnScreen();
        writeReady (folder, "ready", r);
        std::printf ("editor at (%ld, %ld), %ld x %ld\n", r.left, r.top, r.right - r.left, r.bottom - r.top);
        std::fflush (stdout);

        const auto captured = folder + "/captured";
        pumpMessages (std::chrono::seconds (30), [&]
            { return fileExists (captured); });
        check (fileExists (captured), "no screenshot was taken");
    }
    return 0;
}

int focus (const std::string& bundle, const std::string& folder, int count)
{
    Module module (modulePath (bundle));
    Plugin plugin (module);
    OpenEditor editor (plugin);
    guarded ("the message loop", []
        { pumpMessages (std::chrono::seconds (2)); return 0; });

    // Empty panel between the second row of tiles and the knobs: the editor
    // itself takes the focus, and shows no mark.
    const auto view = editor.editorWindow();
    const auto spot = MAKELPARAM (440, 334);
    PostMessageA (view, WM_MOUSEMOVE, 0, spot);
    PostMessageA (view, WM_LBUTTONDOWN, MK_LBUTTON, spot);
    PostMessageA (view, WM_LBUTTONUP, 0, spot);

    for (int n = 0; n <= count; ++n)
    {
        if (n > 0)
        {
            PostMessageA (view, WM_KEYDOWN, VK_TAB, 0x000f0001);
            PostMessageA (view, WM_KEYUP, VK_TAB, (LPARAM) 0xc00f0001);
        }
        guarded ("the message loop", []
            { pumpMessages (std::chrono::milliseconds (400)); return 0; });

        const auto name = std::to_string (n);
        writeReady (folder, "ready-" + name, editor.editorOnScreen());
        const auto captured = folder + "/captured-" + name;
        pumpMessages (std::chrono::seconds (30), [&]
            { return fileExists (captured); });
        check (fileExists (captured), "no screenshot was taken after Tab " + name);
    }
    return 0;
}

int cycles (const std::string& bundle, int count)
{
    Module module (modulePath (bundle));
    Plugin plugin (module);
    std::vector<ProcessUsage::Usage> after;

    std::printf ("cycle  handles  GDI  windows  private KiB  open ms  close ms\n");
    for (int cycle = 1; cycle <= count; ++cycle)
    {
        const auto started = Clock::now();
        std::chrono::milliseconds openTime {};
        {
            OpenEditor editor (plugin);
            guarded ("the message loop", []
                { pumpMessages (std::chrono::milliseconds (150)); return 0; });
            openTime = std::chrono::duration_cast<std::chrono::milliseconds> (Clock::now() - started);
        }
        const auto closeTime = std::chrono::duration_cast<std::chrono::milliseconds> (Clock::now() - started) - openTime;
        pumpMessages (std::chrono::milliseconds (20)); // what the window's closing posted
        guarded ("the state save and restore", [&]
            { plugin.saveAndRestore(); return 0; });

        after.push_back (ProcessUsage::usageNow());
        const auto& u = after.back();
        std::printf ("%5d  %7lu  %3lu  %7lu  %11zu  %7lld  %8lld\n", cycle, u.handles, u.gdiObjects, u.windows, u.privateBytes / 1024, (long long) openTime.count(), (long long) closeTime.count());
    }
    std::fflush (stdout);

    // The first cycles fill caches that live as long as the module (fonts, the
    // renderer's factories): the bounds hold from the fifth cycle on. A leak of
    // one object, or of one editor's images, per cycle exceeds them.
    const auto& base = after[std::min<size_t> (4, after.size() - 1)];
    const auto& last = after.back();
    const auto grown = [] (auto now, auto then)
    { return (long long) now - (long long) then; };
    int failures = 0;
    const auto bound = [&] (const char* what, long long growth, long long limit)
    {
        std::printf ("%s grew by %lld from cycle 5 to cycle %d (limit %lld)\n", what, growth, count, limit);
        failures += growth > limit ? 1 : 0;
    };
    bound ("handles", grown (last.handles, base.handles), 8);
    bound ("GDI objects", grown (last.gdiObjects, base.gdiObjects), 8);
    bound ("windows", grown (last.windows, base.windows), 2);
    bound ("private KiB", grown (last.privateBytes, base.privateBytes) / 1024, 4096);
    return failures == 0 ? 0 : 1;
}
} // namespace

int main (int argc, char** argv)
{
    const std::vector<std::string> args (argv + 1, argv + argc);
    Watchdog guard;
    watchdog = &guard;
    if (args.size() == 3 && args[0] == "show")
        return show (args[1], args[2]);
    if (args.size() == 4 && args[0] == "focus")
        return focus (args[1], args[2], std::max (1, std::atoi (args[3].c_str())));
    if (args.size() == 3 && args[0] == "cycles")
        return cycles (args[1], std::max (1, std::atoi (args[2].c_str())));
    std::fprintf (stderr, "usage: orvanti-editor-host show <bundle> <folder>\n"
                          "       orvanti-editor-host focus <bundle> <folder> <count>\n"
                          "       orvanti-editor-host cycles <bundle> <count>\n");
    return 2;
}
