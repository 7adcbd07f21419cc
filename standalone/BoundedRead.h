#pragma once

// The one way the app reads a file the user's system hands it (its settings
// file, a saved state the user picks): a path may name a device that never
// ends (/dev/zero), a named pipe that blocks until someone writes to it, or a
// folder, and JUCE's readers would read the first without limit and hang on
// the second.

#include <juce_core/juce_core.h>

#include <cstddef>

namespace BoundedRead
{
struct Result
{
    juce::MemoryBlock data;
    juce::String problem; // empty when the file was read; else why not, for a message

    bool ok() const { return problem.isEmpty(); }
};

/** Reads a regular file (through symbolic links) of at most maxBytes. The file
    is opened without blocking and read only when the open descriptor is a
    regular file, and then at most maxBytes + 1 bytes, whatever its size said
    when it was opened. Anything else (a folder, a named pipe, a device, a
    socket, a larger file, one that cannot be opened) is refused with a reason
    such as "it is a named pipe" or "Permission denied". */
Result readRegularFile (const juce::File& file, size_t maxBytes);
} // namespace BoundedRead
