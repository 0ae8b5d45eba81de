#include "tools/common/OutputFile.h"
#include "support/TestEnvironment.h"
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace OutputFileTests
{

namespace
{
bool isFifo (const juce::File& f)
{
    struct stat info {};
    return ::stat (f.getFullPathName().toRawUTF8(), &info) == 0 && S_ISFIFO (info.st_mode);
}

bool writeText (const juce::File& file, const char* text)
{
    return vardextools::writeThroughStream (file, [text] (juce::OutputStream& out) { return out.writeText (text, false, false, nullptr); });
}
} // namespace

// The target is written whole or not at all, and something that is no regular file is
// never replaced (a tool run as root would otherwise remove /dev/null).
TEST (OutputFile, WritesWholeOrNotAtAllAndNeverReplacesWhatIsNoFile)
{
    const auto folder = vardextest::makeTemporaryFolder ("output-file");
    const auto existing = folder.getChildFile ("existing.txt");
    existing.replaceWithText ("old");
    const auto fifo = folder.getChildFile ("pipe");
    ASSERT_EQ (::mkfifo (fifo.getFullPathName().toRawUTF8(), 0600), 0);
    const auto subfolder = folder.getChildFile ("sub");
    subfolder.createDirectory();

    struct Case
    {
        juce::File target;
        bool writerSucceeds, expectWritten;
        const char* textAfter; // nullptr: not a regular file afterwards either
    };
    const Case cases[] = {
        { folder.getChildFile ("new/inner.txt"), true, true, "new" },
        { existing, true, true, "new" },
        { folder.getChildFile ("failed.txt"), false, false, nullptr },
        { existing, false, false, "new" }, // the previous case's content stays
        { fifo, true, false, nullptr },
        { subfolder, true, false, nullptr },
    };
    for (const auto& c : cases)
    {
        juce::String error;
        const bool written = vardextools::writeOutputFile (c.target, [&c] (const juce::File& temporary)
        {
            return writeText (temporary, "new") && c.writerSucceeds;
        }, error);
        EXPECT_EQ (written, c.expectWritten) << c.target.getFullPathName();
        EXPECT_EQ (error.isEmpty(), c.expectWritten) << error;
        if (c.textAfter != nullptr)
        {
            EXPECT_EQ (c.target.loadFileAsString(), c.textAfter) << c.target.getFullPathName();
        }
    }
    EXPECT_TRUE (isFifo (fifo));
    EXPECT_TRUE (subfolder.isDirectory());
    EXPECT_FALSE (folder.getChildFile ("failed.txt").exists());

    // No temporary file is left behind, whichever way a write ended.
    for (const auto& f : folder.findChildFiles (juce::File::findFilesAndDirectories, true, "*", juce::File::FollowSymlinks::no))
        EXPECT_FALSE (f.getFileName().startsWith (".")) << f.getFullPathName();
}

} // namespace OutputFileTests
