#include "RenderPlot.h"

#include "RenderError.h"
#include "RenderReport.h"

#include <algorithm>
#include <functional>
#include <numeric>

namespace RenderPlot
{
namespace
{
    const juce::Colour background { 0xff16181d };
    const juce::Colour laneBackground { 0xff20232a };
    const juce::Colour textColour { 0xffe8eaef };
    const juce::Colour dimText { 0xff9aa0ab };
    const juce::Colour inputColour { 0xff8fb3e0 };
    const juce::Colour nonFiniteColour { 0xffff3b3b };

    juce::Colour colourFor (OrvantiParameters::Mode mode)
    {
        switch (mode)
        {
            case OrvantiParameters::play:
                return juce::Colour (0xff4fd27a);
            case OrvantiParameters::stutter:
                return juce::Colour (0xffffa23a);
            case OrvantiParameters::off:
            default:
                return juce::Colour (0xff5b606b);
        }
    }

    juce::Font font (float size, bool bold = false)
    {
        return juce::Font (juce::FontOptions (size, bold ? juce::Font::bold : juce::Font::plain));
    }

    /** Maps the shown samples to pixels along the time axis of the plot area. */
    struct TimeAxis
    {
        // Only the left edge and the width are used for mapping; each lane brings its own vertical
        // extent.
        juce::Rectangle<int> area;
        juce::int64 start, length;

        float xFor (juce::int64 sample) const { return (float) area.getX() + (float) area.getWidth() * (float) (sample - start) / (float) length; }
        // Multiplies before dividing, so whole-number rounding never adds up across columns, and
        // column = width gives exactly start + length. With 146000 samples over 1460 columns,
        // column 1 starts at sample 100; with 730 samples, columns 0 and 1 both give sample 0, so
        // callers widen an empty span to one sample.
        juce::int64 sampleAt (int column) const { return start + length * column / area.getWidth(); }
    };

    /** The steps that overlap the shown samples. */
    std::pair<const StepTimeline::Step*, const StepTimeline::Step*> stepsShown (const StepTimeline& timeline, const TimeAxis& axis)
    {
        // Both searches need steps in time order without overlaps, as buildStepTimeline lays them
        // out. The result is half-open: from the first step that ends after the axis start up to
        // the first that starts at or after its end. An empty timeline gives two equal pointers.
        const auto* first = timeline.steps.data();
        const auto* last = first + timeline.steps.size();
        const auto* from = std::upper_bound (first, last, axis.start, [] (juce::int64 sample, const StepTimeline::Step& step)
            { return sample < step.end; });
        const auto* to = std::lower_bound (from, last, axis.start + axis.length, [] (const StepTimeline::Step& step, juce::int64 sample)
            { return step.start < sample; });
        return { from, to };
    }

    // Finds the first step that ends after the sample, then checks that it has already begun; null
    // means that no step covers the sample. The pointer refers into the timeline and lasts only as
    // long as its steps stay unchanged.
    const StepTimeline::Step* stepAt (const StepTimeline& timeline, juce::int64 sample)
    {
        const auto it = std::upper_bound (timeline.steps.begin(), timeline.steps.end(), sample, [] (juce::int64 s, const StepTimeline::Step& step)
            { return s < step.end; });
        return it != timeline.steps.end() && sample >= it->start ? &*it : nullptr;
    }

