#pragma once

#include "BenchCases.h"
#include "plugin/OrvantiProcessor.h"
#include "plugin/ParameterLayout.h"
#include "support/ParameterSetting.h"

/** The plug-in's processor, set up for one case. */
class ProcessorBench
{
public:
    ProcessorBench (BenchCase benchCase, double rate, int blockSize)
        : sampleRate (rate)
        , buffer (2, blockSize)
        , input (rate)
    {
        hostPlaying = setUpCase (benchCase, [this] (const juce::String& id, float plainValue)
            { TestSupport::setInOwnUnits (processor, id, plainValue); });

        if (hostPlaying)
            processor.setPlayHead (&playHead);

        processor.setRateAndBufferSizeDetails (sampleRate, blockSize);
        processor.prepareToPlay (sampleRate, blockSize);
    }

    void processNextBlock()
    {
        input.fill (buffer);
        processor.processBlock (buffer, midi);

        if (hostPlaying)
            playHead.advance (buffer.getNumSamples(), sampleRate);
    }

    /** Plays on for `seconds` before anything is measured. */
    void preroll (double seconds)
    {
        for (double done = 0.0; done < seconds; done += buffer.getNumSamples() / sampleRate)
            processNextBlock();
    }

private:
    const double sampleRate;
    OrvantiProcessor processor;
    TestSupport::ScriptedPlayHead playHead; // at 120 BPM, moved on by every block
    bool hostPlaying = false;
    juce::AudioBuffer<float> buffer;
    juce::MidiBuffer midi;
    BenchInput input;
};
