#include "FormatTestSupport.h"

#include "support/ExpectedParameters.h"
#include "support/HostedVst3.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

namespace FormatTestSupport
{
juce::File bundle()
{
    // The package tests point the same tests at a packaged or installed bundle.
    if (const auto* installed = std::getenv ("ORVANTI_TEST_LV2_BUNDLE"))
        return juce::File (installed);

    return juce::File (ORVANTI_LV2_BUNDLE_PATH);
}

juce::File bundleModule()
{
    return bundle().getChildFile ("lib" + bundle().getFileNameWithoutExtension() + ".so");
}

std::unique_ptr<juce::AudioPluginInstance> create()
{
    juce::LV2PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> found;
    format.findAllTypesForFile (found, bundle().getFullPathName());
    // EXPECT records a failure but lets the function go on, hence the separate exit for an empty
    // list.
    EXPECT_EQ (found.size(), 1) << "plug-in types in " << bundle().getFullPathName();
    if (found.isEmpty())
        return {};

    juce::String error;
    auto instance = format.createInstanceFromDescription (*found.getFirst(), sampleRate, blockSize, error);
    EXPECT_NE (instance, nullptr) << error;
    return instance;
}

juce::AudioProcessorParameter* parameter (juce::AudioPluginInstance& plugin, const juce::String& name)
{
    return HostedVst3::parameterNamed (plugin, name);
}

std::vector<std::pair<juce::String, double>> offDefaultValues (int seed)
{
    std::vector<std::pair<juce::String, double>> values;
    int n = seed;
    for (const auto& e : expectedParameters())
    {
        ++n;
        // A choice moves on by 1 or 2 items and wraps: with seed 0, step1 has n = 1 and default 1,
        // so fmod (3, 3) gives 0. A float lands between 0.15 and 0.71 of its range: tempo has n =
        // 20, so 30 + 210 * 0.29 = 90.9.
        const auto plain = e.isChoice() ? std::fmod (e.defaultValue + 1 + n % 2, (double) e.items.size())
                                        : e.minimum + (e.maximum - e.minimum) * (0.15 + 0.07 * (n % 9));
        values.emplace_back (e.id, plain);
    }
    return values;
}

//==============================================================================
namespace
{
    constexpr auto vst3StateTag = "VST3PluginState";
    constexpr auto vst3ComponentTag = "IComponent";

    // JUCE's LV2 client keeps the block as the value of <plug-in URI>:StateString.
    constexpr auto lv2StateKey = "StateString";

    juce::MemoryBlock savedState (juce::AudioPluginInstance& plugin)
    {
        juce::MemoryBlock block;
        plugin.getStateInformation (block);
        return block;
    }

