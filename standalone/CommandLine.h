#pragma once

// What the app does with its arguments before JUCE starts: --help and
// --version print and exit, opening no display and no audio device.

#include <optional>

namespace CommandLine
{
/** The exit status when the arguments ask only for text (which is then
    printed), or nothing when the app should start. Other arguments are left
    to JUCE, as before. */
std::optional<int> handle (int argc, char** argv);
} // namespace CommandLine
