#include "plugin/OrvantiProcessor.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <cwctype>
#include <memory>

// Why the state tests run in a UTF-8 locale as well as in C: a host process starts in the
// C locale, but the framework switches it to the environment's the first time the editor
// draws text (it asks the C library for the display language with setlocale (LC_ALL, "")
// and does not switch back). From then on the XML reader skips U+3000 as space.
TEST (EditorLocale, DrawingTheEditorSwitchesTheProcessToTheEnvironmentsLocale)
{
    ASSERT_STREQ (std::setlocale (LC_CTYPE, nullptr), "C");
    ASSERT_EQ (std::iswspace (0x3000), 0);
    ASSERT_EQ (setenv ("LC_ALL", "C.UTF-8", 1), 0);

    OrvantiProcessor processor;
    {
        std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditor());
        editor->createComponentSnapshot (editor->getLocalBounds());
    }

    EXPECT_STREQ (std::setlocale (LC_CTYPE, nullptr), "C.UTF-8");
    EXPECT_NE (std::iswspace (0x3000), 0);

    unsetenv ("LC_ALL");
    std::setlocale (LC_ALL, "C");
}
