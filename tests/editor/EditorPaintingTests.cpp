/*
 * Checks the editor's own painting pixel by pixel against a second drawing of the face, made here
 * from fixed positions, colours, fonts and texts. The fixture publishes a step, a tempo and a
 * clock state and paints the editor into an image. The reference helpers draw the tiles and then
 * the numbers or a single text on top, and the two images are compared inside one rectangle at a
 * time. A match must be exact, antialiased edges included.
 */
#include "EditorTestSupport.h"

#include "editor/OrvantiEditor.h"

#include <algorithm>
#include <climits>
#include <vector>

using namespace editortest;

namespace
{
// The expected palette is written out rather than read from the editor, so a colour changed there
// fails these tests until it is changed here too.
const juce::Colour background (0xff1b202a);
const juce::Colour text (0xfff5eece);
const juce::Colour firstShade (0xff35303c);
const juce::Colour secondShade (0xff243b42);
const juce::Colour litTile (0xff395a59);
const juce::Colour accent (0xff79dfd0);

// Fonts are made on call, so none exists before main() has set up JUCE.
juce::Font titleFont() { return juce::Font (juce::FontOptions (30.0f, juce::Font::bold)); }
juce::Font bodyFont() { return juce::Font (juce::FontOptions (15.0f)); }
juce::Font helpFont() { return juce::Font (juce::FontOptions (13.0f)); }

// Starts out transparent, so a spot the editor leaves unpainted differs from the opaque
// background. The software type gives both sides of a comparison the same renderer.
juce::Image blankImage() { return juce::Image (juce::Image::ARGB, 880, 510, true, juce::SoftwareImageType()); }

/** Tile of step 1 to 16. */
juce::Rectangle<int> tileArea (int step)
{
    // Columns lie 104 apart and tiles are 100 wide, which leaves 4 pixels between them; the rows
    // leave 12. Step 10 gives column 9 % 8 = 1 and row 9 / 8 = 1, so its tile starts at (129,
    // 241).
    const int columns[] { 25, 129, 233, 337, 441, 545, 649, 753 };
    const int rows[] { 151, 241 };
    return { columns[(step - 1) % 8], rows[(step - 1) / 8], 100, 78 };
}

// The shade alternates every four steps: 1 to 4 and 9 to 12 take the first, 5 to 8 and 13 to 16
// the second.
juce::Colour unlitTileColour (int step)
{
    const auto firstOrThirdGroup = (step >= 1 && step <= 4) || (step >= 9 && step <= 12);
    return firstOrThirdGroup ? firstShade : secondShade;
}

struct ExpectedText
{
    juce::String text;
    juce::Rectangle<int> area;
    juce::Font font;
    juce::Justification justification;
};

// Every text of the face in the text colour except the status line and the step
// numbers, which are checked with their tiles and in the status tests.
std::vector<ExpectedText> fixedTexts()
{
    const auto left = juce::Justification::centredLeft;
    const auto centred = juce::Justification::centred;

    return {
        { "The Orvanti", { 25, 12, 560, 42 }, titleFont(), left },
        { "Guitar audio sequencer + stutter", { 27, 57, 560, 23 }, bodyFont(), left },
        { "Clock", { 27, 85, 195, 20 }, bodyFont(), left },
        { "Step rate", { 247, 85, 195, 20 }, bodyFont(), left },
        { "Stutter", { 467, 85, 195, 20 }, bodyFont(), left },
        { "Tempo (BPM)", { 51, 464, 150, 22 }, bodyFont(), centred },
        { "Gate (%)", { 253, 464, 150, 22 }, bodyFont(), centred },
        { "Mix (%)", { 455, 464, 150, 22 }, bodyFont(), centred },
        { "Level (dB)", { 657, 464, 150, 22 }, bodyFont(), centred },
        { "Live uses the Tempo knob. Host follows REAPER playback. Stutter repeats a slice of recent guitar audio.", { 26, 488, 830, 19 }, helpFont(), left },
    };
}

// Shares x 480 to 584 with the title's area. Each of the two is compared with a reference that
// holds its own text only, so neither text may reach into that strip.
const juce::Rectangle<int> statusArea { 480, 22, 372, 28 };

/** The face's tiles, without numbers or texts, as the ground the texts are drawn on. */
juce::Image referenceGround (int litStep)
{
    auto image = blankImage();
    juce::Graphics g (image);
    g.fillAll (background);

    // Steps count from 1, so a litStep of 0 matches no tile and leaves them all unlit.
    for (int step = 1; step <= 16; ++step)
    {
        const auto tile = tileArea (step).toFloat();
        g.setColour (step == litStep ? litTile : unlitTileColour (step));
        g.fillRoundedRectangle (tile.getX(), tile.getY(), 100.0f, 78.0f, 9.0f);
    }

    return image;
}

// The last argument of drawText lets JUCE shorten a text that is too wide with an ellipsis.
void drawReferenceText (juce::Image& image, const juce::String& s, juce::Rectangle<int> area, const juce::Font& font, juce::Colour colour, juce::Justification justification)
{
    juce::Graphics g (image);
    g.setColour (colour);
    g.setFont (font);
    g.drawText (s, area, justification, true);
}

/** The ground with all sixteen numbers: what every tile must look like. */
juce::Image referenceTiles (int litStep)
{
    auto image = referenceGround (litStep);

    for (int step = 1; step <= 16; ++step)
    {
        const auto tile = tileArea (step);
        // The number sits in a band 4 to 29 pixels below the tile's top; for step 10 that is y 245
        // to 270.
        drawReferenceText (image, juce::String (step), { tile.getX(), tile.getY() + 4, 100, 26 }, bodyFont(), step == litStep ? accent : text, juce::Justification::centred);
    }

    return image;
}

::testing::AssertionResult sameInArea (const juce::Image& actual, const juce::Image& expected, juce::Rectangle<int> area)
{
    int differing = 0;
    juce::String first;

    for (int y = area.getY(); y < area.getBottom(); ++y)
    {
        for (int x = area.getX(); x < area.getRight(); ++x)
        {
            if (actual.getPixelAt (x, y) != expected.getPixelAt (x, y))
            {
                // Describes the first difference only and counts the rest, which keeps the failure
                // message short.
                if (differing++ == 0)
                    first << "first at (" << x << ", " << y << "): " << actual.getPixelAt (x, y).toDisplayString (true)
                          << " instead of " << expected.getPixelAt (x, y).toDisplayString (true);
            }
        }
    }

    if (differing == 0)
        return ::testing::AssertionSuccess();

    return ::testing::AssertionFailure() << differing << " pixels differ in " << area.toString() << ", " << first;
}

// Counts exact matches; edge pixels blended with the ground behind a glyph are left out.
int countPixels (const juce::Image& image, juce::Rectangle<int> area, juce::Colour colour)
{
    int count = 0;

    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            count += image.getPixelAt (x, y) == colour ? 1 : 0;

    return count;
}

class EditorFace : public ::testing::Test
{
protected:
    // Must stay declared before the editor, which is built from it and has to be destroyed first.
    OrvantiProcessor processor;
    std::unique_ptr<juce::AudioProcessorEditor> editor = openEditor (processor);

