// A minimal VST3 host built from the same source for Linux and for Windows, so
// that the two builds of the module can be compared: it renders a fixed case
// (settings, sample rate, block sizes, host transport) to a raw float file,
// saves and restores the component state, and compares two renders.
//
//   orvanti-cross-host render <module> <case> <out.f32> [<state-out>]
//   orvanti-cross-host restate <module> <state-in> <state-out>
//   orvanti-cross-host compare <a.f32> <b.f32>
//
// Only the VST3 SDK's interface headers: no JUCE, so that nothing but the
// module under test differs between the two platforms' runs.

#define INIT_CLASS_IID
#include <pluginterfaces/base/ibstream.h>
#include <pluginterfaces/base/ipluginbase.h>
#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivsthostapplication.h>
#include <pluginterfaces/vst/ivstparameterchanges.h>
#include <pluginterfaces/vst/ivstprocesscontext.h>
#include <pluginterfaces/vst/vstspeaker.h>

#include "support/RawVst3.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#if defined(_WIN32)
    #include <windows.h>
#else
    #include <dlfcn.h>
#endif

using namespace Steinberg;

namespace
{
using namespace RawVst3;

//==============================================================================
// The cases. Every input and setting is made with exact arithmetic (integers,
// and float operations that round the same everywhere): no maths library.

struct Setting
{
    const char* id;
    double normalised;
};

/** The transport at the start of a block; playing == false and tempo == 0
    mean no host clock at all (the plug-in's Live clock ignores it). */
struct Transport
{
    bool playing = false;
    double ppq = 0.0, tempo = 0.0;
};

struct Case
{
    const char* name;
    double sampleRate;
    int totalSamples;
    std::vector<int> blockSizes; // cycled
    std::vector<Setting> settings;
    std::function<Transport (int block, double ppqSoFar)> transport;
};

double choice (int index, int count) { return (double) index / (double) (count - 1); }
double range (double value, double low, double high) { return (value - low) / (high - low); }

constexpr double stutter = 1.0, play = 0.5, off = 0.0;

Transport noClock (int, double) { return {}; }

/** Playing from the start at a fixed tempo: the host advances the position. */
std::function<Transport (int, double)> playingAt (double tempo)
{
    return [tempo] (int, double ppq)
    { return Transport { true, ppq, tempo }; };
}

const std::vector<Case>& cases()
{
    static const std::vector<Case> all {
        { "live-defaults", 48000.0, 6 * 48000, { 512 }, {}, noClock },
        { "live-changed-settings",
            48000.0,
            6 * 48000,
            { 256 },
            { { "step2", stutter }, { "step5", off }, { "step7", stutter }, { "rate", choice (2, 4) }, { "repeats", choice (3, 4) }, { "tempo", range (137.0, 30.0, 240.0) }, { "gate", range (40.0, 10.0, 100.0) }, { "mix", 0.75 }, { "level", range (-6.0, -24.0, 6.0) } },
            noClock },
        { "host-playing-128", 48000.0, 5 * 48000, { 480 }, { { "clock", 1.0 }, { "step3", stutter }, { "step11", stutter } }, playingAt (128.0) },
        { "host-jump-stop-restart",
            44100.0,
            6 * 44100,
            { 64, 441, 1000, 7 },
            { { "clock", 1.0 }, { "rate", choice (1, 4) }, { "step4", stutter }, { "repeats", choice (1, 4) }, { "step6", play } },
            [] (int block, double ppq) -> Transport
            {
                if (block < 120)
                    return { true, block == 50 ? ppq + 3.375 : ppq, 120.0 }; // a jump ahead
                if (block < 200)
                    return { false, ppq, 120.0 };                  // stopped: the guitar passes through
                return { true, block == 200 ? 17.25 : ppq, 97.5 }; // restarted elsewhere
            } },
        { "host-tempo-ramp-96k",
            96000.0,
            4 * 96000,
            { 256 },
            { { "clock", 1.0 }, { "rate", choice (3, 4) }, { "repeats", choice (0, 4) }, { "step1", stutter }, { "step8", stutter }, { "gate", range (100.0, 10.0, 100.0) } },
            [] (int block, double ppq)
            { return Transport { true, ppq, 90.0 + 0.25 * (double) (block % 240) }; } },
    };
    return all;
}

/** A guitar-like test signal: a sawtooth, seeded noise and steps of level. */
float inputSample (int channel, int n)
{
    const auto saw = (float) ((n * 7 + channel * 31) % 400) / 400.0f - 0.5f;
    const auto noiseBits = ((uint32_t) n * 1664525u + 1013904223u + (uint32_t) channel * 2654435761u) >> 8;
    const auto noise = (float) noiseBits / 16777216.0f - 0.5f;
    const auto level = (float) (1 + (n / 12000) % 4) / 8.0f;
    return level * (0.7f * saw + 0.3f * noise);
}

//==============================================================================
[[noreturn]] void fail (const std::string& message)
{
    std::fprintf (stderr, "orvanti-cross-host: %s\n", message.c_str());
    std::exit (1);
}

void check (tresult result, const char* what)
{
    if (result != kResultOk)
        fail (std::string (what) + " failed (" + std::to_string (result) + ")");
}

std::vector<char> readFile (const std::string& path)
{
    std::ifstream in (path, std::ios::binary);
    if (! in)
        fail ("cannot read " + path);
    return { std::istreambuf_iterator<char> (in), {} };
}

void writeFile (const std::string& path, const void* data, size_t size)
{
    std::ofstream out (path, std::ios::binary);
    out.write (static_cast<const char*> (data), (std::streamsize) size);
    if (! out)
        fail ("cannot write " + path);
}

/** The module loaded with its platform's entry points; unloaded on exit. */
class Module
{
public:
    explicit Module (const std::string& path)
    {
#if defined(_WIN32)
        handle = LoadLibraryA (path.c_str());
        if (handle == nullptr)
            fail ("cannot load " + path);
        auto entry = (bool (*)()) (void*) GetProcAddress (handle, "InitDll");
        exitDll = (bool (*)()) (void*) GetProcAddress (handle, "ExitDll");
        if (entry == nullptr || exitDll == nullptr || ! entry())
            fail ("InitDll failed");
        auto getFactory = (GetFactoryProc) (void*) GetProcAddress (handle, "GetPluginFactory");
#else
        handle = dlopen (path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (handle == nullptr)
            fail (dlerror());
        auto entry = (bool (*) (void*)) dlsym (handle, "ModuleEntry");
        exitDll = (bool (*)()) dlsym (handle, "ModuleExit");
        if (entry == nullptr || exitDll == nullptr || ! entry (handle))
            fail ("ModuleEntry failed");
        auto getFactory = (GetFactoryProc) dlsym (handle, "GetPluginFactory");
#endif
        if (getFactory == nullptr || (factory = getFactory()) == nullptr)
            fail ("no plug-in factory");
    }

    ~Module()
    {
        factory->release();
        exitDll();
#if defined(_WIN32)
        FreeLibrary (handle);
#else
        dlclose (handle);
#endif
    }

    IPluginFactory* factory = nullptr;

private:
#if defined(_WIN32)
    HMODULE handle = nullptr;
#else
    void* handle = nullptr;
#endif
    bool (*exitDll)() = nullptr;
};

/** The component, initialised, stereo in and out, active and processing. */
class Component
{
public:
    Component (const Module& module, double sampleRate, int maxBlock)
    {
        for (int32 i = 0; i < module.factory->countClasses(); ++i)
        {
            PClassInfo info {};
            if (module.factory->getClassInfo (i, &info) == kResultOk && std::strcmp (info.category, kVstAudioEffectClass) == 0)
            {
                check (module.factory->createInstance (info.cid, Vst::IComponent::iid, (void**) &component), "createInstance");
                break;
            }
        }
        if (component == nullptr)
            fail ("no audio module class");
        check (component->initialize (&host), "initialize");
        check (component->queryInterface (Vst::IAudioProcessor::iid, (void**) &processor), "IAudioProcessor");
        Vst::SpeakerArrangement stereo[] { Vst::SpeakerArr::kStereo };
        check (processor->setBusArrangements (stereo, 1, stereo, 1), "setBusArrangements");
        check (component->activateBus (Vst::kAudio, Vst::kInput, 0, true), "activateBus (input)");
        check (component->activateBus (Vst::kAudio, Vst::kOutput, 0, true), "activateBus (output)");
        Vst::ProcessSetup setup { Vst::kRealtime, Vst::kSample32, maxBlock, sampleRate };
        check (processor->setupProcessing (setup), "setupProcessing");
    }

