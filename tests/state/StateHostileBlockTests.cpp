#include "HostileStateBlocks.h"
#include "StateBlocks.h"
#include "plugin/StateBlockGuard.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cwctype>

using namespace StateBlocks;
using HostileStateBlocks::Setting;

namespace
{
/** The XML reader's idea of space follows the C library's locale, which GTK and Qt hosts
    set to the user's: every row runs in the C locale and in a UTF-8 one. */
constexpr const char* locales[] { "C", "C.UTF-8" };

void useLocale (const char* locale)
{
    ASSERT_NE (std::setlocale (LC_ALL, locale), nullptr) << locale << " is not installed";

    // The rows with other space in front of the root mean something only where the reader skips it.
    EXPECT_EQ (std::iswspace (0x3000) != 0, std::string (locale) != "C") << locale;
}

Bytes saveOf (OrvantiProcessor& processor)
{
    juce::MemoryBlock saved;
    processor.getStateInformation (saved);
    const auto* bytes = static_cast<const uint8_t*> (saved.getData());
    return Bytes (bytes, bytes + saved.getSize());
}

/** The block the plug-in saves after a host has set it to `setting`. */
Bytes ownSaveOf (const Setting& setting)
{
    OrvantiProcessor processor;
    applySetting (processor, setting);
    return saveOf (processor);
}

/** The processor holds `expected`; its save is the plug-in's own for those values and holds
    nothing else; restored and saved again, it gives the same bytes. */
void expectHoldsOnly (OrvantiProcessor& processor, const Setting& expected)
{
    for (const auto& [id, value] : expected)
        EXPECT_FLOAT_EQ (raw (processor, id), value) << id;

    const auto saved = saveOf (processor);
    const auto xml = xmlOfBlock (saved.data(), saved.size());
    EXPECT_EQ (HostileStateBlocks::savedStateFault (xml.get(), expected), "");
    EXPECT_EQ (saved, ownSaveOf (expected)) << "the save differs from the plug-in's own for these values";

    OrvantiProcessor reloaded;
    restore (reloaded, saved);

    for (const auto& [id, value] : expected)
        EXPECT_FLOAT_EQ (raw (reloaded, id), value) << id;

    EXPECT_EQ (saveOf (reloaded), saved) << "a second restore and save changed the block";
}

template <typename RowType>
class InEveryLocale : public testing::TestWithParam<std::tuple<RowType, const char*>>
{
};

template <typename RowType>
std::string rowName (const testing::TestParamInfo<std::tuple<RowType, const char*>>& info)
{
    return std::get<0> (info.param).name + (std::string (std::get<1> (info.param)) == "C" ? "_CLocale" : "_Utf8Locale");
}

using HostileStateBlock = InEveryLocale<HostileStateBlocks::Row>;
using HostileBase64Text = InEveryLocale<HostileStateBlocks::TextRow>;
} // namespace

// Each row runs in a process of its own, with a 1 MB stack and a CPU-time limit
// (tests/state/CMakeLists.txt): a crash or a freeze fails that row alone.
TEST_P (HostileStateBlock, IsRefusedOrRestoredAndLeavesNothingBehind)
{
    const auto& [row, locale] = GetParam();
    useLocale (locale);

    OrvantiProcessor processor;
    applySetting (processor, offDefaultSetting());
    restore (processor, row.block());

    EXPECT_EQ (processor.getValueTreeState().state.hasProperty ("schemaVersion"), row.restores());
    expectHoldsOnly (processor, row.restored.value_or (offDefaultSetting()));
}

// The check that the LV2 client and the Standalone app make before the framework decodes
// a base64 text: a refused text never reaches the decoder, whose allocation of the stated
// count would abort the process under its address-space limit.
TEST_P (HostileBase64Text, IsDecodedOnlyWhenWellFormedAndThenRestoresOrIsRefused)
{
    const auto& [row, locale] = GetParam();
    useLocale (locale);
    const auto text = row.text();

    OrvantiProcessor processor;
    applySetting (processor, offDefaultSetting());

    if (StateBlockGuard::mayDecodeBase64 (text.data(), text.size()))
    {
        juce::MemoryBlock block;
        ASSERT_TRUE (block.fromBase64Encoding (text));
        processor.setStateInformation (block.getData(), (int) block.getSize());
    }

    EXPECT_EQ (processor.getValueTreeState().state.hasProperty ("schemaVersion"), row.restored.has_value());
    expectHoldsOnly (processor, row.restored.value_or (offDefaultSetting()));
}

INSTANTIATE_TEST_SUITE_P (Rows, HostileStateBlock, testing::Combine (testing::ValuesIn (HostileStateBlocks::xmlRows()), testing::ValuesIn (locales)), rowName<HostileStateBlocks::Row>);
INSTANTIATE_TEST_SUITE_P (Rows, HostileBase64Text, testing::Combine (testing::ValuesIn (HostileStateBlocks::base64Rows()), testing::ValuesIn (locales)), rowName<HostileStateBlocks::TextRow>);
