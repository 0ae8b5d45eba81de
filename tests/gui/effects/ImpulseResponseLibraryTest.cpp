/*
 * Tests how impulse response files are found, accepted as drops and copied, using small files
 * written into temporary folders. The scan test builds a tree of packs and compares the packs and
 * the flattened file list with the expected order. The drop test looks at path strings alone,
 * while the copy test runs a sequence in which each step starts from the files the previous one
 * left.
 */
#include "gui/effects/ImpulseResponseLibrary.h"
#include "tests/support/TestEnvironment.h"
#include <gtest/gtest.h>

namespace ImpulseResponseLibraryTests
{

namespace
{
// Creates the parent folders first, so a test can name a deep path in one call, and overwrites an
// existing file. The default text is no playable audio, yet the scan test expects such files to be
// listed.
juce::File writeFile (const juce::File& f, const juce::String& text = "RIFF")
{
    f.getParentDirectory().createDirectory();
    f.replaceWithText (text);
    return f;
}

juce::StringArray names (const juce::Array<juce::File>& files)
{
    juce::StringArray result;
    // Joins the pack's name to the file's and skips the folder between them: "Pack 2/Impulse
    // Responses/IR 10.wav" becomes "Pack 2/IR 10.wav".
    for (const auto& f : files)
        result.add (f.getParentDirectory().getParentDirectory().getFileName() + "/" + f.getFileName());
    return result;
}
} // namespace

// Numbers sort by value and case is ignored, so "ir 2.WAV" comes before "IR 10.wav" and Pack 2
// before Pack 10. Packs without a wav file are left out, as is the one spelled "FAVORITES", while
// a wav whose name starts with a dot is kept.
TEST (ImpulseResponseLibrary, ScansPacksAndFilesInNaturalOrder)
{
    const auto expansions = vardextest::makeTemporaryFolder ("ir-scan");
    writeFile (expansions.getChildFile ("Pack 10/Impulse Responses/Hall.wav"));
    writeFile (expansions.getChildFile ("Pack 2/Impulse Responses/IR 10.wav"));
    writeFile (expansions.getChildFile ("Pack 2/Impulse Responses/ir 2.WAV"));
    writeFile (expansions.getChildFile ("Pack 2/Impulse Responses/.hidden.wav"));
    writeFile (expansions.getChildFile ("Pack 2/Impulse Responses/notes.txt"));
    writeFile (expansions.getChildFile ("FAVORITES/Impulse Responses/Fav.wav"));
    writeFile (expansions.getChildFile ("Favorites/Impulse Responses/Plate.wav"));
    writeFile (expansions.getChildFile ("Empty/Impulse Responses/readme.txt"));
    expansions.getChildFile ("No Folder").createDirectory();

    const auto packs = ImpulseResponseLibrary::scan (expansions);
    juce::StringArray packNames;
    for (const auto& p : packs)
        packNames.add (p.name);
    EXPECT_EQ (packNames, (juce::StringArray { "Favorites", "Pack 2", "Pack 10" }));

    EXPECT_EQ (names (ImpulseResponseLibrary::flatten (packs)),
               (juce::StringArray { "Favorites/Plate.wav", "Pack 2/.hidden.wav", "Pack 2/ir 2.WAV", "Pack 2/IR 10.wav", "Pack 10/Hall.wav" }));

    // A root folder that does not exist gives an empty list.
    EXPECT_TRUE (ImpulseResponseLibrary::scan (expansions.getChildFile ("missing")).isEmpty());
}

// The path must end in ".wav" exactly; a folder with that ending does not count. This is stricter
// than the scan, which also lists "ir 2.WAV".
TEST (ImpulseResponseLibrary, AcceptsOnlyLowerCaseWavDrops)
{
    struct Case { const char* path; bool accepted; };
    const Case cases[] = {
        { "/x/room.wav", true }, { "C:\\x\\room.wav", true }, { "/x/room.WAV", false }, { "/x/room.aiff", false },
        { "/x.wav/room", false }, { "/x/wav", false }, { "/x/.wav", true }, { "", false },
    };
    for (const auto& c : cases)
        EXPECT_EQ (ImpulseResponseLibrary::acceptsFile (c.path), c.accepted) << c.path;
}

TEST (ImpulseResponseLibrary, CopiesADropIntoTheFolderReplacingAnOlderCopy)
{
    const auto root = vardextest::makeTemporaryFolder ("ir-copy");
    const auto dropped = writeFile (root.getChildFile ("Downloads/room.wav"), "new");
    const auto expansions = root.getChildFile ("Expansions");
    const auto folder = expansions.getChildFile ("Factory/Impulse Responses");

    // The folder and its parents are made on the first drop.
    ASSERT_TRUE (ImpulseResponseLibrary::copyIntoFolder (expansions, dropped, folder));
    EXPECT_EQ (folder.getChildFile ("room.wav").loadFileAsString(), "new");

    // The first copy already left "new" here, so without this change the next check would pass
    // even if nothing were copied.
    writeFile (folder.getChildFile ("room.wav"), "old");
    ASSERT_TRUE (ImpulseResponseLibrary::copyIntoFolder (expansions, dropped, folder));
    EXPECT_EQ (folder.getChildFile ("room.wav").loadFileAsString(), "new");

    // Dropping the copy itself leaves it as it is.
    EXPECT_TRUE (ImpulseResponseLibrary::copyIntoFolder (expansions, folder.getChildFile ("room.wav"), folder));
    EXPECT_EQ (folder.getChildFile ("room.wav").loadFileAsString(), "new");

    // A source that does not exist and an empty target folder both report failure.
    EXPECT_FALSE (ImpulseResponseLibrary::copyIntoFolder (expansions, root.getChildFile ("gone.wav"), folder));
    EXPECT_FALSE (ImpulseResponseLibrary::copyIntoFolder (expansions, dropped, juce::File()));
}

} // namespace ImpulseResponseLibraryTests
