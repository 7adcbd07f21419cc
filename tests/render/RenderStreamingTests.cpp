#include "RenderTestFiles.h"
#include "RenderTestSupport.h"

#include <gtest/gtest.h>

using namespace RenderTest;

namespace
{
constexpr double rate = 16000.0;
constexpr juce::int64 oneHour = 3600 * 16000;
constexpr int blockSize = 512;

// What one hour of this stereo input takes as float (460 MB) is more than
// four times this budget for the renderer's peak resident memory.
constexpr long budgetKilobytes = 100 * 1024;

/** A signal that varies over the whole hour, computed for any block. */
void fillBlock (juce::AudioBuffer<float>& block, juce::int64 start, int numSamples)
{
    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < numSamples; ++i)
        {
            const auto n = (double) (start + i);
            const auto swell = 0.5 + 0.4 * std::sin (n / rate * 0.01);
            block.setSample (channel, i, (float) (swell * std::sin (n * (0.05 + 0.01 * channel)) * (0.7 + 0.3 * std::sin (n / rate * 3.0))));
        }
}

std::unique_ptr<juce::AudioFormatWriter> wavWriter (const juce::File& file)
{
    auto stream = file.createOutputStream();
    std::unique_ptr<juce::AudioFormatWriter> writer (juce::WavAudioFormat().createWriterFor (stream.get(), rate, 2, 16, {}, 0));
    stream.release();
    return writer;
}

std::unique_ptr<juce::AudioFormatReader> wavReader (const juce::File& file)
{
    return std::unique_ptr<juce::AudioFormatReader> (juce::WavAudioFormat().createReaderFor (file.createInputStream().release(), true));
}
} // namespace

// An hour renders in a small fixed memory and exactly as the processor does.
TEST (RenderStreaming, OneHourRendersInBoundedMemorySampleForSampleAsTheProcessor)
{
    const ScratchFolder scratch;
    juce::AudioBuffer<float> block (2, blockSize);

    {
        auto writer = wavWriter (scratch.file ("hour.wav"));
        ASSERT_NE (writer, nullptr);

        for (juce::int64 start = 0; start < oneHour; start += blockSize)
        {
            fillBlock (block, start, blockSize);
            ASSERT_TRUE (writer->writeFromAudioSampleBuffer (block, 0, blockSize));
        }
    }

    const auto run = runRenderer ({ "hour.wav", "out.wav" }, scratch.folder);
    ASSERT_EQ (run.exitCode, 0) << run.err;
    EXPECT_LT (run.maxResidentKilobytes, budgetKilobytes);
    std::cout << "peak resident memory rendering one hour: " << run.maxResidentKilobytes / 1024 << " MB\n";

    // The reference: the processor in this process on the same file's
    // samples, written as 16-bit integers by the same rule.
    OrvantiProcessor processor;
    processor.prepareToPlay (rate, blockSize);
    juce::MidiBuffer midi;

    {
        auto input = wavReader (scratch.file ("hour.wav"));
        auto writer = wavWriter (scratch.file ("expected.wav"));
        ASSERT_EQ (input->lengthInSamples, oneHour);

        for (juce::int64 start = 0; start < oneHour; start += blockSize)
        {
            input->read (&block, 0, blockSize, start, true, true);
            processor.processBlock (block, midi);
            writeSamples (*writer, block, 0, blockSize);
        }
    }

    auto rendered = wavReader (scratch.file ("out.wav"));
    auto expected = wavReader (scratch.file ("expected.wav"));
    ASSERT_EQ (rendered->lengthInSamples, oneHour);

    juce::AudioBuffer<float> expectedBlock (2, 1 << 16), renderedBlock (2, 1 << 16);
    juce::int64 differences = 0;

    for (juce::int64 start = 0; start < oneHour; start += expectedBlock.getNumSamples())
    {
        const auto count = (int) juce::jmin ((juce::int64) expectedBlock.getNumSamples(), oneHour - start);
        rendered->read (&renderedBlock, 0, count, start, true, true);
        expected->read (&expectedBlock, 0, count, start, true, true);

        for (int channel = 0; channel < 2; ++channel)
            for (int i = 0; i < count; ++i)
                differences += juce::exactlyEqual (renderedBlock.getSample (channel, i), expectedBlock.getSample (channel, i)) ? 0 : 1;
    }

    EXPECT_EQ (differences, 0);
}
