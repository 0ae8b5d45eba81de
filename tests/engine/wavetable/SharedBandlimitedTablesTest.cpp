// Band-limited frames held once per process: every wavetable that plays the same cycle holds
// the same immutable tables; edits copy, releases free, and none of it shows in saved states.
#include <gtest/gtest.h>
#include "support/RenderingThread.h"
#include "engine/wavetable/MultiBandlimitedWavetable.h"
#include "engine/wavetable/MultiWaveTableOscillator.h"
#include "core/VardexAudioProcessor.h"
#include "support/AllocationCounter.h"
#include "support/TestEnvironment.h"
#include "support/SanitizerAllocator.h"
#include "WaveFileFixtures.h"
#include <malloc.h>
#include <atomic>
#include <cmath>
#include <thread>

namespace SharedBandlimitedTablesTests
{

using namespace calvet;

namespace
{
// Float count of one frame: 48 tables of 4097 floats plus 4 more, 196,660 floats or 786,640 bytes.
// It matches waves built as (4096, 48); copyOfFrame reads this many floats and the heap test uses
// it as its yardstick, so a changed table layout must change it too.
constexpr size_t frameBytes = (48u * 4097u + 4u) * sizeof (float);

/** Pumps the message loop until the table's background work is done. */
bool waitForLoad (MultiBandlimitedWavetable& table, int timeoutMs = 20000)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
    while (table.isLoading())
    {
        // Gives up with false instead of hanging. Callers wrap the result in ASSERT_TRUE, since
        // frames compared before the load is done would be the old ones.
        if (juce::Time::getMillisecondCounter() > end)
            return false;
        // Runs the dispatch loop in 5 ms slices, so it must be called on the message thread.
        // Sleeping here instead would leave messages posted by the load undelivered.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
    }
    return true;
}

/** A "<name>.wt" folder of frames "<h>.wav", each a sine at harmonic h plus a little of harmonic 1. */
juce::File makeFolder (const juce::File& parent, const juce::String& name, std::initializer_list<int> harmonics)
{
    auto folder = parent.getChildFile (name + ".wt");
    folder.createDirectory();
    for (int h : harmonics)
    {
        // The peaks add up to at most 0.7 + 0.2 = 0.9, so the sum stays below full scale and the
        // 24-bit file does not clip it.
        auto cycle = vardextest::sineCycle (2048, h, 0.7f);
        const auto first = vardextest::sineCycle (2048, 1, 0.2f);
        for (size_t i = 0; i < cycle.size(); ++i)
            cycle[i] += first[i];
        // The file is named after its harmonic, which lets a test find the file behind a given
        // frame. The same harmonic gives the same samples in every folder, and the sharing tests
        // rest on that.
        vardextest::writeWave (folder.getChildFile (juce::String (h) + ".wav"), cycle);
    }
    return folder;
}

/** How long the loads may go on waiting for the audio thread's blocks: far longer than a loaded
    machine needs, so an audio thread that has not rendered its blocks by then is held up by the
    loads, and the case fails saying so instead of running until the test runner's timeout. */
constexpr juce::uint32 audioProgressBoundMs = 120000;

/** True once the bound has passed since start; then the case has failed with what it saw. */
bool audioThreadHeldUp (juce::uint32 start, int blocks, int rounds)
{
    // Unsigned subtraction gives the elapsed time correctly even when the millisecond counter
    // wraps between start and now.
    if (juce::Time::getMillisecondCounter() - start <= audioProgressBoundMs)
        return false;
    // ADD_FAILURE records the failure without returning, so the caller can leave its loop and
    // still stop the audio thread.
    ADD_FAILURE() << "the audio thread rendered " << blocks << " blocks in " << audioProgressBoundMs / 1000
                  << " s while " << rounds << " rounds of loads ran: the loads hold it up";
    return true;
}

// Points the table at the parent folder but loads no file from it; each test calls loadFromFile
// itself, where false loads before returning and true loads in the background.
std::unique_ptr<MultiBandlimitedWavetable> makeTable (const juce::File& expansions)
{
    auto table = std::make_unique<MultiBandlimitedWavetable> ("o1Tab");
    table->setFolder (expansions.getFullPathName());
    return table;
}

// Copies all 196,660 floats of a frame, every band-limited table included, so comparing two copies
// compares more than the base cycle. The frame must have the 48-table layout; a smaller wave would
// be read past its end.
std::vector<float> copyOfFrame (Wavetable* frame)
{
    return { frame->getData(), frame->getData() + frameBytes / sizeof (float) };
}

// Sums glibc's two figures: bytes in use in the arenas and bytes in blocks mapped on their own. A
// frame of 786,640 bytes is large enough to be mapped separately, so the arena figure alone could
// miss it.
size_t heapBytesInUse()
{
    const auto info = mallinfo2();
    return info.uordblks + info.hblkhd;
}
}