    void drawStepGrid (juce::Graphics& g, const TimeAxis& axis, const StepTimeline& timeline, juce::Rectangle<int> lane, bool tint)
    {
        const juce::Graphics::ScopedSaveState state (g);
        g.reduceClipRegion (lane);

        const auto [first, last] = stepsShown (timeline, axis);
        const auto pixelsPerStep = first == last ? 0.0f : (float) axis.area.getWidth() / (float) (last - first);

        for (const auto& step : juce::Span (first, (size_t) (last - first)))
        {
            const auto x0 = axis.xFor (step.start), x1 = axis.xFor (step.end);

            // Tints narrower than a pixel would pile up into a solid wash.
            if (tint && pixelsPerStep >= 1.0f)
            {
                g.setColour (colourFor (step.mode).withAlpha (step.mode == OrvantiParameters::off ? 0.10f : 0.08f));
                g.fillRect (juce::Rectangle<float> (x0, (float) lane.getY(), x1 - x0, (float) lane.getHeight()));
            }

            // Every step boundary when there is room, and the start of each loop while loops are apart.
            if ((step.index == 0 && pixelsPerStep * (float) OrvantiParameters::numSteps >= 4.0f) || pixelsPerStep >= 4.0f)
            {
                g.setColour (juce::Colours::white.withAlpha (step.index == 0 ? 0.45f : 0.10f));
                g.drawVerticalLine (juce::roundToInt (x0), (float) lane.getY(), (float) lane.getBottom());
            }
        }
    }

    /** Where steps are narrower than a pixel, each column shows how much of its
        time each mode takes, stacked: Play, then Stutter, then Off from the bottom. */
    void drawMixedStepLane (juce::Graphics& g, const TimeAxis& axis, const StepTimeline::Step* step, const StepTimeline::Step* last, juce::Rectangle<int> lane)
    {
        for (int column = 0; column < axis.area.getWidth(); ++column)
        {
            const auto from = axis.sampleAt (column), to = juce::jmax (axis.sampleAt (column + 1), from + 1);
            double share[OrvantiParameters::stepItems.size] {};

            while (step != last && step->end <= from)
                ++step;

            for (auto* s = step; s != last && s->start < to; ++s)
                share[s->mode] += (double) (juce::jmin (to, s->end) - juce::jmax (from, s->start));

            const auto total = std::accumulate (std::begin (share), std::end (share), 0.0);
            auto bottom = (float) lane.getBottom();

            for (const auto mode : { OrvantiParameters::play, OrvantiParameters::stutter, OrvantiParameters::off })
            {
                const auto h = total > 0.0 ? (float) (share[mode] / total) * (float) lane.getHeight() : 0.0f;
                g.setColour (colourFor (mode));
                g.fillRect (juce::Rectangle<float> ((float) (axis.area.getX() + column), bottom - h, 1.0f, h));
                bottom -= h;
            }
        }
    }

    void drawStepLane (juce::Graphics& g, const TimeAxis& axis, const StepTimeline& timeline, juce::Rectangle<int> lane)
    {
        const juce::Graphics::ScopedSaveState state (g);
        g.reduceClipRegion (lane.withTop (lane.getY() - 4));

        const auto [first, last] = stepsShown (timeline, axis);

        if (last - first > axis.area.getWidth())
            return drawMixedStepLane (g, axis, first, last, lane);

        for (const auto& step : juce::Span (first, (size_t) (last - first)))
        {
            const auto x0 = axis.xFor (step.start), x1 = axis.xFor (step.end);
            const auto tile = juce::Rectangle<float> (x0, (float) lane.getY(), x1 - x0, (float) lane.getHeight()).reduced (x1 - x0 >= 6.0f ? 1.0f : 0.0f, 0.0f);

            g.setColour (colourFor (step.mode));
            g.fillRect (tile);

            if (tile.getWidth() >= 12.0f)
            {
                g.setColour (step.mode == OrvantiParameters::off ? textColour : juce::Colour (0xff101114));
                g.setFont (font (15.0f, true));
                g.drawText (letterOf (step.mode), tile.withTrimmedBottom (12.0f), juce::Justification::centred);
                g.setFont (font (10.0f));
                g.drawText (juce::String (step.index + 1), tile.withTrimmedTop (tile.getHeight() - 13.0f), juce::Justification::centred);
            }

            if (step.index == 0)
            {
                g.setColour (juce::Colours::white);
                g.fillRect (juce::Rectangle<float> (x0, (float) lane.getY() - 4.0f, 2.0f, (float) lane.getHeight() + 4.0f));
            }
        }
    }

