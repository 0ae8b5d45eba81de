#pragma once

// Runs a program and collects what it prints, safely from several threads at once.
//
// juce::ChildProcess (JUCE 7.0.5) closes its pipe twice when its output was read: once
// through the FILE it reads with and once by descriptor. Between the two closes another
// thread can be handed the same descriptor number (another child's pipe, a file it is
// reading), which the second close then takes away from it: its output ends early or its
// file reads nothing. It also reports a child killed by a signal as exit code 0. Callers
// that run children side by side, or need to know that a child crashed, use this instead.

#include <juce_core/juce_core.h>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace vardextools
{
/** What runProcess() returns when the child could not be started. */
constexpr int processDidNotStart = -1;
/** What runProcess() returns when the child was still running at the deadline (it is killed). */
constexpr int processTimedOut = -2;

/** Runs arguments[0] (searched on PATH when it has no slash) with the rest as its arguments,
    its standard input from /dev/null. Fills output with what it wrote to standard output
    and, when wantStdErr, standard error (else that goes to /dev/null). Returns its exit status; a child ended by a signal
    returns 128 + the signal's number and says so at the end of output. */
inline int runProcess (const juce::StringArray& arguments, juce::String& output, int timeoutMs = 120000,
                       bool wantStdErr = true)
{
    output.clear();
    if (arguments.isEmpty())
        return processDidNotStart;

    int fds[2];
    if (pipe2 (fds, O_CLOEXEC) != 0)
        return processDidNotStart;

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init (&actions);
    posix_spawn_file_actions_addopen (&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2 (&actions, fds[1], STDOUT_FILENO);
    if (wantStdErr)
        posix_spawn_file_actions_adddup2 (&actions, fds[1], STDERR_FILENO);
    else
        posix_spawn_file_actions_addopen (&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);

    std::vector<char*> argv;
    juce::StringArray owned (arguments);
    for (auto& a : owned)
        argv.push_back (const_cast<char*> (a.toRawUTF8()));
    argv.push_back (nullptr);

    pid_t pid = 0;
    const int spawned = posix_spawnp (&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy (&actions);
    close (fds[1]);
    if (spawned != 0)
    {
        close (fds[0]);
        return processDidNotStart;
    }

    const auto deadline = juce::Time::getMillisecondCounterHiRes() + timeoutMs;
    auto msLeft = [deadline] { return (int) juce::jmax (0.0, deadline - juce::Time::getMillisecondCounterHiRes()); };

    juce::MemoryOutputStream collected;
    bool timedOut = false;
    for (;;)
    {
        pollfd p { fds[0], POLLIN, 0 };
        const int ready = poll (&p, 1, msLeft());
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready == 0)
        {
            timedOut = true;
            break;
        }
        char buffer[4096];
        const auto n = read (fds[0], buffer, sizeof (buffer));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        collected.write (buffer, (size_t) n);
    }
    close (fds[0]);

    // Output ends when the child closes it, which is not always when it exits.
    if (timedOut)
        kill (pid, SIGKILL);
    int status = 0;
    for (;;)
    {
        const auto r = waitpid (pid, &status, WNOHANG);
        if (r == pid)
            break;
        if (r < 0)
        {
            if (errno == EINTR)
                continue;
            return processDidNotStart;
        }
        if (! timedOut && msLeft() == 0)
        {
            timedOut = true;
            kill (pid, SIGKILL);
        }
        juce::Thread::sleep (2);
    }

    output = collected.toString();
    if (timedOut)
        return processTimedOut;
    if (WIFSIGNALED (status))
    {
        const int signal = WTERMSIG (status);
        output << "\n[ended by signal " << signal << " (" << strsignal (signal) << ")]\n";
        return 128 + signal;
    }
    return WIFEXITED (status) ? WEXITSTATUS (status) : processDidNotStart;
}
} // namespace vardextools
