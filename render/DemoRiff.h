#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

/** The built-in demo: a stereo, guitar-like riff of plucked strings (Karplus-Strong)
    in E minor at 120 BPM, four bars that repeat for longer lengths. The same bars
    and seed always give the same samples. */
namespace DemoRiff
{
constexpr double sampleRate = 48000.0;
constexpr double bpm = 120.0;
constexpr int defaultSeed = 1;

/** bars × 2 seconds of audio at `sampleRate`, two channels, peak 0.5. */
juce::AudioBuffer<float> render (int bars, int seed = defaultSeed);
} // namespace DemoRiff
