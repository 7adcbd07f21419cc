#pragma once

#include <juce_core/juce_core.h>

#include <stdexcept>

/** A failure the renderer reports as its one line on stderr before exiting
    with a non-zero code. */
struct RenderError : std::runtime_error
{
    explicit RenderError (const juce::String& message)
        : std::runtime_error (message.toStdString())
    {
    }
};
