// Multi-frame wavetables: synchronous and background folder loads, their order, progress,
// cancellation and fallbacks, and the rebuild from edited frame arrays.
#include <gtest/gtest.h>
#include "engine/wavetable/MultiBandlimitedWavetable.h"
#include "core/MultiFloatArrayParameter.h"
#include "core/PluginState.h"
#include "core/Utilities.h"
#include "support/TestEnvironment.h"
#include "WaveFileFixtures.h"
#include "support/AudioFixtures.h"
#include "support/ThreadStartRefusal.h"
#include <atomic>
#include <functional>
#include <new>
#include <stdexcept>
#include <thread>

namespace MultiBandlimitedWavetableTests
{

using namespace calvet;

struct RecordingListener : Wavetable::Listener
{
    void wavetableChanged (Wavetable*) override
    {
        ++changes;
        onMessageThreadOrHeld = juce::MessageManager::getInstance()->currentThreadHasLockedMessageManager();
    }
    void wavetableFramesChanged (Wavetable*) override { ++frameChanges; }
    std::atomic<int> changes { 0 }, frameChanges { 0 };
    std::atomic<bool> onMessageThreadOrHeld { false };
};

/** The loudest harmonic of a frame's lowest table: the tests write frame i as harmonic i. */
int loudestHarmonic (Wavetable* frame)
{
    const auto magnitudes = vardextest::harmonicMagnitudes (frame->getData(), 4096);
    return (int) (std::max_element (magnitudes.begin() + 1, magnitudes.end()) - magnitudes.begin());
}

/** Pumps the message loop until the table's background work is done. */
bool waitForLoad (MultiBandlimitedWavetable& table, int timeoutMs = 20000)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
    while (table.isLoading())
    {
        if (juce::Time::getMillisecondCounter() > end)
            return false;
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
    }
    return true;
}

class MultiWavetableTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        expansions = vardextest::makeTemporaryFolder ("Expansions");
        table.setFolder (expansions.getFullPathName());
        table.addListener (&listener);
    }

    /** A ".wt" folder whose frame "<h>.wav" is a sine at harmonic h. */
    juce::File makeTable (const juce::String& name, std::initializer_list<int> harmonics)
    {
        auto folder = expansions.getChildFile ("Pack/Wavetables/" + name + ".wt");
        folder.createDirectory();
        for (int h : harmonics)
            vardextest::writeWave (folder.getChildFile (juce::String (h) + ".wav"), vardextest::sineCycle (2048, h));
        return folder;
    }

    std::vector<int> frameHarmonics()
    {
        std::vector<int> result;
        for (int i = 0; i < table.getNumFrames(); ++i)
            result.push_back (loudestHarmonic (table.getFrame (i)));
        return result;
    }

    juce::File expansions;
    MultiBandlimitedWavetable table { "o1Tab" };
    RecordingListener listener;
};

TEST_F (MultiWavetableTest, FramesLoadInNaturalOrderSynchronouslyAndInTheBackground)
{
    const auto foo = makeTable ("Foo", { 10, 1, 2 });
    const auto bar = makeTable ("Bar", { 3, 20, 4 });

    table.loadFromFile (foo, false);
    EXPECT_EQ (frameHarmonics(), (std::vector<int> { 1, 2, 10 }));
    EXPECT_EQ (table.getNames(), juce::StringArray ({ "1", "2", "10" }));
    EXPECT_EQ (table.getDisplayName(), "Foo");
    EXPECT_EQ (table.getRelativePath(), "Pack\\Wavetables\\Foo.wt");
    EXPECT_EQ (listener.changes, 1);

    table.loadFromFile (bar, true);
    EXPECT_EQ (table.getDisplayName(), "Foo") << "the frames wait for the load";
    EXPECT_EQ (table.getRelativePath(), "Pack\\Wavetables\\Bar.wt") << "a save names the table on its way";
    ASSERT_TRUE (waitForLoad (table));
    EXPECT_EQ (frameHarmonics(), (std::vector<int> { 3, 4, 20 }));
    EXPECT_EQ (table.getNames(), juce::StringArray ({ "3", "4", "20" }));
    EXPECT_EQ (table.getDisplayName(), "Bar");
    EXPECT_EQ (table.getRelativePath(), "Pack\\Wavetables\\Bar.wt");
    EXPECT_EQ (table.getProgress(), 1.0f);
    EXPECT_FALSE (table.isBusy());
    EXPECT_EQ (listener.changes, 2);
    EXPECT_TRUE (listener.onMessageThreadOrHeld) << "listeners run while the message thread is held";

    // By name, relative to the table's folder.
    table.setFolder (expansions.getChildFile ("Pack/Wavetables").getFullPathName());
    table.loadByName ("Foo", false);
    EXPECT_EQ (table.getDisplayName(), "Foo");
    EXPECT_EQ (table.getRelativePath(), "Foo.wt");
}

TEST_F (MultiWavetableTest, TheTableShownIsNotReloadedButAMissingOneIs)
{
    const auto foo = makeTable ("Foo", { 1, 2 });
    table.loadFromFile (foo, false);
    listener.changes = 0;

    table.loadFromFile (foo, false);
    table.loadFromFile (foo, true);
    EXPECT_FALSE (table.isLoading());
    EXPECT_EQ (listener.changes, 0);

    table.setDisplayName ("Foo-MISSING");
    table.loadFromFile (foo, false);
    EXPECT_EQ (table.getDisplayName(), "Foo");
    EXPECT_EQ (listener.changes, 1);
}

