// A small LV2 host on lilv that plays a script: it tells the plug-in its
// transport the way Ardour and jalv do (time:Position with bar, barBeat,
// beatUnit, beatsPerBar, beatsPerMinute, frame and speed, written only where
// the transport starts, stops, locates, loops or changes tempo, or in every
// cycle; optionally with time:beat), asks for the parameters' values with patch:Get as they do, and
// reads them from the plug-in's patch:Set messages. No JUCE: it must see the
// bundle only as a host does.
//
// Usage: Lv2ScriptHost <bundle folder> <plug-in URI> <script>
//
// Script lines (one command each, run in order):
//   rate <Hz>                       sample rate (before "open")
//   block <frames>                  frames per run() cycle
//   beat <0|1>                      whether announcements carry time:beat too
//   every <ticks>                   above 0: the rolling transport announced in every cycle,
//                                   rounded to that many ticks a quarter note, as Ardour does
//   open                            instantiates and activates the plug-in (and forgets the values read)
//   set <symbol> <value>            a patch:Set for the next cycle
//   get                             a patch:Get (all properties) for the next cycle
//   transport <playing 0|1> <quarter notes> <quarter-note BPM> <beats per bar> <beat unit> [frame]
//                                   a change of transport, announced in the next cycle; with a
//                                   frame, time:frame counts on from it (as Ardour's timeline
//                                   does inside a tempo ramp, whose tempo it announces stale),
//                                   else it is where the quarter notes fall at that tempo
//   announce <frame>                the transport restated at that frame of the next cycle
//   run <frames> <input> <output>   runs the frames, reading and appending raw
//                                   stereo float frames (interleaved)
//   values <file>                   writes the values read so far, "<symbol> <value>" a line
//   save <file> / restore <file>    the plug-in's state as Turtle, through lilv
//   presets <file>                  writes the plug-in's presets as lilv finds them in the
//                                   bundle, "<URI> <label>" a line
//   preset <URI>                    loads that preset (lilv_state_new_from_world) and restores it
//   editor [seconds]                opens the plug-in's own UI in a window of the host's (X11),
//                                   gives it the seconds (default 1) to settle, and fails unless
//                                   it shows in that window
//   foreign-editor <module>         loads that module (another copy of the plug-in's library) and
//                                   asks its UI to show this instance, as a host that took the UI
//                                   from one installed copy and the DSP from another would; fails
//                                   unless it refuses; unloads the module again
//   close-editor                    closes the UI and unloads its module
//   wheel <x> <y> <clicks>          turns the mouse wheel up over that point of the UI (xdotool),
//                                   giving the UI a second to take it
//   close                           deactivates and frees the instance

#include <dlfcn.h>
#include <lilv/lilv.h>
#include <lv2/atom/forge.h>
#include <lv2/atom/util.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/instance-access/instance-access.h>
#include <lv2/options/options.h>
#include <lv2/patch/patch.h>
#include <lv2/presets/presets.h>
#include <lv2/state/state.h>
#include <lv2/time/time.h>
#include <lv2/ui/ui.h>
#include <lv2/urid/urid.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

// Last: it defines Bool, which the LV2 headers use as a name.
#include <X11/Xlib.h>

namespace
{
[[noreturn]] void fail (const std::string& message)
{
    std::cerr << "Lv2ScriptHost: " << message << "\n";
    std::exit (1);
}

class UridMap
{
public:
    LV2_URID map (const char* uri)
    {
        const auto it = ids.find (uri);
        if (it != ids.end())
            return it->second;
        uris.emplace_back (uri);
        return ids[uri] = (LV2_URID) uris.size();
    }

    const char* unmap (LV2_URID id) const { return id >= 1 && id <= uris.size() ? uris[id - 1].c_str() : nullptr; }

