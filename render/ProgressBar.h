#pragma once

#include <juce_core/juce_core.h>

/** A one-line progress bar on stderr, redrawn in place; silent when disabled. */
class ProgressBar
{
public:
    ProgressBar (juce::int64 total, bool enabled);
    ~ProgressBar();

    void update (juce::int64 done);

private:
    juce::int64 total;
    bool enabled;
    int shownPercent = -1;
};

/** Whether a render of this many seconds gets a bar: only when stderr is a
    terminal and the file is longer than a few seconds. */
bool wantsProgressBar (double seconds);
