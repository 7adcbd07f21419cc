#include "CommandLine.h"

#include "SettingsLocation.h"

#include <cstdio>
#include <cstring>

namespace CommandLine
{
namespace
{
    constexpr auto command = "the-orvanti";

    juce::String usage()
    {
        juce::String text;
        text << "Usage: " << command << " [--help | --version]\n\n"
             << juce::String (juce::CharPointer_UTF8 (JucePlugin_Name)) << ", a guitar step-sequencer and stutter effect, in a window of its own,\n"
             << "for playing a guitar through it without a DAW.\n\n"
             << "Its settings (the audio device, the input mute, the window position and the\n"
             << "plug-in's last state) are kept in \"" << SettingsLocation::file().getFullPathName() << "\".\n\n"
             << "Audio: with a JACK server running (jackd, or PipeWire's JACK) it connects its\n"
             << "two inputs and outputs to the system ports; otherwise pick the interface\n"
             << "(ALSA) under Options > Audio/MIDI Settings. It needs an X display.\n\n"
             << "  -h, --help  show this text\n"
             << "  --version   show the version\n";
        return text;
    }
} // namespace

std::optional<int> handle (int argc, char** argv)
{
    for (int i = 1; i < argc; ++i)
    {
        if (std::strcmp (argv[i], "--help") == 0 || std::strcmp (argv[i], "-h") == 0)
        {
            std::fputs (usage().toRawUTF8(), stdout);
            return 0;
        }

        if (std::strcmp (argv[i], "--version") == 0)
        {
            std::printf ("%s %s\n", command, JucePlugin_VersionString);
            return 0;
        }
    }
    return std::nullopt;
}
} // namespace CommandLine