TEST (SharedBandlimitedTables, EqualCyclesShareTablesEqualToPrivateOnes)
{
    const auto expansions = vardextest::makeTemporaryFolder ("Shared");
    const auto folder = makeFolder (expansions, "Same", { 2, 3, 5 });
    const auto copy = makeFolder (expansions, "Copy", { 2, 3, 5 }); // the same cycles in other files
    auto first = makeTable (expansions);
    first->loadFromFile (folder, false);
    // Taken once the first table holds its three frames, so any growth by the later check can come
    // only from frames that the second and third tables failed to share.
    const auto sharedBefore = SharedBandlimitedTables::getSharedBytes();
    auto second = makeTable (expansions);
    // This load runs in the background while the third table loads synchronously from the copied
    // folder, so both ways of loading have to arrive at the same tables.
    second->loadFromFile (folder, true);
    auto third = makeTable (expansions);
    third->loadFromFile (copy, false);
    ASSERT_TRUE (waitForLoad (*second));
    ASSERT_EQ (first->getNumFrames(), 3);
    ASSERT_EQ (second->getNumFrames(), 3);

    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ (first->getFrame (i)->getData(), second->getFrame (i)->getData()) << i;
        EXPECT_EQ (first->getFrame (i)->getData(), third->getFrame (i)->getData()) << i;

        // The shared tables are exactly those a private wave builds from the same file.
        BandlimitedWavetable privateWave (4096, 48);
        // The string array maps frame index to file, so this also expects the frames in the order
        // 2, 3, 5.
        privateWave.loadFromFile (folder.getChildFile (juce::StringArray { "2", "3", "5" }[i] + ".wav"));
        EXPECT_EQ (copyOfFrame (&privateWave), copyOfFrame (first->getFrame (i))) << i;
    }
    // Guards against the opposite error: cycles that differ must not be merged into one set of
    // tables.
    EXPECT_NE (first->getFrame (0)->getData(), first->getFrame (1)->getData());
    EXPECT_EQ (SharedBandlimitedTables::getSharedBytes(), sharedBefore)
        << "further tables of the same three cycles hold no further frames";

    // A copy of a table shares its frames too.
    MultiBandlimitedWavetable copied ("o2Tab");
    copied.copyFrom (*first);
    EXPECT_EQ (copied.getFrame (2)->getData(), first->getFrame (2)->getData());

    // Equal edited frame arrays share, as files do.
    std::vector<std::vector<float>> arrays { vardextest::sawCycle (2048), vardextest::sineCycle (2048, 7) };
    // One table takes the arrays synchronously and the other in the background; pointer equality
    // afterwards shows that sharing does not depend on the path.
    first->setFromFrameArrays (arrays, false);
    second->setFromFrameArrays (arrays, true);
    ASSERT_TRUE (waitForLoad (*second));
    EXPECT_EQ (first->getFrame (1)->getData(), second->getFrame (1)->getData());
}

