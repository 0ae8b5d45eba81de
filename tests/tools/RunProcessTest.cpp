/*
 * Runs short shell scripts and programs through vardextools::runProcess and checks the status it
 * returns against the text it collects. One table covers normal exits and deaths by signal, and
 * further calls cover commands that cannot start. The other tests cover a child that outlives its
 * deadline and eight threads running children while they read files.
 */
#include "tools/common/RunProcess.h"
#include <gtest/gtest.h>
#include <atomic>
#include <thread>

namespace RunProcessTests
{

namespace
{
// The expected status is the script's exit code, or 128 plus the signal number when a signal ended
// it.
struct Case
{
    const char* script;
    int expectedStatus;
    const char* expectedOutput;
};

TEST (RunProcess, ReportsExitStatusOutputAndSignals)
{
    // In the kill scripts $$ is the shell's own process id, so the signal ends the very child
    // being waited for.
    const Case cases[] = {
        { "printf 'out'", 0, "out" },
        { "printf 'err' >&2; exit 3", 3, "err" },
        { "printf 'before'; kill -SEGV $$", 128 + SIGSEGV, "before" },
        { "kill -KILL $$", 128 + SIGKILL, "" },
        { "read line; printf \"[$line]\"", 0, "[]" }, // standard input is empty, not the caller's
    };
    for (const auto& c : cases)
    {
        juce::String output;
        EXPECT_EQ (vardextools::runProcess ({ "/bin/sh", "-c", c.script }, output), c.expectedStatus) << c.script;
        // Only the start is compared, because a line about the signal can follow the script's own
        // text.
        EXPECT_TRUE (output.startsWith (c.expectedOutput)) << c.script << ": " << output;
        if (c.expectedStatus > 128)
        {
            // SIGKILL is 9, so status 137 must come with "ended by signal 9".
            EXPECT_TRUE (output.contains ("ended by signal " + juce::String (c.expectedStatus - 128))) << output;
        }
    }

    juce::String output;
    EXPECT_EQ (vardextools::runProcess ({ "/nonexistent/program" }, output), vardextools::processDidNotStart);
    EXPECT_EQ (vardextools::runProcess ({}, output), vardextools::processDidNotStart);
    // With the last argument false, what the child writes to standard error stays out of the
    // output.
    EXPECT_EQ (vardextools::runProcess ({ "/bin/sh", "-c", "printf 'x' >&2" }, output, 10000, false), 0);
    EXPECT_EQ (output, "");
}

TEST (RunProcess, KillsAChildStillRunningAtTheDeadline)
{
    for (const char* script : { "sleep 30", "exec >&-; sleep 30" }) // holding its output open, and not
    {
        juce::String output;
        const auto start = juce::Time::getMillisecondCounterHiRes();
        EXPECT_EQ (vardextools::runProcess ({ "/bin/sh", "-c", script }, output, 300), vardextools::processTimedOut) << script;
        // Ten seconds leaves a slow machine ample room after the 300 ms deadline, yet fails if the
        // call waits out the 30-second sleep.
        EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - start, 10000.0) << script;
    }
}

// Threads that run children while others read files: each keeps its own output and its own
// files (a child runner that closes a descriptor twice takes them from another thread).
TEST (RunProcess, ThreadsSideBySideKeepTheirOwnOutputAndFiles)
{
    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("run-process", {});
    folder.createDirectory();
    std::atomic<int> lostOutputs { 0 }, lostReads { 0 };
    std::vector<std::thread> threads;
    // The index is captured by value because the loop changes it while threads run; the rest is
    // shared by reference and outlives them through the joins below.
    for (int t = 0; t < 8; ++t)
        threads.emplace_back ([&, t]
        {
            const auto file = folder.getChildFile ("data" + juce::String (t));
            const juce::String text = juce::String::repeatedString ("thread " + juce::String (t) + " ", 2000);
            file.replaceWithText (text);
            for (int i = 0; i < 40; ++i)
            {
                // A token such as "3-17" belongs to one thread and one round, so another child's
                // output cannot pass for it.
                const juce::String token = juce::String (t) + "-" + juce::String (i);
                juce::String output;
                if (vardextools::runProcess ({ "/bin/echo", token }, output) != 0 || output.trim() != token)
                    ++lostOutputs;
                if (file.loadFileAsString() != text)
                    ++lostReads;
            }
        });
    // Joining comes first, since the threads still use the folder and both counters.
    for (auto& thread : threads)
        thread.join();
    folder.deleteRecursively();
    EXPECT_EQ (lostOutputs.load(), 0);
    EXPECT_EQ (lostReads.load(), 0);
}
} // namespace

} // namespace RunProcessTests
