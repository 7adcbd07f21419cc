// Holds a screenshot of the Windows editor under Wine against the Linux
// editor's rendering in the same state (Host clock, the transport playing at
// 120 BPM inside step 5, every other setting at its default), region by
// region, and writes the editor's part of the screenshot as a PNG.
//
//   orvanti-editor-capture-check <screen.xwd> <x> <y> <width> <height> <out.png>
//
// Fonts differ between Wine and Linux, so text is only required to be there;
// everything else is compared pixel by pixel within a small tolerance.
//
//   orvanti-editor-capture-check --focus <folder> <x> <y> <width> <height> <count>
//
// Holds <folder>/screen-<n>.xwd, taken after n presses of Tab from the focused
// editor, against screen-0.xwd, taken before the first: the n-th control in
// the keyboard's order has a 2-pixel ring outside its bounds that differs by at
// least 64 levels in one channel, and no pixel farther out than 3 changes by
// more than 3 levels (Wine's renderer shades an odd anti-aliased pixel of a
// knob 1 or 2 levels apart from one whole paint to the next).

#include "plugin/OrvantiProcessor.h"
#include "support/ParameterSetting.h"
#include "support/ScriptedPlayHead.h"

#include <algorithm>
#include <cstdio>
#include <functional>
#include <iostream>
#include <vector>

namespace
{
// The editor's size in pixels. The rectangles below are laid out for it, so main stops before
// comparing a capture of another size.
constexpr int width = 880, height = 510;

//==============================================================================
/** An X window dump (xwd) of a TrueColor screen, as Xvfb's is. */
juce::Image readXwd (const juce::File& file, juce::Rectangle<int> area, juce::String& error)
{
    juce::MemoryBlock data;
    // The highest field read below is number 19, which ends at byte 80, so 100 bytes cover the
    // fields; the pixel data gets its own length check.
    if (! file.loadFileAsData (data) || data.getSize() < 100)
    {
        error = "cannot read " + file.getFullPathName();
        return {};
    }

    const auto* bytes = static_cast<const juce::uint8*> (data.getData());
    const auto field = [bytes] (int index)
    { return juce::ByteOrder::bigEndianInt (bytes + 4 * index); };
    const auto headerSize = (size_t) field (0), format = (size_t) field (2);
    const auto screenWidth = (int) field (4), screenHeight = (int) field (5);
    const auto lsbFirst = field (7) == 0;
    const auto bytesPerPixel = (int) field (11) / 8;
    // May exceed screenWidth × bytesPerPixel where rows are padded, so rows are addressed with
    // this and not with the width.
    const auto bytesPerLine = (size_t) field (12);
    const juce::uint32 masks[] { field (14), field (15), field (16) };
    const auto pixels = headerSize + (size_t) field (19) * 12; // after the colour map

    // The mask test pins red, green and blue to bits 16, 8 and 0, which the shifts in the pixel
    // loop assume.
    if (format != 2 || (bytesPerPixel != 3 && bytesPerPixel != 4) || masks[0] != 0xff0000 || masks[1] != 0xff00 || masks[2] != 0xff)
    {
        error = "not a 24-bit TrueColor window dump";
        return {};
    }
    // Both tests must pass before pixels are read: together they keep the addresses computed below
    // inside the loaded file.
    if (! juce::Rectangle<int> (screenWidth, screenHeight).contains (area) || pixels + bytesPerLine * (size_t) screenHeight > data.getSize())
    {
        error = "the editor's rectangle " + area.toString() + " is not on the " + juce::String (screenWidth) + " x " + juce::String (screenHeight) + " screen";
        return {};
    }

    juce::Image image (juce::Image::RGB, area.getWidth(), area.getHeight(), false, juce::SoftwareImageType());
    for (int y = 0; y < area.getHeight(); ++y)
    {
        for (int x = 0; x < area.getWidth(); ++x)
        {
            const auto* p = bytes + pixels + bytesPerLine * (size_t) (area.getY() + y) + (size_t) ((area.getX() + x) * bytesPerPixel);
            juce::uint32 value = 0;
            // Puts the bytes together in the file's order: with the low byte first, D0 DF 79 00
            // becomes 0x0079dfd0, so red 0x79, green 0xdf and blue 0xd0. A fourth byte is dropped
            // by the casts below.
            for (int b = 0; b < bytesPerPixel; ++b)
                value |= (juce::uint32) p[lsbFirst ? b : bytesPerPixel - 1 - b] << (8 * b);
            image.setPixelAt (x, y, juce::Colour ((juce::uint8) (value >> 16), (juce::uint8) (value >> 8), (juce::uint8) value));
        }
    }
    return image;
}

/** The Linux editor in the state the Windows host holds it in. */
juce::Image linuxReference()
{
    OrvantiProcessor processor;
    TestSupport::setInOwnUnits (processor, "clock", 1.0f); // Host
    TestSupport::ScriptedPlayHead head;
    head.ppq = 1.125; // inside step 5 at 1/16: beats 1 to 1.25
    head.bpm = 120.0;
    processor.setPlayHead (&head);
    processor.prepareToPlay (48000.0, 512);

    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    for (int block = 0; block < 4; ++block)
    {
        buffer.clear();
        processor.processBlock (buffer, midi);
    }

    const std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditor());
    return editor->createComponentSnapshot (editor->getLocalBounds(), true, 1.0f);
}

