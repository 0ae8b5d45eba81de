// The Factory pack written by the content tool: complete (with its tile picture), readable by
// the wavetables, the same bytes on every run, and never written over a user's files.
#include <gtest/gtest.h>
#include "engine/wavetable/MultiBandlimitedWavetable.h"
#include "support/TestEnvironment.h"
#include "engine/wavetable/WaveFileFixtures.h"
#include <set>
#include "support/AudioFixtures.h"

using namespace calvet;

namespace
{
// Returns the tool's exit status and leaves its text in output, so a caller can assert on 0 and
// stream the text into the failure message.
int writePack (const juce::File& folder, juce::String& output)
{
    return vardextest::runProcess ({ VARDEX_CONTENT_TOOL_PATH, "factory-pack", folder.getFullPathName() }, output);
}

juce::File factory (const juce::File& content) { return content.getChildFile ("Expansions/Factory"); }

// Names without an extension: the first test adds .wt to reach a wavetable, which is a folder of
// frames, and .wav to reach an LFO, which is a single file.
const char* const wavetableNames[] = { "Basic Analog", "Pulse Width Sweep", "Harmonic Series", "Formant Vowels",
                                       "Sync Sweep", "FM Ratios", "Bit Reduced" };
const char* const lfoNames[] = { "CLEAN-SINE", "TRIANGLE", "SAW-UP", "SAW-DOWN", "SQUARE", "SMOOTH-RANDOM" };
}

TEST (FactoryPack, HoldsEveryWavetableAndLfoAsSingleCycleFrames)
{
    const auto content = vardextest::makeTemporaryFolder ("content");
    juce::String output;
    ASSERT_EQ (writePack (content, output), 0) << output;

    juce::Array<juce::File> files;
    for (auto* name : wavetableNames)
    {
        const auto folder = factory (content).getChildFile (juce::String ("Wavetables/") + name + ".wt");
        const auto frames = folder.findChildFiles (juce::File::findFiles, false, "*.wav");
        EXPECT_GE (frames.size(), 8) << name;
        files.addArray (frames);
    }
    for (auto* name : lfoNames)
        files.add (factory (content).getChildFile (juce::String ("LFOs/") + name + ".wav"));

    // Wavetable frames and LFO waves are held to one format: 2048 samples per cycle, mono, 24
    // bits. A file that cannot be opened ends the test, since the reader is used straight after.
    for (const auto& file : files)
    {
        std::unique_ptr<juce::AudioFormatReader> reader (vardextest::openWav (file));
        ASSERT_NE (reader, nullptr) << file.getFullPathName();
        EXPECT_EQ (reader->lengthInSamples, 2048) << file.getFileName();
        EXPECT_EQ (reader->numChannels, 1u) << file.getFileName();
        EXPECT_EQ (reader->bitsPerSample, 24u) << file.getFileName();
        EXPECT_EQ (reader->sampleRate, 44100.0) << file.getFileName();
    }

    // The default wavetable morphs from a pure sine to a square, in natural frame order.
    MultiBandlimitedWavetable table ("o1Tab");
    table.setFolder (content.getChildFile ("Expansions").getFullPathName());
    table.loadFromFile (factory (content).getChildFile ("Wavetables/Basic Analog.wt"), false);
    ASSERT_EQ (table.getNumFrames(), 13);
    EXPECT_EQ (table.getDisplayName(), "Basic Analog");
    // Index 9 tells natural from alphabetical order: numbered from 1, the tenth frame belongs
    // there, while a plain text sort would put 10 to 13 right after 1 and leave frame 6 at this
    // place.
    EXPECT_EQ (table.getNames()[9], "Basic Analog 10");

    const auto first = vardextest::harmonicMagnitudes (table.getFrame (0)->getData(), 4096);
    EXPECT_NEAR (first[1], 1.0, 1e-3);
    EXPECT_LT (first[2] + first[3], 1e-3);
    const auto last = vardextest::harmonicMagnitudes (table.getFrame (12)->getData(), 4096);
    // A square wave has odd harmonics only, the nth at 1/n of the fundamental, so the third must
    // be a third of the first and the second practically nothing.
    EXPECT_NEAR (last[3] / last[1], 1.0 / 3.0, 0.01);
    EXPECT_LT (last[2], 1e-3 * last[1]);

    // The pack's tile for the "Expansions" page: a full 168 x 168 picture, opaque and not blank.
    const auto tile = juce::ImageFileFormat::loadFrom (factory (content).getChildFile ("Factory.png"));
    ASSERT_TRUE (tile.isValid());
    EXPECT_EQ (tile.getWidth(), 168);
    EXPECT_EQ (tile.getHeight(), 168);
    // Every third pixel each way gives 56 x 56 samples; more than 20 different colours among them
    // rules out a flat or nearly flat tile.
    std::set<juce::uint32> colours;
    for (int y = 0; y < 168; y += 3)
        for (int x = 0; x < 168; x += 3)
        {
            const auto c = tile.getPixelAt (x, y);
            EXPECT_EQ (c.getAlpha(), 255) << x << ", " << y;
            colours.insert (c.getARGB());
        }
    EXPECT_GT (colours.size(), 20u);

    BandlimitedWavetable lfo ("l1Wa", 4096, BandlimitedWavetable::lfoTableCount);
    lfo.setFolder (content.getChildFile ("Expansions").getFullPathName());
    lfo.loadFromFile (factory (content).getChildFile ("LFOs/CLEAN-SINE.wav"));
    EXPECT_EQ (lfo.getDisplayName(), "CLEAN-SINE");
    // The path starts below the folder given to setFolder and is expected with backslashes
    // whatever the platform.
    EXPECT_EQ (lfo.getRelativePath(), "Factory\\LFOs\\CLEAN-SINE.wav");
}