TEST_F (MultiWavetableTest, EditedFramesAndLoadsOnTheirWayAreNotTheFolderShown)
{
    const auto foo = makeTable ("Foo", { 1, 2 });
    const auto bar = makeTable ("Bar", { 3 });

    // After any of these the table no longer plays the folder it names, so loading that
    // folder (a preset naming it, say) must really load it.
    struct Case { const char* what; std::function<void()> change; };
    const Case cases[] = {
        { "marked edited by a drawing", [this] { table.setEdited (true); table.setEdited (false); } },
        { "a frame added", [this] { table.addFrame(); } },
        { "a frame removed", [this] { table.removeFrame (1); } },
        { "frames rebuilt from arrays", [this] { table.setFromFrameArrays ({ vardextest::sineCycle (2048, 9) }, false);
                                                 table.setDisplayName ("Foo"); } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        table.loadFromFile (foo, false);
        c.change();
        listener.changes = 0;
        table.loadFromFile (foo, false);
        EXPECT_EQ (frameHarmonics(), (std::vector<int> { 1, 2 }));
        EXPECT_EQ (listener.changes, 1);
        table.loadFromFile (foo, false);
        EXPECT_EQ (listener.changes, 1) << "shown again, so not reloaded";
    }

    // The folder shown, asked for while another folder is on its way, is what ends up playing.
    table.loadFromFile (foo, false);
    table.loadFromFile (bar, true);
    table.loadFromFile (foo, true);
    ASSERT_TRUE (waitForLoad (table));
    EXPECT_EQ (table.getDisplayName(), "Foo");
    EXPECT_EQ (frameHarmonics(), (std::vector<int> { 1, 2 }));
}

TEST_F (MultiWavetableTest, MissingEmptyAndOutsideFoldersKeepTheFrames)
{
    const auto foo = makeTable ("Foo", { 1, 2 });
    table.loadFromFile (foo, false);

    auto empty = expansions.getChildFile ("Pack/Wavetables/Empty.wt");
    empty.createDirectory();
    empty.getChildFile ("notes.txt").replaceWithText ("no frames here");
    auto outside = expansions.getParentDirectory().getChildFile ("Elsewhere.wt");
    outside.createDirectory();
    vardextest::writeWave (outside.getChildFile ("1.wav"), vardextest::sineCycle (2048, 7));
    auto notATable = expansions.getChildFile ("Pack/Wavetables/Plain");
    notATable.createDirectory();
    vardextest::writeWave (notATable.getChildFile ("1.wav"), vardextest::sineCycle (2048, 7));

    // A table folder that the menu lists is checked by its own name, "\" and all.
    const auto backslashFolder = expansions.getChildFile ("Pack/Wavetables/Sneaky\\Elsewhere.wt");
    ASSERT_TRUE (outside.createSymbolicLink (backslashFolder, true));

    // A folder below the table's folder is the one a save names, whatever it holds, so the
    // patch gets its table back once it is there; one outside has no stored form, and the
    // table keeps the name it had.
    const juce::String fooPath ("Pack\\Wavetables\\Foo.wt");
    struct Case { juce::File folder; bool async; juce::String expectedName, expectedPath; };
    const Case cases[] = {
        { backslashFolder, false, "Sneaky\\Elsewhere-MISSING", "Pack\\Wavetables\\Sneaky\\Elsewhere.wt" },
        { backslashFolder, true, "Sneaky\\Elsewhere-MISSING", "Pack\\Wavetables\\Sneaky\\Elsewhere.wt" },
        { expansions.getChildFile ("Pack/Wavetables/Gone.wt"), false, "Gone-MISSING", "Pack\\Wavetables\\Gone.wt" },
        { expansions.getChildFile ("Pack/Wavetables/Gone.wt"), true, "Gone-MISSING", "Pack\\Wavetables\\Gone.wt" },
        { expansions.getChildFile ("Gone/Wavetables/Foo.wt"), false, "Foo-MISSING", "Gone\\Wavetables\\Foo.wt" },
        { empty, false, "Empty-MISSING", "Pack\\Wavetables\\Empty.wt" },
        { empty, true, "Empty-MISSING", "Pack\\Wavetables\\Empty.wt" },
        { outside, false, "Elsewhere-MISSING", fooPath },
        { outside, true, "Elsewhere-MISSING", fooPath },
        { notATable, false, "Plain-MISSING", "Pack\\Wavetables\\Plain" },
        { notATable, true, "Plain-MISSING", "Pack\\Wavetables\\Plain" },
    };

    for (const auto& c : cases)
    {
        table.setDisplayName ("Foo");
        table.setRelativePath (foo.getFullPathName());
        listener.changes = 0;
        table.loadFromFile (c.folder, c.async);
        ASSERT_TRUE (waitForLoad (table));
        EXPECT_EQ (table.getDisplayName(), c.expectedName) << c.async;
        EXPECT_TRUE (table.isMissing()) << c.expectedName;
        EXPECT_EQ (frameHarmonics(), (std::vector<int> { 1, 2 })) << c.expectedName << " async " << c.async;
        EXPECT_EQ (table.getRelativePath(), c.expectedPath) << c.expectedName << " async " << c.async;
        EXPECT_EQ (table.getNames().strings.getLast(), "Empty") << c.expectedName;
        EXPECT_EQ (table.getProgress(), 1.0f);
        EXPECT_EQ (listener.changes, 1) << c.expectedName << " async " << c.async;
    }

    // By name, in the background or not, as the menus load.
    table.setFolder (expansions.getChildFile ("Pack/Wavetables").getFullPathName());
    for (bool async : { false, true })
    {
        table.setRelativePath (foo.getFullPathName());
        table.loadByName ("Gone", async);
        ASSERT_TRUE (waitForLoad (table));
        EXPECT_EQ (table.getDisplayName(), "Gone-MISSING") << async;
        EXPECT_EQ (table.getRelativePath(), "Gone.wt") << async;
        EXPECT_EQ (frameHarmonics(), (std::vector<int> { 1, 2 })) << async;
    }
}

// A request for a table that is not there is the newest request all the same: a load of an
// earlier one still on its way must not put its table, and its name, in place of it.
TEST_F (MultiWavetableTest, AMissingTableAskedForLastIsTheOneSaved)
{
    const auto foo = makeTable ("Foo", { 1, 2 });
    auto big = expansions.getChildFile ("Pack/Wavetables/Big.wt");
    for (int i = 1; i <= 40; ++i)
        vardextest::writeWave (big.getChildFile (juce::String (i) + ".wav"), vardextest::sineCycle (2048, 5, 0.2f + 0.02f * (float) i));
    table.loadFromFile (foo, false);

    // Each row: a table asked for in the background (a restore, say), then, before the
    // message loop has run, one that is not there (the next restore, or a menu's choice).
    const std::function<void()> askForMissing[] = {
        [this] { table.loadFromStoredPath ("Pack\\Wavetables\\Gone.wt", true); },
        [this] { table.loadFromStoredPath ("Pack/Wavetables/Gone.wt", false); },
        [this] { table.loadFromStoredPath ("..\\Gone.wt", true); },
        [this] { table.loadFromFile (expansions.getChildFile ("Pack/Wavetables/Gone.wt"), true); },
    };
    const juce::String expectedPaths[] = { "Pack\\Wavetables\\Gone.wt", "Pack\\Wavetables\\Gone.wt", "..\\Gone.wt",
                                           "Pack\\Wavetables\\Gone.wt" };
    for (size_t i = 0; i < std::size (askForMissing); ++i)
    {
        SCOPED_TRACE (expectedPaths[i]);
        table.loadFromFile (big, true);
        ASSERT_EQ (table.getRelativePath(), "Pack\\Wavetables\\Big.wt");
        askForMissing[i]();
        EXPECT_EQ (table.getRelativePath(), expectedPaths[i]) << "a save at once";
        ASSERT_TRUE (waitForLoad (table));
        EXPECT_EQ (table.getDisplayName(), "Gone-MISSING");
        EXPECT_EQ (table.getRelativePath(), expectedPaths[i]);
        EXPECT_EQ (frameHarmonics(), (std::vector<int> { 1, 2 }));
    }
}

// A table shown missing is loaded when its folder is chosen once it is back, although the
// frames it plays meanwhile are those of the folder it showed before.
TEST_F (MultiWavetableTest, AMissingTableLoadsWhenItsFolderIsChosenAgain)
{
    const auto foo = makeTable ("Foo", { 1, 2 });
    const auto bar = makeTable ("Bar", { 3 });
    const auto away = expansions.getChildFile ("Foo.wt away");

    for (bool async : { false, true })
    {
        SCOPED_TRACE (async ? "in the background" : "at once");
        table.loadFromFile (bar, false);
        ASSERT_TRUE (foo.moveFileTo (away));
        table.loadFromStoredPath ("Pack\\Wavetables\\Foo.wt", async);
        ASSERT_TRUE (waitForLoad (table));
        ASSERT_EQ (table.getDisplayName(), "Foo-MISSING");
        ASSERT_TRUE (away.moveFileTo (foo));

        listener.changes = 0;
        table.loadFromFile (foo, async);
        ASSERT_TRUE (waitForLoad (table));
        EXPECT_EQ (table.getDisplayName(), "Foo");
        EXPECT_FALSE (table.isMissing());
        EXPECT_EQ (frameHarmonics(), (std::vector<int> { 1, 2 }));
        EXPECT_EQ (table.getRelativePath(), "Pack\\Wavetables\\Foo.wt");
        EXPECT_EQ (listener.changes, 1);

        // Likewise the folder whose frames it played while the other was missing.
        ASSERT_TRUE (foo.moveFileTo (away));
        table.loadFromFile (bar, false);
        table.loadFromStoredPath ("Pack\\Wavetables\\Foo.wt", async);
        ASSERT_TRUE (waitForLoad (table));
        ASSERT_TRUE (away.moveFileTo (foo));
        table.loadFromFile (bar, async);
        ASSERT_TRUE (waitForLoad (table));
        EXPECT_EQ (table.getDisplayName(), "Bar");
        EXPECT_EQ (table.getRelativePath(), "Pack\\Wavetables\\Bar.wt");
    }
}

// A table of the same name in another pack is another table: a patch that names it gets its
// frames and saves its path, not the shown table's.
TEST_F (MultiWavetableTest, ATableOfTheSameNameInAnotherPackIsLoaded)
{
    makeTable ("Foo", { 1, 2 });
    const auto other = expansions.getChildFile ("Other/Wavetables/Foo.wt");
    ASSERT_TRUE (vardextest::writeWave (other.getChildFile ("1.wav"), vardextest::sineCycle (2048, 5)));

    for (bool async : { false, true })
    {
        SCOPED_TRACE (async ? "in the background" : "at once");
        table.loadFromStoredPath ("Pack\\Wavetables\\Foo.wt", async);
        ASSERT_TRUE (waitForLoad (table));
        ASSERT_EQ (frameHarmonics(), (std::vector<int> { 1, 2 }));

        table.loadFromStoredPath ("Other\\Wavetables\\Foo.wt", async);
        ASSERT_TRUE (waitForLoad (table));
        EXPECT_EQ (table.getDisplayName(), "Foo");
        EXPECT_EQ (frameHarmonics(), (std::vector<int> { 5 }));
        EXPECT_EQ (table.getRelativePath(), "Other\\Wavetables\\Foo.wt");

        // The one it shows is still not loaded again.
        listener.changes = 0;
        table.loadFromStoredPath ("Other\\Wavetables\\Foo.wt", async);
        ASSERT_TRUE (waitForLoad (table));
        EXPECT_EQ (listener.changes, 0);
    }
}

TEST_F (MultiWavetableTest, StoredPathsFromPresetsLoadOnlyInsideTheFolder)
{
    makeTable ("Foo", { 1 });
    auto outside = expansions.getParentDirectory().getChildFile ("Secret.wt");
    vardextest::writeWave (outside.getChildFile ("1.wav"), vardextest::sineCycle (2048, 5));
    // A link inside the folder that leads out of it is no way out either.
    ASSERT_TRUE (outside.createSymbolicLink (expansions.getChildFile ("Pack/Wavetables/Linked.wt"), true));
    // Nor is a frame file that is such a link; a frame linked elsewhere inside is read.
    const auto linkedFrame = makeTable ("LinkedFrame", {});
    ASSERT_TRUE (outside.getChildFile ("1.wav").createSymbolicLink (linkedFrame.getChildFile ("1.wav"), true));
    const auto mixed = makeTable ("Mixed", { 2 });
    ASSERT_TRUE (outside.getChildFile ("1.wav").createSymbolicLink (mixed.getChildFile ("3.wav"), true));
    const auto shared = expansions.getChildFile ("Pack/Shared/4.wav");
    ASSERT_TRUE (vardextest::writeWave (shared, vardextest::sineCycle (2048, 4)));
    ASSERT_TRUE (shared.createSymbolicLink (makeTable ("InsideLink", {}).getChildFile ("4.wav"), true));
    // A frame link whose name holds a "\" is checked like any other.
    ASSERT_TRUE (outside.getChildFile ("1.wav").createSymbolicLink (makeTable ("BackslashOut", {}).getChildFile ("a\\1.wav"), true));
    ASSERT_TRUE (shared.createSymbolicLink (makeTable ("BackslashIn", {}).getChildFile ("a\\1.wav"), true));

    // Whether or not it loads, every path is saved back as it came (in the stored form, "\"
    // separators): one that is refused is still the patch's.
    struct Case { juce::String stored, expectedName; std::vector<int> expectedHarmonics; };
    const std::vector<int> foo { 1 };
    const juce::String fooPath ("Pack\\Wavetables\\Foo.wt");
    const Case cases[] = {
        { "..\\Secret.wt", "Secret-MISSING", foo },
        { "Pack/../../Secret.wt", "Secret-MISSING", foo },
        { outside.getFullPathName(), "Secret-MISSING", foo },
        { "C:\\Vardex\\Secret.wt", "Secret-MISSING", foo },
        { "Pack\\Wavetables\\Nothing.wt", "Nothing-MISSING", foo },
        { "Pack\\Wavetables\\Linked.wt", "Linked-MISSING", foo },
        { "Pack\\Wavetables\\LinkedFrame.wt", "LinkedFrame-MISSING", foo },
        { "Pack\\Wavetables\\Mixed.wt", "Mixed", { 2 } },
        { "Pack\\Wavetables\\InsideLink.wt", "InsideLink", { 4 } },
        { "Pack\\Wavetables\\BackslashOut.wt", "BackslashOut-MISSING", foo },
        { "Pack\\Wavetables\\BackslashIn.wt", "BackslashIn", { 4 } },
        { "Pack/Wavetables/Mixed.wt", "Mixed", { 2 } },
    };
    for (const auto& c : cases)
    {
        for (bool async : { true, false })
        {
            table.loadFromStoredPath (fooPath, async);
            ASSERT_TRUE (waitForLoad (table));
            ASSERT_EQ (table.getDisplayName(), "Foo");
            ASSERT_EQ (table.getRelativePath(), fooPath);

            table.loadFromStoredPath (c.stored, async);
            ASSERT_TRUE (waitForLoad (table));
            EXPECT_EQ (table.getDisplayName(), c.expectedName) << c.stored << " async " << async;
            EXPECT_EQ (frameHarmonics(), c.expectedHarmonics) << c.stored << " async " << async;
            EXPECT_EQ (table.getRelativePath(), c.stored.replaceCharacter ('/', '\\')) << c.stored << " async " << async;
        }
    }
}

TEST_F (MultiWavetableTest, UnreadableFramesPlayTheSquareWaveInTheirPlace)
{
    auto folder = makeTable ("Broken", { 1, 3 });
    folder.getChildFile ("2.wav").replaceWithText ("not audio");

    BandlimitedWavetable square (4096);
    float samples[2048];
    Wavetable::fillFallbackSquare (samples);
    square.setData (samples, 2048);

    for (bool async : { false, true })
    {
        table.setDisplayName ({});
        table.loadFromFile (folder, async);
        ASSERT_TRUE (waitForLoad (table));
        ASSERT_EQ (table.getNumFrames(), 3);
        EXPECT_EQ (loudestHarmonic (table.getFrame (0)), 1);
        EXPECT_TRUE (std::equal (square.getData(), square.getData() + 4097, table.getFrame (1)->getData())) << async;
        EXPECT_EQ (loudestHarmonic (table.getFrame (2)), 3);
    }
}

TEST_F (MultiWavetableTest, TheNewestRequestWinsAndCancellingKeepsTheTable)
{
    // Enough frames that the first load is still running when the next request arrives; each
    // frame differs, so none of them is merely shared with one built before.
    auto big = expansions.getChildFile ("Pack/Wavetables/Big.wt");
    for (int i = 1; i <= 40; ++i)
        vardextest::writeWave (big.getChildFile (juce::String (i) + ".wav"), vardextest::sineCycle (2048, 5, 0.2f + 0.02f * (float) i));
    const auto small = makeTable ("Small", { 2, 3 });
    const auto other = makeTable ("Other", { 6 });

    table.loadFromFile (big, true);
    table.loadFromFile (other, true);
    table.loadFromFile (small, true);
    ASSERT_TRUE (waitForLoad (table));
    EXPECT_EQ (table.getDisplayName(), "Small");
    EXPECT_EQ (table.getRelativePath(), "Pack\\Wavetables\\Small.wt");
    EXPECT_EQ (frameHarmonics(), (std::vector<int> { 2, 3 }));

    table.loadFromFile (big, true);
    table.cancelBackgroundLoad();
    ASSERT_TRUE (waitForLoad (table));
    EXPECT_EQ (table.getDisplayName(), "Small");
    EXPECT_EQ (table.getNumFrames(), 2);
    EXPECT_EQ (table.getProgress(), 1.0f);
    EXPECT_FALSE (table.isBusy());

    // Progress rises while the big table loads in the background.
    float lastProgress = 0.0f;
    bool sawPartialProgress = false;
    table.loadFromFile (big, true);
    while (table.isLoading())
    {
        const float p = table.getProgress();
        sawPartialProgress |= (p > 0.0f && p < 1.0f);
        EXPECT_GE (p + 1e-6f, lastProgress < 1.0f ? lastProgress : 0.0f);
        lastProgress = p;
        juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
    }
    EXPECT_TRUE (sawPartialProgress);
    EXPECT_EQ (table.getNumFrames(), 40);

    // A synchronous load replaces whatever waits in the background.
    table.loadFromFile (small, true);
    table.loadFromFile (other, false);
    ASSERT_TRUE (waitForLoad (table));
    EXPECT_EQ (table.getDisplayName(), "Other");
}

// A host that saves its project right after opening it saves while the tables load in the
// background: the save names the table on its way, not the one it replaces. (The load cannot
// finish before the message loop runs: its frames go in while the message thread is held.)
TEST_F (MultiWavetableTest, ASaveWhileATableLoadsNamesTheTableOnItsWay)
{
    const auto small = makeTable ("Small", { 2, 3 });
    const auto big = makeTable ("Big", { 4, 5, 6, 7, 8, 9 });
    table.loadFromFile (small, false);
    ASSERT_EQ (table.getRelativePath(), "Pack\\Wavetables\\Small.wt");

    table.loadFromFile (big, true);
    EXPECT_TRUE (table.isLoading());
    EXPECT_EQ (table.getRelativePath(), "Pack\\Wavetables\\Big.wt");
    EXPECT_EQ (table.getDisplayName(), "Small"); // still playing the table it replaces

    // Cancelled, the table and its name stay as they were.
    table.cancelBackgroundLoad();
    EXPECT_EQ (table.getRelativePath(), "Pack\\Wavetables\\Small.wt");
    ASSERT_TRUE (waitForLoad (table));
    EXPECT_EQ (table.getRelativePath(), "Pack\\Wavetables\\Small.wt");

    // Through a state: restored, saved at once, the saved state names the restored table.
    PluginState state (nullptr);
    state.setWavetableFolder (expansions, "*.wt");
    auto* o1 = dynamic_cast<MultiBandlimitedWavetable*> (state.addWavetable (std::make_unique<MultiBandlimitedWavetable> ("o1Tab")));
    ASSERT_NE (o1, nullptr);
    o1->loadFromFile (small, false);
    juce::XmlElement xml ("PluginState");
    xml.setAttribute ("o1Tab", "Pack\\Wavetables\\Big.wt");
    state.loadFromXml (xml);
    EXPECT_EQ (state.createXml()->getStringAttribute ("o1Tab"), "Pack\\Wavetables\\Big.wt");
    ASSERT_TRUE (waitForLoad (*o1));
    EXPECT_EQ (o1->getDisplayName(), "Big");
    EXPECT_EQ (state.createXml()->getStringAttribute ("o1Tab"), "Pack\\Wavetables\\Big.wt");
}

// The frames of a background load are built side by side and may be counted in one order
// and shown in another. Here the frame counted first is held until the one counted second
// has been shown: when it catches up, the bar must not fall back.
TEST_F (MultiWavetableTest, TheProgressShownNeverFallsBackWhenFramesFinishOutOfOrder)
{
    if (calvet::usableCores() < 2)
        GTEST_SKIP() << "frames are built side by side only on two cores or more";

    const auto two = makeTable ("Two", { 1, 2 });
    std::atomic<bool> waitedInVain { false };
    table.setFrameCountedHook ([this, &waitedInVain] (int counted)
    {
        if (counted != 1)
            return;
        // Only the other frame, counted second, brings the progress to 1 before the hand-over.
        const auto end = juce::Time::getMillisecondCounter() + 20000;
        while (table.getProgress() < 1.0f)
        {
            if (juce::Time::getMillisecondCounter() > end)
            {
                waitedInVain.store (true);
                return;
            }
            std::this_thread::yield();
        }
    });

    struct ProgressProbe : Wavetable::Listener
    {
        void wavetableChanged (Wavetable* wave) override { shownWhenHandedOver.push_back (wave->getProgress()); }
        std::vector<float> shownWhenHandedOver;
    } probe;
    table.addListener (&probe);

    struct Case { const char* what; std::function<void()> load; };
    const Case cases[] = {
        { "a folder", [&] { table.loadFromFile (two, true); } },
        { "frame arrays", [&] { table.setFromFrameArrays ({ vardextest::sineCycle (2048, 3), vardextest::sineCycle (2048, 5) }, true); } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        probe.shownWhenHandedOver.clear();
        c.load();
        ASSERT_TRUE (waitForLoad (table));
        EXPECT_FALSE (waitedInVain.load()) << "the second frame was never shown";
        EXPECT_EQ (probe.shownWhenHandedOver, std::vector<float> { 1.0f }) << "the bar fell back when the first frame caught up";
        EXPECT_EQ (table.getProgress(), 1.0f);
    }
    table.removeListener (&probe);
    table.setFrameCountedHook ({});
}

// A background load whose work throws, on the job's thread or a helper's, is a failed load:
// the frames playing stay, the owner's processing resumes, the table stops loading and the
// next request loads. Before, an exception other than running out of memory left its thread
// and ended the process.
TEST_F (MultiWavetableTest, ABackgroundLoadThatThrowsEndsAsAFailedLoadAndTheNextOneLoads)
{
    vardextest::StubProcessor owner;
    table.setOwner (&owner);
    const auto small = makeTable ("Small", { 2 });
    const auto many = makeTable ("Many", { 3, 4, 5, 6, 7, 8, 9, 10 });
    table.loadFromFile (small, false);
    ASSERT_EQ (frameHarmonics(), std::vector<int> { 2 });

    struct Case { const char* what; std::function<void()> load; };
    const Case cases[] = {
        { "a folder", [&] { table.loadFromFile (many, true); } },
        { "frame arrays", [&] { table.setFromFrameArrays ({ vardextest::sineCycle (2048, 3), vardextest::sineCycle (2048, 5) }, true); } },
    };
    for (const auto& c : cases)
    {
        for (const bool outOfMemory : { true, false })
        {
            SCOPED_TRACE (juce::String (c.what) + (outOfMemory ? ", out of memory" : ", another exception"));
            table.setFrameCountedHook ([outOfMemory] (int)
            {
                if (outOfMemory)
                    throw std::bad_alloc();
                throw std::runtime_error ("frame failed");
            });
            c.load();
            const bool ended = waitForLoad (table);
            table.setFrameCountedHook ({});
            ASSERT_TRUE (ended);
            EXPECT_EQ (frameHarmonics(), std::vector<int> { 2 });
            EXPECT_FALSE (owner.isSuspended());
            EXPECT_EQ (table.getProgress(), 1.0f);
        }
    }

    table.loadFromFile (many, true);
    ASSERT_TRUE (waitForLoad (table));
    EXPECT_EQ (frameHarmonics(), (std::vector<int> { 3, 4, 5, 6, 7, 8, 9, 10 }));
    EXPECT_FALSE (owner.isSuspended());
    table.setOwner (nullptr);
}

// A background request that no thread can take (the system has none to give, or memory runs
// short) fails at once: the frames stay, the stored path is the one asked for, the owner's
// processing is not held, and the table does not count as loading. Before, the request
// waited for good for a thread that only a later request would start, and the table never
// asked for one again.
TEST_F (MultiWavetableTest, ABackgroundRequestNoThreadCanTakeFailsAtOnceAndTheNextOneLoads)
{
    using Failure = vardextest::ThreadStartRefusal::Failure;
    vardextest::StubProcessor owner;
    const auto small = makeTable ("Small", { 2 });
    const auto many = makeTable ("Many", { 3, 4, 5, 6, 7, 8, 9, 10 });

    // A rebuild from arrays keeps the table's stored path; a folder request names its folder.
    struct Case
    {
        const char* what;
        std::function<void (MultiBandlimitedWavetable&)> load;
        juce::String storedPath;
        std::vector<int> loaded;
    };
    const Case cases[] = {
        { "a folder", [&] (MultiBandlimitedWavetable& t) { t.loadFromFile (many, true); },
          "Pack\\Wavetables\\Many.wt", { 3, 4, 5, 6, 7, 8, 9, 10 } },
        { "frame arrays", [] (MultiBandlimitedWavetable& t)
          { t.setFromFrameArrays ({ vardextest::sineCycle (2048, 3), vardextest::sineCycle (2048, 5) }, true); },
          "Pack\\Wavetables\\Small.wt", { 3, 5 } },
    };
    for (const auto& c : cases)
    {
        for (const auto failure : { Failure::refused, Failure::outOfMemory })
        {
            SCOPED_TRACE (juce::String (c.what) + (failure == Failure::refused ? ", start refused" : ", out of memory"));
            // A table of its own: a pool whose thread once started keeps it.
            MultiBandlimitedWavetable fresh ("o1Tab");
            fresh.setFolder (expansions.getFullPathName());
            fresh.setOwner (&owner);
            fresh.loadFromFile (small, false);
            {
                vardextest::ThreadStartRefusal refusal (failure);
                c.load (fresh);
                EXPECT_EQ (refusal.failures(), 1);
            }
            EXPECT_FALSE (fresh.isLoading());
            EXPECT_FALSE (owner.isSuspended());
            EXPECT_EQ (fresh.getNumFrames(), 1);
            EXPECT_EQ (loudestHarmonic (fresh.getFrame (0)), 2);
            EXPECT_EQ (fresh.getDisplayName(), "Small");
            EXPECT_EQ (fresh.getRelativePath(), c.storedPath);

            c.load (fresh);
            ASSERT_TRUE (waitForLoad (fresh));
            std::vector<int> harmonics;
            for (int i = 0; i < fresh.getNumFrames(); ++i)
                harmonics.push_back (loudestHarmonic (fresh.getFrame (i)));
            EXPECT_EQ (harmonics, c.loaded);
            EXPECT_FALSE (owner.isSuspended());
            fresh.setOwner (nullptr);
        }
    }
}

// Helpers that cannot be started (the system has none to give, or memory runs short while
// one starts) leave their frames to the threads there are, the loading one at least: every
// frame is built, and the helpers that did start are joined. Before, anything but the
// system's refusal left the build with started helpers unjoined, which ends the process.
TEST_F (MultiWavetableTest, FramesAreBuiltWithTheHelpersThatCouldBeStarted)
{
    if (calvet::usableCores() < 3)
        GTEST_SKIP() << "a load starts helpers only on two cores or more, and more than one on three";

    using Failure = vardextest::ThreadStartRefusal::Failure;
    const auto small = makeTable ("Small", { 2 });
    const auto many = makeTable ("Many", { 3, 4, 5, 6, 7, 8, 9, 10 });
    const std::vector<int> expected { 3, 4, 5, 6, 7, 8, 9, 10 };

    // A background load's first start is its loader's thread.
    struct Case { bool async; int startsAllowed; };
    for (const auto c : { Case { false, 0 }, Case { false, 1 }, Case { true, 1 }, Case { true, 2 } })
    {
        for (const auto failure : { Failure::refused, Failure::outOfMemory })
        {
            SCOPED_TRACE (juce::String (c.async ? "in the background" : "at once") + ", starts allowed "
                          + juce::String (c.startsAllowed) + (failure == Failure::refused ? ", start refused" : ", out of memory"));
            MultiBandlimitedWavetable fresh ("o1Tab");
            fresh.setFolder (expansions.getFullPathName());
            fresh.loadFromFile (small, false);
            {
                vardextest::ThreadStartRefusal refusal (failure, c.startsAllowed);
                fresh.loadFromFile (many, c.async);
                ASSERT_TRUE (waitForLoad (fresh));
                EXPECT_GE (refusal.failures(), 1);
            }
            std::vector<int> harmonics;
            for (int i = 0; i < fresh.getNumFrames(); ++i)
                harmonics.push_back (loudestHarmonic (fresh.getFrame (i)));
            EXPECT_EQ (harmonics, expected);
            EXPECT_EQ (fresh.getDisplayName(), "Many");
        }
    }
}

TEST_F (MultiWavetableTest, TheAudioCallbackIsSuspendedWhileFramesAreBuilt)
{
    vardextest::StubProcessor owner;
    table.setOwner (&owner);
    auto big = expansions.getChildFile ("Pack/Wavetables/Big.wt");
    for (int i = 1; i <= 30; ++i)
        vardextest::writeWave (big.getChildFile (juce::String (i) + ".wav"), vardextest::sineCycle (2048, 3));
    const auto small = makeTable ("Small", { 2 });

    // The new frames are handed over after they were built, with the hold taken before the
    // build still on: whoever hears of them sees the callback kept out, however fast or slow
    // the machine is.
    struct SuspensionProbe : Wavetable::Listener
    {
        explicit SuspensionProbe (vardextest::StubProcessor& p) : processor (p) {}
        void wavetableChanged (Wavetable*) override { suspendedWhenTold.push_back (processor.isSuspended()); }
        vardextest::StubProcessor& processor;
        std::vector<bool> suspendedWhenTold;
    } probe (owner);
    table.addListener (&probe);
    table.loadFromFile (big, true);
    ASSERT_TRUE (waitForLoad (table));
    table.removeListener (&probe);
    EXPECT_EQ (probe.suspendedWhenTold, std::vector<bool> { true });
    EXPECT_FALSE (owner.isSuspended());

    for (bool cancel : { true, false })
    {
        table.loadFromFile (cancel ? big : small, cancel);
        if (cancel)
            table.cancelBackgroundLoad();
        ASSERT_TRUE (waitForLoad (table));
        EXPECT_FALSE (owner.isSuspended()) << cancel;
    }

    // A load inside a state load (which suspended processing itself) leaves the suspension to it.
    owner.holdProcessing();
    for (bool async : { false, true })
    {
        table.setDisplayName ({});
        table.loadFromFile (async ? big : small, async);
        ASSERT_TRUE (waitForLoad (table));
        EXPECT_TRUE (owner.isSuspended()) << async;
    }
    owner.releaseProcessing();
    EXPECT_FALSE (owner.isSuspended());
    table.setOwner (nullptr);
}

TEST_F (MultiWavetableTest, ABackgroundLoadSwapsItsFramesInOnlyBetweenBlocks)
{
    // A state load suspended processing and the load saw it suspended, so it left the
    // suspension alone; the state load then resumed processing while frames were still
    // being built. The swap must still wait for a block in progress to end.
    vardextest::StubProcessor owner;
    table.setOwner (&owner);
    const auto small = makeTable ("Small", { 2 });

    struct SwapWatch : calvet::Wavetable::Listener
    {
        std::atomic<bool>* blockRunning = nullptr;
        std::atomic<int> swapsInsideBlock { 0 }, swaps { 0 };
        void wavetableChanged (calvet::Wavetable*) override
        {
            swaps.fetch_add (1);
            if (blockRunning->load())
                swapsInsideBlock.fetch_add (1);
        }
    } watch;
    std::atomic<bool> blockRunning { false }, blockStarted { false };
    watch.blockRunning = &blockRunning;
    table.addListener (&watch);

    owner.holdProcessing();
    table.loadFromFile (small, true);
    owner.releaseProcessing();

    // The audio thread renders one long block, holding the callback lock as a host does.
    std::thread audio ([&]
    {
        const juce::ScopedLock sl (owner.getCallbackLock());
        blockRunning.store (true);
        blockStarted.store (true);
        juce::Thread::sleep (400);
        blockRunning.store (false);
    });
    while (! blockStarted.load())
        juce::Thread::yield();

    ASSERT_TRUE (waitForLoad (table));
    audio.join();
    EXPECT_EQ (table.getDisplayName(), "Small");
    EXPECT_GE (watch.swaps.load(), 1);
    EXPECT_EQ (watch.swapsInsideBlock.load(), 0);

    table.removeListener (&watch);
    table.setOwner (nullptr);
}

// A table folder may hold other entries beside its frame files, one named "BandLimited"
// among them: a host's restore (in the background) loads it as a bounce's (at once) does, so
// playback, the bounce and the next save all name and play the same table.
TEST_F (MultiWavetableTest, AFolderWithABandLimitedEntryLoadsInTheBackgroundAsAtOnce)
{
    const auto foo = makeTable ("Foo", { 1 });
    auto withFolder = makeTable ("Marked", { 4, 6 });
    ASSERT_TRUE (withFolder.getChildFile ("BandLimited").createDirectory());
    auto withFile = makeTable ("Noted", { 5 });
    ASSERT_TRUE (withFile.getChildFile ("BandLimited").replaceWithText ("cache"));

    struct Case { juce::File folder; std::vector<int> harmonics; };
    const Case cases[] = { { withFolder, { 4, 6 } }, { withFile, { 5 } } };
    for (const auto& c : cases)
    {
        const auto stored = "Pack\\Wavetables\\" + c.folder.getFileName();
        for (bool async : { false, true })
        {
            for (bool fromState : { false, true })
            {
                SCOPED_TRACE (stored + (async ? " in the background" : " at once") + (fromState ? " from a state" : " chosen"));
                table.loadFromFile (foo, false);
                ASSERT_EQ (table.getDisplayName(), "Foo");

                if (fromState)
                    table.loadFromStoredPath (stored, async);
                else
                    table.loadFromFile (c.folder, async);
                EXPECT_EQ (table.getRelativePath(), stored) << "a save at once";
                ASSERT_TRUE (waitForLoad (table));
                EXPECT_EQ (table.getDisplayName(), c.folder.getFileNameWithoutExtension());
                EXPECT_FALSE (table.isMissing());
                EXPECT_EQ (frameHarmonics(), c.harmonics);
                EXPECT_EQ (table.getRelativePath(), stored);
            }
        }
    }
}

// A cancel goes back to the stored path from before the loads it drops: that of the newest
// request done with, whether it loaded or found nothing. A rebuild from arrays that
// supersedes loads on their way keeps that path too.
TEST_F (MultiWavetableTest, DroppedLoadsGoBackToThePathOfTheNewestRequestDoneWith)
{
    const auto foo = makeTable ("Foo", { 1 });
    const auto small = makeTable ("Small", { 2 });
    const auto other = makeTable ("Other", { 6 });
    const auto big = makeTable ("Big", { 3, 4, 5 });
    const auto noFrames = makeTable ("No Frames", {});
    ASSERT_TRUE (noFrames.getChildFile ("notes.txt").replaceWithText ("no frames here"));
    const auto arrays = std::vector<std::vector<float>> { vardextest::sineCycle (2048, 9) };

    struct Before { const char* what; std::function<void()> ask; const char* path; };
    const Before befores[] = {
        { "a table loaded", [&] { table.loadFromFile (small, false); }, "Pack\\Wavetables\\Small.wt" },
        { "a table loaded in the background", [&] { table.loadFromFile (other, true); waitForLoad (table); },
          "Pack\\Wavetables\\Other.wt" },
        { "a table asked for and missing", [&] { table.loadFromStoredPath ("Pack\\Wavetables\\Gone.wt", false); },
          "Pack\\Wavetables\\Gone.wt" },
        { "a table folder with no frames, in the background",
          [&] { table.loadFromStoredPath ("Pack\\Wavetables\\No Frames.wt", true); waitForLoad (table); },
          "Pack\\Wavetables\\No Frames.wt" },
    };
    struct Drop { const char* what; std::function<void()> drop; };
    const Drop drops[] = {
        { "cancelled", [&] { table.cancelBackgroundLoad(); } },
        { "superseded by arrays in the background", [&] { table.setFromFrameArrays (arrays, true); } },
        { "superseded by arrays at once", [&] { table.setFromFrameArrays (arrays, false); } },
    };

    for (const auto& before : befores)
    {
        for (const auto& drop : drops)
        {
            SCOPED_TRACE (juce::String (before.what) + ", then two loads " + drop.what);
            table.loadFromFile (foo, false);
            before.ask();
            ASSERT_TRUE (waitForLoad (table));
            ASSERT_EQ (table.getRelativePath(), before.path);

            // Neither load can hand its frames over before the message loop runs.
            table.loadFromFile (big, true);
            table.loadFromStoredPath ("Pack/Wavetables/Other.wt", true);
            ASSERT_EQ (table.getRelativePath(), "Pack\\Wavetables\\Other.wt");
            drop.drop();
            EXPECT_EQ (table.getRelativePath(), before.path);
            ASSERT_TRUE (waitForLoad (table));
            EXPECT_EQ (table.getRelativePath(), before.path);
            EXPECT_NE (table.getDisplayName(), "Big");
        }
    }
}

TEST (MultiBandlimitedWavetable, DestroyingTheTableStopsARunningLoad)
{
    auto expansions = vardextest::makeTemporaryFolder ("Expansions");
    auto big = expansions.getChildFile ("Big.wt");
    for (int i = 1; i <= 60; ++i)
        vardextest::writeWave (big.getChildFile (juce::String (i) + ".wav"), vardextest::sineCycle (2048, 2));

    const auto start = juce::Time::getMillisecondCounter();
    {
        MultiBandlimitedWavetable table ("o2Tab");
        table.setFolder (expansions.getFullPathName());
        table.loadFromFile (big, true);
        juce::Thread::sleep (20);
    }
    EXPECT_LT (juce::Time::getMillisecondCounter() - start, 3000u);
}

TEST_F (MultiWavetableTest, FrameArraysRebuildTheTable)
{
    std::vector<std::vector<float>> arrays;
    for (int i = 1; i <= 8; ++i)
        arrays.push_back (vardextest::sineCycle (2048, i));

    table.setDisplayName ("Foo");
    for (bool async : { true, false })
    {
        listener.changes = 0;
        table.setFromFrameArrays (arrays, async);
        ASSERT_TRUE (waitForLoad (table));
        EXPECT_EQ (frameHarmonics(), (std::vector<int> { 1, 2, 3, 4, 5, 6, 7, 8 })) << async;
        EXPECT_EQ (table.getNames(), juce::StringArray ({ "z1000", "z1001", "z1002", "z1003", "z1004", "z1005", "z1006", "z1007" }));
        EXPECT_EQ (table.getProgress(), 1.0f);
        EXPECT_EQ (listener.changes, 1);
    }
    EXPECT_EQ (table.getDisplayName(), "");
    EXPECT_EQ (table.getStorageBytes(), 8 * (48u * 4097u + 4u) * sizeof (float)) << "frames keep only the 48 tables read";

    table.setFromFrameArrays ({}, false);
    EXPECT_EQ (table.getNumFrames(), 8) << "an empty edit never leaves the table without frames";

    // The user's edited frame arrays, through the shared wave interface.
    MultiFloatArrayParameter edited ("o1Ew");
    for (int h : { 4, 9, 2 })
    {
        auto* frame = edited.addFrame();
        const auto cycle = vardextest::sineCycle (2048, h);
        std::copy (cycle.begin(), cycle.end(), frame->values);
    }
    Wavetable& wave = table;
    wave.setFromWaves (edited, true);
    ASSERT_TRUE (waitForLoad (table));
    EXPECT_EQ (frameHarmonics(), (std::vector<int> { 4, 9, 2 }));
    table.setFromFrameArrays (arrays, false);

    listener.frameChanges = 0;
    table.removeFrame (3);
    table.removeFrame (99);
    table.removeFrame (-1);
    EXPECT_EQ (frameHarmonics(), (std::vector<int> { 1, 2, 3, 5, 6, 7, 8 }));
    EXPECT_EQ (table.getNames().size(), 7);
    EXPECT_EQ (listener.frameChanges, 1);

    table.setNumFrames (9);
    EXPECT_EQ (table.getNumFrames(), 9);
    EXPECT_EQ (table.getNames()[8], "z1001");
    table.setNumFrames (2);
    EXPECT_EQ (frameHarmonics(), (std::vector<int> { 1, 2 }));
    EXPECT_EQ (table.getNames().size(), 2);
}

TEST (MultiBandlimitedWavetable, SavedStatesNameTheTableAndLoadOnlyInsideExpansions)
{
    auto expansions = vardextest::makeTemporaryFolder ("Expansions");
    for (auto* name : { "Pack/Wavetables/Foo.wt", "Pack/Wavetables/Bar.wt" })
        vardextest::writeWave (expansions.getChildFile (name).getChildFile ("1.wav"), vardextest::sineCycle (2048, 3));
    vardextest::writeWave (expansions.getSiblingFile ("Secret.wt").getChildFile ("1.wav"), vardextest::sineCycle (2048, 9));

    PluginState state (nullptr);
    state.setWavetableFolder (expansions, "*.wt");
    auto* table = dynamic_cast<MultiBandlimitedWavetable*> (state.addWavetable (std::make_unique<MultiBandlimitedWavetable> ("o1Tab")));
    ASSERT_NE (table, nullptr);
    table->loadFromFile (expansions.getChildFile ("Pack/Wavetables/Foo.wt"), false);
    EXPECT_EQ (state.createXml()->getStringAttribute ("o1Tab"), "Pack\\Wavetables\\Foo.wt");

    struct Case { const char* stored; const char* expectedName; };
    const Case cases[] = {
        { "Pack\\Wavetables\\Bar.wt", "Bar" },
        { "Pack/Wavetables/Foo.wt", "Foo" },
        { "..\\Secret.wt", "Secret-MISSING" },
        { "Pack\\..\\..\\Secret.wt", "Secret-MISSING" },
    };
    for (const auto& c : cases)
    {
        juce::XmlElement xml ("PluginState");
        xml.setAttribute ("o1Tab", c.stored);
        state.loadFromXml (xml);
        ASSERT_TRUE (waitForLoad (*table));
        EXPECT_EQ (table->getDisplayName(), c.expectedName) << c.stored;
        EXPECT_EQ (loudestHarmonic (table->getFrame (0)), 3) << c.stored;
    }
}

// The editor starts from the frames a table never drawn on plays: each frame's own file
// cycle, at its phase and with every harmonic the 2048 values hold, not the band-limited
// table the oscillator reads at its lowest notes.
TEST_F (MultiWavetableTest, FrameArraysReadBackTheFilesCycles)
{
    auto folder = expansions.getChildFile ("Pack/Wavetables/Shapes.wt");
    const auto drawnLike = vardextest::asymmetricCycle (2048);
    auto tones = [] (int length)
    {
        return vardextest::cycle (length, [] (double p)
        {
            const double twoPi = juce::MathConstants<double>::twoPi;
            return (float) (0.5 * std::sin (twoPi * 3 * p + 0.2) + 0.3 * std::sin (twoPi * 700 * p + 1.1)
                            + 0.15 * std::cos (twoPi * 1000 * p) + 0.1);
        });
    };
    ASSERT_TRUE (vardextest::writeWave (folder.getChildFile ("1.wav"), drawnLike, 32));
    ASSERT_TRUE (vardextest::writeWave (folder.getChildFile ("2.wav"), tones (4096), 32));

    table.loadFromFile (folder, false);
    ASSERT_EQ (table.getNumFrames(), 2);
    MultiFloatArrayParameter arrays ("o1Ew");
    arrays.setFromWavetable (table);
    ASSERT_EQ (arrays.getNumFrames(), 2);

    const std::vector<float> first (arrays.getFrame (0)->values, arrays.getFrame (0)->values + 2048);
    EXPECT_EQ (first, drawnLike);

    const auto expected = tones (2048);
    float worst = 0.0f;
    for (int k = 0; k < 2048; ++k)
        worst = std::max (worst, std::abs (arrays.getFrame (1)->values[k] - expected[(size_t) k]));
    EXPECT_LT (worst, 1.0e-5f) << "a 4096-sample frame comes back at 2048 values, unshifted";
}

} // namespace MultiBandlimitedWavetableTests