    // Draws one vertical line per column, from the lowest to the highest value of its samples
    // times scale. colourAt is asked once per column, with the column's first sample, so a column
    // that spans a step boundary takes the earlier step's colour.
    void drawWaveform (juce::Graphics& g, const TimeAxis& axis, const WaveformPeaks& peaks, juce::Rectangle<int> lane, float scale, std::function<juce::Colour (juce::int64)> colourAt)
    {
        const auto centre = (float) lane.getCentreY();
        const auto halfHeight = (float) lane.getHeight() * 0.5f - 2.0f;

        for (int column = 0; column < axis.area.getWidth(); ++column)
        {
            const auto from = axis.sampleAt (column), to = axis.sampleAt (column + 1);
            const auto range = peaks.rangeBetween (from, juce::jmax (to, from + 1));
            // Pixel rows grow downwards, so the highest value gives the top. The limit keeps an
            // over-scale value inside the lane.
            const auto top = centre - juce::jlimit (-1.0f, 1.0f, range.getEnd() * scale) * halfHeight;
            const auto bottom = centre - juce::jlimit (-1.0f, 1.0f, range.getStart() * scale) * halfHeight;

            g.setColour (colourAt (from));
            // At least one pixel tall, so silence shows as a centre line rather than a gap.
            g.drawVerticalLine (axis.area.getX() + column, top, juce::jmax (bottom, top + 1.0f));

            // NaN or infinity has no height to draw: a red mark along the lane's top says where.
            if (peaks.nonFiniteBetween (from, juce::jmax (to, from + 1)))
            {
                g.setColour (nonFiniteColour);
                g.drawVerticalLine (axis.area.getX() + column, (float) lane.getY(), (float) lane.getY() + 8.0f);
            }
        }
    }

    void drawLaneLabel (juce::Graphics& g, juce::Rectangle<int> lane, const juce::String& name, const juce::String& detail)
    {
        // Ends at x = 108, short of the plot area that begins at 120. removeFromTop below shrinks
        // this rectangle, which leaves the lower half for the detail text.
        auto label = juce::Rectangle<int> (12, lane.getY(), 96, lane.getHeight());
        g.setColour (textColour);
        g.setFont (font (16.0f, true));
        g.drawText (name, label.removeFromTop (lane.getHeight() / 2).withTrimmedBottom (2), juce::Justification::bottomLeft);
        g.setColour (dimText);
        g.setFont (font (12.0f));
        g.drawFittedText (detail, label.withTrimmedTop (2), juce::Justification::topLeft, 3);
    }

    /** A time on the axis: "2.50 s" under a minute's spacing, else "1:05:00" or "12:30". */
    juce::String timeLabel (double time, double spacing)
    {
        // The decimals follow the spacing, so neighbouring ticks don't round to the same label:
        // steps of 0.25 need two, 0.5 needs one, and whole seconds ask for none.
        if (spacing < 60.0)
            return juce::String (time, spacing < 0.5 ? 2 : (spacing < 1.0 ? 1 : 0)) + " s";

        // Rounded before it is split, so 119.9999 reads "2:00" and not "1:59".
        const auto total = (juce::int64) std::llround (time);
        const auto hours = total / 3600, minutes = total / 60 % 60, secondsPart = total % 60;
        const auto two = [] (juce::int64 n)
        { return juce::String (n).paddedLeft ('0', 2); };
        return hours > 0 ? juce::String (hours) + ":" + two (minutes) + ":" + two (secondsPart) : juce::String (minutes) + ":" + two (secondsPart);
    }