    LV2_URID_Map mapFeature { this, [] (LV2_URID_Map_Handle h, const char* uri)
        { return static_cast<UridMap*> (h)->map (uri); } };
    LV2_URID_Unmap unmapFeature { this, [] (LV2_URID_Unmap_Handle h, LV2_URID id)
        { return static_cast<UridMap*> (h)->unmap (id); } };

private:
    std::map<std::string, LV2_URID> ids;
    std::vector<std::string> uris;
};

struct Transport
{
    bool playing = false;
    double quarters = 0.0, quarterBpm = 120.0;
    int beatsPerBar = 4, beatUnit = 4;
    long long frame = -1; // the timeline's frame, where given
};

constexpr size_t atomCapacity = 65536;

class Host
{
public:
    Host (const char* bundlePath, const char* pluginUri)
    {
        world = lilv_world_new();
        std::string bundleUri = std::string ("file://") + bundlePath;
        if (bundleUri.back() != '/')
            bundleUri += '/';
        auto* bundleNode = lilv_new_uri (world, bundleUri.c_str());
        lilv_world_load_bundle (world, bundleNode);
        lilv_node_free (bundleNode);
        auto* uriNode = lilv_new_uri (world, pluginUri);
        plugin = lilv_plugins_get_by_uri (lilv_world_get_all_plugins (world), uriNode);
        lilv_node_free (uriNode);
        if (plugin == nullptr)
            fail (std::string ("no plug-in ") + pluginUri + " in " + bundlePath);
        pluginPrefix = std::string (pluginUri) + ":";
    }

    ~Host()
    {
        close();
        lilv_world_free (world);
    }

    void command (const std::string& line)
    {
        std::istringstream in (line);
        std::string verb;
        in >> verb;
        if (verb.empty() || verb[0] == '#')
            return;
        if (verb == "rate")
            in >> sampleRate;
        else if (verb == "block")
            in >> blockSize;
        else if (verb == "beat")
            in >> withBeat;
        else if (verb == "every")
            in >> everyCycleTicks;
        else if (verb == "open")
            open();
        else if (verb == "set")
        {
            std::string symbol;
            float value = 0.0f;
            in >> symbol >> value;
            pendingSets.emplace_back (symbol, value);
        }
        else if (verb == "get")
            pendingGet = true;
        else if (verb == "transport")
        {
            in >> transport.playing >> transport.quarters >> transport.quarterBpm >> transport.beatsPerBar >> transport.beatUnit;
            // The frame is optional: none given ends the line.
            if (! in.fail() && ! (in >> transport.frame) && in.eof())
            {
                transport.frame = -1;
                in.clear (std::ios::eofbit);
            }
            transportChanged = true;
        }
        else if (verb == "announce")
            in >> announceFrame;
        else if (verb == "run")
        {
            long frames = 0;
            std::string input, output;
            in >> frames >> input >> output;
            run (frames, input, output);
        }
        else if (verb == "values")
        {
            std::string file;
            in >> file;
            std::ofstream out (file);
            for (const auto& [symbol, value] : values)
                out << symbol << " " << value << "\n";
        }
        else if (verb == "save")
        {
            std::string file;
            in >> file;
            save (file);
        }
        else if (verb == "restore")
        {
            std::string file;
            in >> file;
            restore (file);
        }
        else if (verb == "presets")
        {
            std::string file;
            in >> file;
            listPresets (file);
        }
        else if (verb == "preset")
        {
            std::string uri;
            in >> uri;
            loadPreset (uri);
        }
        else if (verb == "editor")
        {
            double seconds = 1.0;
            if (! (in >> seconds))
                in.clear();
            openEditor (seconds);
        }
        else if (verb == "foreign-editor")
        {
            std::string module;
            std::getline (in >> std::ws, module);
            module.erase (module.find_last_not_of (" \r") + 1); // the rest of the line, spaces and all
            openForeignEditor (module);
        }
        else if (verb == "close-editor")
            closeEditor();
        else if (verb == "wheel")
        {
            int x = 0, y = 0, clicks = 0;
            in >> x >> y >> clicks;
            wheel (x, y, clicks);
        }
        else if (verb == "close")
            close();
        else
            fail ("unknown command: " + line);
        if (in.fail())
            fail ("cannot read: " + line);
    }

private:
    void open()
    {
        maxBlock = blockSize;
        rateOption = (float) sampleRate;
        options = {
            { LV2_OPTIONS_INSTANCE, 0, urids.map (LV2_BUF_SIZE__minBlockLength), sizeof (int32_t), urids.map (LV2_ATOM__Int), &minBlock },
            { LV2_OPTIONS_INSTANCE, 0, urids.map (LV2_BUF_SIZE__maxBlockLength), sizeof (int32_t), urids.map (LV2_ATOM__Int), &maxBlock },
            { LV2_OPTIONS_INSTANCE, 0, urids.map (LV2_BUF_SIZE__sequenceSize), sizeof (int32_t), urids.map (LV2_ATOM__Int), &sequenceSize },
            { LV2_OPTIONS_INSTANCE, 0, urids.map ("http://lv2plug.in/ns/ext/parameters#sampleRate"), sizeof (float), urids.map (LV2_ATOM__Float), &rateOption },
            { LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr },
        };
        mapFeature = { LV2_URID__map, &urids.mapFeature };
        unmapFeature = { LV2_URID__unmap, &urids.unmapFeature };
        optionsFeature = { LV2_OPTIONS__options, options.data() };
        boundedFeature = { LV2_BUF_SIZE__boundedBlockLength, nullptr };
        features = { &mapFeature, &unmapFeature, &optionsFeature, &boundedFeature, nullptr };

        instance = lilv_plugin_instantiate (plugin, sampleRate, features.data());
        if (instance == nullptr)
            fail ("the plug-in does not instantiate");

        lv2_atom_forge_init (&forge, &urids.mapFeature);
        audio.assign (4, std::vector<float> ((size_t) blockSize));
        controls.assign (lilv_plugin_get_num_ports (plugin), 0.0f);
        atomIn.assign (atomCapacity / 8, 0);
        atomOut.assign (atomCapacity / 8, 0);

        auto* audioClass = lilv_new_uri (world, LV2_CORE__AudioPort);
        auto* atomClass = lilv_new_uri (world, LV2_ATOM__AtomPort);
        auto* inputClass = lilv_new_uri (world, LV2_CORE__InputPort);
        int audioIn = 0, audioOut = 2;
        for (uint32_t i = 0; i < lilv_plugin_get_num_ports (plugin); ++i)
        {
            const auto* port = lilv_plugin_get_port_by_index (plugin, i);
            const bool isInput = lilv_port_is_a (plugin, port, inputClass);
            if (lilv_port_is_a (plugin, port, audioClass))
                lilv_instance_connect_port (instance, i, audio[(size_t) (isInput ? audioIn++ : audioOut++)].data());
            else if (lilv_port_is_a (plugin, port, atomClass))
                lilv_instance_connect_port (instance, i, isInput ? atomIn.data() : atomOut.data());
            else
            {
                LilvNode* def = nullptr;
                lilv_port_get_range (plugin, port, &def, nullptr, nullptr);
                controls[i] = def != nullptr ? lilv_node_as_float (def) : 0.0f;
                lilv_node_free (def);
                lilv_instance_connect_port (instance, i, &controls[i]);
            }
        }
        lilv_node_free (audioClass);
        lilv_node_free (atomClass);
        lilv_node_free (inputClass);
        if (audioIn != 2 || audioOut != 4)
            fail ("the plug-in is not stereo in and out");

        lilv_instance_activate (instance);
        transportChanged = true; // a host announces its transport to a new instance
        values.clear();
    }

