/*
 * Finds the built bundle on disk and loads it through JUCE's VST3 hosting: the path comes from the
 * build, a scan turns it into descriptions, and an instance is made from the first one.
 */
#include "HostedPlugin.h"

#include <gtest/gtest.h>

namespace HostedPlugin
{
juce::File bundle()
{
    return juce::File (ORVANTI_BUNDLE_PATH);
}

juce::File moduleFile()
{
    return bundle().getChildFile ("Contents/x86_64-linux").getChildFile (bundle().getFileNameWithoutExtension() + ".so");
}

juce::OwnedArray<juce::PluginDescription> scan()
{
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> found;
    format.findAllTypesForFile (found, bundle().getFullPathName());
    return found;
}

juce::PluginDescription description()
{
    const auto found = scan();
    EXPECT_EQ (found.size(), 1) << "plug-in types in " << bundle().getFullPathName();
    // The array owns its descriptions and dies on return, so the first is copied out; an empty
    // scan gives a blank one.
    return found.isEmpty() ? juce::PluginDescription {} : *found.getFirst();
}

std::unique_ptr<juce::AudioPluginInstance> create (double sampleRate, int blockSize)
{
    juce::AudioPluginFormatManager formats;
    formats.addFormat (new juce::VST3PluginFormat());

    juce::String error;
    auto instance = formats.createPluginInstance (description(), sampleRate, blockSize, error);
    // Records the host's error text, but a null instance still goes back to the caller.
    EXPECT_NE (instance, nullptr) << error;
    return instance;
}
} // namespace HostedPlugin
