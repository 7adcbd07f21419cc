#pragma once

#include <juce_core/juce_core.h>

#include <string>
#include <sys/types.h>

/** Where a path leads, as a file system sees it: the file's own device and
    inode where it exists, else its folder's device and inode and its name.
    Two paths are the same file when their identities are equal, whatever
    links, relative parts or mounts lead to them. Paths are bytes. */
struct PathIdentity
{
    dev_t device = 0;
    ino_t inode = 0;
    std::string name; // empty for an existing file

    static PathIdentity of (const std::string& path);
    bool operator== (const PathIdentity& other) const { return device == other.device && inode == other.inode && name == other.name; }
};

/** Whether the two paths name the same file, through links, relative parts
    and bind mounts. */
bool isSameFile (const std::string& a, const std::string& b);

/** Where an absolute path leads once every symbolic link on it is followed; a
    dangling link leads to the file it names, which will be created. Throws
    RenderError after too many links. */
std::string followLinks (const std::string& path);