TEST (SharedBandlimitedTables, EditsCopyBeforeWritingAndReleasesFreeTheTables)
{
    const auto expansions = vardextest::makeTemporaryFolder ("Shared");
    const auto folder = makeFolder (expansions, "Edit", { 4, 6 });
    // A first table builds the process's built-in wave, which stays shared for the process's
    // life: count what is shared only after it exists.
    makeTable (expansions).reset();
    const auto countBefore = SharedBandlimitedTables::getNumShared();

    auto kept = makeTable (expansions);
    kept->loadFromFile (folder, false);
    // Both the address and a full copy of the samples are kept: the address shows whether a table
    // still shares, the copy shows whether anyone wrote into the shared memory.
    const auto keptPointer = kept->getFrame (0)->getData();
    const auto keptSamples = copyOfFrame (kept->getFrame (0));

    auto edited = makeTable (expansions);
    edited->loadFromFile (folder, false);
    ASSERT_EQ (edited->getFrame (0)->getData(), keptPointer);

    // Each entry is one way of changing a table's frames. The loop below applies it to a newly
    // loaded table, so every edit starts from shared frames and not from the result of the edit
    // before.
    struct Edit { const char* name; std::function<void (MultiBandlimitedWavetable&)> apply; };
    const Edit edits[] = {
        { "frame rewritten", [] (MultiBandlimitedWavetable& t) { t.getFrame (0)->setData (vardextest::sawCycle (2048).data(), 2048); } },
        { "frames rebuilt", [] (MultiBandlimitedWavetable& t) { t.setFromFrameArrays ({ vardextest::sineCycle (2048, 9) }, false); } },
        { "rebuilt in the background", [] (MultiBandlimitedWavetable& t) { t.setFromFrameArrays ({ vardextest::sineCycle (2048, 11) }, true); } },
        { "frame copied from a single wave", [] (MultiBandlimitedWavetable& t)
          {
              BandlimitedWavetable single (4096, 48);
              single.setData (vardextest::sineCycle (2048, 13).data(), 2048);
              t.getFrame (0)->copyFrom (single);
          } },
    };
    for (const auto& edit : edits)
    {
        MultiBandlimitedWavetable fresh ("o1Tab");
        fresh.setFolder (expansions.getFullPathName());
        fresh.loadFromFile (folder, false);
        // Without this precondition the EXPECT_NE after the edit would pass even if the frames had
        // never been shared.
        ASSERT_EQ (fresh.getFrame (0)->getData(), keptPointer) << edit.name;

        // Equals keptPointer at this point. The memory stays valid after the edit because kept
        // still holds the frame, so the old pointer can be read below.
        const auto* before = fresh.getFrame (0)->getData();
        edit.apply (fresh);
        // Returns at once for the synchronous edits; the background rebuild needs it before its
        // new frame can be compared.
        ASSERT_TRUE (waitForLoad (fresh));
        EXPECT_NE (fresh.getFrame (0)->getData(), keptPointer) << edit.name;
        EXPECT_EQ (kept->getFrame (0)->getData(), keptPointer) << edit.name;
        EXPECT_EQ (copyOfFrame (kept->getFrame (0)), keptSamples) << edit.name << ": the other table heard the edit";
        // A reader that has not refreshed its pointer yet still reads valid tables.
        EXPECT_EQ (std::vector<float> (before, before + 4097), std::vector<float> (keptSamples.begin(), keptSamples.begin() + 4097)) << edit.name;
    }

    edited.reset();
    EXPECT_EQ (copyOfFrame (kept->getFrame (0)), keptSamples);
    // Of the tables made here only kept is left, and its frames for harmonics 4 and 6 must still
    // be counted: at least two above the starting count.
    EXPECT_GE (SharedBandlimitedTables::getNumShared(), countBefore + 2);
    kept.reset();
    EXPECT_LE (SharedBandlimitedTables::getNumShared(), countBefore) << "the last table to let go frees the frames";
}

TEST (SharedBandlimitedTables, FurtherTablesOfOneFolderAddOnlyTheirBookkeeping)
{
    if (VARDEX_SANITIZER_ALLOCATOR)
        GTEST_SKIP() << "a sanitizer's allocator holds the heap: its figures do not show the tables";

    const auto expansions = vardextest::makeTemporaryFolder ("Shared");
    std::initializer_list<int> harmonics { 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16 };
    const auto folder = makeFolder (expansions, "Sixteen", harmonics);

    std::vector<std::unique_ptr<MultiBandlimitedWavetable>> tables;
    // Returns by how much the heap grew from making and loading one more table. The table is
    // stored in the vector so that earlier ones stay alive and can be shared. The figures become
    // doubles before subtracting, because a heap that shrank would wrap an unsigned difference.
    auto load = [&]
    {
        const auto before = heapBytesInUse();
        tables.push_back (makeTable (expansions));
        tables.back()->loadFromFile (folder, false);
        return (double) heapBytesInUse() - (double) before;
    };

    const auto firstBytes = load();
    // The first table has to pay for its sixteen frames; fifteen of them, about 11.8 MB, is the
    // lower bound. Without this check the small figures below could simply mean that the
    // measurement sees nothing.
    EXPECT_GT (firstBytes, 15.0 * (double) frameBytes);
    for (int instance = 1; instance < 10; ++instance)
    {
        // 10 MB for 256 frames: 40 kB a frame.
        const auto added = load();
        // The bound is 640,000 bytes for sixteen frames, less than the 786,640 bytes of a single
        // one, so even one frame held privately fails the case.
        EXPECT_LT (added, 16.0 * 40000.0) << "table " << instance;
    }
}