    /** The editor's own painting (without its controls) for the given live status. */
    juce::Image paintWith (int step, float bpm, bool running)
    {
        // No timer tick is needed: for a paint of the whole face the editor reads the status
        // afresh. With a reduced clip it would draw what the timer last read.
        ProcessorInternals::publishStatus (processor, step, bpm, running);

        auto image = blankImage();
        juce::Graphics g (image);
        editor->paint (g);
        return image;
    }
};
} // namespace

// Looks at the pixels outside all the expected rectangles, which the comparisons in the other
// tests never reach; a stray line or a text running out of its area shows up here.
TEST_F (EditorFace, OnlyTheTilesAndTextsStandOnTheBackground)
{
    const auto face = paintWith (-1, 120.0f, false);

    std::vector<juce::Rectangle<int>> drawn { statusArea };
    for (int step = 1; step <= 16; ++step)
        drawn.push_back (tileArea (step));
    for (const auto& t : fixedTexts())
        drawn.push_back (t.area);

    int differing = 0;
    for (int y = 0; y < 510; ++y)
        for (int x = 0; x < 880; ++x)
            if (std::none_of (drawn.begin(), drawn.end(), [x, y] (auto r)
                    { return r.contains (x, y); }))
                differing += face.getPixelAt (x, y) != background ? 1 : 0;

    EXPECT_EQ (differing, 0);
    EXPECT_EQ (face.getPixelAt (0, 0), background);
    EXPECT_EQ (face.getPixelAt (879, 509), background);
    EXPECT_EQ (face.getPixelAt (127, 190), background); // between the tiles of steps 1 and 2
}

TEST_F (EditorFace, TilesShowTheirGroupColoursAndNumbers)
{
    const auto face = paintWith (-1, 120.0f, false);
    const auto reference = referenceTiles (0);
    // Samples the middle of the tile near its bottom, below the number band and clear of the
    // rounded corners, so the fill colour comes back unblended.
    const auto colourOf = [&] (int step)
    { return face.getPixelAt (tileArea (step).getX() + 50, tileArea (step).getY() + 72); };

    for (int step = 1; step <= 16; ++step)
    {
        SCOPED_TRACE ("step " + juce::String (step));
        EXPECT_EQ (colourOf (step), unlitTileColour (step));
        EXPECT_TRUE (sameInArea (face, reference, tileArea (step)));
    }

    // These compare the face with itself, so the grouping is checked even if unlitTileColour() is
    // wrong.
    EXPECT_NE (colourOf (4), colourOf (5));
    EXPECT_NE (colourOf (8), colourOf (9));
    EXPECT_EQ (colourOf (1), colourOf (9));
}

