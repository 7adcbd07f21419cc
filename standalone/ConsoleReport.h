#pragma once

// The app's one way to tell its user something outside its window: a line on
// stderr, named after the app.

#include <juce_core/juce_core.h>

#include <cstdio>

namespace ConsoleReport
{
inline void line (const juce::String& text)
{
    std::fputs ((juce::String (juce::CharPointer_UTF8 (JucePlugin_Name)) + ": " + text + "\n").toRawUTF8(), stderr);
}
} // namespace ConsoleReport