    /** The position of the base64 text of the block in a saved LV2 state, as [begin, end). */
    juce::Range<int> lv2BlockText (const juce::String& turtle)
    {
        const auto key = turtle.indexOf (lv2StateKey);
        // The first quote after the key opens the text and the next one closes it: StateString
        // "abc" gives [13, 16). A missing opening quote makes indexOfChar return -1 and begin 0,
        // which is why the next line tests for begin <= 0.
        const auto begin = key < 0 ? -1 : turtle.indexOfChar (key, '"') + 1;
        const auto end = begin <= 0 ? -1 : turtle.indexOfChar (begin, '"');
        EXPECT_GT (end, begin) << "no block in the LV2 state:\n"
                               << turtle;
        return end > begin ? juce::Range<int> (begin, end) : juce::Range<int>();
    }
} // namespace

juce::MemoryBlock processorBlock (juce::AudioPluginInstance& plugin)
{
    const auto saved = savedState (plugin);
    juce::MemoryBlock block;

    if (plugin.getPluginDescription().pluginFormatName == "VST3")
    {
        const auto xml = juce::AudioProcessor::getXmlFromBinary (saved.getData(), (int) saved.getSize());
        // A block that isn't the XML expected from the VST3 host leaves component null, and the
        // caller gets an empty block along with the failure.
        const auto* component = xml != nullptr && xml->hasTagName (vst3StateTag) ? xml->getChildByName (vst3ComponentTag) : nullptr;
        EXPECT_NE (component, nullptr) << "no component state in the VST3 host's block";
        if (component != nullptr)
            block.fromBase64Encoding (component->getAllSubText());
    }
    else
    {
        const auto turtle = saved.toString();
        block.fromBase64Encoding (turtle.substring (lv2BlockText (turtle).getStart(), lv2BlockText (turtle).getEnd()));
    }
    return block;
}

void restoreProcessorBlock (juce::AudioPluginInstance& plugin, const juce::MemoryBlock& block)
{
    juce::MemoryBlock hostBlock;

    if (plugin.getPluginDescription().pluginFormatName == "VST3")
    {
        juce::XmlElement state (vst3StateTag);
        // This is juce::MemoryBlock's own base64 form, with the byte count in front, so it pairs
        // with fromBase64Encoding in processorBlock.
        state.createNewChildElement (vst3ComponentTag)->addTextElement (block.toBase64Encoding());
        juce::AudioProcessor::copyXmlToBinary (state, hostBlock);
    }
    else
    {
        restoreLv2StateText (plugin, block.toBase64Encoding());
        // The state has been set by now; going on would set it again from the empty hostBlock.
        return;
    }

    plugin.setStateInformation (hostBlock.getData(), (int) hostBlock.getSize());
}

void restoreLv2StateText (juce::AudioPluginInstance& plugin, const juce::String& text)
{
    // The instance's own saved document, with the text put in its block's place.
    const auto turtle = savedState (plugin).toString();
    const auto range = lv2BlockText (turtle);
    const auto replaced = turtle.replaceSection (range.getStart(), range.getLength(), text);
    plugin.setStateInformation (replaced.toRawUTF8(), (int) replaced.getNumBytesAsUTF8());
}

//==============================================================================
float inputSample (int channel, juce::int64 n)
{
    const auto t = (double) n / sampleRate;
    const auto twoPi = 2.0 * juce::MathConstants<double>::pi;
    return channel == 0 ? (float) (0.25 + 0.3 * std::sin (twoPi * 97.0 * t) * 0.5)
                        : (float) (-0.2 + 0.15 * std::sin (twoPi * 311.0 * t + 1.0));
}

Recording render (juce::AudioPluginInstance& plugin, int numSamples, TestSupport::BlockPlayHead* playHead, const std::function<void (juce::AudioPluginInstance&)>& afterPrepare)
{
    plugin.setPlayHead (playHead);
    plugin.prepareToPlay (sampleRate, blockSize);
    if (afterPrepare)
        afterPrepare (plugin);

    Recording r;
    juce::MidiBuffer midi;
    juce::AudioBuffer<float> buffer (2, blockSize);

    for (int done = 0; done < numSamples;)
    {
        // The last block may be shorter: 1200 samples run as 512, 512 and 176.
        const int n = std::min (blockSize, numSamples - done);
        buffer.setSize (2, n, false, false, true);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < n; ++i)
                buffer.setSample (c, i, inputSample (c, done + i));

        plugin.processBlock (buffer, midi);

        for (int c = 0; c < 2; ++c)
            r.channels[(size_t) c].insert (r.channels[(size_t) c].end(), buffer.getReadPointer (c), buffer.getReadPointer (c) + n);

        // Moved only after processBlock, so that during a block the play head stands at that
        // block's first sample.
        if (playHead != nullptr)
            playHead->advance (n, sampleRate);
        done += n;
    }

    plugin.releaseResources();
    // The play head belongs to the caller and may be gone before the plug-in is.
    plugin.setPlayHead (nullptr);
    return r;
}

int firstDifference (const Recording& a, const Recording& b, int from)
{
    const auto length = std::min (a.size(), b.size());
    for (int i = from; i < length; ++i)
        for (size_t c = 0; c < 2; ++c)
            if (! juce::exactlyEqual (a.channels[c][(size_t) i], b.channels[c][(size_t) i]))
                return i;
    // Recordings that agree up to the end of the shorter one differ where it ends: 100 and 120
    // samples give 100.
    return a.size() == b.size() ? -1 : length;
}

// Samples 0, 0, 0.3, 0.2, 0, 0.1 give 2 and 5. Sound already present at sample 0 has no zero
// before it and is not listed.
std::vector<int> soundStarts (const Recording& r)
{
    std::vector<int> starts;
    const auto& samples = r.channels[0];
    for (size_t i = 1; i < samples.size(); ++i)
        if (juce::exactlyEqual (samples[i - 1], 0.0f) && ! juce::exactlyEqual (samples[i], 0.0f))
            starts.push_back ((int) i);
    return starts;
}
} // namespace FormatTestSupport
