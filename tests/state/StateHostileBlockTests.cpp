#include "HostileStateBlocks.h"
#include "StateBlocks.h"

#include <gtest/gtest.h>

using namespace StateBlocks;

namespace
{
class HostileStateBlock : public testing::TestWithParam<HostileStateBlocks::Row>
{
};

std::string rowName (const testing::TestParamInfo<HostileStateBlocks::Row>& info) { return info.param.name; }
} // namespace

// Each row runs in a process of its own, with a 1 MB stack and a CPU-time limit
// (tests/state/CMakeLists.txt): a crash or a freeze fails that row alone.
TEST_P (HostileStateBlock, IsRefusedOrRestoredAndLeavesNothingBehind)
{
    const auto& row = GetParam();
    const auto expected = row.restores ? HostileStateBlocks::restorableSetting() : offDefaultSetting();

    OrvantiProcessor processor;
    applySetting (processor, offDefaultSetting());
    restore (processor, row.block());

    for (const auto& [id, value] : expected)
        EXPECT_FLOAT_EQ (raw (processor, id), value) << id;

    EXPECT_EQ (processor.parameters.state.hasProperty ("schemaVersion"), row.restores);

    // The next save holds the setting and nothing else, and restores like any other.
    juce::MemoryBlock saved;
    processor.getStateInformation (saved);
    const auto xml = xmlOfBlock (static_cast<const uint8_t*> (saved.getData()), saved.getSize());
    EXPECT_EQ (HostileStateBlocks::savedStateFault (xml.get(), expected), "");

    OrvantiProcessor reloaded;
    reloaded.setStateInformation (saved.getData(), (int) saved.getSize());

    for (const auto& [id, value] : expected)
        EXPECT_FLOAT_EQ (raw (reloaded, id), value) << id;
}

INSTANTIATE_TEST_SUITE_P (Rows, HostileStateBlock, testing::ValuesIn (HostileStateBlocks::xmlRows()), rowName);
