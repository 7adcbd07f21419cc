#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

/** An audio signal with what a WAV file of it needs to know. */
struct AudioClip
{
    juce::AudioBuffer<float> samples;
    double sampleRate = 48000.0;
    int bitsPerSample = 24;
    bool floatingPoint = false;
};

/** Reads a WAV, AIFF or FLAC file whole; throws RenderError if it is missing,
    unreadable or neither mono nor stereo. */
AudioClip readAudioFile (const juce::File& file);

/** The WAV bit depth a clip is written at: integer depths round up to 8, 16
    or 24; wider and floating-point data is written as 32-bit float. */
int wavBitsFor (const AudioClip& clip);

/** Writes `clip` as a WAV file at its rate and bit depth through a temporary
    file, so a failed write leaves no partial output. Integer samples are
    clipped to full scale; returns how many were. Throws RenderError. */
int writeWavFile (const juce::File& file, const AudioClip& clip);

/** Throws RenderError unless a file can be created at `file` (its folder exists). */
void checkWritable (const juce::File& file);

/** Whether the two paths name the same file, through links and relative parts. */
bool isSameFile (const juce::File& a, const juce::File& b);