    const LilvUI* pluginUi() const
    {
        const auto* uis = lilv_plugin_get_uis (plugin);
        const LilvUI* ui = nullptr;
        LILV_FOREACH (uis, i, uis)
        ui = lilv_uis_get (uis, i);
        if (ui == nullptr)
            fail ("the plug-in has no UI");
        return ui;
    }

    /** Loads `module` as the UI's module, and its descriptor of the plug-in's UI. */
    const LV2UI_Descriptor* loadUiModule (const std::string& module)
    {
        if (instance == nullptr)
            fail ("editor before open");
        if (uiModule != nullptr)
            fail ("an editor is already open");
        uiModule = dlopen (module.c_str(), RTLD_NOW);
        const auto entry = uiModule != nullptr ? reinterpret_cast<LV2UI_DescriptorFunction> (dlsym (uiModule, "lv2ui_descriptor")) : nullptr;
        const LV2UI_Descriptor* descriptor = nullptr;
        for (uint32_t i = 0; entry != nullptr && (descriptor = entry (i)) != nullptr; ++i)
            if (std::strcmp (descriptor->URI, lilv_node_as_uri (lilv_ui_get_uri (pluginUi()))) == 0)
                break;
        if (descriptor == nullptr)
            fail ("cannot load the UI from " + module + (uiModule == nullptr ? std::string (": ") + dlerror() : std::string()));
        return descriptor;
    }

