#include "HostedPlugin.h"

#include "RenderError.h"

juce::File resolvePluginBundle (const juce::String& requested)
{
    const auto cwd = juce::File::getCurrentWorkingDirectory();

    if (requested.isNotEmpty())
    {
        const auto bundle = cwd.getChildFile (requested);

        if (! bundle.exists())
            throw RenderError ("plug-in bundle not found: " + bundle.getFullPathName());

        return bundle;
    }

#ifdef ORVANTI_BUNDLE_PATH
    if (const juce::File built (ORVANTI_BUNDLE_PATH); built.exists())
        return built;
#endif

    const auto installed = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (".vst3/The Orvanti.vst3");

    if (! installed.exists())
        throw RenderError ("plug-in bundle not found: neither this build's bundle nor " + installed.getFullPathName() + " exists (build it, or give --plugin PATH)");

    return installed;
}

std::unique_ptr<juce::AudioPluginInstance> loadPlugin (const juce::File& bundle, double sampleRate, int blockSize)
{
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> types;
    format.findAllTypesForFile (types, bundle.getFullPathName());

    if (types.isEmpty())
        throw RenderError ("cannot load " + bundle.getFullPathName() + ": not a loadable VST3 bundle");

    juce::String error;
    auto plugin = format.createInstanceFromDescription (*types[0], sampleRate, blockSize, error);

    if (plugin == nullptr)
        throw RenderError ("cannot load " + bundle.getFullPathName() + ": " + (error.isNotEmpty() ? error : "the plug-in did not start"));

    return plugin;
}

void setMainBuses (juce::AudioPluginInstance& plugin, int numChannels)
{
    const auto set = numChannels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();

    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (set);
    layout.outputBuses.add (set);

    if (! plugin.setBusesLayout (layout))
        throw RenderError ("the plug-in refused the " + set.getDescription() + " bus layout");
}
