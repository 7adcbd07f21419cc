/*
 * Feeds one generated signal to the real processor and to a reference engine, and reports the
 * first place where they part. Setters, play head, prepare and reset are passed to both sides, so
 * the two differ only in how they compute. Each block is generated once, copied, processed by both
 * and compared, first the audio and then the status values. On a difference the rig keeps a text
 * with the position, both values and the state of both sides, and its counters stay at the failing
 * block.
 */
#include "ComparisonRig.h"

#include "support/ParameterSetting.h"

#include <cmath>
#include <cstring>
#include <sstream>

// The sum cannot exceed about 0.8 in size: 0.45 and 0.2 from the tones and 0.15 from the noise.
// The channels differ in pitch and noise, so a mix-up between them would show.
float guitarSample (int channel, int64_t sampleIndex, double sampleRate)
{
    // A cheap integer hash gives noise that does not depend on block sizes.
    auto h = (uint64_t) sampleIndex * UINT64_C (0x9e3779b97f4a7c15) + (uint64_t) (int64_t) channel * UINT64_C (0xbf58476d1ce4e5b9);
    // Shifts and multiplications spread the index over all 64 bits; unsigned arithmetic simply
    // wraps, so overflow is well defined.
    h ^= h >> 31;
    h *= UINT64_C (0x94d049bb133111eb);
    h ^= h >> 29;
    // Dropping 11 bits leaves 53, which a double holds exactly. Dividing by 2 to the power 53
    // gives 0 up to just under 1, which is then stretched to -1..1.
    const auto noise = (float) ((double) (h >> 11) / 9007199254740992.0 * 2.0 - 1.0);

    // Time follows from the index and the current rate, so after a prepare at another rate the
    // tones jump in phase. Both sides receive the same jump.
    const double t = (double) sampleIndex / sampleRate;
    const double base = channel == 0 ? 110.0 : 146.83;
    const double tones = 0.45 * std::sin (juce::MathConstants<double>::twoPi * base * t)
                         + 0.2 * std::sin (juce::MathConstants<double>::twoPi * base * 3.01 * t);

    return (float) tones + 0.15f * noise;
}

//==============================================================================
ComparisonRig::ComparisonRig (int channels, double initialSampleRate)
    : sampleRate (initialSampleRate)
    , configuredSampleRate (initialSampleRate)
    , numChannels (channels)
{
    // The rig is left unprepared and with no play head attached, so a scenario can act on it
    // before the first prepareToPlay.
    transport.playing = false;

    const auto set = numChannels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (set);
    layout.outputBuses.add (set);
    processor.setBusesLayout (layout);
}

// Finds the reference's copy of a parameter. "step1" gives 1 from its tail and so index 0,
// "step16" index 15. The callers write through the result directly, so the id must be one of those
// handled here.
float* ComparisonRig::referenceField (const juce::String& id)
{
    auto& p = reference.parameters;

    if (id.startsWith ("step"))
        return &p.steps[(size_t) (id.substring (4).getIntValue() - 1)];

    if (id == "clock")
        return &p.clock;
    if (id == "rate")
        return &p.rate;
    if (id == "repeats")
        return &p.repeats;
    if (id == "tempo")
        return &p.tempo;
    if (id == "gate")
        return &p.gate;
    if (id == "mix")
        return &p.mix;
    if (id == "level")
        return &p.level;

    jassertfalse;
    return nullptr;
}

// The value is read back from the processor, not taken from the argument, so the reference sees it
// after limiting and snapping: a tempo of 99.994 arrives on both sides as 99.99.
void ComparisonRig::setParameter (const juce::String& id, float plainValue)
{
    TestSupport::setInOwnUnits (processor, id, plainValue);
    *referenceField (id) = processor.getValueTreeState().getRawParameterValue (id)->load();
}

// Goes round the parameter object, so no range or grid is applied and both sides hold exactly the
// given float.
void ComparisonRig::setRawValue (const juce::String& id, float rawValue)
{
    processor.getValueTreeState().getRawParameterValue (id)->store (rawValue);
    *referenceField (id) = rawValue;
}

// Both sides read the same transport object, so a change to it reaches them together. The caller
// has to advance it.
void ComparisonRig::attachPlayHead (bool attached)
{
    processor.setPlayHead (attached ? &transport : nullptr);
    reference.playHead = attached ? &transport : nullptr;
}

// Both sides are handed the rate whatever it is, NaN and negative ones included. Only a usable
// rate becomes the rig's own, because it divides the sample index in guitarSample and drives the
// runner's clock.
void ComparisonRig::prepare (double newSampleRate)
{
    if (std::isfinite (newSampleRate) && newSampleRate > 0.0 && newSampleRate < 1.0e7)
    {
        sampleRate = newSampleRate;
        processor.setRateAndBufferSizeDetails (newSampleRate, 4096);
    }

    processor.prepareToPlay (newSampleRate, 4096);
    reference.prepareToPlay (newSampleRate);
}

// The sample count is not reset, so the input carries on where it was.
void ComparisonRig::reset()
{
    processor.reset();
    reference.reset();
}