    void openEditor (double seconds)
    {
        char* binary = lilv_file_uri_parse (lilv_node_as_uri (lilv_ui_get_binary_uri (pluginUi())), nullptr);
        const std::string module = binary;
        lilv_free (binary);
        if (! instantiateUi (loadUiModule (module)))
            fail ("the UI does not instantiate");
        idleFor (seconds);
        if (! windowHasChild())
            fail ("the UI shows nothing in the host's window");
    }

    void openForeignEditor (const std::string& module)
    {
        if (instantiateUi (loadUiModule (module)))
            fail ("the UI of " + module + " took an instance of another copy's library");
        closeEditor();
    }

    /** Asks the UI to show the instance in a new window of the host's; false if it refuses. */
    bool instantiateUi (const LV2UI_Descriptor* descriptor)
    {
        // JUCE's windows ask for properties that a bare X server without a window manager
        // lacks; as in a desktop host, such errors are not fatal.
        XSetErrorHandler ([] (Display*, XErrorEvent*)
            { return 0; });
        display = XOpenDisplay (nullptr);
        if (display == nullptr)
            fail ("no X display");
        window = XCreateSimpleWindow (display, DefaultRootWindow (display), 0, 0, 880, 510, 0, 0, 0);
        XMapWindow (display, window);
        XSync (display, False);

        instanceAccess = { LV2_INSTANCE_ACCESS_URI, lilv_instance_get_handle (instance) };
        parentFeature = { LV2_UI__parent, reinterpret_cast<void*> (window) };
        uiFeatures = { &mapFeature, &unmapFeature, &optionsFeature, &instanceAccess, &parentFeature, nullptr };
        LV2UI_Widget widget = nullptr;
        uiDescriptor = descriptor;
        uiHandle = descriptor->instantiate (
            descriptor, lilv_node_as_uri (lilv_plugin_get_uri (plugin)), "", [] (LV2UI_Controller, uint32_t, uint32_t, uint32_t, const void*) {}, this, &widget, uiFeatures.data());
        if (uiHandle == nullptr)
            return false;
        if (descriptor->extension_data != nullptr)
            uiIdle = static_cast<const LV2UI_Idle_Interface*> (descriptor->extension_data (LV2_UI__idleInterface));
        return true;
    }

    /** Whether the UI has put a window of its own into the host's. */
    bool windowHasChild() const
    {
        XSync (display, False);
        Window root = 0, parent = 0, *children = nullptr;
        unsigned int count = 0;
        const auto listed = XQueryTree (display, window, &root, &parent, &children, &count) != 0;
        if (children != nullptr)
            XFree (children);
        return listed && count > 0;
    }

    void idleFor (double seconds)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double> (seconds);
        while (std::chrono::steady_clock::now() < end)
        {
            if (uiIdle != nullptr)
                uiIdle->idle (uiHandle);
            std::this_thread::sleep_for (std::chrono::milliseconds (10));
        }
    }

    void wheel (int x, int y, int clicks)
    {
        if (uiHandle == nullptr)
            fail ("wheel before editor");
        const auto command = "xdotool mousemove --window " + std::to_string (window) + " " + std::to_string (x) + " " + std::to_string (y)
                             + " click --repeat " + std::to_string (clicks) + " --delay 50 4";
        if (std::system (command.c_str()) != 0)
            fail ("xdotool failed: " + command);
        idleFor (1.0);
    }

    void closeEditor()
    {
        if (uiHandle != nullptr)
            uiDescriptor->cleanup (uiHandle);
        uiHandle = nullptr;
        uiIdle = nullptr;
        if (display != nullptr)
        {
            XDestroyWindow (display, window);
            XCloseDisplay (display);
        }
        display = nullptr;
        if (uiModule != nullptr)
            dlclose (uiModule);
        uiModule = nullptr;
    }

    void close()
    {
        closeEditor();
        if (instance == nullptr)
            return;
        lilv_instance_deactivate (instance);
        lilv_instance_free (instance);
        instance = nullptr;
    }

