#pragma once

/** Removes the renderer's temporary files when it is interrupted: SIGINT,
    SIGTERM and SIGHUP remove every registered file and exit with 128 plus the
    signal's number (130 for Ctrl-C). SIGXFSZ is ignored, so a file-size limit
    shows as a failed write, reported like a full disk. */
namespace InterruptCleanup
{
void install();

/** Registers a temporary file; returns its slot, or -1 if none is free. */
int add (const char* path);

void remove (int slot);

/** Holds SIGINT, SIGTERM and SIGHUP back while it lives, so that files being
    put in place are never left half placed; a signal that came meanwhile acts
    when it ends. */
struct Deferred
{
    Deferred();
    ~Deferred();

    Deferred (const Deferred&) = delete;
    Deferred& operator= (const Deferred&) = delete;
};
} // namespace InterruptCleanup
