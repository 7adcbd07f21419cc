/*
 * Checks the hosted editor's fixed size on two openings in a row.
 */
#include "support/HostedVst3.h"

#include <gtest/gtest.h>

TEST (HostedEditor, OpensThroughTheHostAtEightEightyByFiveTen)
{
    auto plugin = HostedVst3::create();
    ASSERT_NE (plugin, nullptr);
    ASSERT_TRUE (plugin->hasEditor());

    // Each pass deletes its editor at the closing brace, so the second call must build a new one.
    for (int opening = 0; opening < 2; ++opening)
    {
        std::unique_ptr<juce::AudioProcessorEditor> editor (plugin->createEditorIfNeeded());
        ASSERT_NE (editor, nullptr) << "opening " << opening;
        EXPECT_EQ (editor->getWidth(), 880);
        EXPECT_EQ (editor->getHeight(), 510);
        EXPECT_FALSE (editor->isResizable());
    }
}
