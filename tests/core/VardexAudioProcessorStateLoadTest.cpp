#include "core/VardexAudioProcessor.h"
#include "core/ParameterIDs.h"
#include "content/SampleLocation.h"
#include "effects/reverb/ConvolutionReverb.h"
#include "effects/reverb/MultiReverb.h"
#include "support/AudioFixtures.h"
#include "support/ReadFaults.h"
#include "support/SampleLoads.h"
#include "support/TestEnvironment.h"
#include <gtest/gtest.h>
#include <atomic>
#include <functional>
#include <optional>
#include <sys/stat.h>
#include <thread>

namespace VardexAudioProcessorStateLoadTests
{

namespace
{
const char* const testKey = "ZQXJKW";

/** A processor over a content folder of its own, with the key set in its settings. */
struct StateLoadRig
{
    StateLoadRig()
    {
        content = vardextest::makeTemporaryFolder ("content");
        expansions = content.getChildFile ("Expansions");
        expansions.createDirectory();
        content.getChildFile ("Settings.txt").replaceWithText ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                                               "<Settings InstrumentKey=\"" + juce::String (testKey) + "\"/>");
        auto& state = processor.getPluginState();
        state.setDataFolder (content);
        ensureString (ParameterIDs::sampLoc, "");
        ensureString (ParameterIDs::samNa, "---");
    }

    /** Registers a string value unless the catalogue already has it. */
    void ensureString (const char* id, const juce::String& value)
    {
        auto& state = processor.getPluginState();
        state.setStringParameter (id, "?probe?");
        if (state.getStringParameter (id) != "?probe?")
            state.addStringParameter (id, value);
        state.setStringParameter (id, value);
    }

    juce::File makeSample (const juce::String& relativePath, int frames)
    {
        auto file = expansions.getChildFile (relativePath);
        file.getParentDirectory().createDirectory();
        EXPECT_TRUE (vardextest::writeSampleFile (file, 1, frames, 44100.0));
        return file;
    }

    juce::File makeInstrumentPreset (const juce::File& file, const juce::String& folderName,
                                     const juce::String& extraAttributes, const juce::String& key = testKey)
    {
        file.getParentDirectory().createDirectory();
        juce::XmlElement xml ("Instrument");
        xml.setAttribute ("intr", SampleLocation::descrambleText (folderName, key));
        file.replaceWithText (xml.toString().replace ("<Instrument", "<Instrument " + extraAttributes));
        return file;
    }

    void makeInstrument (const juce::File& folder, int zones)
    {
        folder.createDirectory();
        for (int i = 1; i <= zones; ++i)
            EXPECT_TRUE (vardextest::writeSampleFile (folder.getChildFile (juce::String (i) + ".calvetx"), 1, 100 * i, 44100.0));
    }

    SampleSource& source() { return processor.getSampleSource(); }
    juce::String stored (const char* id) { return processor.getPluginState().getStringParameter (id); }
    /** Waits for the sample loads and runs what their ends posted (the store of a loaded sample). */
    void settle() { EXPECT_TRUE (vardextest::settleSampleLoads (processor, 10000)); }

    VardexAudioProcessor processor;
    juce::File content, expansions;
};

/** Holds the first sample decode that starts while it lives, until released or until its load
    is told to stop (a newer request does that), so that a test acts while a load still runs. */
struct HeldDecode
{
    HeldDecode()
    {
        SampleSource::setDecodeStepHook ([this] (const std::function<bool()>& shouldStop)
        {
            std::thread::id none {};
            holder.compare_exchange_strong (none, std::this_thread::get_id());
            if (holder.load() != std::this_thread::get_id() || released.load())
                return;
            held = true;
            const auto deadline = juce::Time::getMillisecondCounter() + 20000u;
            while (! released.load() && ! shouldStop() && juce::Time::getMillisecondCounter() < deadline)
                juce::Thread::sleep (1);
            released = true; // once only: the thread may decode another file later
        });
    }

    /** Set while no load runs: after the loads have been settled. */
    ~HeldDecode() { SampleSource::setDecodeStepHook ({}); }

    bool waitUntilHeld() const
    {
        const auto deadline = juce::Time::getMillisecondCounter() + 20000u;
        while (! held.load() && juce::Time::getMillisecondCounter() < deadline)
            juce::Thread::sleep (1);
        return held.load();
    }

    std::atomic<std::thread::id> holder {};
    std::atomic<bool> held { false }, released { false };
};

/** Waits until the source's audio is that of request (its load has ended), or 20 s have passed. */
bool waitUntilLoaded (SampleSource& source, juce::uint32 request)
{
    const auto deadline = juce::Time::getMillisecondCounter() + 20000u;
    while (source.getLoadedRequest() != request && juce::Time::getMillisecondCounter() < deadline)
        juce::Thread::sleep (1);
    return source.getLoadedRequest() == request;
}

/** Sets a patch in which only the sample oscillator sounds, looping what it holds. */
void soundOnlyTheSample (calvet::PluginState& state)
{
    for (auto* id : { "o1On", "o2On" })
        if (auto* p = state.getParameter (id))
            p->setValue (0.0f);
    for (auto* id : { "noOn", "smLp" })
        state.getParameter (id)->setValue (1.0f);
}

/** The level of a held note over 20 blocks of 512 (the processor prepared at 44.1 kHz). */
double heldNoteLevel (VardexAudioProcessor& processor)
{
    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 110), 0);
    double level = 0.0;
    for (int block = 0; block < 20; ++block)
    {
        processor.processBlock (buffer, midi);
        midi.clear();
        level += buffer.getMagnitude (0, 512);
    }
    midi.addEvent (juce::MidiMessage::noteOff (1, 60), 0);
    processor.processBlock (buffer, midi);
    return level;
}
} // namespace

TEST (VardexAudioProcessorStateLoad, ChosenSampleIsStoredAndRestored)
{
    StateLoadRig rig;
    const auto kick = rig.makeSample ("Factory/Samples/Kick.wav", 1234);

    rig.processor.loadSample (kick.getFullPathName(), true);
    rig.settle();
    EXPECT_EQ (rig.stored (ParameterIDs::sampLoc), "Factory\\Samples\\Kick.wav");
    EXPECT_EQ (rig.stored (ParameterIDs::samNa), "Kick");
    EXPECT_EQ (rig.source().length, 1234);
    EXPECT_FALSE (rig.processor.isSuspended());

    rig.source().clear();
    rig.processor.restoreSample();
    rig.settle();
    ASSERT_NE (rig.source().sample, nullptr);
    EXPECT_EQ (rig.source().length, 1234);

    // "---" empties the source.
    rig.processor.getPluginState().setStringParameter (ParameterIDs::samNa, "---");
    rig.processor.restoreSample();
    EXPECT_EQ (rig.source().sample, nullptr);
    EXPECT_FALSE (rig.processor.isSuspended());

    // Folders and missing files load nothing.
    rig.processor.loadSample (rig.expansions.getFullPathName(), true);
    rig.processor.loadSample (rig.expansions.getChildFile ("none.wav").getFullPathName(), true);
    rig.settle();
    EXPECT_EQ (rig.source().sample, nullptr);
    EXPECT_EQ (rig.stored (ParameterIDs::samNa), "---");
}

