#pragma once

#include <juce_core/juce_core.h>

#include <string>

/** A path as the file system takes it: the bytes given on the command line,
    whatever their encoding. Only '/' and '.' are looked at, which no UTF-8
    sequence and no byte of a legacy encoding such as Latin-1 contains. */
namespace BytePath
{
/** The path from the current folder, with "." and ".." parts resolved by name. */
std::string absolute (const std::string& path);

/** The folder part of an absolute path ("/" for a file at the root). */
std::string parentOf (const std::string& path);

/** The last part of a path. */
std::string nameOf (const std::string& path);

/** `name` within `folder`. */
std::string join (const std::string& folder, const std::string& name);

/** Whether the name ends in `extension` (".wav"), ignoring ASCII case. */
bool hasExtension (const std::string& path, const char* extension);

bool isUtf8 (const std::string& bytes);

/** The path for a message: UTF-8 as it is, every other byte (and every control
    character, so that a message stays one line) as \xNN. */
juce::String shown (const std::string& path);
} // namespace BytePath