//==============================================================================
int channelDifference (juce::Colour a, juce::Colour b)
{
    // The largest of the three differences, so one channel alone can break the tolerance: (10, 20,
    // 30) against (12, 15, 30) gives 5. Alpha is not compared.
    return std::max ({ std::abs ((int) a.getRed() - (int) b.getRed()),
        std::abs ((int) a.getGreen() - (int) b.getGreen()),
        std::abs ((int) a.getBlue() - (int) b.getBlue()) });
}

using Region = std::vector<juce::Rectangle<int>>; // its pixels: in the first, in none of the others

bool inRegion (const Region& region, int x, int y)
{
    return region.front().contains (x, y) && std::none_of (region.begin() + 1, region.end(), [x, y] (auto r)
               { return r.contains (x, y); });
}

// Compares the two images check by check. A failed check is printed and counted and the next ones
// still run, so one run can show several differences.
struct Checker
{
    const juce::Image& capture;
    const juce::Image& reference;
    int failures = 0;

    /** Pixels in the region that match the reference within the tolerance. */
    void same (const juce::String& name, const Region& region, double share = 0.98, int tolerance = 8)
    {
        int total = 0, matching = 0;
        juce::Point<int> firstMiss { -1, -1 };
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                if (inRegion (region, x, y))
                {
                    ++total;
                    if (channelDifference (capture.getPixelAt (x, y), reference.getPixelAt (x, y)) <= tolerance)
                        ++matching;
                    else if (firstMiss.x < 0)
                        firstMiss = { x, y };
                }

        // A region with no pixels, for instance when the excluded rectangles cover it, gets a
        // fraction of 0 and also fails on total > 0, so a wrong layout cannot pass by comparing
        // nothing.
        const auto fraction = total > 0 ? (double) matching / total : 0.0;
        juce::String line;
        line << name << ": " << matching << " of " << total << " pixels match (" << juce::String (100.0 * fraction, 1) << " %, need " << juce::String (100.0 * share, 1) << " %)";
        if (firstMiss.x >= 0 && fraction < share)
            line << ", e.g. (" << firstMiss.x << ", " << firstMiss.y << ") " << capture.getPixelAt (firstMiss.x, firstMiss.y).toDisplayString (false)
                 << " instead of " << reference.getPixelAt (firstMiss.x, firstMiss.y).toDisplayString (false);
        report (fraction >= share && total > 0, line);
    }

    /** Text: enough pixels that stand out from the ground they are drawn on
        (the reference's colour at the area's corner), and that pass the test. */
    void hasText (const juce::String& name, juce::Rectangle<int> area, std::function<bool (juce::Colour)> inkTest = nullptr)
    {
        // The corner must be free of text, since ink is measured against its colour. It comes from
        // the reference, not the capture, so a capture whose ground is more than 80 away would
        // count as ink.
        const auto ground = reference.getPixelAt (area.getX(), area.getY());
        int ink = 0;
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
            {
                const auto c = capture.getPixelAt (x, y);
                ink += channelDifference (c, ground) > 80 && (inkTest == nullptr || inkTest (c)) ? 1 : 0;
            }
        report (ink >= 12, name + ": " + juce::String (ink) + " pixels of text");
    }

    void report (bool ok, const juce::String& line)
    {
        std::cout << (ok ? "  ok    " : "  FAIL  ") << line << "\n";
        failures += ok ? 0 : 1;
    }
};

