#include "StateBlocks.h"

#include <gtest/gtest.h>

using namespace StateBlocks;

namespace
{
const int defaultPattern[] { 1, 1, 0, 2, 1, 0, 1, 2, 1, 1, 0, 2, 1, 1, 2, 2 };

// Steps are numbered from 1 and the table from 0, so n must be 1 to 16: defaultStep (4) reads
// entry 3 and gives 2.
float defaultStep (int n) { return (float) defaultPattern[n - 1]; }
} // namespace

// A stored step becomes 1 when it is above zero and 0 otherwise: "2" and "0.001" give 1, "-1",
// "nan" and "abc" give 0. The other parameters ignore their stored value, so a tempo of 200 comes
// back as 120.
TEST (StateVersions, SchemaOneCarriesOverOnlyTheStepsAsPlayOrOff)
{
    struct Row
    {
        juce::String id;
        std::optional<juce::String> stored; // no value stored when empty
        bool hasChild;
        float restored;
    };

    // The rows for step5 and step8 show a difference that is easy to lose: without a child the
    // step takes its default, 1 for step5, but a child without a value counts as off, although the
    // default of step8 is 2.
    const Row rows[] {
        { "step1", "1.0", true, 1.0f },
        { "step2", "0.0", true, 0.0f },
        { "step3", "2", true, 1.0f },
        { "step4", "-1", true, 0.0f },
        { "step5", {}, false, defaultStep (5) },
        { "step6", "0.001", true, 1.0f },
        { "step7", "nan", true, 0.0f },
        { "step8", {}, true, 0.0f },
        { "step9", "abc", true, 0.0f },
        { "step10", "inf", true, 1.0f },
        { "clock", "1", true, 0.0f },
        { "rate", "0", true, 2.0f },
        { "repeats", "3", true, 2.0f },
        { "tempo", "200", true, 120.0f },
        { "gate", "11", true, 80.0f },
        { "mix", "5", true, 100.0f },
        { "level", "-20", true, 0.0f },
    };

    std::vector<Param> params;
    for (const auto& row : rows)
        if (row.hasChild)
            params.push_back ({ row.id, row.stored });

    // An id that no parameter has. It must not be carried into the live tree, which the child
    // count of 23 and the lookup at the end both check.
    params.push_back ({ "step17", "1" });

    // Every version text that reads as an integer below 2, and none at all.
    const std::optional<juce::String> versions[] { std::nullopt, "1", "0", "-3", "1.9", "abc", "" };

    for (const auto& version : versions)
    {
        SCOPED_TRACE (version.value_or ("(none)").toStdString());

        OrvantiProcessor processor;
        applySetting (processor, offDefaultSetting());
        restore (processor, blockFromText (stateText (params, version)));

        for (const auto& row : rows)
            EXPECT_EQ (raw (processor, row.id), row.restored) << row.id;

        // The table has no rows for these steps, so the blocks hold no children for them and the
        // default pattern must appear.
        for (int n = 11; n <= 16; ++n)
            EXPECT_EQ (raw (processor, "step" + juce::String (n)), defaultStep (n)) << n;

        const auto& live = processor.getValueTreeState().state;
        EXPECT_EQ ((int) live.getProperty ("schemaVersion"), 2);
        EXPECT_EQ (live.getType().toString(), "Orvanti");
        EXPECT_EQ (live.getNumChildren(), 23);
        EXPECT_FALSE (live.getChildWithProperty ("id", "step17").isValid());
    }
}

// The same children go in under each version. Here a child without a value takes its default,
// unlike in version 1, and step3 keeps its 2 where version 1 would reduce it to 1. "2.5" counts as
// 2, and a higher number is no reason to refuse a block.
TEST (StateVersions, SchemaTwoAndAboveLoadUnchanged)
{
    const std::vector<Param> params {
        { "step1", "0" },
        { "step2", "1" },
        { "step3", "2" },
        { "step4", "0" },
        { "step5", {} }, // no value: default
        // step6 .. step16 absent: default
        { "clock", "1" },
        { "rate", "3" },
        { "repeats", "0" },
        { "tempo", "99.5" },
        { "gate", "42" },
        { "mix", "0" },
        { "level", "-24" },
    };

    const std::pair<juce::String, float> expected[] {
        { "step1", 0.0f }, { "step2", 1.0f }, { "step3", 2.0f }, { "step4", 0.0f }, { "step5", defaultStep (5) }, { "clock", 1.0f }, { "rate", 3.0f }, { "repeats", 0.0f }, { "tempo", 99.5f }, { "gate", 42.0f }, { "mix", 0.0f }, { "level", -24.0f }
    };

    for (const auto* version : { "2", "3", "2.5", "1000" })
    {
        SCOPED_TRACE (version);

        OrvantiProcessor processor;
        applySetting (processor, offDefaultSetting());
        restore (processor, blockFromText (stateText (params, juce::String (version))));

        for (const auto& [id, value] : expected)
            EXPECT_EQ (raw (processor, id), value) << id;

        for (int n = 6; n <= 16; ++n)
            EXPECT_EQ (raw (processor, "step" + juce::String (n)), defaultStep (n)) << n;

        // Both the tree and the next save say 2 even after "3" or "1000", so the number of a newer
        // block does not survive a restore.
        EXPECT_EQ ((int) processor.getValueTreeState().state.getProperty ("schemaVersion"), 2);
        EXPECT_EQ (savedXml (processor)->getStringAttribute ("schemaVersion"), "2");
    }
}

TEST (StateVersions, MissingChildrenTakeTheirDefaults)
{
    OrvantiProcessor processor;
    applySetting (processor, offDefaultSetting());
    restore (processor, blockFromText (stateText ({}, "2")));

    for (int n = 1; n <= 16; ++n)
        EXPECT_EQ (raw (processor, "step" + juce::String (n)), defaultStep (n)) << n;

    for (const auto& [id, value] : nonStepDefaults())
        EXPECT_EQ (raw (processor, id), value) << id;
}

TEST (StateVersions, RootNameMatchesInAnyLetterCase)
{
    // Both values differ from the defaults, 120 for tempo and 0 for step3, so a refused root would
    // show even though the processor is new.
    for (const auto* root : { "ORVANTI", "orvanti", "oRvAnTi" })
    {
        OrvantiProcessor processor;
        restore (processor, blockFromText (stateText ({ { "tempo", "61" }, { "step3", "2" } }, "2", root)));

        EXPECT_EQ (raw (processor, "tempo"), 61.0f) << root;
        EXPECT_EQ (raw (processor, "step3"), 2.0f) << root;
    }
}
