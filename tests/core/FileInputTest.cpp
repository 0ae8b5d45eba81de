/*
 * Checks that only regular files are opened and that whole reads stop at a byte limit. Each test
 * fills a temporary folder with ordinary, piped and linked files and runs a table of cases over
 * it. The opens and reads of the tables run inside finishesWithin with a limit of five seconds, so
 * a call that blocks is reported together with the path of its file.
 */
#include <gtest/gtest.h>
#include "core/FileInput.h"
#include "support/HostileFiles.h"

namespace
{
// createTempFile only picks an unused name, so the constructor makes the directory itself. The
// destructor deletes it with its contents, also when a failed ASSERT returns from the test early.
struct Folder
{
    juce::File root = juce::File::createTempFile ("fileinput");
    Folder() { root.createDirectory(); }
    ~Folder() { root.deleteRecursively(); }
};

constexpr std::chrono::seconds patience { 5 };
} // namespace

TEST (FileInput, OnlyRegularFilesOpen)
{
    Folder f;
    const auto regular = f.root.getChildFile ("frame.wav");
    ASSERT_TRUE (regular.replaceWithText ("RIFF data"));
    const auto pipe = f.root.getChildFile ("pipe.wav");
    ASSERT_TRUE (vardextest::makeNamedPipe (pipe));
    const auto deviceLink = f.root.getChildFile ("zero.wav");
    ASSERT_TRUE (vardextest::makeEndlessDeviceLink (deviceLink));
    const auto regularLink = f.root.getChildFile ("link.wav");
    // The existing file is the object and the new link is the argument. What a link leads to
    // decides: regularLink must open, while deviceLink must not.
    ASSERT_TRUE (regular.createSymbolicLink (regularLink, true));

    struct Case { juce::File file; bool opens; };
    const Case cases[] = {
        { regular, true },
        { regularLink, true },
        { pipe, false },
        { deviceLink, false },
        { juce::File ("/dev/null"), false },
        { f.root, false },
        { f.root.getChildFile ("missing.wav"), false },
        { juce::File(), false },
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ (calvet::isRegularFile (c.file), c.opens) << c.file.getFullPathName();
        bool opened = false;
        ASSERT_TRUE (vardextest::finishesWithin (patience, { pipe }, [&] { opened = calvet::openRegularFile (c.file) != nullptr; }))
            << "opening blocked: " << c.file.getFullPathName();
        EXPECT_EQ (opened, c.opens) << c.file.getFullPathName();
    }

    auto stream = calvet::openRegularFile (regular);
    ASSERT_NE (stream, nullptr);
    EXPECT_EQ (stream->getTotalLength(), 9);
    EXPECT_EQ (stream->readEntireStreamAsString(), "RIFF data");
    EXPECT_TRUE (stream->isExhausted());
    // Offset 5 skips "RIFF " (four letters and a space) and leaves "data" of the 9 bytes. Moving
    // back must also work once the stream is exhausted.
    EXPECT_TRUE (stream->setPosition (5));
    EXPECT_EQ (stream->readString(), "data");
}

TEST (FileInput, WholeReadsStopAtTheirLimitAndAtOtherFileKinds)
{
    Folder f;
    const auto text = f.root.getChildFile ("Settings.txt");
    ASSERT_TRUE (text.replaceWithText ("<Settings/>"));
    const auto pipe = f.root.getChildFile ("GUISize.txt");
    ASSERT_TRUE (vardextest::makeNamedPipe (pipe));
    const auto endless = f.root.getChildFile ("Skin Settings.txt");
    ASSERT_TRUE (vardextest::makeEndlessDeviceLink (endless));
    // A sparse file: its size shows before a byte of it is read.
    const auto huge = f.root.getChildFile ("huge.vardexPreset");
    ASSERT_TRUE (vardextest::makeSparseFile (huge, (juce::int64) 1 << 32));

    struct Case { juce::File file; size_t limit; bool reads; const char* reasonPart; };
    // The limit is inclusive: "<Settings/>" is 11 bytes, so a limit of 11 reads it and 10 refuses
    // it. The sparse file has 2^32 bytes against a limit of 2^30.
    const Case cases[] = {
        { text, 11, true, nullptr },
        { text, 10, false, "larger than 10 bytes" },
        { pipe, 1 << 20, false, "not a regular file" },
        { endless, 1 << 20, false, "not a regular file" },
        { huge, (size_t) 1 << 30, false, "larger than" },
        { f.root.getChildFile ("none.txt"), 100, false, "not found" },
    };
    for (const auto& c : cases)
    {
        juce::String read, error;
        bool ok = false;
        ASSERT_TRUE (vardextest::finishesWithin (patience, { pipe }, [&] { ok = calvet::readTextFile (c.file, c.limit, read, &error); }))
            << "reading blocked: " << c.file.getFullPathName();
        EXPECT_EQ (ok, c.reads) << c.file.getFullPathName();
        if (c.reads)
        {
            EXPECT_EQ (read, "<Settings/>");
        }
        else
        {
            EXPECT_TRUE (error.contains (c.reasonPart)) << error;
        }
    }
}
