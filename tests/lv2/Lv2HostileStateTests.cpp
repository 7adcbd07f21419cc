#include "support/FormatTestSupport.h"
#include "tests/state/HostileStateBlocks.h"

#include <gtest/gtest.h>

#include <clocale>

// The LV2 keeps the plug-in's block as base64 text in the host's state (a project or
// preset file), which the client decodes before the plug-in sees anything.

using namespace FormatTestSupport;
using HostileStateBlocks::Setting;

namespace
{
juce::MemoryBlock blockOf (const Setting& setting)
{
    const auto bytes = HostileStateBlocks::blockOf (setting);
    return juce::MemoryBlock (bytes.data(), bytes.size());
}

/** The plug-in's block after a restore of its own block for `setting`. */
juce::MemoryBlock ownBlockFor (const Setting& setting)
{
    auto plugin = create();
    EXPECT_TRUE (plugin != nullptr);
    render (*plugin, blockSize);
    restoreProcessorBlock (*plugin, blockOf (setting));
    return processorBlock (*plugin);
}

class Lv2HostileState : public testing::TestWithParam<HostileStateBlocks::TextRow>
{
};

std::string rowName (const testing::TestParamInfo<HostileStateBlocks::TextRow>& info) { return info.param.name; }
} // namespace

// Each row runs in a process of its own, under the limits of tests/CMakeLists.txt, in a
// UTF-8 locale as in a GTK or Qt host.
TEST_P (Lv2HostileState, IsIgnoredOrRestoredAndTheNextSaveIsThePlugInsOwn)
{
    const auto& row = GetParam();
    ASSERT_NE (std::setlocale (LC_ALL, "C.UTF-8"), nullptr);

    auto plugin = create();
    ASSERT_TRUE (plugin != nullptr);
    render (*plugin, blockSize);
    restoreProcessorBlock (*plugin, blockOf (StateBlocks::offDefaultSetting()));
    const auto before = processorBlock (*plugin);

    restoreLv2StateText (*plugin, juce::String (row.text()));
    render (*plugin, blockSize);
    const auto after = processorBlock (*plugin);

    if (row.restored.has_value())
    {
        const auto xml = StateBlocks::xmlOfBlock (static_cast<const uint8_t*> (after.getData()), after.getSize());
        EXPECT_EQ (HostileStateBlocks::savedStateFault (xml.get(), *row.restored), "");
        EXPECT_EQ (after, ownBlockFor (*row.restored)) << "the save differs from the plug-in's own for these values";
    }
    else
    {
        EXPECT_EQ (after, before) << "an ignored state changed the plug-in";
    }
}

INSTANTIATE_TEST_SUITE_P (Rows, Lv2HostileState, testing::ValuesIn (HostileStateBlocks::base64Rows()), rowName);
