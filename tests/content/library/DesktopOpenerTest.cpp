// Folders and the manual open through "xdg-open" with an argument vector: a folder name
// that a shell would run as code is only ever a name.
#include <gtest/gtest.h>
#include "content/library/DesktopOpener.h"
#include "support/TestEnvironment.h"
#include <cstdlib>

namespace
{
const char* const hostileName = "it's \"$(touch PWNED)\" `touch PWNED2`; touch PWNED3";
}

TEST (DesktopOpener, PassesTheFolderAsOneArgumentAndRefusesWhatIsNoFolder)
{
    std::vector<juce::StringArray> calls;
    auto previous = DesktopOpener::setLauncher ([&] (const juce::StringArray& argv) { calls.push_back (argv); return true; });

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

    DesktopOpener::setLauncher (previous);
}

TEST (DesktopOpener, TheRealLauncherRunsNoShellOnTheName)
{
    // A stand-in "xdg-open" first on the PATH records the arguments it was given.
    const auto bin = vardextest::makeTemporaryFolder ("fakebin");
    const auto record = bin.getChildFile ("args.txt");
    const auto script = bin.getChildFile ("xdg-open");
    ASSERT_TRUE (script.replaceWithText ("#!/bin/sh\nprintf '%s|%s' \"$#\" \"$1\" > '" + record.getFullPathName() + "'\n",
                                         false, false, "\n"));
    ASSERT_TRUE (script.setExecutePermission (true));

    const juce::String oldPath (std::getenv ("PATH"));
    setenv ("PATH", (bin.getFullPathName() + ":" + oldPath).toRawUTF8(), 1);
    DesktopOpener::setLauncher ({});

    const auto work = vardextest::makeTemporaryFolder ("shellfree");
    const auto folder = work.getChildFile (hostileName);
    ASSERT_TRUE (folder.createDirectory());
    const auto oldCwd = juce::File::getCurrentWorkingDirectory();
    work.setAsCurrentWorkingDirectory();

    EXPECT_TRUE (DesktopOpener::openFolder (folder));
    for (int i = 0; i < 200 && ! record.existsAsFile(); ++i)
        juce::Thread::sleep (10);
    juce::Thread::sleep (50);

    oldCwd.setAsCurrentWorkingDirectory();
    setenv ("PATH", oldPath.toRawUTF8(), 1);

    EXPECT_EQ (record.loadFileAsString(), "1|" + folder.getFullPathName());
    for (auto* marker : { "PWNED", "PWNED2", "PWNED3" })
        EXPECT_FALSE (work.getChildFile (marker).exists()) << marker;
}
