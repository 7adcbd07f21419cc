#pragma once

#include <juce_core/juce_core.h>

#include <cerrno>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <vector>

extern char** environ;

namespace TestSupport
{
/** What a program that ran to its end printed, and how it ended. */
struct ProgramRun
{
    bool started = false;
    int waitStatus = 0;
    juce::String output; // stdout and stderr together

    /** True only when the program returned 0 from main: not while it still
        runs, and not when a signal ended it. */
    bool succeeded() const { return started && WIFEXITED (waitStatus) && WEXITSTATUS (waitStatus) == 0; }
};

/** Runs a program, reads everything it prints and waits for the process itself to
    end. JUCE's ChildProcess reads the exit code without waiting, so a program that
    has closed its output but not yet exited, or that a signal ended, reads as 0. */
inline ProgramRun runProgram (const juce::StringArray& command)
{
    ProgramRun run;
    int pipeEnds[2];

    if (command.isEmpty() || pipe (pipeEnds) != 0)
        return run;

    std::vector<std::string> arguments;
    for (const auto& a : command)
        arguments.push_back (a.toStdString());

    std::vector<char*> argv;
    for (auto& a : arguments)
        argv.push_back (a.data());
    argv.push_back (nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init (&actions);
    posix_spawn_file_actions_adddup2 (&actions, pipeEnds[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2 (&actions, pipeEnds[1], STDERR_FILENO);
    posix_spawn_file_actions_addclose (&actions, pipeEnds[0]);
    posix_spawn_file_actions_addclose (&actions, pipeEnds[1]);

    pid_t pid = -1;
    run.started = posix_spawnp (&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0;
    posix_spawn_file_actions_destroy (&actions);
    close (pipeEnds[1]);

    juce::MemoryOutputStream printed;
    char chunk[4096];

    for (ssize_t n; run.started && (n = read (pipeEnds[0], chunk, sizeof (chunk))) != 0;)
        if (n > 0)
            printed.write (chunk, (size_t) n);
        else if (errno != EINTR)
            break;

    close (pipeEnds[0]);

    if (run.started)
        while (waitpid (pid, &run.waitStatus, 0) < 0 && errno == EINTR)
        {
        }

    run.output = printed.toString();
    return run;
}
} // namespace TestSupport
