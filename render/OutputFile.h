#pragma once

#include <juce_core/juce_core.h>

#include <sys/types.h>

/** A file the renderer writes, replaced only whole: written to a temporary
    file in the same folder, then renamed over the target by commit(). Until
    then (on any failure, and on SIGINT or SIGTERM) the target is untouched
    and the temporary file is removed.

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
    OutputFile (const juce::File& path, bool overwrite, const juce::String& what);
    ~OutputFile();

    OutputFile (const OutputFile&) = delete;
    OutputFile& operator= (const OutputFile&) = delete;

    /** Creates the temporary file. Every write to the stream is checked; a
        failure is reported by commit() or by failure(). */
    juce::OutputStream& open();

    /** The first failed write so far ("No space left on device"), or empty. */
    juce::String failure() const;

    /** Syncs the temporary file and renames it over the target; throws
        RenderError (and removes it) if anything written failed. */
    void commit();

    /** The path as given, for messages. */
    const juce::File& path() const { return given; }

private:
    class Stream;

    juce::File given, target;
    bool replacing = false;
    mode_t mode = 0;
    uid_t owner = 0;
    gid_t group = 0;

    juce::String temporaryPath;
    int cleanupSlot = -1;
    std::unique_ptr<Stream> stream;

    [[noreturn]] void fail (const juce::String& reason);
    void removeTemporary();
};

/** Whether the two paths name the same file, through links and relative parts. */
bool isSameFile (const juce::File& a, const juce::File& b);
