#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The product icon (packaging/the-orvanti.svg, built in) drawn at `size` pixels square,
    for the app's window, so a taskbar or window switcher shows it. */
juce::Image orvantiWindowIcon (int size = 256);