    void writeInputEvents()
    {
        lv2_atom_forge_set_buffer (&forge, reinterpret_cast<uint8_t*> (atomIn.data()), atomCapacity);
        LV2_Atom_Forge_Frame sequence;
        lv2_atom_forge_sequence_head (&forge, &sequence, 0);

        if (transportChanged || (everyCycleTicks > 0 && transport.playing))
        {
            writePosition (0, transport.quarters, everyCycleTicks);
            transportChanged = false;
        }

        for (const auto& [symbol, value] : pendingSets)
        {
            LV2_Atom_Forge_Frame object;
            lv2_atom_forge_frame_time (&forge, 0);
            lv2_atom_forge_object (&forge, &object, 0, urids.map (LV2_PATCH__Set));
            lv2_atom_forge_key (&forge, urids.map (LV2_PATCH__property));
            lv2_atom_forge_urid (&forge, urids.map ((pluginPrefix + symbol).c_str()));
            lv2_atom_forge_key (&forge, urids.map (LV2_PATCH__value));
            lv2_atom_forge_float (&forge, value);
            lv2_atom_forge_pop (&forge, &object);
        }
        pendingSets.clear();

        if (pendingGet)
        {
            // Ardour's and jalv's request: no subject, no property.
            LV2_Atom_Forge_Frame object;
            lv2_atom_forge_frame_time (&forge, 0);
            lv2_atom_forge_object (&forge, &object, 0, urids.map (LV2_PATCH__Get));
            lv2_atom_forge_pop (&forge, &object);
            pendingGet = false;
        }

        if (announceFrame >= 0)
        {
            const auto elapsed = transport.playing ? announceFrame * transport.quarterBpm / (60.0 * sampleRate) : 0.0;
            writePosition (announceFrame, transport.quarters + elapsed);
            announceFrame = -1;
        }

        lv2_atom_forge_pop (&forge, &sequence);

        auto* out = reinterpret_cast<LV2_Atom_Sequence*> (atomOut.data());
        out->atom.type = urids.map (LV2_ATOM__Chunk);
        out->atom.size = (uint32_t) (atomCapacity - sizeof (LV2_Atom));
    }

    /** Announces the transport at `quarters` (rounded to `ticks` a quarter note where above 0;
        the frame is not rounded). */
    void writePosition (long frameTime, double exactQuarters, int ticks = 0)
    {
        const double quarters = ticks > 0 ? std::round (exactQuarters * ticks) / ticks : exactQuarters;
        // The fields as Ardour 7.3 fills them (tests/lv2/ardour/positions.sh shows them): the tempo
        // in quarter notes whatever the beat unit, and barBeat the beat within the bar, counted in
        // beat-unit notes, plus the part of its current quarter note played (in 6/8, 3.25 is the
        // fourth eighth note and a half; in 2/2, 1.5 is the second or third quarter note and a
        // half). time:beat, where sent, counts quarter notes, as JUCE's LV2 hosting sends it.
        const double quartersPerBeat = 4.0 / transport.beatUnit;
        const double quartersPerBar = transport.beatsPerBar * quartersPerBeat;
        const double bar = std::floor (quarters / quartersPerBar);
        const double intoBar = quarters - bar * quartersPerBar;
        const double beat = std::floor (intoBar / quartersPerBeat);
        LV2_Atom_Forge_Frame object;
        lv2_atom_forge_frame_time (&forge, frameTime);
        lv2_atom_forge_object (&forge, &object, 0, urids.map (LV2_TIME__Position));
        lv2_atom_forge_key (&forge, urids.map (LV2_TIME__frame));
        lv2_atom_forge_long (&forge, transport.frame >= 0 ? (int64_t) (transport.frame + frameTime) : (int64_t) std::llround (exactQuarters * 60.0 * sampleRate / transport.quarterBpm));
        lv2_atom_forge_key (&forge, urids.map (LV2_TIME__speed));
        lv2_atom_forge_float (&forge, transport.playing ? 1.0f : 0.0f);
        lv2_atom_forge_key (&forge, urids.map (LV2_TIME__barBeat));
        lv2_atom_forge_float (&forge, (float) (beat + std::fmod (intoBar - beat * quartersPerBeat, 1.0)));
        lv2_atom_forge_key (&forge, urids.map (LV2_TIME__bar));
        lv2_atom_forge_long (&forge, (int64_t) bar);
        lv2_atom_forge_key (&forge, urids.map (LV2_TIME__beatUnit));
        lv2_atom_forge_int (&forge, transport.beatUnit);
        lv2_atom_forge_key (&forge, urids.map (LV2_TIME__beatsPerBar));
        lv2_atom_forge_float (&forge, (float) transport.beatsPerBar);
        lv2_atom_forge_key (&forge, urids.map (LV2_TIME__beatsPerMinute));
        lv2_atom_forge_float (&forge, (float) transport.quarterBpm);
        if (withBeat)
        {
            lv2_atom_forge_key (&forge, urids.map (LV2_TIME__beat));
            lv2_atom_forge_double (&forge, quarters);
        }
        lv2_atom_forge_pop (&forge, &object);
    }

