/*
 * Gives a processor damaged or odd state blocks and checks what its parameters hold afterwards.
 * The first test expects a refused block to leave the set values alone and the state tree without
 * a version stamp. The other two send readable blocks with strange stored values and expect a
 * clamped, rounded or default value in their place. Values are set before restore is called, so
 * that a parameter left alone can be told from one reset to its default.
 */
#include "StateBlocks.h"

#include <gtest/gtest.h>

using namespace StateBlocks;

TEST (StateBadInput, UnacceptableBlocksChangeNothing)
{
    const auto valid = stateText ({ { "tempo", "61" }, { "step1", "2" }, { "mix", "1" } }, "2");
    const auto asBytes = [] (const juce::String& text)
    {
        return Bytes (text.toRawUTF8(), text.toRawUTF8() + text.getNumBytesAsUTF8());
    };

    auto wrongMarker = blockFromText (valid);
    wrongMarker[0] ^= 0x01;

    // A stray continuation byte inside a number, and a lead byte whose sequence the end
    // of the text cuts off.
    auto strayByte = blockFromText (valid);
    // The header takes 8 bytes, so index + 8 is the 6 of "61" and index + 9 its second digit. 0xb2
    // has the bit pattern of a continuation byte, which cannot follow a plain ASCII 6. The
    // character index serves as a byte index only while the text before it is ASCII.
    strayByte[(size_t) valid.indexOf ("61") + 9] = 0xb2;

    auto cutSequence = blockFromText (valid + " ");
    // The last byte of the block comes after the text, so size - 2 is the space appended above.
    // Overwriting that space with 0xf0, which announces a four-byte sequence, keeps the closing
    // tag whole and leaves the broken UTF-8 as the only fault.
    cutSequence[cutSequence.size() - 2] = 0xf0;

    auto eightBytes = blockFromText (valid);
    eightBytes.resize (8);

    const std::pair<const char*, Bytes> blocks[] {
        { "empty", {} },
        { "8 bytes of a valid block", eightBytes },
        { "marker and length only", blockFromText ({}, 0u) },
        { "the text without the header", asBytes (valid) },
        { "a wrong marker", wrongMarker },
        { "a stated length of zero", blockFromText (valid, 0u) },
        { "a negative stated length", blockFromText (valid, 0x80000000u) },
        { "a stated length of -1", blockFromText (valid, 0xffffffffu) },
        { "text that is not XML", blockFromText ("tempo=61") },
        { "text that is not UTF-8", strayByte },
        { "text ending inside a UTF-8 sequence", cutSequence },
        { "unclosed XML", blockFromText (valid.dropLastCharacters (10)) },
        { "another plug-in's root", blockFromText (stateText ({ { "tempo", "61" }, { "step1", "2" } }, "2", "OtherPlugin")) },
        { "a root that only begins with the name", blockFromText (stateText ({ { "tempo", "61" } }, "2", "OrvantiX")) },
    };

    const auto setting = offDefaultSetting();

    for (const auto& [what, block] : blocks)
    {
        // A new processor for each block keeps a value or stamp left by one accepted block from
        // failing the rows after it.
        OrvantiProcessor processor;
        applySetting (processor, setting);
        restore (processor, block);

        for (const auto& [id, value] : setting)
            EXPECT_FLOAT_EQ (raw (processor, id), value) << what << ": " << id;

        // A restore that goes through stamps the live tree, so a missing stamp shows a refusal
        // even where the values alone would not.
        EXPECT_FALSE (processor.getValueTreeState().state.hasProperty ("schemaVersion")) << what;
    }
}

// "1e40" is too large for a float and ends at the top of the range: 240 for tempo, 2 for step4.
// "abc" reads as 0, which step4 can hold but which is raised to 30 for tempo. "1.6" rounds to step
// value 2. NaN needs a rule of its own, since every ordering comparison with it is false and a
// plain clamp would not catch it.
TEST (StateBadInput, StoredValueTextsReadAsTheFrameworkReadsThemAndNaNOrNothingTakesTheDefault)
{
    struct Case
    {
        const char* id;
        const char* stored;
        float restored;
    };

    // Ranges: tempo 30..240 (default 120), level -24..6 (default 0), step4 0..2 (default 2).
    const Case cases[] {
        { "tempo", "nan", 120.0f },
        { "tempo", "NaN", 120.0f },
        { "tempo", "-nan", 120.0f },
        { "tempo", " nan", 120.0f },
        { "tempo", "+NAN", 120.0f },
        { "level", "nan", 0.0f },
        { "step4", "nan", 2.0f },
        { "tempo", "inf", 240.0f },
        { "tempo", "-inf", 30.0f },
        { "tempo", "1e40", 240.0f },
        { "tempo", "-1e40", 30.0f },
        { "tempo", "1e400", 240.0f },
        { "level", "Infinity", 6.0f },
        { "step4", "1e40", 2.0f },
        { "step4", "-1e40", 0.0f },
        { "tempo", "abc", 30.0f },
        { "step4", "abc", 0.0f },
        { "tempo", "", 120.0f }, // an empty text is no number: the default, as for NaN
        { "tempo", "na", 30.0f },
        { "level", "-3.33xyz", -3.33f },
        { "step4", "1.4", 1.0f },
        { "step4", "1.6", 2.0f },
        { "tempo", "1e-50", 30.0f },
    };

    for (const auto& c : cases)
    {
        OrvantiProcessor processor;
        TestSupport::setInOwnUnits (processor, "tempo", 200.0f);
        TestSupport::setInOwnUnits (processor, "level", -10.0f);
        TestSupport::setInOwnUnits (processor, "step4", 1.0f);
        TestSupport::setInOwnUnits (processor, "mix", 50.0f);

        // The change of mix from 50 to 25 proves that the block was accepted and that the odd text
        // beside it did not stop the reading.
        restore (processor, blockFromText (stateText ({ { c.id, juce::String (c.stored) }, { "mix", "25" } }, "2")));

        EXPECT_NEAR (raw (processor, c.id), c.restored, 1.0e-4f) << c.id << " stored as \"" << c.stored << "\"";
        EXPECT_EQ (raw (processor, "mix"), 25.0f) << c.id << " stored as \"" << c.stored << "\"";
    }
}

TEST (StateBadInput, BinaryAttributesAreDroppedUnread)
{
    // The framework would decode these as binary data of the stated byte count.
    const auto text = juce::String ("<Orvanti schemaVersion=\"2\">")
                      + "<PARAM id=\"tempo\" base64:value=\"-1.AAAA\"/>"
                      + "<PARAM id=\"gate\" value=\"42\" base64:junk=\"2000000000.AAAA\"/>"
                      + "<PARAM id=\"mix\" base64:value=\"4.AAAAAA==\"/>"
                      + "</Orvanti>";

    OrvantiProcessor processor;
    TestSupport::setInOwnUnits (processor, "tempo", 200.0f);
    TestSupport::setInOwnUnits (processor, "mix", 50.0f);
    restore (processor, blockFromText (text));

    // Without a plain value, tempo and mix go to their defaults, 120 and 100, and do not stay at
    // 200 and 50. The gate keeps its 42, because only the binary attribute is dropped and not the
    // child that carries it.
    EXPECT_EQ (raw (processor, "tempo"), 120.0f);
    EXPECT_EQ (raw (processor, "gate"), 42.0f);
    EXPECT_EQ (raw (processor, "mix"), 100.0f);
}
