// The editor tests share one JUCE GUI session (message manager, fonts, desktop)
// for the whole run, as a host's message thread would.

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

// Last: Xlib's macros (None, Status...) clash with gtest's names.
#include <X11/Xlib.h>

int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);

    // As a host does: JUCE installs no X error handler inside a plug-in, and
    // Xlib's default one quits on the first error (a window-manager atom that a
    // bare X server lacks) once a test puts the editor in a window.
    XSetErrorHandler ([] (Display*, XErrorEvent*)
        { return 0; });

    const juce::ScopedJuceInitialiser_GUI gui;
    return RUN_ALL_TESTS();
}