    void readOutputEvents()
    {
        const auto* sequence = reinterpret_cast<const LV2_Atom_Sequence*> (atomOut.data());
        if (sequence->atom.type != urids.map (LV2_ATOM__Sequence))
            return;
        LV2_ATOM_SEQUENCE_FOREACH (sequence, event)
        {
            if (event->body.type != urids.map (LV2_ATOM__Object))
                continue;
            const auto* object = reinterpret_cast<const LV2_Atom_Object*> (&event->body);
            if (object->body.otype != urids.map (LV2_PATCH__Set))
                continue;
            const LV2_Atom* property = nullptr;
            const LV2_Atom* value = nullptr;
            lv2_atom_object_get (object, urids.map (LV2_PATCH__property), &property, urids.map (LV2_PATCH__value), &value, 0);
            if (property == nullptr || property->type != urids.map (LV2_ATOM__URID) || value == nullptr || value->type != urids.map (LV2_ATOM__Float))
                continue;
            const auto* name = urids.unmap (reinterpret_cast<const LV2_Atom_URID*> (property)->body);
            if (name == nullptr)
                continue;
            const std::string uri = name;
            const auto symbol = uri.rfind (pluginPrefix, 0) == 0 ? uri.substr (pluginPrefix.size()) : uri;
            values[symbol] = reinterpret_cast<const LV2_Atom_Float*> (value)->body;
        }
    }

    void run (long frames, const std::string& inputFile, const std::string& outputFile)
    {
        if (instance == nullptr)
            fail ("run before open");
        std::unique_ptr<FILE, int (*) (FILE*)> input (std::fopen (inputFile.c_str(), "rb"), &std::fclose);
        std::unique_ptr<FILE, int (*) (FILE*)> output (std::fopen (outputFile.c_str(), "ab"), &std::fclose);
        if (input == nullptr || output == nullptr)
            fail ("cannot open " + inputFile + " or " + outputFile);
        std::fseek (input.get(), inputOffset * 2 * (long) sizeof (float), SEEK_SET);

        std::vector<float> interleaved;
        for (long done = 0; done < frames;)
        {
            const auto n = (uint32_t) std::min<long> (blockSize, frames - done);
            interleaved.assign (2 * n, 0.0f);
            if (std::fread (interleaved.data(), sizeof (float), interleaved.size(), input.get()) != interleaved.size())
                fail ("the input is too short");
            for (uint32_t k = 0; k < n; ++k)
                for (size_t c = 0; c < 2; ++c)
                    audio[c][k] = interleaved[2 * k + c];

            writeInputEvents();
            lilv_instance_run (instance, n);
            readOutputEvents();
            if (transport.playing)
            {
                transport.quarters += n * transport.quarterBpm / (60.0 * sampleRate);
                if (transport.frame >= 0)
                    transport.frame += n;
            }

            for (uint32_t k = 0; k < n; ++k)
                for (size_t c = 0; c < 2; ++c)
                    interleaved[2 * k + c] = audio[2 + c][k];
            std::fwrite (interleaved.data(), sizeof (float), interleaved.size(), output.get());
            done += n;
            inputOffset += n;
        }
    }

    static const void* portValue (const char*, void*, uint32_t* size, uint32_t* type)
    {
        *size = 0;
        *type = 0;
        return nullptr;
    }

    static void setPortValue (const char*, void*, const void*, uint32_t, uint32_t) {}

