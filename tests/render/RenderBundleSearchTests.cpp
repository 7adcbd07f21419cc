#include "RenderTestSupport.h"

#include "support/RunProgram.h"

#include <gtest/gtest.h>

using namespace RenderTest;

// Without --plugin the renderer looks for its bundle beside its own file, never
// beside the folder it is started from. A junk bundle waits at <scratch>/lib/vst3,
// which is ../lib/vst3 seen from the folder the shell stands in (<scratch>/w),
// from a symlink to the renderer (<scratch>/bin) and from a symlink to that
// symlink (<scratch>/links). The home is empty, so no ~/.vst3 copy decides the
// outcome. However it is started, it renders through this build's bundle.
TEST (RenderBundleSearch, StartedByNameOrThroughASymlinkItNeverLoadsABundleBesideTheCurrentFolder)
{
    const ScratchFolder scratch;
    const auto planted = scratch.file ("lib/vst3/The Orvanti.vst3/Contents/x86_64-linux/The Orvanti.so");
    ASSERT_TRUE (planted.getParentDirectory().createDirectory());
    ASSERT_TRUE (planted.replaceWithText ("not a module"));
    ASSERT_TRUE (scratch.file ("w").createDirectory());
    ASSERT_TRUE (scratch.file ("home").createDirectory());
    ASSERT_TRUE (scratch.file ("bin").createDirectory());
    ASSERT_TRUE (scratch.file ("links").createDirectory());

    const juce::File renderer (ORVANTI_RENDER_PATH);
    ASSERT_TRUE (renderer.createSymbolicLink (scratch.file ("bin/orvanti-render"), false));
    ASSERT_TRUE (scratch.file ("bin/orvanti-render").createSymbolicLink (scratch.file ("links/orvanti-render"), false));

    struct Start
    {
        const char* how;
        juce::String pathEntry, command;
    };

    const Start starts[] {
        { "by name, from the build's folder on PATH", renderer.getParentDirectory().getFullPathName(), "orvanti-render" },
        { "by name, from a symlink's folder on PATH", scratch.file ("bin").getFullPathName(), "orvanti-render" },
        { "by a relative path to a symlink", "/usr/bin:/bin", "../bin/orvanti-render" },
        { "by a relative path to a symlink to that symlink", "/usr/bin:/bin", "../links/orvanti-render" },
    };

    for (const auto& start : starts)
    {
        SCOPED_TRACE (start.how);
        const auto output = scratch.file ("w/out.wav");
        output.deleteFile();

        // As a user types it in a shell standing in <scratch>/w.
        const auto run = TestSupport::runProgram ({ "/bin/sh",
            "-c",
            R"(cd "$1" && export HOME="$2" PATH="$3" && exec "$4" --demo --demo-bars 1 out.wav)",
            "sh",
            scratch.file ("w").getFullPathName(),
            scratch.file ("home").getFullPathName(),
            start.pathEntry,
            start.command });

        EXPECT_TRUE (run.succeeded()) << run.output;
        EXPECT_FALSE (run.output.contains (scratch.file ("lib").getFullPathName())) << run.output;
        EXPECT_TRUE (output.existsAsFile());
    }
}