TEST (SharedBandlimitedTables, SavedStatesAreTheSameWhetherTablesAreSharedOrNot)
{
    const auto expansions = vardextest::makeTemporaryFolder ("Shared");
    const auto folder = makeFolder (expansions, "State", { 3, 8 });

    // Yields null when the processor's "o1Tab" is not a multi-frame table; the test asserts on
    // this before using the first result.
    auto tableOf = [] (VardexAudioProcessor& p)
    {
        return dynamic_cast<MultiBandlimitedWavetable*> (p.getPluginState().getWavetable ("o1Tab"));
    };
    auto saved = [] (VardexAudioProcessor& p)
    {
        juce::MemoryBlock block;
        p.getStateInformation (block);
        return block;
    };

    VardexAudioProcessor alone;
    auto* table = tableOf (alone);
    ASSERT_NE (table, nullptr);
    table->setFolder (expansions.getFullPathName());
    table->loadFromFile (folder, false);
    // The reference state, taken while this processor alone holds the folder's frames. Every later
    // state is compared with it byte for byte.
    const auto unshared = saved (alone);

    {
        // The inner scope destroys this processor before the last check, which is how its frames
        // get released.
        VardexAudioProcessor other;
        auto* otherTable = tableOf (other);
        otherTable->setFolder (expansions.getFullPathName());
        otherTable->loadFromFile (folder, false);
        // Confirms that the two processors really share before their states are compared.
        ASSERT_EQ (otherTable->getFrame (1)->getData(), table->getFrame (1)->getData());
        EXPECT_EQ (saved (alone), unshared) << "shared";
        EXPECT_EQ (saved (other), unshared) << "the other instance";

        otherTable->setFromFrameArrays ({ vardextest::sawCycle (2048) }, false);
        EXPECT_EQ (saved (alone), unshared) << "the other instance edited its frames";
    }
    EXPECT_EQ (saved (alone), unshared) << "the other instance released its frames";
}

//==============================================================================
// Run under ThreadSanitizer by scripts/test-tsan.sh: other tables load, share, edit and release
// the frames an oscillator plays while an audio thread renders it.
TEST (SharedTablesWhileRendering, LoadShareEditAndReleaseNeverDisturbTheAudioThread)
{
    const auto expansions = vardextest::makeTemporaryFolder ("Shared");
    const auto folder = makeFolder (expansions, "Race", { 1, 2, 3, 4 });

    auto playing = makeTable (expansions);
    playing->loadFromFile (folder, false);
    MultiWaveTableOscillator osc;
    // The oscillator follows the table it is attached to, so the table has to outlive it; declared
    // earlier, it is destroyed later.
    osc.attachWavetable (playing.get());
    osc.setNumVoices (16);
    osc.setSampleRate (48000.0);

    std::atomic<bool> running { true };
    std::atomic<int> blocks { 0 }, allocations { 0 };
    std::atomic<bool> finite { true };

    std::thread audio ([&]
    {
        while (running.load())
        {
            // A new counter for each block, so the total covers the rendering and not the start of
            // the thread.
            vardextest::AllocationCounter counter;
            float sum = 0.0f;
            for (int i = 0; i < 256; ++i)
            {
                float l = 0.0f, r = 0.0f;
                osc.keepIncrements = 0;
                // Shifts the read by 0, 1, 2 or 3 frames from block to block, so the thread visits
                // frames that the other tables are sharing and editing.
                osc.wavePositionModulation = (float) (blocks.load() % 4);
                // One infinite or NaN sample makes the whole sum non-finite, so a single check per
                // block covers all 256 samples.
                sum += osc.renderVoices1to8 (l, r) + osc.renderVoices9to16 (l, r) + l + r;
            }
            allocations.fetch_add (counter.count());
            if (! std::isfinite (sum))
                finite = false;
            blocks.fetch_add (1);
        }
    });

    const auto start = juce::Time::getMillisecondCounter();
    const auto deadline = start + 1000;
    int round = 0;
    // At least a second, four rounds and eleven audio blocks, however busy the machine is.
    while (juce::Time::getMillisecondCounter() < deadline || round < 4 || blocks.load() <= 10)
    {
        if (audioThreadHeldUp (start, blocks.load(), round))
            break;
        auto other = makeTable (expansions);
        other->loadFromFile (folder, round % 2 == 1);
        ASSERT_TRUE (waitForLoad (*other));
        EXPECT_EQ (other->getFrame (3)->getData(), playing->getFrame (3)->getData());
        // Frame 0 is still shared with the table being played, so this write must go to a copy
        // while the audio thread reads the original.
        other->getFrame (0)->setData (vardextest::sawCycle (2048).data(), 2048);
        // Cycles through harmonics 5, 6 and 7, in the background on even rounds. The load above is
        // in the background on odd rounds, so each round has one of each kind.
        other->setFromFrameArrays ({ vardextest::sineCycle (2048, 5 + round % 3) }, round % 2 == 0);
        ASSERT_TRUE (waitForLoad (*other));
        other.reset();
        ++round;
    }

    running = false;
    // Joining first means that the totals below include the last block.
    audio.join();
    EXPECT_EQ (allocations.load(), 0);
    EXPECT_TRUE (finite.load());
}

