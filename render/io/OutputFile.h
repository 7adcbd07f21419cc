#pragma once

#include "CheckedFileStream.h"

#include <juce_core/juce_core.h>

#include <sys/types.h>

#include <string>

#include <vector>

/** A file the renderer writes, replaced only whole: written to a temporary
    file in the same folder, then put in place by place(). Until then (on any
    failure, and on SIGINT or SIGTERM) the target is untouched and the
    temporary file is removed. The path is bytes, whatever their encoding.

    Only regular files are written. A symbolic link is followed: its target is
    replaced and the link stays. A replaced file keeps its permission bits; its
    hard links keep the old contents (rename gives the path a new file). */
class OutputFile
{
public:
    /** Checks the path before anything is rendered: throws RenderError if its
        folder is missing, if it is a folder, device, named pipe or socket, or
        if a file is there and `overwrite` is false. `what` names it in
        messages ("the output", "the --plot file"). */
    OutputFile (const std::string& path, bool overwrite, const juce::String& what);
    ~OutputFile();

    OutputFile (const OutputFile&) = delete;
    OutputFile& operator= (const OutputFile&) = delete;

    /** Creates the temporary file. Every write to the stream is checked; a
        failure is reported by finish() or by failure(). */
    juce::OutputStream& open();

    /** The first failed write so far ("No space left on device"), or empty. */
    juce::String failure() const;

    /** Syncs and closes the temporary file; throws RenderError (and removes
        it) if anything written failed. */
    void finish();

    /** Puts the finished file at its path. Without `overwrite` it never
        replaces a file, even one that appeared while rendering; with it, the
        replaced file is kept aside until settle() or undo(). Throws
        RenderError (and removes the temporary file) if it cannot. */
    void place();

    /** Takes a placed file back out: the path holds again what it held. */
    void undo();

    /** Lets go of the replaced file, once every output is in place. */
    void settle();

    /** The path as given (absolute), and as a message shows it. */
    const std::string& path() const { return given; }
    juce::String shownPath() const;

private:
    std::string given, target;
    bool overwrite = false, replacing = false;
    mode_t mode = 0;
    uid_t owner = 0;
    gid_t group = 0;

    std::string temporaryPath;
    int cleanupSlot = -1;
    std::unique_ptr<CheckedFileStream> stream;

    enum class Placed
    {
        no,
        asNewFile, // the path was free
        exchanged, // the old file now sits at temporaryPath
        overBackup // the old file was linked to backupPath first
    };
    Placed placed = Placed::no;
    std::string backupPath;
    dev_t placedDevice = 0;
    ino_t placedInode = 0;

    [[noreturn]] void fail (const juce::String& reason);
    void removeTemporary();
    void placeAsNewFile();
    void placeOverExisting();
};

/** Puts every finished file in place, or none: if one cannot be placed, those placed
    before it are taken back out, so every path holds what it held. Finishes each file
    first; Ctrl-C waits until the placing is done. Throws RenderError. */
void placeAll (const std::vector<OutputFile*>& files);