TEST_F (EditorFace, TheRunningStepsTileIsLitWithItsNumberInTheAccent)
{
    for (const auto currentStep : { 0, 15, 6 })
    {
        // The published step counts from 0 and the tiles from 1: currentStep 6 lights tile 7.
        const auto litStep = currentStep + 1;
        SCOPED_TRACE ("currentStep " + juce::String (currentStep));

        const auto face = paintWith (currentStep, 120.0f, true);
        const auto reference = referenceTiles (litStep);

        // Going through all sixteen tiles also proves that no second one is lit.
        for (int step = 1; step <= 16; ++step)
            EXPECT_TRUE (sameInArea (face, reference, tileArea (step))) << "step " << step;

        const auto tile = tileArea (litStep);
        const juce::Rectangle<int> numberBand (tile.getX(), tile.getY() + 4, 100, 26);
        EXPECT_EQ (face.getPixelAt (tile.getX() + 50, tile.getY() + 72), litTile);
        // Checked without the reference: the accent must appear in the number band, and the normal
        // text colour must be gone from it.
        EXPECT_GT (countPixels (face, numberBand, accent), 0);
        EXPECT_EQ (countPixels (face, numberBand, text), 0);
    }
}

TEST_F (EditorFace, NoTileIsLitWhileTheClockStandsOrNoStepRuns)
{
    struct Case
    {
        int currentStep;
        bool clockRunning;
    };

    // Valid steps are 0 to 15, so 16 is the first one past the end. The stopped cases use valid
    // steps to show that the clock alone keeps a tile dark; the running ones use steps out of
    // range.
    const Case cases[] { { 0, false }, { 15, false }, { 7, false }, { -1, true }, { -1, false }, { 16, true }, { 100, true }, { -2, true }, { INT_MIN, true } };
    const auto reference = referenceTiles (0);

    for (const auto& c : cases)
    {
        SCOPED_TRACE ("currentStep " + juce::String (c.currentStep) + (c.clockRunning ? ", running" : ", stopped"));
        const auto face = paintWith (c.currentStep, 120.0f, c.clockRunning);

        for (int step = 1; step <= 16; ++step)
            EXPECT_TRUE (sameInArea (face, reference, tileArea (step))) << "step " << step;
    }
}

TEST_F (EditorFace, EveryTextStandsInItsPlaceInItsFontColourAndJustification)
{
    const auto face = paintWith (-1, 120.0f, false);
    const auto ground = referenceGround (0);

    for (const auto& t : fixedTexts())
    {
        SCOPED_TRACE (t.text.toStdString());
        // A fresh copy for each text, so that one reference never carries the texts drawn before
        // it.
        auto reference = ground.createCopy();
        drawReferenceText (reference, t.text, t.area, t.font, text, t.justification);
        EXPECT_TRUE (sameInArea (face, reference, t.area));
    }
}

TEST_F (EditorFace, TheStatusLineShowsTheTempoWithOneDecimalOrThatTheHostIsStopped)
{
    struct Case
    {
        bool clockRunning;
        float bpm;
        juce::String expected;
    };

    // 120.25 lies exactly halfway between two decimals, so its expected text comes from
    // juce::String's own rounding instead of a fixed guess.
    const Case cases[] {
        { true, 98.76f, "98.8 BPM" },
        { true, 120.0f, "120.0 BPM" },
        { true, 120.25f, juce::String (120.25f, 1) + " BPM" },
        { true, 30.0f, "30.0 BPM" },
        { false, 98.76f, "Host stopped / Guitar passes through" },
    };

    // Step 3 lights a tile in some of these cases, yet an unlit ground will do: the status area
    // ends at y 50 and the tiles start at y 151.
    const auto ground = referenceGround (0);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.expected.toStdString());
        const auto face = paintWith (3, c.bpm, c.clockRunning);

        auto reference = ground.createCopy();
        drawReferenceText (reference, c.expected, statusArea, bodyFont(), text, juce::Justification::centredRight);
        EXPECT_TRUE (sameInArea (face, reference, statusArea));
    }

    // The comparison tells a whole tempo from one with its decimal place.
    auto withoutDecimal = ground.createCopy();
    drawReferenceText (withoutDecimal, "120 BPM", statusArea, bodyFont(), text, juce::Justification::centredRight);
    EXPECT_FALSE (sameInArea (paintWith (3, 120.0f, true), withoutDecimal, statusArea));
}