TEST (SharedTablesWhileRendering, AnotherInstanceLoadsAndReleasesTheTableThisOnePlays)
{
    const auto expansions = vardextest::makeTemporaryFolder ("Shared");
    // The two folders have the cycle of harmonic 5 in common and differ in the other, so a switch
    // between them keeps one frame shared and replaces one.
    const auto folder = makeFolder (expansions, "Race", { 1, 5 });
    const auto second = makeFolder (expansions, "Other", { 2, 5 });

    VardexAudioProcessor playing;
    auto* table = dynamic_cast<MultiBandlimitedWavetable*> (playing.getPluginState().getWavetable ("o1Tab"));
    ASSERT_NE (table, nullptr);
    table->setFolder (expansions.getFullPathName());
    table->loadFromFile (folder, false);
    playing.prepareToPlay (48000.0, 256);

    vardextest::RenderingThread audio (playing, 256, [] (int b, juce::MidiBuffer& midi)
    {
        // A note starts every 16 blocks and all notes end 12 blocks later. The pitches go 48, 64,
        // 56 and round again: block 16 gives 48 + 16, block 32 gives 48 + 8.
        if (b % 16 == 0)
            midi.addEvent (juce::MidiMessage::noteOn (1, 48 + b % 24, 0.8f), 0);
        if (b % 16 == 12)
            midi.addEvent (juce::MidiMessage::allNotesOff (1), 0);
    });

    const auto start = juce::Time::getMillisecondCounter();
    const auto deadline = start + 1500;
    int round = 0;
    // Runs for at least 1.5 seconds, two rounds so that both folders are loaded, and eleven audio
    // blocks.
    while (juce::Time::getMillisecondCounter() < deadline || round < 2 || audio.blocks() <= 10)
    {
        if (audioThreadHeldUp (start, audio.blocks(), round))
            break;
        {
            // Lives for one round only: it shares the first folder's frames, replaces its own with
            // a saw, then is destroyed, all while the other processor renders.
            VardexAudioProcessor other;
            auto* otherTable = dynamic_cast<MultiBandlimitedWavetable*> (other.getPluginState().getWavetable ("o1Tab"));
            otherTable->setFolder (expansions.getFullPathName());
            otherTable->loadFromFile (folder, false);
            otherTable->setFromFrameArrays ({ vardextest::sawCycle (2048) }, false);
        }
        // This instance's own table moves between two folders that share a frame.
        table->loadFromFile (round % 2 == 0 ? second : folder, true);
        ASSERT_TRUE (waitForLoad (*table));
        ++round;
    }

    // The audio thread has to stop before releaseResources, so that no block is being rendered
    // during the release.
    audio.stop();
    playing.releaseResources();
    EXPECT_TRUE (audio.allFinite());
}

} // namespace SharedBandlimitedTablesTests
