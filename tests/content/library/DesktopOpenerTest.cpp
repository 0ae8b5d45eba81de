// Folders and the manual open through "xdg-open" with an argument vector: a folder name
// that a shell would run as code is only ever a name. When the opener is missing or fails,
// a message names what could not be opened; an opener that ended is reaped at once.
#include <gtest/gtest.h>
#include "content/library/DesktopOpener.h"
#include "support/TestEnvironment.h"
#include "support/VirtualDisplay.h"
#include <cerrno>
#include <cstdlib>
#include <sys/wait.h>

namespace DesktopOpenerTests
{
namespace
{
const char* const hostileName = "it's \"$(touch PWNED)\" `touch PWNED2`; touch PWNED3";

/** Far above what a loaded machine needs for a short script to start and end. */
constexpr int deadlineMs = 60000;

/** True once pid is no longer a child of this process: it ended and was reaped. Looks
    without reaping it (WNOWAIT), so a zombie left behind stays one and is seen. */
bool reaped (pid_t pid)
{
    siginfo_t info {};
    return waitid (P_PID, (id_t) pid, &info, WEXITED | WNOHANG | WNOWAIT) != 0 && errno == ECHILD;
}
} // namespace

TEST (DesktopOpener, PassesTheFolderAsOneArgumentAndRefusesWhatIsNoFolder)
{
    std::vector<juce::StringArray> calls;
    auto previous = DesktopOpener::setLauncher ([&] (const juce::StringArray& argv, DesktopOpener::Finished finished)
    {
        calls.push_back (argv);
        finished (true);
    });
    juce::StringArray messages;
    DesktopOpener::setAlertHook ([&] (const juce::String&, const juce::String& message) { messages.add (message); });

    const auto parent = vardextest::makeTemporaryFolder ("opener");
    const auto folder = parent.getChildFile (hostileName);
    ASSERT_TRUE (folder.createDirectory());
    const auto file = folder.getChildFile ("archive.vardexExpansion");
    ASSERT_TRUE (file.replaceWithText ("x"));

    EXPECT_TRUE (DesktopOpener::openFolder (folder));
    EXPECT_TRUE (DesktopOpener::revealFile (file));
    EXPECT_FALSE (DesktopOpener::openFolder (file));                          // a file is not a folder
    EXPECT_FALSE (DesktopOpener::openFolder (parent.getChildFile ("gone")));  // missing
    EXPECT_FALSE (DesktopOpener::openFolder (juce::File()));
    EXPECT_TRUE (DesktopOpener::openManual());

    ASSERT_EQ (calls.size(), 3u);
    EXPECT_EQ (calls[0], (juce::StringArray { "xdg-open", folder.getFullPathName() }));
    EXPECT_EQ (calls[1], (juce::StringArray { "xdg-open", folder.getFullPathName() }));
    EXPECT_EQ (calls[2], (juce::StringArray { "xdg-open", DesktopOpener::manualAddress() }));
    EXPECT_TRUE (DesktopOpener::manualAddress().startsWith ("https://"));
    EXPECT_TRUE (messages.isEmpty()) << messages.joinIntoString ("\n");

    DesktopOpener::setAlertHook ({});
    DesktopOpener::setLauncher (previous);
}

/** The real launcher, with a stand-in "xdg-open" (or none) on the PATH and the messages caught. */
class DesktopOpenerOnThePath : public ::testing::Test
{
protected:
    void SetUp() override
    {
        DesktopOpener::setLauncher ({});
        DesktopOpener::setAlertHook ([this] (const juce::String& title, const juce::String& message)
                                     { messages.add (title + ": " + message); });
        work.setAsCurrentWorkingDirectory();
        ASSERT_TRUE (folder.createDirectory());
        ASSERT_TRUE (file.replaceWithText ("x"));
    }

    void TearDown() override
    {
        setenv ("PATH", oldPath.toRawUTF8(), 1);
        oldCwd.setAsCurrentWorkingDirectory();
        DesktopOpener::setAlertHook ({});
    }

