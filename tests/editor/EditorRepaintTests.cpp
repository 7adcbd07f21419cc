#include "EditorTestSupport.h"

#include "editor/OrvantiEditor.h"

#include <vector>

using namespace editortest;

namespace
{
/** Stands in for the editor's backing image and notes every repaint the
    editor asks for, with no window needed. */
class RepaintRecorder : public juce::CachedComponentImage
{
public:
    RepaintRecorder (juce::Component& c, std::vector<juce::Rectangle<int>>& r)
        : component (c)
        , requests (r)
    {
    }

    void paint (juce::Graphics&) override {}
    bool invalidateAll() override { return record (component.getLocalBounds()); }
    bool invalidate (const juce::Rectangle<int>& area) override { return record (area); }
    void releaseResources() override {}

private:
    bool record (juce::Rectangle<int> area)
    {
        requests.push_back (area);
        return true;
    }

    juce::Component& component;
    std::vector<juce::Rectangle<int>>& requests;
};

struct Status
{
    int step;
    float bpm;
    bool running;
};

/** Tile of step index 0 to 15 with 2 of the 4 pixels between tiles around it
    (so the clip's edge falls on the background), and the status line. */
juce::Rectangle<int> tile (int i) { return { 23 + 104 * (i % 8), 149 + 90 * (i / 8), 104, 82 }; }
const juce::Rectangle<int> statusLine { 480, 22, 372, 28 };

class EditorRepaint : public ::testing::Test
{
protected:
    EditorRepaint()
    {
        editor.setCachedComponentImage (new RepaintRecorder (editor, requests));
        editor.setVisible (true);
    }

    void publish (Status s)
    {
        ProcessorInternals::publishStatus (processor, s.step, s.bpm, s.running);
    }

    /** The whole face, with the status read afresh, as an uncovered window draws it. */
    juce::Image paintWhole()
    {
        juce::Image image (juce::Image::ARGB, 880, 510, true, juce::SoftwareImageType());
        juce::Graphics g (image);
        editor.paint (g);
        return image;
    }

    /** Draws the editor over the image inside the areas only, as the window does after a tick. */
    void paintOnly (juce::Image& image, const std::vector<juce::Rectangle<int>>& areas)
    {
        juce::RectangleList<int> region;
        for (const auto& a : areas)
            region.add (a);

        juce::Graphics g (image);
        g.reduceClipRegion (region);
        editor.paint (g);
    }

    OrvantiProcessor processor;
    OrvantiEditor editor { processor, processor.getValueTreeState(), processor.getLiveStatus() };
    std::vector<juce::Rectangle<int>> requests;
};

::testing::AssertionResult sameImage (const juce::Image& a, const juce::Image& b)
{
    for (int y = 0; y < 510; ++y)
        for (int x = 0; x < 880; ++x)
            if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                return ::testing::AssertionFailure() << "first difference at (" << x << ", " << y << "): "
                                                     << a.getPixelAt (x, y).toDisplayString (true) << " instead of " << b.getPixelAt (x, y).toDisplayString (true);

    return ::testing::AssertionSuccess();
}
} // namespace

TEST_F (EditorRepaint, ATickRepaintsOnlyWhatTheStatusChangedAndTheFaceMatchesAWholePaint)
{
    struct Case
    {
        const char* what;
        Status previous, current;
        std::vector<juce::Rectangle<int>> expected;
    };

    const Case cases[] {
        { "nothing changes, stopped", { -1, 120.0f, false }, { -1, 120.0f, false }, {} },
        { "nothing changes, running", { 4, 120.0f, true }, { 4, 120.0f, true }, {} },
        { "the next step", { 4, 120.0f, true }, { 5, 120.0f, true }, { tile (4), tile (5) } },
        { "steps skipped at a fast rate", { 4, 300.0f, true }, { 6, 300.0f, true }, { tile (4), tile (6) } },
        { "the loop wraps round", { 15, 120.0f, true }, { 0, 120.0f, true }, { tile (15), tile (0) } },
        { "from no step to the first", { -1, 120.0f, true }, { 0, 120.0f, true }, { tile (0) } },
        { "to a step out of range", { 3, 120.0f, true }, { 100, 120.0f, true }, { tile (3) } },
        { "steps move while stopped", { 3, 120.0f, false }, { 9, 120.0f, false }, {} },
        { "a new tempo", { 7, 120.0f, true }, { 7, 98.76f, true }, { statusLine } },
        { "a tempo within the shown decimal", { 7, 120.0f, true }, { 7, 120.04f, true }, {} },
        { "a tempo while stopped", { 7, 120.0f, false }, { 7, 140.0f, false }, {} },
        { "the clock starts", { 7, 120.0f, false }, { 7, 120.0f, true }, { tile (7), statusLine } },
        { "the clock stops", { 7, 120.0f, true }, { 7, 120.0f, false }, { tile (7), statusLine } },
        { "the clock starts with no step", { -1, 120.0f, false }, { -1, 120.0f, true }, { statusLine } },
        { "stops while a new step comes", { 2, 120.0f, true }, { 3, 120.0f, false }, { tile (2), statusLine } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);

        publish (c.previous);
        editor.timerCallback();
        auto face = paintWhole();

        publish (c.current);
        requests.clear();
        editor.timerCallback();
        EXPECT_EQ (requests, c.expected);

        // What the window shows after the tick: the old face, redrawn inside the
        // requested areas only, must be the new face pixel for pixel.
        paintOnly (face, requests);
        EXPECT_TRUE (sameImage (face, paintWhole()));
    }
}

TEST_F (EditorRepaint, APartialRepaintDrawsTheStatusTheTimerRead)
{
    publish ({ 4, 120.0f, true });
    editor.timerCallback();
    const auto atTick = paintWhole();

    // The engine moves on between two ticks, and the window repaints the sixth
    // tile for a reason of its own (its selector changed).
    publish ({ 5, 120.0f, true });
    auto face = atTick.createCopy();
    paintOnly (face, { tile (5) });

    // Still what the timer read: the fifth tile lit, the sixth not. Lighting the
    // sixth here would leave two tiles lit.
    EXPECT_TRUE (sameImage (face, atTick));
}

TEST_F (EditorRepaint, TheTimerKeepsTickingAndRepaintsNothingAtRest)
{
    publish ({ -1, 120.0f, false });
    editor.timerCallback();
    requests.clear();
    pumpMessages (500);
    EXPECT_TRUE (requests.empty());

    // A running clock, moved on by hand between ticks: every tick shows it.
    int step = 0;
    for (int tick = 0; tick < 6; ++tick)
    {
        publish ({ step = (step + 1) % 16, 120.0f, true });
        requests.clear();

        for (int i = 0; i < 300 && requests.empty(); ++i)
            pumpMessages (1);

        EXPECT_FALSE (requests.empty()) << "tick " << tick;
    }
}
