/*
 * Checks what a processor writes when asked for its state: that a second processor gets the same
 * values from it, how the bytes are laid out, and which version the root carries. Saving puts the
 * version into the block without leaving it on the live tree, whereas a restore does stamp that
 * tree. The order of the steps in the last test therefore matters.
 */
#include "StateBlocks.h"

#include <gtest/gtest.h>

using namespace StateBlocks;

TEST (StateSaving, SaveThenRestoreReturnsEveryParameter)
{
    const auto setting = offDefaultSetting();

    OrvantiProcessor saved;
    applySetting (saved, setting);

    juce::MemoryBlock block;
    saved.getStateInformation (block);

    // A separate processor is used because the first already holds the values and would pass even
    // if the restore did nothing.
    OrvantiProcessor restored;
    restored.setStateInformation (block.getData(), (int) block.getSize());

    for (const auto& [id, value] : setting)
        EXPECT_FLOAT_EQ (raw (restored, id), value) << id;
}

TEST (StateSaving, BlockIsTheFrameworksBinaryXmlOfTheTreeOnOneLine)
{
    OrvantiProcessor processor;
    juce::MemoryBlock block;
    processor.getStateInformation (block);

    const auto* bytes = static_cast<const char*> (block.getData());
    const juce::String text (juce::CharPointer_UTF8 (bytes + 8));

    ASSERT_NE (savedXml (processor), nullptr);
    // The text is read from byte 8 up to its first zero byte. Eight header bytes plus that zero
    // make 9, so equality means that nothing follows the text and no zero byte cuts it short.
    EXPECT_EQ ((size_t) text.getNumBytesAsUTF8() + 9, block.getSize());
    EXPECT_FALSE (text.containsChar ('\n')) << text;
}

TEST (StateSaving, SavedRootCarriesVersionTwoAndTheLiveTreeNever)
{
    OrvantiProcessor processor;

    const auto checkSaved = [&processor] (const char* when)
    {
        auto xml = savedXml (processor);
        ASSERT_NE (xml, nullptr) << when;
        EXPECT_EQ (xml->getTagName(), "Orvanti") << when;
        EXPECT_EQ (xml->getStringAttribute ("schemaVersion"), "2") << when;
        // Sixteen steps and seven other parameters make 23, so an extra child fails here and a
        // missing one fails here or in the loop below.
        EXPECT_EQ (xml->getNumChildElements(), 23) << when;

        for (const auto& id : allIds())
        {
            auto* child = xml->getChildByAttribute ("id", id);
            ASSERT_NE (child, nullptr) << id << " " << when;
            EXPECT_EQ (child->getTagName(), "PARAM");
            EXPECT_FLOAT_EQ ((float) child->getDoubleAttribute ("value"), raw (processor, id)) << id << " " << when;
        }
    };

    checkSaved ("before any restore");
    // The second save would show a first one that had changed the tree, for example by adding
    // children.
    checkSaved ("saved twice");
    EXPECT_FALSE (processor.getValueTreeState().state.hasProperty ("schemaVersion"));

    applySetting (processor, offDefaultSetting());
    checkSaved ("after changes");
    EXPECT_FALSE (processor.getValueTreeState().state.hasProperty ("schemaVersion"));

    restore (processor, blockFromText (stateText ({ { "tempo", "100" } }, "3")));
    // Version 3 is read but not kept: the tree is stamped with the version this code writes, and
    // the next save must agree.
    EXPECT_EQ ((int) processor.getValueTreeState().state.getProperty ("schemaVersion"), 2);
    checkSaved ("after restoring a version-3 block");
}