// Steps count from 0, eight to a row: tile (9) is the second tile of the second row, at x = 25 +
// 104 = 129 and y = 151 + 90 = 241.
juce::Rectangle<int> tile (int i) { return { 25 + 104 * (i % 8), 151 + 90 * (i / 8), 100, 78 }; }
juce::Rectangle<int> stepNumber (int i) { return tile (i).withTrimmedTop (4).withHeight (26); }
juce::Rectangle<int> stepBox (int i) { return { 31 + 104 * (i % 8), 187 + 90 * (i / 8), 88, 28 }; }
juce::Rectangle<int> optionBox (int k) { return { 27 + 220 * k, 108, 195, 28 }; }
juce::Rectangle<int> knob (int k) { return { 51 + 202 * k, 349, 150, 110 }; }
// removeFromBottom returns the strip it cuts off, here from a temporary: for knob 0 that is y 435
// to 459, narrowed to 100 pixels around its centre, so x 76 to 176.
juce::Rectangle<int> knobTextBox (int k) { return knob (k).removeFromBottom (24).withSizeKeepingCentre (100, 24); }
// Leaves out the frame and the rightmost part: option box 0, 195 × 28 at (27, 108), becomes 163 ×
// 18 at (31, 113). Even widened by 3 pixels this stays inside the box, so its edge is still
// compared.
juce::Rectangle<int> boxText (juce::Rectangle<int> box) { return box.reduced (4, 5).withTrimmedRight (24); }

/** Every text of the face, and the controls' own texts. */
std::vector<std::pair<juce::String, juce::Rectangle<int>>> texts()
{
    std::vector<std::pair<juce::String, juce::Rectangle<int>>> all {
        { "title", { 25, 12, 560, 42 } },
        { "subtitle", { 27, 57, 560, 23 } },
        { "status line", { 480, 22, 372, 28 } },
        { "help line", { 26, 488, 830, 19 } },
    };
    const char* captions[] { "Clock", "Step rate", "Stutter" };
    for (int k = 0; k < 3; ++k)
    {
        all.push_back ({ juce::String ("caption ") + captions[k], { 27 + 220 * k, 85, 195, 20 } });
        all.push_back ({ juce::String ("selector ") + captions[k], boxText (optionBox (k)) });
    }
    for (int k = 0; k < 4; ++k)
    {
        all.push_back ({ "knob caption " + juce::String (k + 1), { 51 + 202 * k, 464, 150, 22 } });
        all.push_back ({ "knob value " + juce::String (k + 1), knobTextBox (k).reduced (2) });
    }
    for (int i = 0; i < 16; ++i)
    {
        all.push_back ({ "step number " + juce::String (i + 1), stepNumber (i) });
        all.push_back ({ "step selector " + juce::String (i + 1), boxText (stepBox (i)) });
    }
    return all;
}
/** The controls in the keyboard's order: the selectors, the steps, the knobs. */
std::vector<juce::Rectangle<int>> controlsInTabOrder()
{
    std::vector<juce::Rectangle<int>> all;
    for (int k = 0; k < 3; ++k)
        all.push_back (optionBox (k));
    for (int i = 0; i < 16; ++i)
        all.push_back (stepBox (i));
    for (int k = 0; k < 4; ++k)
        all.push_back (knob (k));
    return all;
}

int checkFocusMarks (const juce::File& folder, juce::Rectangle<int> area, int count)
{
    juce::String error;
    const auto unmarked = readXwd (folder.getChildFile ("screen-0.xwd"), area, error);
    if (! unmarked.isValid())
    {
        std::cerr << "orvanti-editor-capture-check: " << error << "\n";
        return 1;
    }

    const auto order = controlsInTabOrder();
    int failures = 0;
    std::cout << "The focus mark under Wine, Tab by Tab from the focused editor:\n";

    for (int n = 1; n <= count && n <= (int) order.size(); ++n)
    {
        const auto marked = readXwd (folder.getChildFile ("screen-" + juce::String (n) + ".xwd"), area, error);
        if (! marked.isValid())
        {
            std::cerr << "orvanti-editor-capture-check: " << error << "\n";
            return 1;
        }

        const auto bounds = order[(size_t) n - 1];
        const auto ring = bounds.expanded (2), reach = bounds.expanded (3);
        int faint = 0, changedOutside = 0;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
            {
                const auto difference = channelDifference (marked.getPixelAt (x, y), unmarked.getPixelAt (x, y));
                if (ring.contains (x, y) && ! bounds.contains (x, y))
                    faint += difference < 64 ? 1 : 0;
                else if (! reach.contains (x, y))
                    changedOutside += difference > 3 ? 1 : 0;
            }

        const auto ok = faint == 0 && changedOutside == 0;
        failures += ok ? 0 : 1;
        std::cout << (ok ? "  ok    " : "  FAIL  ") << "Tab " << n << ", control at " << bounds.toString() << ": "
                  << faint << " ring pixels too faint, " << changedOutside << " pixels changed outside\n";
    }

    std::cout << (failures == 0 ? "Every control is marked.\n" : std::to_string (failures) + " controls are not marked as they should be.\n");
    return failures == 0 ? 0 : 1;
}
} // namespace