    ~Component()
    {
        if (active)
        {
            processor->setProcessing (false);
            component->setActive (false);
        }
        processor->release();
        component->terminate();
        component->release();
    }

    void start()
    {
        check (component->setActive (true), "setActive");
        processor->setProcessing (true); // optional for a plug-in: any answer will do
        active = true;
    }

    void setState (std::vector<char> bytes)
    {
        Stream stream;
        stream.bytes = std::move (bytes);
        check (component->setState (&stream), "setState");
    }

    std::vector<char> getState()
    {
        Stream stream;
        check (component->getState (&stream), "getState");
        return stream.bytes;
    }

    Vst::IComponent* component = nullptr;
    Vst::IAudioProcessor* processor = nullptr;

private:
    HostApplication host { u"Orvanti cross host" };
    bool active = false;
};

//==============================================================================
int render (const std::string& modulePath, const std::string& caseName, const std::string& outPath, const std::string& statePath)
{
    const auto found = std::find_if (cases().begin(), cases().end(), [&] (const Case& c)
        { return caseName == c.name; });
    if (found == cases().end())
        fail ("unknown case " + caseName);
    const auto& c = *found;

    const Module module (modulePath);
    Component plugin (module, c.sampleRate, *std::max_element (c.blockSizes.begin(), c.blockSizes.end()));
    plugin.start();

    Changes changes;
    for (const auto& s : c.settings)
    {
        Point p;
        p.id = parameterId (s.id);
        p.value = s.normalised;
        changes.points.push_back (p);
    }
    Changes noChanges;

    std::vector<float> output;
    output.reserve ((size_t) c.totalSamples * 2);
    std::vector<float> in[2], out[2];
    double ppq = 0.0;

    for (int block = 0, done = 0; done < c.totalSamples; ++block)
    {
        const auto n = std::min (c.blockSizes[(size_t) block % c.blockSizes.size()], c.totalSamples - done);
        for (int ch = 0; ch < 2; ++ch)
        {
            in[ch].resize ((size_t) n);
            out[ch].assign ((size_t) n, 0.0f);
            for (int i = 0; i < n; ++i)
                in[ch][(size_t) i] = inputSample (ch, done + i);
        }
        float* inputs[] { in[0].data(), in[1].data() };
        float* outputs[] { out[0].data(), out[1].data() };

        const auto transport = c.transport (block, ppq);
        Vst::ProcessContext context {};
        context.sampleRate = c.sampleRate;
        context.projectTimeSamples = done;
        if (transport.tempo > 0.0)
        {
            context.state = Vst::ProcessContext::kTempoValid | Vst::ProcessContext::kProjectTimeMusicValid
                            | (transport.playing ? Vst::ProcessContext::kPlaying : 0);
            context.tempo = transport.tempo;
            context.projectTimeMusic = transport.ppq;
        }

        StereoBlock buffers (inputs, outputs, n);
        buffers.data.inputParameterChanges = block == 0 ? &changes : &noChanges;
        buffers.data.processContext = &context;
        check (plugin.processor->process (buffers.data), "process");

        for (int ch = 0; ch < 2; ++ch)
            output.insert (output.end(), out[ch].begin(), out[ch].end());

        // The host's position advances with the audio while it plays.
        if (transport.playing)
            ppq = transport.ppq + (double) n / c.sampleRate * transport.tempo / 60.0;
        done += n;
    }

    writeFile (outPath, output.data(), output.size() * sizeof (float));
    if (! statePath.empty())
    {
        const auto state = plugin.getState();
        writeFile (statePath, state.data(), state.size());
    }
    return 0;
}

int restate (const std::string& modulePath, const std::string& inPath, const std::string& outPath)
{
    const Module module (modulePath);
    Component plugin (module, 48000.0, 512);
    plugin.setState (readFile (inPath));
    const auto state = plugin.getState();
    writeFile (outPath, state.data(), state.size());
    return 0;
}

int compare (const std::string& aPath, const std::string& bPath)
{
    const auto a = readFile (aPath), b = readFile (bPath);
    if (a.size() != b.size() || a.empty() || a.size() % sizeof (float) != 0)
        fail ("the renders differ in length: " + std::to_string (a.size()) + " and " + std::to_string (b.size()) + " bytes");

    const auto count = a.size() / sizeof (float);
    size_t differing = 0, first = 0;
    double largest = 0.0, peak = 0.0;
    for (size_t i = 0; i < count; ++i)
    {
        float x, y;
        std::memcpy (&x, a.data() + i * sizeof (float), sizeof (float));
        std::memcpy (&y, b.data() + i * sizeof (float), sizeof (float));
        peak = std::max (peak, std::fabs ((double) x));
        if (std::memcmp (&x, &y, sizeof (float)) != 0)
        {
            if (differing++ == 0)
                first = i;
            largest = std::max (largest, std::fabs ((double) x - (double) y));
        }
    }
    std::printf ("%zu samples, %zu differ", count, differing);
    if (differing > 0)
        std::printf (" (first at value %zu, largest difference %g)", first, largest);
    std::printf (", peak %g\n", peak);
    if (! (peak > 0.0))
        fail ("the render is silent: comparing it shows nothing");
    return differing == 0 ? 0 : 1;
}
} // namespace

int main (int argc, char** argv)
{
    const std::vector<std::string> args (argv + 1, argv + argc);
    if (args.size() >= 4 && args.size() <= 5 && args[0] == "render")
        return render (args[1], args[2], args[3], args.size() == 5 ? args[4] : std::string());
    if (args.size() == 4 && args[0] == "restate")
        return restate (args[1], args[2], args[3]);
    if (args.size() == 3 && args[0] == "compare")
        return compare (args[1], args[2]);
    std::fprintf (stderr, "usage: orvanti-cross-host render <module> <case> <out.f32> [<state-out>]\n"
                          "       orvanti-cross-host restate <module> <state-in> <state-out>\n"
                          "       orvanti-cross-host compare <a.f32> <b.f32>\n");
    return 2;
}