    void drawTimeAxis (juce::Graphics& g, const TimeAxis& axis, double sampleRate, int y)
    {
        const auto startSeconds = (double) axis.start / sampleRate, seconds = (double) axis.length / sampleRate;
        const auto labelFont = font (12.0f);
        g.setFont (labelFont);

        // The smallest spacing at which the widest label, and a gap, fits between two ticks.
        const double spacings[] { 0.1, 0.25, 0.5, 1.0, 2.0, 5.0, 10.0, 15.0, 30.0, 60.0, 120.0, 300.0, 600.0, 900.0, 1800.0, 3600.0, 7200.0, 10800.0, 21600.0, 43200.0 };
        // Uses the label at the end of the axis as the widest. For 10 seconds on 1460 pixels, a
        // spacing of 0.1 gives 14.6 pixels between ticks, less than the 24 pixel gap alone, while
        // 1.0 gives 146.
        const auto fits = [&] (double spacing)
        {
            const auto widest = juce::GlyphArrangement::getStringWidth (labelFont, timeLabel (startSeconds + seconds, spacing));
            return (double) axis.area.getWidth() * spacing / seconds >= (double) widest + 24.0;
        };

        // One day, kept when nothing in the table fits. The table must stay in ascending order,
        // since the first fit wins.
        auto spacing = 86400.0;

        for (const auto s : spacings)
        {
            if (fits (s))
            {
                spacing = s;
                break;
            }
        }

        // Ends at once for a spacing taken from the table; beyond that, it doubles the day until
        // the labels have room.
        while (! fits (spacing))
            spacing *= 2.0;

        // Counts ticks as whole multiples instead of adding the spacing up, so rounding errors
        // don't build up. A start of 3.2 s with a spacing of 0.5 begins at tick 7, which is 3.5 s.
        for (auto tick = (juce::int64) std::ceil (startSeconds / spacing); (double) tick * spacing <= startSeconds + seconds; ++tick)
        {
            const auto time = (double) tick * spacing;
            const auto x = axis.xFor ((juce::int64) std::llround (time * sampleRate));
            g.setColour (dimText);
            g.drawVerticalLine (juce::roundToInt (x), (float) y, (float) y + 6.0f);

            // Centred on its tick, but kept inside the picture at either end.
            const auto text = timeLabel (time, spacing);
            const auto w = juce::GlyphArrangement::getStringWidth (labelFont, text) + 4.0f;
            const auto left = juce::jlimit (2.0f, (float) width - w - 2.0f, x - w / 2.0f);
            g.drawText (text, juce::Rectangle<float> (left, (float) y + 8.0f, w, 16.0f), juce::Justification::centred);
        }
    }