TEST (FactoryPack, IsTheSameOnEveryRunAndKeepsUserFiles)
{
    const auto a = vardextest::makeTemporaryFolder ("content"), b = vardextest::makeTemporaryFolder ("content");
    // The three user files go into b before the tool runs; a stays empty and so shows what the
    // pack holds by itself.
    const auto userSine = factory (b).getChildFile ("LFOs/CLEAN-SINE.wav");
    userSine.getParentDirectory().createDirectory();
    userSine.replaceWithText ("the user's own file");
    const auto userFrame = factory (b).getChildFile ("Wavetables/Basic Analog.wt/Basic Analog 3.wav");
    userFrame.getParentDirectory().createDirectory();
    userFrame.replaceWithText ("the user's own frame");
    const auto userTile = factory (b).getChildFile ("Factory.png");
    userTile.replaceWithText ("the user's own tile");

    juce::String output;
    ASSERT_EQ (writePack (a, output), 0) << output;
    ASSERT_EQ (writePack (b, output), 0) << output;
    EXPECT_TRUE (output.contains ("3 existing files kept")) << output;
    EXPECT_EQ (userSine.loadFileAsString(), "the user's own file");
    EXPECT_EQ (userFrame.loadFileAsString(), "the user's own frame");
    EXPECT_EQ (userTile.loadFileAsString(), "the user's own tile");

    const auto files = factory (a).findChildFiles (juce::File::findFiles, true, "*");
    // Guards the loop below, which would pass without comparing anything if the pack were empty.
    EXPECT_GT (files.size(), 100);
    EXPECT_TRUE (files.contains (factory (a).getChildFile ("Factory.png")));
    for (const auto& file : files)
    {
        const auto twin = factory (b).getChildFile (file.getRelativePathFrom (factory (a)));
        if (twin == userSine || twin == userFrame || twin == userTile)
            continue;
        // A file that b lacks leaves y empty, which no file with content can equal, so a missing
        // twin fails like a different one.
        juce::MemoryBlock x, y;
        file.loadFileAsData (x);
        twin.loadFileAsData (y);
        EXPECT_TRUE (x == y) << file.getRelativePathFrom (factory (a));
    }

    // Without a folder argument the tool must refuse with status 2 instead of reporting success.
    EXPECT_EQ (vardextest::runProcess ({ VARDEX_CONTENT_TOOL_PATH, "factory-pack" }, output), 2);
}
