#include "RenderTestSupport.h"
#include "presets/FactoryPresets.h"

#include <gtest/gtest.h>

using namespace RenderTest;

namespace
{
/** The preset's values as --set arguments, in the plug-in's own texts. */
juce::StringArray setArguments (const FactoryPresets::Preset& preset)
{
    using namespace OrvantiParameters;

    juce::StringArray arguments;
    for (const auto& [id, value] : FactoryPresets::valuesOf (preset))
    {
        juce::String text (value, 2);
        if (id.startsWith ("step"))
            text = stepItems.textOf ((int) value);
        for (const auto& option : options)
            if (id == option.id)
                text = option.items.textOf ((int) value);
        arguments.addArray ({ "--set", id + "=" + text });
    }
    return arguments;
}

juce::StringArray demo (const juce::StringArray& settings, const juce::String& output)
{
    juce::StringArray arguments ({ "--demo", "--demo-bars", "2" });
    arguments.addArray (settings);
    arguments.add (output);
    return arguments;
}
} // namespace

TEST (RenderPresets, EveryPresetRendersBitForBitAsItsValuesGivenBySet)
{
    const ScratchFolder scratch;

    for (const auto& preset : FactoryPresets::all)
    {
        SCOPED_TRACE (preset.name);
        const auto byPreset = runRenderer (demo ({ "--preset", preset.name }, "preset.wav"), scratch.folder);
        const auto bySet = runRenderer (demo (setArguments (preset), "set.wav"), scratch.folder);
        ASSERT_EQ (byPreset.exitCode, 0) << byPreset.err;
        ASSERT_EQ (bySet.exitCode, 0) << bySet.err;
        EXPECT_TRUE (byPreset.out.startsWith ("preset: " + juce::String (preset.name) + "\n")) << byPreset.out;
        EXPECT_EQ (fileBytes (scratch.file ("preset.wav")), fileBytes (scratch.file ("set.wav")));
        scratch.file ("preset.wav").deleteFile();
        scratch.file ("set.wav").deleteFile();
    }

    // --set, --pattern and --clock adjust the preset wherever they stand on the line.
    const auto& preset = FactoryPresets::all[1];
    auto settings = setArguments (preset);
    settings.addArray ({ "--set", "gate=30", "--pattern", "SPPPPPPPPPPPPPPS", "--set", "clock=Host" });
    const auto adjusted = runRenderer (demo ({ "--set", "gate=30", "--pattern", "SPPPPPPPPPPPPPPS", "--clock", "host", "--preset", preset.name }, "preset.wav"), scratch.folder);
    const auto bySet = runRenderer (demo (settings, "set.wav"), scratch.folder);
    ASSERT_EQ (adjusted.exitCode, 0) << adjusted.err;
    ASSERT_EQ (bySet.exitCode, 0) << bySet.err;
    EXPECT_EQ (fileBytes (scratch.file ("preset.wav")), fileBytes (scratch.file ("set.wav")));
}

TEST (RenderPresets, ListsThePresetsAndTheOneStartedFromAndAnUnknownNameListsTheValidOnes)
{
    const ScratchFolder scratch;

    const auto presets = runRenderer ({ "--list-presets" }, scratch.folder);
    ASSERT_EQ (presets.exitCode, 0) << presets.err;
    juce::StringArray lines;
    lines.addLines (presets.out.trimEnd());
    ASSERT_EQ (lines.size(), (int) FactoryPresets::all.size()) << presets.out;
    for (size_t i = 0; i < FactoryPresets::all.size(); ++i)
    {
        EXPECT_TRUE (lines[(int) i].startsWith (FactoryPresets::all[i].name)) << lines[(int) i];
        EXPECT_TRUE (lines[(int) i].endsWith (FactoryPresets::all[i].description)) << lines[(int) i];
    }

    // A name in any letter case; --list shows the preset's values, adjusted by --set.
    const auto list = runRenderer ({ "--preset", "off-beat SKANK", "--set", "gate=42", "--list" }, scratch.folder);
    ASSERT_EQ (list.exitCode, 0) << list.err;
    EXPECT_TRUE (list.out.startsWith ("preset   Off-Beat Skank\nstep1    Off")) << list.out;
    EXPECT_TRUE (list.out.contains ("\nrate     1/8 ")) << list.out;
    EXPECT_TRUE (list.out.contains ("\ntempo    84.00")) << list.out;
    EXPECT_TRUE (list.out.contains ("\ngate     42.00")) << list.out;

    const auto unknown = runRenderer (demo ({ "--preset", "Gallup" }, "out.wav"), scratch.folder);
    EXPECT_NE (unknown.exitCode, 0);
    EXPECT_TRUE (unknown.err.contains ("no preset \"Gallup\"; valid presets: Straight Chop, Gallop,")) << unknown.err;
    EXPECT_FALSE (scratch.file ("out.wav").exists());
}
