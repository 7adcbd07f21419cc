#pragma once

#include "io/OutputFile.h"
#include "StepTimeline.h"
#include "WaveformPeaks.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_graphics/juce_graphics.h>

/** What the picture of a render shows: the waveforms before and after the
    plug-in over time, under the step grid with each step's mode, from the
    peaks gathered while rendering. */
struct PlotContent
{
    const WaveformPeaks& input;
    const WaveformPeaks& output;
    juce::Range<juce::int64> shown; // the samples along the time axis
    double sampleRate;
    const StepTimeline& timeline;
    juce::String title;
    juce::String settings;
};

namespace RenderPlot
{
constexpr int width = 1600;
constexpr int height = 640;

juce::Image draw (const PlotContent& content);

/** Draws the PNG into `file`'s temporary file; throws RenderError if that
    fails. The caller commits it. */
void write (OutputFile& file, const PlotContent& content);
} // namespace RenderPlot
