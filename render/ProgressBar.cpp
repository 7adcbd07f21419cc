#include "ProgressBar.h"

#include <cstdio>
#include <unistd.h>

ProgressBar::ProgressBar (juce::int64 totalToDo, bool shouldShow)
    : total (juce::jmax ((juce::int64) 1, totalToDo))
    , enabled (shouldShow)
{
}

ProgressBar::~ProgressBar()
{
    if (enabled && shownPercent >= 0)
        std::fputs ("\r\033[K", stderr);
}

void ProgressBar::update (juce::int64 done)
{
    if (! enabled)
        return;

    const auto percent = (int) (100 * done / total);

    if (percent == shownPercent)
        return;

    shownPercent = percent;
    constexpr int width = 40;
    const auto filled = width * percent / 100;

    juce::String line ("\rrendering [");
    line << juce::String::repeatedString ("#", filled) << juce::String::repeatedString (" ", width - filled) << "] " << percent << "%";
    std::fputs (line.toRawUTF8(), stderr);
    std::fflush (stderr);
}

bool wantsProgressBar (double seconds)
{
    return seconds > 5.0 && isatty (STDERR_FILENO) == 1;
}
