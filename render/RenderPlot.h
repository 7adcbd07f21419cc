#pragma once

#include "StepTimeline.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_graphics/juce_graphics.h>

/** What the picture of a render shows: the waveforms before and after the
    plug-in over time, under the step grid with each step's mode. */
struct PlotContent
{
    const juce::AudioBuffer<float>& input;
    const juce::AudioBuffer<float>& output;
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

/** Draws and writes a PNG; throws RenderError if it cannot be written. */
void write (const juce::File& file, const PlotContent& content);
} // namespace RenderPlot
