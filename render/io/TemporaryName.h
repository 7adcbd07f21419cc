#pragma once

#include <juce_core/juce_core.h>

#include <string>

/** The names of the hidden files an output is written to before it is put in
    place: ".<name>.orvanti-<host>-<boot>-<pid>-<start>-<random>", where host
    is a hash of the host name, boot the kernel's boot id, pid the process id
    and start its start time. A render killed outright (SIGKILL, out of
    memory, a power cut) leaves one behind; the name tells whether its
    render still runs, even on another machine writing to a shared folder. */
namespace TemporaryName
{
/** A new temporary name for `target` (an absolute path), in its folder, cut to
    the folder's limit on names. */
std::string forTarget (const std::string& target, juce::Random& random);

/** Removes the temporaries of `target` that dead renders of this machine left:
    regular files of this user, of exactly that pattern, whose process is gone
    (or ran before the machine last started). Returns how many it removed. */
int removeDeadOnes (const std::string& target);
} // namespace TemporaryName