// The state names a sample only once it plays. Live, a load runs in the background: one that
// cannot be read to its end (cut short, a read error) or holds no audio leaves the state, the
// saved state and the sample on the one that plays, so a project reopens with the sound heard
// when it was saved; a readable one is named once its load has ended, not before; and a newer
// request wins over an older one that ends after it.
TEST (VardexAudioProcessorStateLoad, ASampleIsNamedOnlyOnceItPlays)
{
    using vardextest::ReadFault;
    StateLoadRig rig;
    auto& state = rig.processor.getPluginState();
    auto* glowmere = state.getParameter (ParameterIDs::smGlowmere);
    const auto good = rig.makeSample ("Factory/Samples/Tone Good.wav", 1000);
    const auto drop = rig.expansions.getChildFile ("Factory/Samples/Tone Drop.wav");

    rig.processor.loadSample (good.getFullPathName(), true);
    rig.settle();
    ASSERT_EQ (rig.stored (ParameterIDs::samNa), "Tone Good");
    // Marked as another product's instrument, so a load that wrongly marks it as this product's
    // own shows too.
    glowmere->setValue (1.0f);
    const auto* playing = rig.source().sample.get();
    juce::MemoryBlock before;
    rig.processor.getStateInformation (before);

    struct Case { const char* what; std::function<std::unique_ptr<ReadFault>()> make; };
    const Case cases[] = {
        { "cut short", [&]
          {
              EXPECT_TRUE (vardextest::writeSampleFile (drop, 2, 3000, 44100.0));
              return std::make_unique<ReadFault> (drop, ReadFault::Kind::cut, 100);
          } },
        { "a read error", [&]
          {
              EXPECT_TRUE (vardextest::writeSampleFile (drop, 2, 3000, 44100.0));
              return std::make_unique<ReadFault> (drop, ReadFault::Kind::error, 100);
          } },
        { "no audio", [&]
          {
              EXPECT_TRUE (drop.replaceWithText ("not a sound at all"));
              return std::unique_ptr<ReadFault>();
          } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto fault = c.make();
        ASSERT_TRUE (fault == nullptr || fault->armed);
        rig.processor.loadSample (drop.getFullPathName(), true);
        rig.settle();

        EXPECT_EQ (rig.stored (ParameterIDs::sampLoc), "Factory\\Samples\\Tone Good.wav");
        EXPECT_EQ (rig.stored (ParameterIDs::samNa), "Tone Good");
        EXPECT_EQ (glowmere->getValue(), 1.0f);
        juce::MemoryBlock after;
        rig.processor.getStateInformation (after);
        EXPECT_TRUE (after == before) << "the saved state changed";
        EXPECT_EQ (rig.source().sample.get(), playing);
        EXPECT_EQ (rig.source().length, 1000);
        EXPECT_FALSE (rig.processor.isSuspended());
    }

    // A readable sample is named once its load has ended, and not before.
    EXPECT_TRUE (vardextest::writeSampleFile (drop, 2, 3000, 44100.0));
    rig.processor.loadSample (drop.getFullPathName(), true);
    EXPECT_EQ (rig.stored (ParameterIDs::samNa), "Tone Good");
    rig.settle();
    EXPECT_EQ (rig.stored (ParameterIDs::sampLoc), "Factory\\Samples\\Tone Drop.wav");
    EXPECT_EQ (rig.stored (ParameterIDs::samNa), "Tone Drop");
    EXPECT_EQ (glowmere->getValue(), 0.0f);
    EXPECT_EQ (rig.source().length, 3000);

    // An older request still decoding when a newer one has loaded and been stored: the newer
    // stays named and playing after the older one ends. Needs two loading threads.
    if (juce::SystemStats::getNumCpus() < 2)
        GTEST_SKIP() << "one loading thread: two loads cannot overlap";
    std::atomic<bool> release { false };
    std::atomic<int> held { 0 };
    std::atomic<std::thread::id> olderThread {};
    SampleSource::setDecodeStepHook ([&] (const std::function<bool()>& shouldStop)
    {
        // The first load to decode is the older one: it waits until the newer one is stored.
        std::thread::id none {};
        olderThread.compare_exchange_strong (none, std::this_thread::get_id());
        if (olderThread.load() != std::this_thread::get_id())
            return;
        ++held;
        const auto deadline = juce::Time::getMillisecondCounter() + 20000u;
        while (! release.load() && ! shouldStop() && juce::Time::getMillisecondCounter() < deadline)
            juce::Thread::sleep (1);
    });
    rig.processor.loadSample (good.getFullPathName(), true);
    const auto heldDeadline = juce::Time::getMillisecondCounter() + 20000u;
    while (held.load() == 0 && juce::Time::getMillisecondCounter() < heldDeadline)
        juce::Thread::sleep (1);
    const auto newer = rig.makeSample ("Factory/Samples/Tone Newer.wav", 1500);
    rig.processor.loadSample (newer.getFullPathName(), true);
    vardextest::dispatchPendingMessages();
    const auto storedDeadline = juce::Time::getMillisecondCounter() + 20000u;
    while (rig.stored (ParameterIDs::samNa) != "Tone Newer" && juce::Time::getMillisecondCounter() < storedDeadline)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
    release = true;
    rig.settle();
    SampleSource::setDecodeStepHook ({});

    EXPECT_GT (held.load(), 0) << "the older load was not held";
    EXPECT_EQ (rig.stored (ParameterIDs::samNa), "Tone Newer");
    EXPECT_EQ (rig.stored (ParameterIDs::sampLoc), "Factory\\Samples\\Tone Newer.wav");
    EXPECT_EQ (rig.source().length, 1500);
}

// A choice that cannot be read, made right after another (in a window: a large file that is
// no sound dropped on the sample box, which copies it first), while Other, the choice before,
// is still on its way. Other's audio may be in already, its store still waiting for the
// message thread: then Other plays on, and the state names it and has switched it on. Other
// still loading is dropped by the source: the sample that played before plays on, named.
TEST (VardexAudioProcessorStateLoad, AChoiceThatDoesNotLoadRightAfterAnotherNamesTheSampleThatPlays)
{
    struct Case { const char* what; bool otherIsIn; const char* named; int playingLength; };
    const Case cases[] = {
        { "Other's audio in, its store waiting", true, "Tone Other", 1500 },
        { "Other still loading", false, "Tone Good", 1000 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        StateLoadRig rig;
        auto* sampleOn = rig.processor.getPluginState().getParameter (ParameterIDs::noOn);
        const auto good = rig.makeSample ("Factory/Samples/Tone Good.wav", 1000);
        const auto other = rig.makeSample ("Factory/Samples/Tone Other.wav", 1500);
        const auto unreadable = rig.expansions.getChildFile ("Factory/Samples/Tone Bad.wav");
        ASSERT_TRUE (unreadable.replaceWithText ("not a sound at all"));

        rig.processor.chooseSample (good.getFullPathName());
        rig.settle();
        ASSERT_EQ (rig.stored (ParameterIDs::samNa), "Tone Good");
        sampleOn->setValue (0.0f); // switched off since: only Other's choice switches it on

        {
            std::optional<HeldDecode> hold;
            if (! c.otherIsIn)
                hold.emplace();
            rig.processor.chooseSample (other.getFullPathName());
            if (c.otherIsIn)
                ASSERT_TRUE (waitUntilLoaded (rig.source(), rig.source().getNewestRequest()));
            else
                ASSERT_TRUE (hold->waitUntilHeld());
            // No message has run since Other was chosen: its store is still to come.
            rig.processor.chooseSample (unreadable.getFullPathName());
            rig.settle();
        }

        EXPECT_EQ (rig.source().length, c.playingLength);
        EXPECT_EQ (rig.stored (ParameterIDs::samNa), c.named);
        EXPECT_EQ (rig.stored (ParameterIDs::sampLoc), "Factory\\Samples\\" + juce::String (c.named) + ".wav");
        EXPECT_EQ (sampleOn->getValue(), c.otherIsIn ? 1.0f : 0.0f);
        EXPECT_FALSE (rig.processor.isSuspended());
    }
}

// A state whose sample cannot be found (gone, with no copy to stand in) or read plays no
// sample, never the one the instance played before, which it does not name; and it keeps
// naming its own, as a state keeps a missing wavetable: saved again it gives back the same
// bytes, so the patch is whole once the file is back. Live, and offline (a bounce, whose
// restore loads before the next block).
TEST (VardexAudioProcessorStateLoad, ARestoredSampleThatCannotBeFoundOrReadPlaysNothingAndKeepsItsNames)
{
    struct Case { const char* what; const char* location; const char* unreadableFile; };
    const Case cases[] = {
        { "a sample that is gone", "Gone\\Samples\\Lost.wav", nullptr },
        { "an instrument that is gone", "Gone\\Multisamples\\Lost.multipreset", nullptr },
        { "a sample that cannot be read", "Own\\Samples\\Lost.wav", "Own/Samples/Lost.wav" },
        { "a Factory copy that cannot be read", "Gone\\Samples\\Lost.wav", "Factory/Samples/Lost.wav" },
    };

    for (const bool offline : { false, true })
    {
        for (const auto& c : cases)
        {
            SCOPED_TRACE (juce::String (c.what) + (offline ? ", offline" : ", live"));
            StateLoadRig rig;
            auto& state = rig.processor.getPluginState();
            if (c.unreadableFile != nullptr)
            {
                const auto file = rig.expansions.getChildFile (c.unreadableFile);
                ASSERT_TRUE (file.getParentDirectory().createDirectory());
                ASSERT_TRUE (file.replaceWithText ("not a sound at all"));
            }
            soundOnlyTheSample (state);
            rig.processor.prepareToPlay (44100.0, 512);
            rig.processor.chooseSample (rig.makeSample ("Factory/Samples/Tone Good.wav", 1000).getFullPathName());
            rig.settle();
            ASSERT_EQ (rig.stored (ParameterIDs::samNa), "Tone Good");
            ASSERT_GT (heldNoteLevel (rig.processor), 1.0) << "the sample played before is heard";

            state.setStringParameter (ParameterIDs::sampLoc, c.location);
            state.setStringParameter (ParameterIDs::samNa, "Lost");
            juce::MemoryBlock patch;
            rig.processor.getStateInformation (patch);

            rig.processor.setNonRealtime (offline);
            rig.processor.setStateInformation (patch.getData(), (int) patch.getSize());
            rig.settle();

            EXPECT_EQ (rig.source().sample, nullptr);
            EXPECT_FALSE (rig.source().multiSample.load());
            EXPECT_FALSE (rig.processor.isSuspended());
            EXPECT_EQ (heldNoteLevel (rig.processor), 0.0) << "nothing plays";
            EXPECT_EQ (rig.stored (ParameterIDs::sampLoc), c.location);
            EXPECT_EQ (rig.stored (ParameterIDs::samNa), "Lost");
            juce::MemoryBlock saved;
            rig.processor.getStateInformation (saved);
            EXPECT_TRUE (saved == patch) << "the saved state changed";

            // Once the sample is back where the state names it, the same patch plays it.
            const juce::String location (c.location);
            if (location.endsWith (".wav"))
            {
                const auto relative = location.replaceCharacter ('\\', '/');
                rig.expansions.getChildFile (relative).deleteFile();
                rig.makeSample (relative, 1000);
                rig.processor.setStateInformation (patch.getData(), (int) patch.getSize());
                rig.settle();
                EXPECT_GT (heldNoteLevel (rig.processor), 1.0) << "the sample, back, is heard";
                juce::MemoryBlock savedAgain;
                rig.processor.getStateInformation (savedAgain);
                EXPECT_TRUE (savedAgain == patch) << "the saved state changed once the sample was back";
            }
        }
    }
}

// A choice whose store still waits when a state load begins is never stored: the loaded state
// names its own sample. The choice's audio came in before the load began (its store's message
// not run yet), or comes in once it has begun (a preset the browser loads: a host's restore
// holds the callback lock, which keeps it out); the state's sample is gone and the Factory
// pack's copy stands in, whose request, the first the load makes, replaces the choice's.
TEST (VardexAudioProcessorStateLoad, AChoiceWaitingToBeStoredWhenAStateLoadBeginsIsNotStored)
{
    struct Case { const char* what; bool inBeforeTheLoad; bool copyReads; };
    const Case cases[] = {
        { "in before a host's restore, a copy that reads", true, true },
        { "in before a host's restore, a copy that cannot be read", true, false },
        { "in once a preset's load has begun, a copy that reads", false, true },
        { "in once a preset's load has begun, a copy that cannot be read", false, false },
    };

    /** Lets the held choice's load end as a state load begins, and waits until it plays. */
    struct LoadBegins : calvet::PluginState::Listener
    {
        void stateAboutToLoad() override
        {
            if (hold == nullptr)
                return;
            hold->released = true;
            loadedInTime = waitUntilLoaded (*source, request);
        }
        void stateLoaded() override {}

        HeldDecode* hold = nullptr;
        SampleSource* source = nullptr;
        juce::uint32 request = 0;
        bool loadedInTime = false;
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        StateLoadRig rig;
        auto& state = rig.processor.getPluginState();
        auto* sampleOn = state.getParameter (ParameterIDs::noOn);
        const auto copy = rig.expansions.getChildFile ("Factory/Samples/Lost.wav");
        if (c.copyReads)
            rig.makeSample ("Factory/Samples/Lost.wav", 800);
        else
            ASSERT_TRUE (copy.getParentDirectory().createDirectory() && copy.replaceWithText ("not a sound at all"));
        const auto other = rig.makeSample ("Factory/Samples/Tone Other.wav", 1500);

        state.setStringParameter (ParameterIDs::sampLoc, "Gone\\Samples\\Lost.wav");
        state.setStringParameter (ParameterIDs::samNa, "Lost");
        sampleOn->setValue (0.0f);
        juce::MemoryBlock patch;
        rig.processor.getStateInformation (patch);
        const auto preset = rig.expansions.getChildFile ("Factory/Presets/PAD/Lost.vardexPreset");
        ASSERT_TRUE (preset.getParentDirectory().createDirectory() && state.savePresetFile (preset));

        LoadBegins loadBegins;
        state.addListener (&loadBegins);
        {
            std::optional<HeldDecode> hold;
            if (! c.inBeforeTheLoad)
                hold.emplace();
            rig.processor.chooseSample (other.getFullPathName());
            const auto request = rig.source().getNewestRequest();
            if (c.inBeforeTheLoad)
            {
                ASSERT_TRUE (waitUntilLoaded (rig.source(), request));
                rig.processor.setStateInformation (patch.getData(), (int) patch.getSize());
            }
            else
            {
                ASSERT_TRUE (hold->waitUntilHeld());
                loadBegins.hold = &*hold;
                loadBegins.source = &rig.source();
                loadBegins.request = request;
                EXPECT_TRUE (state.loadPresetFile (preset));
                EXPECT_TRUE (loadBegins.loadedInTime) << "the choice's load did not end in the load";
            }
            rig.settle();
        }
        state.removeListener (&loadBegins);

        EXPECT_EQ (sampleOn->getValue(), 0.0f);
        EXPECT_EQ (rig.stored (ParameterIDs::samNa), "Lost");
        if (c.copyReads)
        {
            EXPECT_EQ (rig.stored (ParameterIDs::sampLoc), "Factory\\Samples\\Lost.wav");
            EXPECT_EQ (rig.source().length, 800);
        }
        else
        {
            EXPECT_EQ (rig.stored (ParameterIDs::sampLoc), "Gone\\Samples\\Lost.wav");
            EXPECT_EQ (rig.source().sample, nullptr);
        }
        EXPECT_FALSE (rig.processor.isSuspended());
    }
}

TEST (VardexAudioProcessorStateLoad, RestoreFallsBackToCompressedAndFactoryCopies)
{
    struct Case
    {
        const char* stored;      // "sampLoc"
        const char* present;     // the file that exists
        int expectedLength;      // 0: nothing loads
        const char* storedAfter;
    };
    const Case cases[] = {
        { "Pack\\Samples\\Snare.wav", "Pack/Samples/Snare.calvetx", 300, "Pack\\Samples\\Snare.wav" },
        // Only the extension changes: a folder named like the file keeps its name.
        { "Snare.wav\\Samples\\Snare.wav", "Snare.wav/Samples/Snare.calvetx", 310, "Snare.wav\\Samples\\Snare.wav" },
        { "Gone\\Samples\\Hat.wav", "Factory/Samples/Hat.wav", 400, "Factory\\Samples\\Hat.wav" },
        { "Gone/Drums/Samples/Hat.wav", "Factory/Samples/Hat.wav", 400, "Factory\\Samples\\Hat.wav" },
        { "Gone\\Drums\\Hat.wav", "Factory/Hat.wav", 0, "Gone\\Drums\\Hat.wav" },
        // Locations that leave the content folder are treated as missing.
        { "..\\..\\outside\\Samples\\Hat.wav", "Factory/Samples/Hat.wav", 400, "Factory\\Samples\\Hat.wav" },
        { "/tmp/elsewhere.wav", "Factory/Samples/elsewhere.wav", 0, "/tmp/elsewhere.wav" },
    };

    for (const auto& c : cases)
    {
        StateLoadRig rig;
        rig.makeSample (c.present, c.expectedLength > 0 ? c.expectedLength : 50);
        auto& state = rig.processor.getPluginState();
        state.setStringParameter (ParameterIDs::sampLoc, c.stored);
        state.setStringParameter (ParameterIDs::samNa, "Name");

        rig.processor.restoreSample();
        rig.settle();
        if (c.expectedLength == 0)
            EXPECT_EQ (rig.source().sample, nullptr) << c.stored;
        else
            EXPECT_EQ (rig.source().length, c.expectedLength) << c.stored;
        EXPECT_EQ (rig.stored (ParameterIDs::sampLoc), c.storedAfter) << c.stored;
        EXPECT_FALSE (rig.processor.isSuspended());
    }
}

TEST (VardexAudioProcessorStateLoad, StoredLocationOutsideTheContentFolderIsEmpty)
{
    StateLoadRig rig;
    const auto outside = vardextest::makeTemporaryFolder ("outside").getChildFile ("Loose.wav");
    ASSERT_TRUE (vardextest::writeSampleFile (outside, 1, 10, 44100.0));
    rig.processor.loadSample (outside.getFullPathName(), true);
    rig.settle();
    EXPECT_EQ (rig.stored (ParameterIDs::sampLoc), "");
    EXPECT_EQ (rig.stored (ParameterIDs::samNa), "Loose");
}

TEST (VardexAudioProcessorStateLoad, InstrumentPresetsMapTheirScrambledFolder)
{
    StateLoadRig rig;
    const auto instruments = rig.expansions.getChildFile ("Factory/Multisamples/instruments");
    rig.makeInstrument (instruments.getChildFile ("Soft Keys"), 3);
    const auto presets = rig.expansions.getChildFile ("Factory/Multisamples");

    struct Case { const char* attributes; int lowestNote, notesPerZone; };
    const Case cases[] = {
        { "stno=\"0.5\" sran=\"1\"", 30, 12 },
        { "stno=\"0.1\" sran=\"0.25\"", 6, 3 },
        { "stno=\"0.6\"", 36, 1 },                 // no range: one key per zone
        { "stno=\"1e30\" sran=\"-4\"", 127, 1 },   // values from the file kept to the keyboard
    };

    for (const auto& c : cases)
    {
        const auto preset = rig.makeInstrumentPreset (presets.getChildFile ("Keys.multipreset"), "Soft Keys", c.attributes);
        rig.processor.loadInstrumentPreset (preset, true);
        rig.settle();
        EXPECT_TRUE (rig.source().multiSample.load()) << c.attributes;
        EXPECT_EQ (rig.source().zones.size(), 3);
        EXPECT_EQ (rig.source().lowestNote, c.lowestNote) << c.attributes;
        EXPECT_EQ (rig.source().notesPerZone, c.notesPerZone) << c.attributes;
        EXPECT_EQ (rig.stored (ParameterIDs::sampLoc), "Factory\\Multisamples\\Keys.multipreset");
        EXPECT_EQ (rig.stored (ParameterIDs::samNa), "Keys");
        EXPECT_FALSE (rig.processor.isSuspended());
    }

    // The stored instrument is found again after a load.
    rig.source().clear();
    rig.processor.restoreSample();
    rig.settle();
    EXPECT_EQ (rig.source().zones.size(), 3);
}

TEST (VardexAudioProcessorStateLoad, InstrumentPresetsThatMustNotLoad)
{
    StateLoadRig rig;
    const auto presets = rig.expansions.getChildFile ("Factory/Multisamples");
    rig.makeInstrument (rig.content.getChildFile ("Escaped"), 2);

    // A scrambled name that climbs out of the instrument folder, one scrambled with
    // another key, and a file that is not XML.
    const auto climbing = rig.makeInstrumentPreset (presets.getChildFile ("Climb.multipreset"), "../../../../Escaped", "sran=\"1\"");
    const auto otherKey = rig.makeInstrumentPreset (presets.getChildFile ("Other.multipreset"), "Escaped", "sran=\"1\"", "AAAAAA");
    const auto broken = presets.getChildFile ("Broken.multipreset");
    broken.replaceWithText ("not an instrument at all");

    for (auto preset : { climbing, otherKey, broken })
    {
        rig.processor.loadInstrumentPreset (preset, true);
        rig.settle();
        EXPECT_TRUE (rig.source().zones.isEmpty()) << preset.getFileName();
        EXPECT_FALSE (rig.processor.isSuspended());
    }

    EXPECT_TRUE (rig.content.getChildFile ("Glowmere 2 Preset Debug.txt").existsAsFile());
    EXPECT_EQ (rig.stored (ParameterIDs::samNa), "Other"); // the readable ones were still recorded
}

TEST (VardexAudioProcessorStateLoad, OtherProductPresetsUseItsInstrumentFolder)
{
    StateLoadRig rig;
    const auto app = rig.processor.getPluginState().getApplicationFolder();
    const auto glowmere2 = app.getChildFile ("Glowmere2");
    glowmere2.deleteRecursively();
    app.getChildFile ("Glowmere3").deleteRecursively();
    glowmere2.createDirectory();
    rig.makeInstrument (glowmere2.getChildFile ("instruments/Bells"), 2);
    const auto preset = rig.makeInstrumentPreset (app.getChildFile ("Glowmere3/Presets/ALL/Bells.glowmerePreset"), "Bells",
                                                  "stno=\"0.5\" sran=\"1\"");

    // Without the other product's settings the factory folder is used (nothing there).
    rig.processor.loadInstrumentPreset (preset, false);
    rig.settle();
    EXPECT_TRUE (rig.source().zones.isEmpty());
    EXPECT_TRUE (rig.content.getChildFile ("Glowmere 2 Settings Debug.txt").existsAsFile());

    glowmere2.getChildFile ("Settings.xml").replaceWithText ("<Settings UserInstrDir=\"0\"/>");
    rig.processor.loadInstrumentPreset (preset, false);
    rig.settle();
    EXPECT_EQ (rig.source().zones.size(), 2);
    EXPECT_EQ (rig.source().lowestNote, 30);

    // Chosen with store, it is remembered relative to the other product's presets and
    // found there again after a load.
    app.getChildFile ("Glowmere3/Settings.xml").replaceWithText ("<Settings/>");
    auto* glowmere = rig.processor.getPluginState().getParameter (ParameterIDs::smGlowmere);
    ASSERT_NE (glowmere, nullptr);
    rig.processor.loadInstrumentPreset (preset, true);
    rig.settle();
    EXPECT_EQ (rig.stored (ParameterIDs::sampLoc), "Bells.glowmerePreset");
    EXPECT_EQ (glowmere->getValue(), 1.0f);

    rig.source().clear();
    rig.processor.restoreSample();
    rig.settle();
    EXPECT_EQ (rig.source().zones.size(), 2);
    EXPECT_EQ (rig.source().notesPerZone, 12);
}

TEST (VardexAudioProcessorStateLoad, OldPresetsConvertUnisonVoiceCounts)
{
    VardexAudioProcessor processor;
    struct Case { const char* id; float value, expected; };
    const Case cases[] = {
        { "o1Vo", 1.0f, 7.0f / 15.0f },
        { "o2Vo", 0.0f, 0.0f },
        { "o1Vo", 0.5f, 3.0f / 15.0f },
        { "o1De", 0.7f, 0.7f },
    };
    for (const auto& c : cases)
        EXPECT_NEAR (processor.updateLegacyParameterValue (c.id, c.value), c.expected, 1.0e-6f) << c.id << " " << c.value;
}

TEST (VardexAudioProcessorStateLoad, ImpulseResponsesComeFromTheSelectedPack)
{
    StateLoadRig rig;
    rig.ensureString (ParameterIDs::exp, "Factory");
    rig.ensureString ("efRavIRNa", "");
    rig.ensureString ("efRavIRLo", "");
    auto& state = rig.processor.getPluginState();
    const auto presets = state.getPresetFolder();

    // The current pack, as the window shows it and saves go: a name that leads to no pack
    // installed here is Factory.
    ASSERT_TRUE (presets.getChildFile ("Pads").createDirectory());
    struct Case { const char* pack; const char* folder; };
    for (auto c : { Case { "Pads", "Pads/Impulse Responses" }, Case { "..\\..\\etc", "Factory/Impulse Responses" },
                    Case { "/etc", "Factory/Impulse Responses" }, Case { "Gone", "Factory/Impulse Responses" },
                    Case { "", "Factory/Impulse Responses" } })
    {
        state.setStringParameter (ParameterIDs::exp, c.pack);
        EXPECT_EQ (rig.processor.getImpulseResponseFolder().getFullPathName(), presets.getChildFile (c.folder).getFullPathName())
            << c.pack;
    }

    state.setStringParameter (ParameterIDs::exp, "Pads");
    const auto hall = presets.getChildFile ("Pads/Impulse Responses/Hall.wav");
    hall.getParentDirectory().createDirectory();
    ASSERT_TRUE (vardextest::writeSampleFile (hall, 2, 2000, 44100.0));
    rig.processor.loadImpulseResponse ("efRa", hall, true);
    EXPECT_EQ (rig.stored ("efRavIRNa"), "Hall");
    EXPECT_EQ (rig.stored ("efRavIRLo"), "Pads\\Impulse Responses\\Hall.wav");
    EXPECT_FALSE (rig.processor.isSuspended());
}

namespace
{
/** Sound packs whose responses all differ (each is a different length of the fixture
    wave), a response outside the sound-pack root, and processors over that root, so a
    restored state can be checked by what each rack's convolution reverb holds. */
struct ResponseRig
{
    ResponseRig()
    {
        root = vardextest::makeTemporaryFolder ("ir-location");
        expansions = root.getChildFile ("Content/Expansions");
        add ("Factory/Room", expansions.getChildFile ("Factory/Impulse Responses/Room.wav"), 1100);
        add ("Factory/Hall", expansions.getChildFile ("Factory/Impulse Responses/Hall.wav"), 1300);
        add ("My Pack/Room", expansions.getChildFile ("My Pack/Impulse Responses/Room.wav"), 1500);
        add ("My Pack/Echoes", expansions.getChildFile ("My Pack/Impulse Responses/Echoes.wav"), 1700);
        add ("outside", root.getChildFile ("Outside/Impulse Responses/Room.wav"), 1900);
        add ("root/om", expansions.getChildFile ("om.wav"), 2100);
        // A pack that is a link to the folder outside the root.
        EXPECT_TRUE (root.getChildFile ("Outside").createSymbolicLink (expansions.getChildFile ("Linked"), true));

        calvet::ConvolutionReverb builtIn;
        builtIn.prepare (48000.0, 512, 2);
        references.push_back ({ "built-in", builtIn.getPreparedImpulseResponse() });
    }

    void add (const juce::String& key, const juce::File& file, int frames)
    {
        file.getParentDirectory().createDirectory();
        ASSERT_TRUE (vardextest::writeSampleFile (file, 1, frames, 48000.0));
        files.set (key, file.getFullPathName());
        calvet::ConvolutionReverb reverb;
        reverb.prepare (48000.0, 512, 2);
        ASSERT_TRUE (reverb.loadImpulseResponse (file.getFullPathName())) << key;
        references.push_back ({ key, reverb.getPreparedImpulseResponse() });
    }

    juce::File file (const juce::String& key) const { return juce::File (files[key]); }

    std::unique_ptr<VardexAudioProcessor> makeProcessor() const
    {
        auto processor = std::make_unique<VardexAudioProcessor>();
        processor->getPluginState().setPresetLocation (expansions, "vardexPreset");
        processor->prepareToPlay (48000.0, 512);
        return processor;
    }

    /** A fresh processor restored from what processor saves. */
    std::unique_ptr<VardexAudioProcessor> saveAndRestore (VardexAudioProcessor& processor) const
    {
        juce::MemoryBlock blob;
        processor.getStateInformation (blob);
        auto fresh = makeProcessor();
        fresh->setStateInformation (blob.getData(), (int) blob.getSize());
        return fresh;
    }

    /** The key of the response the rack's convolution reverb holds ("?" for none of them). */
    juce::String loaded (VardexAudioProcessor& processor, int rack) const
    {
        auto* convolution = dynamic_cast<calvet::ConvolutionReverb*> (
            processor.getEffectRack (rack).reverb->getAlgorithm (calvet::MultiReverb::convolution));
        if (convolution == nullptr)
            return "?";
        const auto& held = convolution->getPreparedImpulseResponse();
        for (const auto& [key, response] : references)
            if (response.getNumSamples() == held.getNumSamples() && held.getNumSamples() > 0
                && std::memcmp (response.getReadPointer (0), held.getReadPointer (0), sizeof (float) * (size_t) held.getNumSamples()) == 0)
                return key;
        return "?";
    }

    juce::File root, expansions;
    juce::StringPairArray files;
    std::vector<std::pair<juce::String, juce::AudioBuffer<float>>> references;
};

const char* const reverbRacks[] = { "efRa", "efRa2" };
} // namespace

// A response chosen from any pack is stored by where it is under the sound-pack root, and a
// fresh instance loads that same file back whichever pack is selected then, even when the
// selected pack has a response of the same name.
TEST (VardexAudioProcessorStateLoad, ChosenResponseComesBackFromItsOwnPack)
{
    ResponseRig rig;
    struct Case { const char* packWhenChosen; const char* chosen; const char* packWhenSaved; const char* location; const char* restored; };
    const Case cases[] = {
        { "My Pack", "Factory/Room", "My Pack", "Factory\\Impulse Responses\\Room.wav", "Factory/Room" },
        { "Factory", "My Pack/Echoes", "Factory", "My Pack\\Impulse Responses\\Echoes.wav", "My Pack/Echoes" },
        { "Factory", "My Pack/Room", "Factory", "My Pack\\Impulse Responses\\Room.wav", "My Pack/Room" },
        { "Factory", "Factory/Hall", "Factory", "Factory\\Impulse Responses\\Hall.wav", "Factory/Hall" },
        // Another pack selected between the choice and the save.
        { "My Pack", "My Pack/Echoes", "Factory", "My Pack\\Impulse Responses\\Echoes.wav", "My Pack/Echoes" },
        // A file outside the root has no location: its name is looked up in the selected pack.
        { "My Pack", "outside", "My Pack", "", "My Pack/Room" },
    };

    for (const auto& c : cases)
    {
        for (int rack = 0; rack < 2; ++rack)
        {
            const juce::String rackId (reverbRacks[rack]);
            const auto what = juce::String (c.chosen) + " chosen in " + rackId + " with " + c.packWhenChosen + " selected";
            auto processor = rig.makeProcessor();
            auto& state = processor->getPluginState();
            state.setStringParameter (ParameterIDs::exp, c.packWhenChosen);
            processor->loadImpulseResponse (rackId, rig.file (c.chosen), true);
            ASSERT_EQ (rig.loaded (*processor, rack), juce::String (c.chosen)) << what;
            EXPECT_EQ (state.getStringParameter (rackId + "vIRLo"), juce::String (c.location)) << what;
            EXPECT_EQ (state.getStringParameter (rackId + "vIRNa"), rig.file (c.chosen).getFileNameWithoutExtension()) << what;

            state.setStringParameter (ParameterIDs::exp, c.packWhenSaved);
            auto restored = rig.saveAndRestore (*processor);
            EXPECT_EQ (rig.loaded (*restored, rack), juce::String (c.restored)) << what;
            EXPECT_EQ (rig.loaded (*restored, 1 - rack), juce::String ("built-in")) << what << ": the other rack";
            // The restore itself stores nothing: saving again keeps the location.
            EXPECT_EQ (restored->getPluginState().getStringParameter (rackId + "vIRLo"), juce::String (c.location)) << what;
        }
    }

    // A file that does not load keeps the response in use and stores nothing.
    const auto broken = rig.expansions.getChildFile ("My Pack/Impulse Responses/Broken.wav");
    ASSERT_TRUE (broken.replaceWithText ("not audio"));
    auto processor = rig.makeProcessor();
    auto& state = processor->getPluginState();
    processor->loadImpulseResponse ("efRa2", rig.file ("My Pack/Echoes"), true);
    processor->loadImpulseResponse ("efRa2", broken, true);
    EXPECT_EQ (rig.loaded (*processor, 1), "My Pack/Echoes");
    EXPECT_EQ (state.getStringParameter ("efRa2vIRNa"), "Echoes");
    EXPECT_EQ (state.getStringParameter ("efRa2vIRLo"), "My Pack\\Impulse Responses\\Echoes.wav");
    EXPECT_FALSE (processor->isSuspended());
}

// Locations as states saved before hold them (cut from the full path by the length of the
// selected pack's folder), locations of files that are gone, and locations made to reach
// outside the sound-pack root: each restores what the name gives in the selected pack,
// else the built-in response.
TEST (VardexAudioProcessorStateLoad, StoredResponseLocationsThatNameNoResponseFallBackToTheName)
{
    ResponseRig rig;
    struct Case { const char* pack; const char* name; const char* location; const char* restored; };
    const Case cases[] = {
        { "My Pack", "Echoes", "\\Echoes.wav", "My Pack/Echoes" },
        { "Factory", "Hall", "/Hall.wav", "Factory/Hall" },
        { "My Pack", "Room", "om.wav", "My Pack/Room" },
        { "Factory", "Room", "", "Factory/Room" },
        { "My Pack", "Hall", "", "built-in" },
        { "Factory", "om", "om.wav", "built-in" },
        // The location keeps "\" but either separator is read.
        { "Factory", "Echoes", "My Pack/Impulse Responses/Echoes.wav", "My Pack/Echoes" },
        // A missing file, and a file that is not the one the name shows.
        { "Factory", "Hall", "My Pack\\Impulse Responses\\Hall.wav", "Factory/Hall" },
        { "My Pack", "Plate", "Factory\\Impulse Responses\\Plate.wav", "built-in" },
        { "Factory", "Hall", "My Pack\\Impulse Responses\\Echoes.wav", "Factory/Hall" },
        { "Factory", "Echoes", "My Pack\\Impulse Responses\\..\\Impulse Responses\\Echoes.wav", "built-in" },
        // Out of the root: "..", an absolute path, a pack that links outside.
        { "My Pack", "Room", "..\\..\\Outside\\Impulse Responses\\Room.wav", "My Pack/Room" },
        { "Factory", "Room", "Factory\\..\\..\\..\\Outside\\Impulse Responses\\Room.wav", "Factory/Room" },
        { "My Pack", "Room", "<outside>/Impulse Responses/Room.wav", "My Pack/Room" },
        { "Factory", "Room", "Linked\\Impulse Responses\\Room.wav", "Factory/Room" },
    };

    const auto outside = rig.root.getChildFile ("Outside").getFullPathName();
    for (const auto& c : cases)
    {
        const auto location = juce::String (c.location).replace ("<outside>", outside);
        const auto what = juce::String (c.name) + " at \"" + location + "\" with " + c.pack + " selected";
        auto processor = rig.makeProcessor();
        auto& state = processor->getPluginState();
        state.setStringParameter (ParameterIDs::exp, c.pack);
        for (auto* rackId : reverbRacks)
        {
            state.setStringParameter (juce::String (rackId) + "vIRNa", c.name);
            state.setStringParameter (juce::String (rackId) + "vIRLo", location);
        }

        auto restored = rig.saveAndRestore (*processor);
        for (int rack = 0; rack < 2; ++rack)
            EXPECT_EQ (rig.loaded (*restored, rack), juce::String (c.restored)) << what << " in " << reverbRacks[rack];
    }
}

// Only the one form a save writes, "<pack>\Impulse Responses\<name>.wav", is looked for:
// locations that reach an existing response of that name another way are refused and fall
// back to the name in the selected pack, as a missing file does.
TEST (VardexAudioProcessorStateLoad, StoredResponseLocationsOfAnyOtherFormFallBackToTheName)
{
    ResponseRig rig;
    rig.add ("Factory/Sub/Room", rig.expansions.getChildFile ("Factory/Impulse Responses/Sub/Room.wav"), 2300);

    struct Case { const char* location; const char* restored; };
    const Case cases[] = {
        { "Factory\\Impulse Responses\\Room.wav", "Factory/Room" },
        { "Factory/Impulse Responses/Room.wav", "Factory/Room" },
        { "Factory\\.\\Impulse Responses\\Room.wav", "My Pack/Room" },
        { ".\\Factory\\Impulse Responses\\Room.wav", "My Pack/Room" },
        { "Factory\\\\Impulse Responses\\Room.wav", "My Pack/Room" },
        { "Factory\\Impulse Responses\\Room.wav\\", "My Pack/Room" },
        { "Factory\\Impulse Responses\\Sub\\Room.wav", "My Pack/Room" },
        { "Factory\\Impulse Responses\\Sub\\..\\Room.wav", "My Pack/Room" },
        { "..\\Expansions\\Factory\\Impulse Responses\\Room.wav", "My Pack/Room" },
    };

    for (const auto& c : cases)
    {
        auto processor = rig.makeProcessor();
        auto& state = processor->getPluginState();
        state.setStringParameter (ParameterIDs::exp, "My Pack");
        for (auto* rackId : reverbRacks)
        {
            state.setStringParameter (juce::String (rackId) + "vIRNa", "Room");
            state.setStringParameter (juce::String (rackId) + "vIRLo", c.location);
        }

        auto restored = rig.saveAndRestore (*processor);
        for (int rack = 0; rack < 2; ++rack)
            EXPECT_EQ (rig.loaded (*restored, rack), juce::String (c.restored)) << c.location << " in " << reverbRacks[rack];
    }
}

// A stored response that is there but does not load leaves nothing of the patch played
// before: it falls back exactly as a missing file does, to the name in the selected pack
// (here the same file again when that pack is its own), then to the built-in response.
TEST (VardexAudioProcessorStateLoad, StoredResponsesThatDoNotLoadFallBackAsMissingOnesDo)
{
    ResponseRig rig;
    const auto bad = rig.expansions.getChildFile ("My Pack/Impulse Responses/Hall.wav");

    struct Kind { const char* what; std::function<bool (const juce::File&)> make; bool mayBeImpossible = false; };
    const Kind kinds[] = {
        { "not a WAV", [] (const juce::File& f) { return f.replaceWithText ("RIFF but no audio"); } },
        { "an empty file", [] (const juce::File& f) { return f.create().wasOk() && f.getSize() == 0; } },
        { "a WAV of silence", [] (const juce::File& f)
          {
              juce::AudioBuffer<float> silence (1, 4800);
              silence.clear();
              juce::WavAudioFormat wav;
              std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (f.createOutputStream().release(), 48000.0, 1, 16, {}, 0));
              return writer != nullptr && writer->writeFromAudioSampleBuffer (silence, 0, silence.getNumSamples());
          } },
        { "a named pipe", [] (const juce::File& f) { return ::mkfifo (f.getFullPathName().toRawUTF8(), 0644) == 0; } },
        { "a file without read permission", [] (const juce::File& f)
          {
              // Where permissions do not stop this process (as root) the file is readable, and the
              // case then says nothing: it is left out.
              return vardextest::writeSampleFile (f, 1, 1300, 48000.0) && f.setReadOnly (true)
                     && ::chmod (f.getFullPathName().toRawUTF8(), 0) == 0 && ! juce::FileInputStream (f).openedOk();
          }, true },
    };

    // What a rack holds after a patch with "Echoes" and then a patch whose stored response is
    // "Hall" in "My Pack", with pack selected.
    auto afterTwoPatches = [&rig] (const juce::String& pack)
    {
        auto previous = rig.makeProcessor();
        auto next = rig.makeProcessor();
        for (auto* rackId : reverbRacks)
        {
            previous->getPluginState().setStringParameter (juce::String (rackId) + "vIRNa", "Echoes");
            previous->getPluginState().setStringParameter (juce::String (rackId) + "vIRLo", "My Pack\\Impulse Responses\\Echoes.wav");
            next->getPluginState().setStringParameter (juce::String (rackId) + "vIRNa", "Hall");
            next->getPluginState().setStringParameter (juce::String (rackId) + "vIRLo", "My Pack\\Impulse Responses\\Hall.wav");
        }
        previous->getPluginState().setStringParameter (ParameterIDs::exp, pack);
        next->getPluginState().setStringParameter (ParameterIDs::exp, pack);

        auto processor = rig.saveAndRestore (*previous);
        juce::StringArray held;
        for (int rack = 0; rack < 2; ++rack)
            EXPECT_EQ (rig.loaded (*processor, rack), "My Pack/Echoes") << "the patch before";

        juce::MemoryBlock blob;
        next->getStateInformation (blob);
        processor->setStateInformation (blob.getData(), (int) blob.getSize());
        for (int rack = 0; rack < 2; ++rack)
            held.add (rig.loaded (*processor, rack));
        EXPECT_FALSE (processor->isSuspended());
        return held.joinIntoString (", ");
    };

    struct Case { const char* pack; const char* restored; };
    for (const auto& c : { Case { "Factory", "Factory/Hall" }, Case { "My Pack", "built-in" } })
    {
        ASSERT_FALSE (bad.exists());
        const auto missingGives = afterTwoPatches (c.pack);
        EXPECT_EQ (missingGives, juce::String (c.restored) + ", " + c.restored) << "missing, with " << c.pack << " selected";

        for (const auto& kind : kinds)
        {
            const auto what = juce::String (kind.what) + ", with " + c.pack + " selected";
            if (kind.make (bad))
                EXPECT_EQ (afterTwoPatches (c.pack), missingGives) << what;
            else if (! kind.mayBeImpossible)
                ADD_FAILURE() << what << ": the file could not be made";
            ::chmod (bad.getFullPathName().toRawUTF8(), 0644);
            ASSERT_TRUE (bad.deleteFile()) << what;
        }
    }
}

TEST (VardexAudioProcessorStateLoad, SequencerLockKeepsItsSettingsAcrossLoads)
{
    VardexAudioProcessor processor;
    auto& state = processor.getPluginState();
    const char* locked[] = { "sqArp", "sqSt", "sqOn", "sqSp", "spa6" };
    for (auto* id : locked)
        ASSERT_NE (state.getParameter (id), nullptr) << id;
    ASSERT_NE (state.getParameter ("sqSw"), nullptr);

    // The preset: every sequencer value at one end, a two-note grid.
    for (auto* id : locked)
        state.getParameter (id)->setValue (0.0f);
    state.getParameter ("sqSw")->setValue (1.0f);
    state.noteGrid.clearNotes();
    state.noteGrid.addNote (3, 20, 0.5f, false);
    state.noteGrid.addNote (4, 20, 0.5f, false);
    const auto preset = state.createXml();

    for (bool lock : { true, false })
    {
        for (auto* id : locked)
            state.getParameter (id)->setValue (1.0f);
        state.getParameter ("sqSw")->setValue (0.0f);
        state.noteGrid.clearNotes();
        state.noteGrid.addNote (0, 24, 0.5f, false);

        processor.sequencerLock = lock;
        state.noteGridLock = lock;
        state.loadFromXml (*preset);

        for (auto* id : locked)
            EXPECT_EQ (state.getParameter (id)->getValue(), lock ? 1.0f : 0.0f) << id << " lock " << lock;
        EXPECT_EQ (state.getParameter ("sqSw")->getValue(), 1.0f); // not one of the locked five
        const juce::ScopedLock sl (state.noteGrid.getLock());
        EXPECT_EQ (state.noteGrid.getNumNotes(), lock ? 1 : 2);

        // After the load the parameters accept values again.
        state.getParameter ("sqSt")->setValue (0.5f);
        EXPECT_EQ (state.getParameter ("sqSt")->getValue(), 0.5f);
    }
}

TEST (VardexAudioProcessorStateLoad, LoadsConvertOldPresetsAndRestoreDerivedState)
{
    VardexAudioProcessor processor;
    auto& state = processor.getPluginState();
    auto* voices = state.getParameter ("o1Vo");
    auto* amount = state.getParameter ("r6Am");
    auto* matrix = state.getModulationMatrixState();
    auto* wave = state.getWavetable ("l2Wa");
    auto* drawn = state.getFloatArrayParameter ("l2Edit");
    ASSERT_TRUE (voices != nullptr && amount != nullptr && matrix != nullptr && wave != nullptr && drawn != nullptr);

    // A version-0 preset stored 8 unison voices as 1.0; now that is 8 of 16.
    auto preset = state.createXml();
    preset->setAttribute ("PresetVersion", 0);
    preset->setAttribute ("o1Vo", 1.0);
    state.loadFromXml (*preset);
    EXPECT_NEAR (voices->getValue(), 7.0f / 15.0f, 1.0e-6f);
    preset->setAttribute ("PresetVersion", 1);
    state.loadFromXml (*preset);
    EXPECT_EQ (voices->getValue(), 1.0f);

    // A drawn LFO shape is put back into its wave; edited flags are clear after a load.
    std::vector<float> before (wave->getData(), wave->getData() + 4096);
    for (int i = 0; i < drawn->length; ++i)
        drawn->values[i] = i < drawn->length / 2 ? 1.0f : -1.0f;
    state.setStringParameter ("l2WEdit", "1");
    EXPECT_TRUE (wave->isEdited());
    processor.stateLoaded();
    EXPECT_FALSE (wave->isEdited());
    EXPECT_NE (std::vector<float> (wave->getData(), wave->getData() + 4096), before);
    state.setStringParameter ("l3WEdit", "0");
    EXPECT_FALSE (state.getWavetable ("l3Wa")->isEdited());

    // A matrix row aimed at a pitch gives its amount a range in semitones, and back.
    const int subPitch = matrix->getDestinationNames().indexOf ("Sub Pitch");
    ASSERT_GT (subPitch, 0);
    matrix->setRowDestination (5, subPitch, "Sub Pitch");
    EXPECT_EQ (amount->getRange().start, -48.0f);
    EXPECT_EQ (amount->getRange().end, 48.0f);
    EXPECT_EQ (amount->getRange().interval, 1.0f);
    matrix->setRowDestination (5, 0, "---");
    EXPECT_EQ (amount->getRange().start, -1.0f);
    EXPECT_EQ (amount->getRange().end, 1.0f);
}

TEST (VardexAudioProcessorStateLoad, SequencerFollowsItsParametersAndTheSampleRate)
{
    VardexAudioProcessor processor;
    auto& state = processor.getPluginState();
    auto& sequencer = processor.getStepSequencer();
    auto* speed = state.getParameter ("sqSp");
    ASSERT_NE (speed, nullptr);

    processor.prepareToPlay (48000.0, 512);
    const double hz = speed->getRealValue();
    ASSERT_GT (hz, 0.0);
    EXPECT_EQ (sequencer.getSamplesPerStep(), (int) (48000.0 / hz * 0.25 + 0.4999));

    // Only the rate changes: the step length follows it.
    processor.prepareToPlay (96000.0, 512);
    EXPECT_EQ (sequencer.getSamplesPerStep(), (int) (96000.0 / hz * 0.25 + 0.4999));

    state.getParameter ("sqArp")->setValue (state.getParameter ("sqArp")->getRange().convertTo0to1 (3.0f));
    EXPECT_EQ (state.noteGrid.arpMode.load(), 3);
    state.getParameter ("sqSw")->setValue (1.0f);
    EXPECT_TRUE (state.noteGrid.humanise.load());
    state.getParameter ("sqOn")->setValue (1.0f);
    EXPECT_TRUE (sequencer.isOn());
    state.getParameter ("sqOn")->setValue (0.0f);
    EXPECT_FALSE (sequencer.isOn());
}

TEST (VardexAudioProcessorStateLoad, HostRestoreBringsBackTheSample)
{
    StateLoadRig first;
    const auto kick = first.makeSample ("Factory/Samples/Kick.wav", 777);
    first.processor.loadSample (kick.getFullPathName(), true);
    first.settle();
    juce::MemoryBlock blob;
    first.processor.getStateInformation (blob);

    VardexAudioProcessor restored;
    restored.getPluginState().setDataFolder (first.content);
    restored.setStateInformation (blob.getData(), (int) blob.getSize());
    ASSERT_TRUE (restored.getSampleSource().waitForLoads (10000));
    EXPECT_EQ (restored.getSampleSource().length, 777);
    EXPECT_FALSE (restored.isSuspended());
    EXPECT_EQ (restored.getPluginState().getStringParameter (ParameterIDs::samNa), "Kick");

    // A state that names no sample empties the source again.
    first.processor.getPluginState().setStringParameter (ParameterIDs::samNa, "---");
    first.processor.getStateInformation (blob);
    restored.setStateInformation (blob.getData(), (int) blob.getSize());
    EXPECT_EQ (restored.getSampleSource().sample, nullptr);
    EXPECT_FALSE (restored.isSuspended());
}

TEST (VardexAudioProcessorStateLoad, LoadedSampleSoundsWithAndWithoutRetrigger)
{
    for (bool retrigger : { true, false })
    {
        StateLoadRig rig;
        auto& state = rig.processor.getPluginState();
        const auto tone = rig.expansions.getChildFile ("Factory/Samples/Tone.wav");
        tone.getParentDirectory().createDirectory();
        ASSERT_TRUE (vardextest::writeSampleFile (tone, 1, 44100, 44100.0));

        for (auto* id : { "o1On", "o2On" })
            if (auto* p = state.getParameter (id))
                p->setValue (0.0f);
        for (auto* id : { "noOn", "smLp" })
            state.getParameter (id)->setValue (1.0f);
        state.getParameter ("smRt")->setValue (retrigger ? 1.0f : 0.0f);

        rig.processor.prepareToPlay (44100.0, 512);
        rig.processor.loadSample (tone.getFullPathName(), true);
        rig.settle();
        ASSERT_FALSE (rig.processor.isSuspended());

        juce::AudioBuffer<float> buffer (2, 512);
        juce::MidiBuffer midi;
        midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 110), 0);
        double energy = 0.0;
        for (int block = 0; block < 20; ++block)
        {
            rig.processor.processBlock (buffer, midi);
            midi.clear();
            energy += buffer.getRMSLevel (0, 0, 512);
        }
        EXPECT_GT (energy, 0.01) << (retrigger ? "retrigger" : "shared playback");
    }
}

