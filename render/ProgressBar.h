#pragma once

#include <juce_core/juce_core.h>

#include <optional>

/** A one-line progress bar on stderr, redrawn in place and cut to the
    terminal's width so that it never wraps; silent when disabled. Without a
    known total, or once the total proves too small, it shows the seconds of
    audio done. */
class ProgressBar
{
public:
    ProgressBar (std::optional<juce::int64> total, double sampleRate, bool enabled);
    ~ProgressBar();

    void update (juce::int64 done);

private:
    std::optional<juce::int64> total;
    double sampleRate;
    bool enabled;
    juce::int64 shownStep = -1;
};

/** Whether a render gets a bar: only when stderr is a terminal, and the input
    is longer than a few seconds or of unknown length. */
bool wantsProgressBar (std::optional<double> seconds);
