#include "ComponentState.h"
#include "Vst3Module.h"
#include "support/HostedVst3.h"
#include "tests/state/HostileStateBlocks.h"

#include <gtest/gtest.h>

#include <clocale>
#include <functional>
#include <optional>

using namespace Steinberg;
using namespace ComponentState;
using HostileStateBlocks::Bytes;

namespace
{
/** Private data naming the wrapper's tree type, then `repeats` copies of `bytes`. */
Bytes privateTree (std::initializer_list<int> bytes, int repeats)
{
    Bytes data (trailerId, trailerId + trailerIdSize + 1);

    for (int i = 0; i < repeats; ++i)
        for (const auto byte : bytes)
            data.push_back ((uint8_t) byte);

    return data;
}

/** Only a trailer's size field and identifier: 23 bytes. */
Bytes withSizeFieldOnly (uint64_t statedSize)
{
    Bytes block;
    appendWord64 (block, statedSize);
    block.insert (block.end(), trailerId, trailerId + trailerIdSize);
    return block;
}

Bytes restorableBlock() { return StateBlocks::blockFromText (HostileStateBlocks::restorableText()); }

/** A valid state whose trailer states a size that does not fit the block. */
Bytes restorableWithSizeField (uint64_t (*statedSize) (size_t blockSize))
{
    const auto block = withTrailer (restorableBlock(), {});
    return withTrailer (restorableBlock(), {}, statedSize (block.size()));
}

struct Row
{
    std::string name;
    bool restores;    // the block's setting comes back; otherwise nothing changes
    bool bypassAfter; // the bypass state afterwards: it was on before every row
    std::function<Bytes()> block;
    std::optional<HostileStateBlocks::Setting> restored = HostileStateBlocks::restorableSetting();

    friend void PrintTo (const Row& row, std::ostream* out) { *out << row.name; }
};

std::vector<Row> rows()
{
    // The plug-in's own rows: blocks without a trailer reach it whole.
    std::vector<Row> result;

    for (const auto& row : HostileStateBlocks::xmlRows())
        result.push_back ({ row.name, row.restores(), true, row.block, row.restored });

    // A valid state with the trailer as the wrapper writes it, and with trailers that do
    // not fit the block (a trailer without private data fits a size field of up to the
    // block's size less 31): the plug-in's state comes back either way.
    const std::vector<Row> trailerRows {
        { "TrailerAsTheWrapperWritesIt", true, false, []
            { return withTrailer (restorableBlock(), bypassData (false)); } },
        { "TrailerWithNoPrivateData", true, true, []
            { return withTrailer (restorableBlock(), {}); } },
        { "TrailerSizeLargerThanTheBlock", true, true, []
            { return restorableWithSizeField ([] (size_t size)
                  { return (uint64_t) size + 1; }); } },
        { "TrailerSizeEqualToTheBlock", true, true, []
            { return restorableWithSizeField ([] (size_t size)
                  { return (uint64_t) size; }); } },
        { "TrailerSizeOneTooLarge", true, true, []
            { return restorableWithSizeField ([] (size_t size)
                  { return (uint64_t) size - 30; }); } },
        { "TrailerSizeHuge", true, true, []
            { return restorableWithSizeField ([] (size_t)
                  { return ~(uint64_t) 0; }); } },
        { "TrailerAloneIn23Bytes", false, true, []
            { return withSizeFieldOnly (1000); } },

        // Private data that is not the wrapper's: a tree whose counts its reader trusts.
        { "PrivateDataCountingTwoBillionProperties", true, true, []
            { return withTrailer (restorableBlock(), privateTree ({ 4, 0xff, 0xff, 0xff, 0x7f }, 1)); } },
        // 250 KB: within what the wrapper reads of a stream, the largest state and its trailer.
        { "PrivateDataNested50000Deep", true, true, []
            { return withTrailer (restorableBlock(), privateTree ({ 0, 1, 1, 'a', 0 }, 50000)); } },
    };

    result.insert (result.end(), trailerRows.begin(), trailerRows.end());
    return result;
}

struct SavedState
{
    std::unique_ptr<juce::XmlElement> xml;
    std::optional<bool> bypassed;
};

/** A saved component state: the plug-in's block, and the bypass state from the trailer. */
SavedState readSavedState (const Bytes& state)
{
    constexpr size_t trailerSize = trailerIdSize + 16;

    if (state.size() < trailerSize || ! std::equal (trailerId, trailerId + trailerIdSize, state.end() - (long) trailerIdSize))
        return {};

    uint64_t privateSize = 0;
    for (size_t i = 0; i < 8; ++i)
        privateSize |= (uint64_t) state[state.size() - trailerIdSize - 8 + i] << (8 * i);

    if (privateSize > state.size() - trailerSize)
        return {};

    const auto blockSize = state.size() - trailerSize - privateSize;
    const auto privateData = juce::ValueTree::readFromData (state.data() + blockSize + 8, privateSize);
    return { StateBlocks::xmlOfBlock (state.data(), blockSize), privateData.hasProperty ("Bypass") ? std::optional<bool> ((bool) privateData["Bypass"]) : std::nullopt };
}

class HostedHostileState : public testing::TestWithParam<Row>
{
};

std::string rowName (const testing::TestParamInfo<Row>& info) { return info.param.name; }
} // namespace

// Each row runs in a process of its own, with a 1 MB stack, a CPU-time and an address-space
// limit (tests/CMakeLists.txt): a crash, a freeze or a runaway allocation fails that row alone.
TEST_P (HostedHostileState, IsRefusedOrRestoredThroughTheComponentAndLeavesNothingBehind)
{
    const auto& row = GetParam();

    // As in a GTK or Qt host, whose locale makes the XML reader skip more than ASCII space.
    ASSERT_NE (std::setlocale (LC_ALL, "C.UTF-8"), nullptr);

    Vst3::Module module (HostedVst3::moduleFile());
    Vst3::Plugin plugin (module);
    ASSERT_TRUE (plugin.component);

    const auto beforeBlock = HostileStateBlocks::blockOf (StateBlocks::offDefaultSetting());
    ASSERT_TRUE (setState (plugin, withTrailer (beforeBlock, bypassData (true))));
    const auto before = componentState (plugin);
    ASSERT_EQ (HostileStateBlocks::savedStateFault (readSavedState (before).xml.get(), StateBlocks::offDefaultSetting()), "");

    setState (plugin, row.block());
    const auto after = componentState (plugin);

    if (row.restores)
    {
        const auto saved = readSavedState (after);
        EXPECT_EQ (HostileStateBlocks::savedStateFault (saved.xml.get(), *row.restored), "");
        EXPECT_EQ (saved.bypassed, row.bypassAfter);

        // Byte for byte what the plug-in saves after a restore of its own block for these values.
        Vst3::Plugin own (module);
        const auto ownBlock = HostileStateBlocks::blockOf (*row.restored);
        ASSERT_TRUE (setState (own, withTrailer (ownBlock, bypassData (row.bypassAfter))));
        EXPECT_EQ (after, componentState (own)) << "the save differs from the plug-in's own for these values";
    }
    else
    {
        EXPECT_EQ (after, before) << "a refused block changed the state";
    }

    // The saved state restores like any other.
    Vst3::Plugin reloaded (module);
    ASSERT_TRUE (setState (reloaded, after));
    EXPECT_EQ (componentState (reloaded), after);
}

INSTANTIATE_TEST_SUITE_P (Rows, HostedHostileState, testing::ValuesIn (rows()), rowName);
