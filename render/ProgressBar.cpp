#include "ProgressBar.h"

#include <cstdio>
#include <sys/ioctl.h>
#include <unistd.h>

namespace
{
int terminalColumns()
{
    winsize size {};
    return ::ioctl (STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0 ? (int) size.ws_col : 80;
}
} // namespace

// A total below 1 is raised to 1, since update() divides by it.
ProgressBar::ProgressBar (std::optional<juce::int64> totalToDo, double rate, bool shouldShow)
    : total (totalToDo ? std::optional<juce::int64> (juce::jmax ((juce::int64) 1, *totalToDo)) : std::nullopt)
    , sampleRate (rate)
    , enabled (shouldShow)
{
}

ProgressBar::~ProgressBar()
{
    if (enabled && shownStep >= 0)
        std::fputs ("\r\033[K", stderr);
}

void ProgressBar::update (juce::int64 done)
{
    if (! enabled)
        return;

    // A header that stated too few samples: from here on the seconds done are shown.
    if (total && done > *total)
    {
        total.reset();
        shownStep = -1;
    }

    // Redrawn once per percent, or per second of audio when the total is unknown.
    const auto step = total ? 100 * done / *total : done / juce::jmax ((juce::int64) 1, (juce::int64) sampleRate);

    if (step == shownStep)
        return;

    shownStep = step;

    // One column short of the width: a full last column makes some terminals wrap.
    const auto room = terminalColumns() - 1;
    juce::String line;

    if (total)
    {
        const auto percent = " " + juce::String (step) + "%";
        const auto width = juce::jmin (40, room - 12 - percent.length());

        if (width >= 5)
        {
            const auto filled = (int) (width * step / 100);
            line << "rendering [" << juce::String::repeatedString ("#", filled) << juce::String::repeatedString (" ", width - filled) << "]" << percent;
        }
        else
            line << "rendering" << percent;
    }
    else
        line << "rendering: " << juce::String (step) << " s done";

    std::fputs (("\r" + line.substring (0, juce::jmax (0, room)) + "\033[K").toRawUTF8(), stderr);
    std::fflush (stderr);
}

bool wantsProgressBar (std::optional<double> seconds)
{
    return (! seconds || *seconds > 5.0) && isatty (STDERR_FILENO) == 1;
}