TEST (VardexAudioProcessorStateLoad, NonNumbersInInstrumentPresetsCountAsMissing)
{
    StateLoadRig rig;
    const auto instruments = rig.expansions.getChildFile ("Factory/Multisamples/instruments");
    rig.makeInstrument (instruments.getChildFile ("Soft Keys"), 3);
    const auto presets = rig.expansions.getChildFile ("Factory/Multisamples");

    // Each damaged preset maps its zones as the same preset without the damaged field does.
    struct Case { const char* damaged; const char* missing; };
    const Case cases[] = {
        { "stno=\"nan\" sran=\"1\"", "sran=\"1\"" },
        { "stno=\"NaN\" sran=\"0.25\"", "sran=\"0.25\"" },
        { "stno=\"0.5\" sran=\"nan\"", "stno=\"0.5\"" },
        { "stno=\"inf\" sran=\"-inf\"", "" },
        { "stno=\"-1e999\" sran=\"1e999\"", "" },
    };

    for (const auto& c : cases)
    {
        const auto reference = rig.makeInstrumentPreset (presets.getChildFile ("Reference.multipreset"), "Soft Keys", c.missing);
        rig.processor.loadInstrumentPreset (reference, true);
        rig.settle();
        const int lowestNote = rig.source().lowestNote, notesPerZone = rig.source().notesPerZone;

        const auto damaged = rig.makeInstrumentPreset (presets.getChildFile ("Damaged.multipreset"), "Soft Keys", c.damaged);
        rig.processor.loadInstrumentPreset (damaged, true);
        rig.settle();
        EXPECT_EQ (rig.source().zones.size(), 3) << c.damaged;
        EXPECT_EQ (rig.source().lowestNote, lowestNote) << c.damaged;
        EXPECT_EQ (rig.source().notesPerZone, notesPerZone) << c.damaged;
        for (auto* id : { ParameterIDs::smStar, ParameterIDs::smRan })
            EXPECT_TRUE (std::isfinite (rig.processor.getPluginState().getParameter (id)->getValue())) << c.damaged;
    }
}

TEST (VardexAudioProcessorStateLoad, NonNumbersInPresetFieldsCountAsMissing)
{
    StateLoadRig rig;
    auto& state = rig.processor.getPluginState();
    const auto& parameters = state.getParameters();
    ASSERT_GT (parameters.size(), 2);
    auto* first = parameters[0];
    auto* second = parameters[1];

    for (auto* text : { "nan", "-nan", "inf", "-inf", "1e999" })
    {
        first->setValue (0.3f);
        second->setValue (0.3f);
        auto xml = state.createXml();
        xml->setAttribute (first->getID(), text);
        xml->removeAttribute (second->getID());
        state.loadFromXml (*xml);
        EXPECT_EQ (first->getValue(), first->getDefaultValue()) << text << ": a damaged value loads as a missing one";
        EXPECT_EQ (second->getValue(), second->getDefaultValue()) << text;
    }
}

} // namespace VardexAudioProcessorStateLoadTests
