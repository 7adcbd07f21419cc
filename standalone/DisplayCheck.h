#pragma once

// JUCE opens the X display quietly: without one (no DISPLAY in an ssh session,
// a mistyped one, no X library) the app would run on with no window and no
// word. The app asks first, before JUCE starts.

#include <string>

namespace DisplayCheck
{
/** Why no X display can be opened, for one line on stderr ("no DISPLAY is set",
    "cannot open the display \":1\""), or empty when one can. */
std::string problem();
} // namespace DisplayCheck