//==============================================================================
static std::string describeFloat (float value)
{
    // Nine digits identify a float uniquely, the hex form is exact, and the raw bits also tell
    // apart NaNs and signed zeros.
    char text[96];
    uint32_t bits;
    std::memcpy (&bits, &value, sizeof (bits));
    std::snprintf (text, sizeof (text), "%.9g (%a, bits %08x)", (double) value, (double) value, bits);
    return text;
}

// A block of 0 samples is allowed: the loops do nothing and only the status values are compared.
// The caller must keep blocks within the 4096 samples announced in prepare().
bool ComparisonRig::processAndCompare (int numSamples)
{
    juce::AudioBuffer<float> forProcessor (numChannels, numSamples);
    for (int c = 0; c < numChannels; ++c)
        for (int k = 0; k < numSamples; ++k)
            forProcessor.setSample (c, k, guitarSample (c, samplesProcessed + k, sampleRate));

    // Copied before either side runs, since both process in place.
    juce::AudioBuffer<float> forReference (forProcessor);
    juce::MidiBuffer midi;

    processor.processBlock (forProcessor, midi);
    reference.processBlock (forReference);

    std::ostringstream problem;

    // Samples outside, channels inside, so the difference reported is the earliest in time. An
    // empty stream means none has been found yet.
    for (int k = 0; k < numSamples && problem.tellp() == 0; ++k)
    {
        for (int c = 0; c < numChannels; ++c)
        {
            const float engineValue = forProcessor.getSample (c, k);
            const float referenceValue = forReference.getSample (c, k);

            // Compares bits, not values: 0.0 and -0.0 count as different, while two NaNs with the
            // same bits count as equal.
            if (std::memcmp (&engineValue, &referenceValue, sizeof (float)) != 0)
            {
                // The input is generated again for the message, as both buffers have been
                // overwritten by now.
                problem << "audio differs at sample " << (samplesProcessed + k) << " (block " << blocksProcessed
                        << ", offset " << k << " of " << numSamples << "), channel " << c
                        << ": engine " << describeFloat (engineValue)
                        << ", reference " << describeFloat (referenceValue)
                        << ", input " << describeFloat (guitarSample (c, samplesProcessed + k, sampleRate)) << "\n";
                break;
            }
        }
    }

    const float engineBpm = processor.getLiveStatus().currentBpm.load();
    // Looked at only when the audio agrees, so the message names one cause. The tempo is compared
    // by its bits, like the audio.
    if (problem.tellp() == 0
        && (processor.getLiveStatus().currentStep.load() != reference.currentStep
            || std::memcmp (&engineBpm, &reference.currentBpm, sizeof (float)) != 0
            || processor.getLiveStatus().clockRunning.load() != reference.clockRunning))
    {
        problem << "status differs after block " << blocksProcessed << " (samples up to " << (samplesProcessed + numSamples)
                << ")\n";
    }

    if (problem.tellp() != 0)
    {
        problem << describeState();
        // Kept as well as signalled, because a caller that drops the return value can still find
        // the failure here.
        firstMismatch = problem.str();
        return false;
    }

    samplesProcessed += numSamples;
    ++blocksProcessed;
    return true;
}

std::string ComparisonRig::describeState() const
{
    std::ostringstream s;
    // Seventeen digits are enough to restore a double exactly.
    s.precision (17);
    const auto& p = processor.getLiveStatus();
    const auto& engine = processor.getEngine();
    const auto& r = reference;

    // The engine shows only its read-only view; the reference shows the rest of its state.
    s << "                          engine / reference\n"
      << "  currentStep             " << p.currentStep.load() << " / " << r.currentStep << "\n"
      << "  currentBpm              " << describeFloat (p.currentBpm.load()) << " / " << describeFloat (r.currentBpm) << "\n"
      << "  clockRunning            " << p.clockRunning.load() << " / " << r.clockRunning << "\n"
      << "  historyFilled           " << engine.getHistoryFilled() << " / " << r.historyFilled << "\n"
      << "  sliceLength             " << engine.getSliceLength() << " / " << r.sliceLength << "\n"
      << "  historyBuffer samples   " << engine.getHistoryBuffer().getNumSamples() << " / " << r.historyLength << "\n"
      << "  reference only          livePhase " << r.livePhase << ", expectedHostStepPosition " << r.expectedHostStepPosition
      << ", historyWritePosition " << r.historyWritePosition << ", lastStepIndex " << r.lastStepIndex << ", lastStepMode " << r.lastStepMode
      << ", lastStepsPerBeat " << r.lastStepsPerBeat << ", lastRepeats " << r.lastRepeats << ", hostWasRunning " << r.hostWasRunning
      << ", lastHostMode " << r.lastHostMode << "\n"
      << "  transport               playing " << transport.playing << ", ppq " << transport.ppq << ", bpm " << transport.bpm
      << ", ticks " << transport.ticksPerQuarter << "\n";

    // Matched to the reference's control smoothers by position, so the names must stay in the
    // order of that array.
    const char* names[] { "tempo", "gate", "mix", "level" };
    for (size_t i = 0; i < 4; ++i)
        s << "  reference smoother " << names[i] << " " << r.controlSmoothers[i].getCurrentValue() << " -> " << r.controlSmoothers[i].getTargetValue() << "\n";

    s << "  reference engage        " << r.engageSmoother.getCurrentValue() << " -> " << r.engageSmoother.getTargetValue() << "\n";
    return s.str();
}
