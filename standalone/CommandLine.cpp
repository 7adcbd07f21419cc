#include "CommandLine.h"

#include "SettingsLocation.h"

#include <cstdio>
#include <cstring>

namespace CommandLine
{
namespace
{
    constexpr auto command = "the-orvanti";

    /** The player's manual as the packages install it: beside the app in the
        tarball, in share/doc/the-orvanti beside its bin folder once installed
        (the .deb's /usr/share/doc/the-orvanti, install.sh's prefixes). */
    juce::File installedManual()
    {
        const auto folder = juce::File::getSpecialLocation (juce::File::currentExecutableFile).getParentDirectory();

        for (const auto& candidate : { folder.getChildFile ("manual.html"), folder.getSiblingFile ("share").getChildFile ("doc/the-orvanti/manual.html") })
            if (candidate.existsAsFile())
                return candidate;

        return {};
    }

    juce::String manualLine()
    {
        const auto manual = installedManual();

        if (manual == juce::File())
            return "The player's manual is docs/manual.md in the source; the packages install it as\n"
                   "manual.html (the .deb in /usr/share/doc/the-orvanti).\n\n";

        return "The player's manual: " + manual.getFullPathName() + "\n\n";
    }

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
             << manualLine()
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