    void drawLegend (juce::Graphics& g, juce::Rectangle<int> area)
    {
        const std::pair<OrvantiParameters::Mode, const char*> entries[] {
            { OrvantiParameters::play, "Play: guitar through, gated" },
            { OrvantiParameters::stutter, "Stutter: a slice repeats" },
            { OrvantiParameters::off, "Off: silence" },
        };

        g.setFont (font (13.0f));

        for (auto it = std::rbegin (entries); it != std::rend (entries); ++it)
        {
            auto entry = area.removeFromRight (juce::roundToInt (juce::GlyphArrangement::getStringWidth (g.getCurrentFont(), it->second)) + 34);
            auto swatch = entry.removeFromLeft (22).withSizeKeepingCentre (14, 14);
            g.setColour (colourFor (it->first));
            g.fillRect (swatch);
            g.setColour (textColour);
            g.drawText (it->second, entry.withTrimmedLeft (4), juce::Justification::centredLeft);
        }
    }
} // namespace

juce::Image draw (const PlotContent& content)
{
    juce::Image image (juce::Image::RGB, width, height, true, juce::SoftwareImageType());
    juce::Graphics g (image);
    g.fillAll (background);

    // The plot area runs from x = 120 to 1580. An empty range counts as one sample, because the
    // axis divides by its length.
    const TimeAxis axis { { 120, 0, width - 140, height }, content.shown.getStart(), juce::jmax ((juce::int64) 1, content.shown.getLength()) };

    const auto stepLane = juce::Rectangle<int> (axis.area.getX(), 76, axis.area.getWidth(), 38);
    const auto inputLane = juce::Rectangle<int> (axis.area.getX(), 124, axis.area.getWidth(), 220);
    const auto outputLane = juce::Rectangle<int> (axis.area.getX(), 354, axis.area.getWidth(), 220);

    // Header: what was rendered, with which settings, and what the colours mean.
    g.setColour (textColour);
    g.setFont (font (22.0f, true));
    g.drawText (content.title, juce::Rectangle<int> (12, 10, width - 24, 28), juce::Justification::centredLeft);
    g.setColour (dimText);
    g.setFont (font (14.0f));
    g.drawText (content.settings, juce::Rectangle<int> (12, 40, width - 24, 20), juce::Justification::centredLeft);
    drawLegend (g, juce::Rectangle<int> (12, 12, width - 32, 24));

    // rangeBetween starts from zero, so its range includes it and neither side of the comparison
    // is negative. The result is the largest absolute value shown.
    const auto peakOf = [&axis] (const WaveformPeaks& peaks)
    {
        const auto range = peaks.rangeBetween (axis.start, axis.start + axis.length);
        return juce::jmax (-range.getStart(), range.getEnd());
    };
    const auto inputPeak = peakOf (content.input), outputPeak = peakOf (content.output);
    // One scale for both lanes keeps their heights comparable: peaks of 0.5 and 0.25 give a scale
    // of 2, so the input fills its lane and the output half of its own. The floor of 0.05 limits
    // the gain to 20 and avoids dividing by zero on silence.
    const auto scale = 1.0f / juce::jmax (0.05f, inputPeak, outputPeak);

    // Fills and tints come first, because the waveforms are painted over them.
    for (const auto& lane : { inputLane, outputLane })
    {
        g.setColour (laneBackground);
        g.fillRect (lane);
        drawStepGrid (g, axis, content.timeline, lane, true);
    }

    drawLaneLabel (g, stepLane, "Steps", {});
    drawStepLane (g, axis, content.timeline, stepLane);

    drawLaneLabel (g, inputLane, "Input", "dry guitar\npeak " + peakText ({ inputPeak, 0 }));
    drawWaveform (g, axis, content.input, inputLane, scale, [] (juce::int64)
        { return inputColour; });

    // The input shows faintly behind the output, so what each step did to it stands out.
    drawLaneLabel (g, outputLane, "Output", "processed\npeak " + peakText ({ outputPeak, 0 }));
    drawWaveform (g, axis, content.input, outputLane, scale, [] (juce::int64)
        { return juce::Colours::white.withAlpha (0.10f); });
    drawWaveform (g, axis, content.output, outputLane, scale, [&content] (juce::int64 sample)
        {
                const auto* step = stepAt (content.timeline, sample);
                // A column outside the timeline has no mode and falls back to the input's colour.
                return step != nullptr ? colourFor (step->mode) : inputColour; });

    drawTimeAxis (g, axis, content.sampleRate, outputLane.getBottom() + 6);

    g.setColour (dimText);
    g.setFont (font (12.0f));
    g.drawText ("The sixteen steps loop at the step rate; a white line marks each step 1. Behind the output, the input shows faintly.",
        juce::Rectangle<int> (axis.area.getX(), height - 22, axis.area.getWidth(), 16),
        juce::Justification::centredLeft);
    return image;
}

void write (OutputFile& file, const PlotContent& content)
{
    const auto image = draw (content);

    if (! juce::PNGImageFormat().writeImageToStream (image, file.open()) || file.failure().isNotEmpty())
        throw RenderError ("cannot write " + file.shownPath() + ": " + (file.failure().isNotEmpty() ? file.failure() : juce::String ("the PNG encoder failed")));
}
} // namespace RenderPlot
