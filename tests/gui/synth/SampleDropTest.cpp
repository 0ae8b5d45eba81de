#include <gtest/gtest.h>
#include "gui/synth/SampleDrop.h"
#include "support/TestEnvironment.h"

TEST (SampleDrop, TakesOnlyDropsWhoseFirstFileIsAWav)
{
    struct Case { juce::StringArray files; bool interested; };
    const Case cases[] = {
        { { "/d/kick.wav" }, true },
        { { "/d/kick.wav", "/d/notes.txt" }, true },   // only the first counts
        { { "/d/notes.txt", "/d/kick.wav" }, false },
        { { "/d/KICK.WAV" }, false },                  // case-sensitive
        { { "/d/kick.aiff" }, false },
        { { "/d.wav/kick" }, false },                  // the dot is in a folder name
        { {}, false },
    };
    for (const auto& c : cases)
        EXPECT_EQ (SampleDrop::isInterestedIn (c.files), c.interested) << c.files.joinIntoString (",");
}

TEST (SampleDrop, FavouritesDropIntoTheFactoryPack)
{
    const juce::File expansions ("/content/Expansions");
    EXPECT_EQ (SampleDrop::samplesFolderFor (expansions, expansions.getChildFile ("Favorites")),
               expansions.getChildFile ("Factory/Samples"));
    EXPECT_EQ (SampleDrop::samplesFolderFor (expansions, expansions.getChildFile ("Mine")),
               expansions.getChildFile ("Mine/Samples"));
    EXPECT_EQ (SampleDrop::samplesFolderFor (expansions, juce::File()), juce::File());
}

// A drop never silently replaces a different sample that happens to share its name.
TEST (SampleDrop, CopyKeepsEverySampleThatWasThere)
{
    const auto root = vardextest::makeTemporaryFolder ("sampledrop");
    const auto samples = root.getChildFile ("Expansions/Mine/Samples");
    const auto desktop = root.getChildFile ("Desktop");
    desktop.createDirectory();

    const auto fresh = desktop.getChildFile ("fresh.wav");
    fresh.replaceWithText ("fresh");
    auto copied = SampleDrop::copyInto (fresh, samples);   // creates the folder
    EXPECT_EQ (copied, samples.getChildFile ("fresh.wav"));
    EXPECT_EQ (copied.loadFileAsString(), "fresh");

    // The same bytes again: the existing file is reused, nothing new appears.
    EXPECT_EQ (SampleDrop::copyInto (fresh, samples), samples.getChildFile ("fresh.wav"));
    EXPECT_EQ (samples.getNumberOfChildFiles (juce::File::findFiles), 1);

    // A different sample of the same name: copied beside it, the old one untouched.
    const auto other = root.getChildFile ("Elsewhere/fresh.wav");
    other.getParentDirectory().createDirectory();
    other.replaceWithText ("another take");
    copied = SampleDrop::copyInto (other, samples);
    EXPECT_NE (copied, samples.getChildFile ("fresh.wav"));
    EXPECT_EQ (copied.getParentDirectory(), samples);
    EXPECT_TRUE (copied.getFileName().endsWith (".wav"));
    EXPECT_EQ (copied.loadFileAsString(), "another take");
    EXPECT_EQ (samples.getChildFile ("fresh.wav").loadFileAsString(), "fresh");

    // A file that already sits in the folder is used where it is.
    EXPECT_EQ (SampleDrop::copyInto (samples.getChildFile ("fresh.wav"), samples), samples.getChildFile ("fresh.wav"));

    // Nothing to copy: no file.
    EXPECT_EQ (SampleDrop::copyInto (desktop.getChildFile ("gone.wav"), samples), juce::File());
}
