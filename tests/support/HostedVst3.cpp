/*
 * Finds the built or installed VST3 bundle, scans it and creates its plug-in as a host would.
 * create depends on description, which depends on scan, and the three work on the folder that
 * bundle returns. Failures are reported through GoogleTest without ending the test, so callers
 * still have to handle null or empty results.
 */
#include "HostedVst3.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

namespace HostedVst3
{
juce::File bundle()
{
    // The package tests point the same tests at a packaged or installed bundle.
    if (const auto* installed = std::getenv ("ORVANTI_TEST_VST3_BUNDLE"))
        return juce::File (installed);

    return juce::File (ORVANTI_BUNDLE_PATH);
}

juce::File moduleFile()
{
    return bundle().getChildFile ("Contents/x86_64-linux").getChildFile (bundle().getFileNameWithoutExtension() + ".so");
}

juce::StringArray exportedSymbols (const juce::File& module)
{
    const auto command = "nm -D --defined-only '" + module.getFullPathName() + "'";
    std::FILE* pipe = popen (command.toRawUTF8(), "r");
    EXPECT_NE (pipe, nullptr) << command;
    if (pipe == nullptr)
        return {};

    juce::StringArray symbols;
    char line[1024];
    while (std::fgets (line, sizeof (line), pipe) != nullptr)
    {
        // "<address> <type> <name>"
        const auto fields = juce::StringArray::fromTokens (juce::String (line).trim(), " ", "");
        // A line such as "0000000000001130 T name" has three fields, and the last is the symbol;
        // shorter lines are skipped.
        if (fields.size() >= 3)
            symbols.add (fields[2]);
    }
    // pclose returns the command's exit status, so a missing nm or an unreadable module fails here
    // rather than passing as an empty list.
    EXPECT_EQ (pclose (pipe), 0) << command;

    symbols.sort (false);
    return symbols;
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
    // Returned as a copy, because found owns the descriptions and deletes them when this function
    // ends.
    return found.isEmpty() ? juce::PluginDescription {} : *found.getFirst();
}

juce::AudioProcessorParameter* parameterNamed (juce::AudioPluginInstance& plugin, const juce::String& name)
{
    for (auto* p : plugin.getParameters())
        if (p->getName (100) == name)
            return p;
    ADD_FAILURE() << "no parameter " << name;
    return nullptr;
}

std::unique_ptr<juce::AudioPluginInstance> create (double sampleRate, int blockSize)
{
    juce::AudioPluginFormatManager formats;
    // The manager takes ownership of the format and deletes it.
    formats.addFormat (new juce::VST3PluginFormat());

    juce::String error;
    auto instance = formats.createPluginInstance (description(), sampleRate, blockSize, error);
    EXPECT_NE (instance, nullptr) << error;
    return instance;
}
} // namespace HostedVst3