    void save (const std::string& file)
    {
        auto* state = lilv_state_new_from_instance (plugin, instance, &urids.mapFeature, nullptr, nullptr, nullptr, nullptr, portValue, nullptr, LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE, features.data());
        char* text = lilv_state_to_string (world, &urids.mapFeature, &urids.unmapFeature, state, "urn:orvanti:test-state", nullptr);
        std::ofstream (file) << text;
        lilv_free (text);
        lilv_state_free (state);
    }

    void restore (const std::string& file)
    {
        std::ifstream in (file);
        std::stringstream text;
        text << in.rdbuf();
        auto* state = lilv_state_new_from_string (world, &urids.mapFeature, text.str().c_str());
        if (state == nullptr)
            fail ("cannot read the state in " + file);
        lilv_state_restore (state, instance, setPortValue, nullptr, 0, features.data());
        lilv_state_free (state);
    }

    /** As jalv lists them: the resources related to the plug-in as pset:Preset, each
        loaded for its label. */
    void listPresets (const std::string& file)
    {
        auto* presetClass = lilv_new_uri (world, LV2_PRESETS__Preset);
        auto* label = lilv_new_uri (world, "http://www.w3.org/2000/01/rdf-schema#label");
        auto* presets = lilv_plugin_get_related (plugin, presetClass);
        std::ofstream out (file);
        LILV_FOREACH (nodes, i, presets)
        {
            const auto* preset = lilv_nodes_get (presets, i);
            lilv_world_load_resource (world, preset);
            auto* labels = lilv_world_find_nodes (world, preset, label, nullptr);
            out << lilv_node_as_uri (preset) << " " << (labels != nullptr && lilv_nodes_size (labels) > 0 ? lilv_node_as_string (lilv_nodes_get_first (labels)) : "") << "\n";
            lilv_nodes_free (labels);
        }
        lilv_nodes_free (presets);
        lilv_node_free (label);
        lilv_node_free (presetClass);
    }

    void loadPreset (const std::string& uri)
    {
        auto* node = lilv_new_uri (world, uri.c_str());
        lilv_world_load_resource (world, node);
        auto* state = lilv_state_new_from_world (world, &urids.mapFeature, node);
        lilv_node_free (node);
        if (state == nullptr)
            fail ("no preset " + uri);
        lilv_state_restore (state, instance, setPortValue, nullptr, 0, features.data());
        lilv_state_free (state);
    }

    LilvWorld* world = nullptr;
    const LilvPlugin* plugin = nullptr;
    LilvInstance* instance = nullptr;
    std::string pluginPrefix;
    UridMap urids;
    std::vector<LV2_Options_Option> options;
    int32_t minBlock = 1, maxBlock = 0, sequenceSize = (int32_t) atomCapacity;
    float rateOption = 0.0f;
    LV2_Feature mapFeature {}, unmapFeature {}, optionsFeature {}, boundedFeature {};
    std::vector<const LV2_Feature*> features;
    LV2_Atom_Forge forge {};

    void* uiModule = nullptr;
    const LV2UI_Descriptor* uiDescriptor = nullptr;
    LV2UI_Handle uiHandle = nullptr;
    const LV2UI_Idle_Interface* uiIdle = nullptr;
    Display* display = nullptr;
    Window window = 0;
    LV2_Feature instanceAccess {}, parentFeature {};
    std::vector<const LV2_Feature*> uiFeatures;

    double sampleRate = 48000.0;
    int blockSize = 512;
    bool withBeat = false;
    int everyCycleTicks = 0;
    std::vector<std::vector<float>> audio;
    std::vector<float> controls;
    std::vector<uint64_t> atomIn, atomOut; // 64-bit words: atoms are 8-byte aligned
    long inputOffset = 0;

    Transport transport;
    bool transportChanged = false;
    long announceFrame = -1;
    std::vector<std::pair<std::string, float>> pendingSets;
    bool pendingGet = false;
    std::map<std::string, float> values;
};
} // namespace

int main (int argc, char** argv)
{
    if (argc != 4)
        fail ("usage: Lv2ScriptHost <bundle folder> <plug-in URI> <script>");
    std::ifstream script (argv[3]);
    if (! script)
        fail (std::string ("cannot read ") + argv[3]);
    Host host (argv[1], argv[2]);
    for (std::string line; std::getline (script, line);)
        host.command (line);
    return 0;
}