    /** Puts first on the PATH an "xdg-open" that records its arguments and its process id,
        then exits with exitCode. */
    void useStandIn (int exitCode)
    {
        const auto script = bin.getChildFile ("xdg-open");
        ASSERT_TRUE (script.replaceWithText ("#!/bin/sh\n"
                                             "printf '%s|%s' \"$#\" \"$1\" > '" + record.getFullPathName() + "'\n"
                                             "echo $$ > '" + pidFile.getFullPathName() + ".part'\n"
                                             "mv '" + pidFile.getFullPathName() + ".part' '" + pidFile.getFullPathName() + "'\n"
                                             "exit " + juce::String (exitCode) + "\n",
                                             false, false, "\n"));
        ASSERT_TRUE (script.setExecutePermission (true));
        setenv ("PATH", (bin.getFullPathName() + ":" + oldPath).toRawUTF8(), 1);
    }

    /** A PATH on which no opener is found. */
    void useNoOpener() { setenv ("PATH", emptyBin.getFullPathName().toRawUTF8(), 1); }

    /** Waits for the stand-in to run and end, and expects it reaped while the message loop
        runs, with no further try. */
    void expectStandInRunAndReaped()
    {
        ASSERT_TRUE (vardextest::dispatchUntil ([this] { return pidFile.existsAsFile(); }, deadlineMs))
            << "the stand-in never ran";
        const auto pid = (pid_t) pidFile.loadFileAsString().trim().getIntValue();
        ASSERT_GT (pid, 0);
        EXPECT_TRUE (vardextest::dispatchUntil ([pid] { return reaped (pid); }, deadlineMs))
            << "the ended opener was left a zombie";
        EXPECT_EQ (record.loadFileAsString(), "1|" + folder.getFullPathName());
        for (auto* marker : { "PWNED", "PWNED2", "PWNED3" })
            EXPECT_FALSE (work.getChildFile (marker).exists()) << marker;
    }

    const juce::String oldPath { std::getenv ("PATH") };
    const juce::File oldCwd = juce::File::getCurrentWorkingDirectory();
    const juce::File bin = vardextest::makeTemporaryFolder ("fakebin");
    const juce::File emptyBin = vardextest::makeTemporaryFolder ("emptybin");
    const juce::File record = bin.getChildFile ("args.txt");
    const juce::File pidFile = bin.getChildFile ("pid");
    const juce::File work = vardextest::makeTemporaryFolder ("shellfree");
    const juce::File folder = work.getChildFile (hostileName);
    const juce::File file = folder.getChildFile ("archive.vardexExpansion");
    juce::StringArray messages;
};

TEST_F (DesktopOpenerOnThePath, RunsNoShellOnTheNameSaysNothingOnSuccessAndReapsTheOpener)
{
    useStandIn (0);
    EXPECT_TRUE (DesktopOpener::openFolder (folder));
    expectStandInRunAndReaped();
    EXPECT_TRUE (vardextest::dispatchPostedMessages());
    EXPECT_TRUE (messages.isEmpty()) << messages.joinIntoString ("\n");
}

// Each action that hands something to the opener says what could not be opened.
TEST_F (DesktopOpenerOnThePath, SaysWhatCouldNotBeOpenedWhenTheOpenerIsMissingOrFails)
{
    enum class Action { openManual, openFolder, revealFile };
    struct Case
    {
        const char* name;
        int exitCode; // -1: no opener on the PATH
        Action action;
    };
    const Case cases[] = {
        { "no opener, the manual", -1, Action::openManual },
        { "no opener, a folder", -1, Action::openFolder },
        { "no handler (3), a folder", 3, Action::openFolder },
        { "the action failed (4), an archive's folder", 4, Action::revealFile },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        messages.clear();
        pidFile.deleteFile();
        if (c.exitCode < 0)
            useNoOpener();
        else
            useStandIn (c.exitCode);

        const bool handedOver = c.action == Action::openManual ? DesktopOpener::openManual()
                              : c.action == Action::openFolder ? DesktopOpener::openFolder (folder)
                                                           : DesktopOpener::revealFile (file);
        EXPECT_TRUE (handedOver);
        if (c.exitCode >= 0)
            expectStandInRunAndReaped();

        ASSERT_TRUE (vardextest::dispatchUntil ([this] { return ! messages.isEmpty(); }, deadlineMs)) << "nothing was said";
        EXPECT_EQ (messages.size(), 1) << messages.joinIntoString ("\n");
        const auto named = c.action == Action::openManual ? DesktopOpener::manualAddress() : folder.getFullPathName();
        EXPECT_TRUE (messages[0].startsWith ("Could not open")) << messages[0];
        EXPECT_TRUE (messages[0].contains (named)) << messages[0];
    }
}
} // namespace DesktopOpenerTests