int main (int argc, char* argv[])
{
    if (argc == 8 && juce::String (argv[1]) == "--focus")
    {
        const juce::ScopedJuceInitialiser_GUI gui;
        const juce::Rectangle<int> area (std::atoi (argv[3]), std::atoi (argv[4]), std::atoi (argv[5]), std::atoi (argv[6]));
        return checkFocusMarks (juce::File::getCurrentWorkingDirectory().getChildFile (argv[2]), area, std::atoi (argv[7]));
    }

    if (argc != 7)
    {
        std::cerr << "usage: orvanti-editor-capture-check <screen.xwd> <x> <y> <width> <height> <out.png>\n";
        return 2;
    }

    const juce::ScopedJuceInitialiser_GUI gui;
    const auto cwd = juce::File::getCurrentWorkingDirectory();
    const juce::Rectangle<int> area (std::atoi (argv[2]), std::atoi (argv[3]), std::atoi (argv[4]), std::atoi (argv[5]));

    juce::String error;
    const auto capture = readXwd (cwd.getChildFile (argv[1]), area, error);
    if (! capture.isValid())
    {
        std::cerr << "orvanti-editor-capture-check: " << error << "\n";
        return 1;
    }

    const auto output = cwd.getChildFile (argv[6]);
    output.deleteFile();
    juce::FileOutputStream stream (output);
    if (! stream.openedOk() || ! juce::PNGImageFormat().writeImageToStream (capture, stream))
    {
        std::cerr << "orvanti-editor-capture-check: cannot write " << output.getFullPathName() << "\n";
        return 1;
    }

    Checker check { capture, linuxReference() };
    std::cout << "The editor under Wine, " << area.getWidth() << " x " << area.getHeight() << " at (" << area.getX() << ", " << area.getY() << "), against the Linux editor:\n";
    check.report (area.getWidth() == width && area.getHeight() == height, "size " + juce::String (area.getWidth()) + " x " + juce::String (area.getHeight()));
    if (area.getWidth() != width || area.getHeight() != height)
        return 1;

    // Text is left out of every comparison, with a margin for fonts that reach further.
    const auto allTexts = texts();
    const auto withoutTexts = [&] (juce::Rectangle<int> within)
    {
        Region region { within };
        for (const auto& t : allTexts)
            region.push_back (t.second.expanded (3));
        return region;
    };

    Region background { { 0, 0, width, height } };
    for (int i = 0; i < 16; ++i)
        background.push_back (tile (i));
    for (int k = 0; k < 4; ++k)
        background.push_back (knob (k));
    for (int k = 0; k < 3; ++k)
        background.push_back (optionBox (k));
    for (const auto& t : allTexts)
        background.push_back (t.second.expanded (3));
    check.same ("background", background, 0.995, 6);

    for (int i = 0; i < 16; ++i)
        check.same ("tile " + juce::String (i + 1) + (i == 4 ? " (lit)" : ""), withoutTexts (tile (i)));
    for (int k = 0; k < 3; ++k)
        check.same ("selector frame " + juce::String (k + 1), withoutTexts (optionBox (k)));
    for (int k = 0; k < 4; ++k)
        check.same ("knob " + juce::String (k + 1), withoutTexts (knob (k).withTrimmedBottom (24)), 0.97);

    for (const auto& t : allTexts)
        check.hasText (t.first, t.second);
    // The lit step's number in the accent colour (0xff79dfd0), the others in the text colour.
    const juce::Colour accent (0xff79dfd0);
    check.hasText ("step 5's number in the accent", stepNumber (4), [accent] (juce::Colour c)
        { return channelDifference (c, accent) <= 40; });
    check.hasText ("step 6's number in the text colour", stepNumber (5), [accent] (juce::Colour c)
        { return channelDifference (c, accent) > 40; });

    std::cout << (check.failures == 0 ? "The capture matches.\n" : "The capture differs: " + std::to_string (check.failures) + " checks failed.\n")
              << "Capture: " << output.getFullPathName() << "\n";
    return check.failures == 0 ? 0 : 1;
}
