#include "standalone/PresetsFolder.h"

#include <gtest/gtest.h>

// Where the app finds its factory presets for each way it is installed, and where
// "Load a saved state..." opens.

namespace
{
struct Tree
{
    Tree() { root.createDirectory(); }
    ~Tree() { root.deleteRecursively(); }
    juce::File folder (const char* path) const
    {
        const auto f = root.getChildFile (path);
        f.createDirectory();
        return f;
    }
    juce::File root = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("orvanti-presets-folder", "");
};
} // namespace

TEST (StandalonePresets, FoundBesideTheAppOrInTheShareFolderBesideItsBinFolder)
{
    const Tree tree;
    const auto tarball = tree.folder ("tarball/presets");
    const auto share = tree.folder ("usr/share/the-orvanti/presets");
    tree.folder ("usr/bin");
    tree.folder ("bare");
    tree.root.getChildFile ("file/presets").create(); // a file, not a folder

    EXPECT_EQ (PresetsFolder::find (tree.root.getChildFile ("tarball/the-orvanti")), tarball);
    EXPECT_EQ (PresetsFolder::find (tree.root.getChildFile ("usr/bin/the-orvanti")), share);
    EXPECT_EQ (PresetsFolder::find (tree.root.getChildFile ("bare/the-orvanti")), juce::File());
    EXPECT_EQ (PresetsFolder::find (tree.root.getChildFile ("file/the-orvanti")), juce::File());
}

TEST (StandalonePresets, LoadDialogOpensInThePresetsUntilAStateWasLoadedOrSaved)
{
    const juce::File presets ("/usr/share/the-orvanti/presets"), documents ("/home/player/Documents");
    EXPECT_EQ (PresetsFolder::loadDialogStart ({}, presets, documents), presets);
    EXPECT_EQ (PresetsFolder::loadDialogStart ("/home/player/riff.state", presets, documents), juce::File ("/home/player/riff.state"));
    EXPECT_EQ (PresetsFolder::loadDialogStart ({}, {}, documents), documents);
}
