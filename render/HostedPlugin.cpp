/*
 * Finds the plug-in bundle, starts the plug-in in it and helps to set it up. The path from
 * resolvePluginBundle goes to loadPlugin, whose instance can then be given its bus layout and have
 * its parameters looked up by text ID, whichever of the two plug-in formats it uses. The functions
 * share no state, and failures are thrown as RenderError, except that isParameterWithId simply
 * answers false.
 */
#include "HostedPlugin.h"

#include "RenderError.h"

juce::File resolvePluginBundle (const juce::String& requested)
{
    const auto cwd = juce::File::getCurrentWorkingDirectory();

    if (requested.isNotEmpty())
    {
        // A relative path is taken from the current directory, an absolute one as it is. If it
        // does not exist this throws rather than fall back to an installed bundle, which would
        // render with a different plug-in than the one asked for.
        const auto bundle = cwd.getChildFile (requested);

        if (! bundle.exists())
            throw RenderError ("plug-in bundle not found: " + bundle.getFullPathName());

        return bundle;
    }

    const auto executable = juce::File::getSpecialLocation (juce::File::currentExecutableFile);

#if defined(ORVANTI_BUNDLE_PATH) && defined(ORVANTI_RENDER_BUILD_DIR)
    // Run where it was built, the renderer loads that build's bundle.
    if (const juce::File built (ORVANTI_BUNDLE_PATH); built.exists() && executable.getParentDirectory() == juce::File (ORVANTI_RENDER_BUILD_DIR))
        return built;
#endif

    // Installed, it loads the bundle installed beside it (<prefix>/bin and
    // <prefix>/lib/vst3), then the user's, then the system's.
    const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
    // For a program in /opt/x/bin, the first candidate is /opt/x/lib/vst3/The Orvanti.vst3.
    const juce::File candidates[] { executable.getParentDirectory().getSiblingFile ("lib/vst3/The Orvanti.vst3"),
        home.getChildFile (".vst3/The Orvanti.vst3"),
        juce::File ("/usr/local/lib/vst3/The Orvanti.vst3"),
        juce::File ("/usr/lib/vst3/The Orvanti.vst3") };

    // The first folder present wins, whether or not it loads: a broken bundle there makes
    // loadPlugin throw, and the later ones are not tried.
    for (const auto& candidate : candidates)
        if (candidate.isDirectory())
            return candidate;

    throw RenderError ("plug-in bundle not found: no The Orvanti.vst3 beside this program, in ~/.vst3, /usr/local/lib/vst3 or /usr/lib/vst3 (install it, or give --plugin PATH)");
}

namespace
{
bool isLv2Bundle (const juce::File& bundle)
{
    return bundle.getChildFile ("manifest.ttl").existsAsFile();
}
} // namespace

std::unique_ptr<juce::AudioPluginInstance> loadPlugin (const juce::File& bundle, double sampleRate, int blockSize)
{
    // The format is chosen by the bundle's content, so the folder's name and extension do not
    // matter.
    const auto lv2 = isLv2Bundle (bundle);
    std::unique_ptr<juce::AudioPluginFormat> format;
    if (lv2)
        format = std::make_unique<juce::LV2PluginFormat>();
    else
        format = std::make_unique<juce::VST3PluginFormat>();

    juce::OwnedArray<juce::PluginDescription> types;
    format->findAllTypesForFile (types, bundle.getFullPathName());

    if (types.isEmpty())
        throw RenderError ("cannot load " + bundle.getFullPathName() + ": "
                           + (lv2 ? "not a loadable LV2 bundle (LV2 hosting takes a plug-in from the first bundle that has it: if another copy is installed, in ~/.lv2 for example, give that one)"
                                  : "not a loadable VST3 bundle"));

    juce::String error;
    auto plugin = format->createInstanceFromDescription (*types[0], sampleRate, blockSize, error);

    if (plugin == nullptr)
        throw RenderError ("cannot load " + bundle.getFullPathName() + ": " + (error.isNotEmpty() ? error : "the plug-in did not start"));

    return plugin;
}

// Hosting gives a parameter a different ID in each format, so the text ID is compared in the form
// that the parameter's own ID shows.
bool isParameterWithId (const juce::AudioProcessorParameter& parameter, const juce::String& textId)
{
    const auto* hosted = dynamic_cast<const juce::HostedAudioProcessorParameter*> (&parameter);
    if (hosted == nullptr)
        return false;

    // JUCE's LV2 hosting: "des:<plug-in URI>:<text ID>".
    const auto id = hosted->getParameterID();
    // The colon makes the whole last part count: "gain" matches an ID ending in ":gain" but not
    // one ending in ":outgain".
    if (id.startsWith ("des:"))
        return id.endsWith (":" + textId);

    // JUCE plug-ins built with the default Studio One-compatible setting keep
    // the VST3 hash of the text ID to 31 bits.
    constexpr bool studioOneCompatibleIds = true;
    // The hosted VST3 ID is a decimal number in text. It is read as 64 bits before narrowing,
    // because an unsigned 32-bit ID may not fit an int.
    return (juce::uint32) id.getLargeIntValue() == juce::VST3ClientExtensions::convertJuceParameterId (textId, studioOneCompatibleIds);
}

// A count of 1 gives mono and any other count stereo, with the same set for input and output.
void setMainBuses (juce::AudioPluginInstance& plugin, int numChannels)
{
    const auto set = numChannels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();

    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (set);
    layout.outputBuses.add (set);

    if (! plugin.setBusesLayout (layout))
        throw RenderError ("the plug-in refused the " + set.getDescription() + " bus layout");
}
