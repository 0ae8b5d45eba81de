#include "engine/samples/SampleSource.h"
#include "support/AllocationCounter.h"
#include "support/AudioFixtures.h"
#include "support/HostileFiles.h"
#include "support/TestEnvironment.h"
#include "support/ThreadStartRefusal.h"
#include <gtest/gtest.h>
#include <cstring>
#include <functional>
#include <new>
#include <stdexcept>

namespace SampleSourceTests
{

using vardextest::fixtureValue;
using vardextest::writeSampleFile;

namespace
{
juce::StringPairArray loopMetadata (int start, int end)
{
    juce::StringPairArray m;
    m.set ("NumSampleLoops", "1");
    m.set ("Loop0Type", "0");
    m.set ("Loop0Start", juce::String (start));
    m.set ("Loop0End", juce::String (end));
    return m;
}

/** A sample that plays (500 frames), another to load (700 frames) and an instrument of one
    zone, with the two background loads of them: the fixture of the failed-load cases. */
struct FailedLoadFixture
{
    explicit FailedLoadFixture (const char* name) : folder (vardextest::makeTemporaryFolder (name))
    {
        EXPECT_TRUE (writeSampleFile (good, 1, 500, 44100.0));
        EXPECT_TRUE (writeSampleFile (other, 2, 700, 44100.0));
        EXPECT_TRUE (instrument.createDirectory());
        EXPECT_TRUE (writeSampleFile (instrument.getChildFile ("1.calvetx"), 2, 900, 44100.0));
    }

    struct Case { const char* what; bool instrument; std::function<void (SampleSource&)> load; };
    std::vector<Case> cases() const
    {
        return { { "a sample", false, [this] (SampleSource& s) { s.loadSample (other.getFullPathName(), true); } },
                 { "an instrument", true, [this] (SampleSource& s) { s.loadMultiSample (instrument.getFullPathName(), {}); } } };
    }

    /** After the failed load: the same request loads. */
    static void expectTheNextRequestLoads (const Case& c, SampleSource& source, vardextest::StubProcessor& processor)
    {
        c.load (source);
        ASSERT_TRUE (source.waitForLoads (-1));
        EXPECT_FALSE (processor.isSuspended());
        EXPECT_FALSE (source.loading.load());
        EXPECT_EQ (source.multiSample.load(), c.instrument);
        if (c.instrument)
            EXPECT_EQ (source.zones.size(), 1);
        else
            EXPECT_EQ (source.length, 700);
    }

    juce::File folder;
    juce::File good = folder.getChildFile ("good.wav");
    juce::File other = folder.getChildFile ("other.calvetx");
    juce::File instrument = folder.getChildFile ("instrument");
};
} // namespace

TEST (SampleSource, LoadsEveryFormatIntoTwoChannels)
{
    auto folder = vardextest::makeTemporaryFolder ("formats");
    struct Case { const char* name; int channels; double rate; };
    const Case cases[] = {
        { "mono.wav", 1, 44100.0 },
        { "stereo.calvet", 2, 48000.0 },
        { "stereo.aiff", 2, 22050.0 },
        { "mono.calvetx", 1, 32000.0 },
    };

    for (const auto& c : cases)
    {
        auto file = folder.getChildFile (c.name);
        ASSERT_TRUE (writeSampleFile (file, c.channels, 3000, c.rate)) << c.name;

        SampleSource source;
        source.loadSample (file.getFullPathName(), false);
        ASSERT_NE (source.sample, nullptr) << c.name;
        EXPECT_EQ (source.sample->getNumChannels(), 2);
        EXPECT_EQ (source.length, 3000) << c.name;
        EXPECT_DOUBLE_EQ (source.sampleRate, c.rate);
        EXPECT_EQ (source.loopStart, 0);
        EXPECT_EQ (source.loopEnd, 2999);
        EXPECT_FALSE (source.loading.load());
        for (int f : { 0, 1, 1234, 2999 })
        {
            EXPECT_FLOAT_EQ (source.sample->getSample (0, f), fixtureValue (0, f)) << c.name << " " << f;
            EXPECT_FLOAT_EQ (source.sample->getSample (1, f), fixtureValue (c.channels == 1 ? 0 : 1, f)) << c.name;
        }
    }
}

TEST (SampleSource, LoopPointsFromMetadataAreClampedIntoTheSample)
{
    auto folder = vardextest::makeTemporaryFolder ("loops");
    struct Case { int start, end, expectedStart, expectedEnd; };
    const Case cases[] = {
        { 1000, 5000, 1000, 5000 },
        { 1000, 999999, 1000, 7999 },  // end past the data: clamped
        { 6000, 100, 0, 7999 },        // reversed: the whole sample
        { 9000, 9500, 0, 7999 },       // outside the sample: the whole sample
        { 3000, 3000, 0, 7999 },       // empty loop: the whole sample
    };

    for (const auto& c : cases)
    {
        auto file = folder.getChildFile ("loop.wav");
        ASSERT_TRUE (writeSampleFile (file, 1, 8000, 44100.0, loopMetadata (c.start, c.end)));
        SampleSource source;
        source.loadSample (file.getFullPathName(), false);
        EXPECT_EQ (source.loopStart, c.expectedStart) << c.start << ".." << c.end;
        EXPECT_EQ (source.loopEnd, c.expectedEnd) << c.start << ".." << c.end;
    }

    EXPECT_EQ (SampleSource::clampLoop (100, -5, 50, true, true), juce::Range<int> (0, 99));
    EXPECT_EQ (SampleSource::clampLoop (100, 10, 0, true, false), juce::Range<int> (10, 99));
}

TEST (SampleSource, PlaysAtMostSixtySeconds)
{
    auto file = vardextest::makeTemporaryFolder ("long").getChildFile ("long.wav");
    ASSERT_TRUE (writeSampleFile (file, 1, 8000 * 61, 8000.0));
    SampleSource source;
    source.loadSample (file.getFullPathName(), false);
    EXPECT_EQ (source.length, 8000 * 60);
    EXPECT_EQ (source.loopEnd, 8000 * 60 - 1);
}

TEST (SampleSource, BackgroundLoadsSuspendAndAlwaysResume)
{
    auto folder = vardextest::makeTemporaryFolder ("background");
    auto good = folder.getChildFile ("good.wav");
    auto other = folder.getChildFile ("other.aiff");
    auto corrupt = folder.getChildFile ("corrupt.wav");
    auto unknown = folder.getChildFile ("text.mp3");
    ASSERT_TRUE (writeSampleFile (good, 1, 500, 44100.0));
    ASSERT_TRUE (writeSampleFile (other, 2, 700, 44100.0));
    corrupt.replaceWithText ("RIFF not really a wave file");
    unknown.replaceWithText ("ID3");

    vardextest::StubProcessor processor;
    SampleSource source;
    source.setProcessor (&processor);

    {
        // While the audio callback runs, the job cannot swap its sample in.
        const juce::ScopedLock sl (processor.getCallbackLock());
        source.loadSample (good.getFullPathName(), true);
        juce::Thread::sleep (20);
        EXPECT_TRUE (processor.isSuspended());
        EXPECT_EQ (source.sample, nullptr);
    }
    ASSERT_TRUE (source.waitForLoads (5000));
    EXPECT_FALSE (processor.isSuspended());
    EXPECT_EQ (source.length, 500);

    // Unreadable files keep the previous sample, clear the flag and resume.
    for (auto bad : { corrupt, unknown })
    {
        source.loadSample (bad.getFullPathName(), true);
        ASSERT_TRUE (source.waitForLoads (5000));
        EXPECT_FALSE (processor.isSuspended()) << bad.getFileName();
        EXPECT_FALSE (source.loading.load());
        ASSERT_NE (source.sample, nullptr);
        EXPECT_EQ (source.length, 500);
    }

    // A missing path changes nothing and does not suspend.
    source.loadSample (folder.getChildFile ("missing.wav").getFullPathName(), true);
    EXPECT_FALSE (processor.isSuspended());
    EXPECT_EQ (source.length, 500);

    // Requests in quick succession: the newest one is what plays.
    for (int i = 0; i < 5; ++i)
    {
        source.loadSample (good.getFullPathName(), true);
        source.loadSample (other.getFullPathName(), true);
    }
    ASSERT_TRUE (source.waitForLoads (5000));
    EXPECT_FALSE (processor.isSuspended());
    EXPECT_EQ (source.length, 700);
    EXPECT_EQ (source.path, other.getFullPathName());

    // A request that must leave nothing playing when its file cannot be read (a restored
    // state's own sample) lets go of the sample, or of an instrument's zones, live and offline.
    const auto instrument = folder.getChildFile ("instrument");
    ASSERT_TRUE (instrument.createDirectory());
    ASSERT_TRUE (writeSampleFile (instrument.getChildFile ("1.calvetx"), 1, 300, 44100.0));
    for (const bool async : { true, false })
    {
        for (const bool instrumentPlays : { false, true })
        {
            SCOPED_TRACE (juce::String (async ? "live" : "offline") + (instrumentPlays ? ", an instrument" : ", a sample"));
            if (instrumentPlays)
                source.loadMultiSample (instrument.getFullPathName(), {});
            else
                source.loadSample (good.getFullPathName(), false);
            ASSERT_TRUE (source.waitForLoads (5000));
            ASSERT_EQ (source.multiSample.load(), instrumentPlays);
            ASSERT_EQ (source.sample == nullptr, instrumentPlays);

            source.loadSample (corrupt.getFullPathName(), async, SampleSource::IfUnreadable::playNothing);
            ASSERT_TRUE (source.waitForLoads (5000));
            EXPECT_EQ (source.sample, nullptr);
            EXPECT_TRUE (source.zones.isEmpty());
            EXPECT_FALSE (source.multiSample.load());
            EXPECT_FALSE (source.loading.load());
            EXPECT_FALSE (processor.isSuspended());
        }
    }
}

// A load whose work throws (memory running out while it decodes, say) ends as an unreadable
// file does: the previous content plays on, the source is not left loading and the owner's
// processing is released. Before, the exception left the pool's thread and ended the process.
TEST (SampleSource, ALoadThatThrowsEndsAsAFailedLoadAndTheSourceLoadsOnAfterIt)
{
    const FailedLoadFixture files ("throwing");

    // An instrument request lets go of the single sample at once, so a failed instrument
    // leaves no sound, as one whose zones are all unreadable does.
    for (const auto& c : files.cases())
    {
        for (const bool outOfMemory : { true, false })
        {
            SCOPED_TRACE (juce::String (c.what) + (outOfMemory ? ", out of memory" : ", another exception"));
            vardextest::StubProcessor processor;
            SampleSource source;
            source.setProcessor (&processor);
            source.loadSample (files.good.getFullPathName(), false);
            ASSERT_EQ (source.length, 500);

            SampleSource::setDecodeStepHook ([outOfMemory] (const std::function<bool()>&)
            {
                if (outOfMemory)
                    throw std::bad_alloc();
                throw std::runtime_error ("decoder failed");
            });
            c.load (source);
            const bool ended = source.waitForLoads (-1);
            SampleSource::setDecodeStepHook ({});
            ASSERT_TRUE (ended);

            EXPECT_FALSE (source.loading.load());
            EXPECT_FALSE (processor.isSuspended());
            EXPECT_EQ (source.progress.load(), 1.0f);
            // Running out of memory inside a decode is an unreadable file (a zone without
            // audio); anything else ends the whole load.
            for (auto* zone : source.zones)
                EXPECT_EQ (zone->sample, nullptr);
            if (! c.instrument)
            {
                ASSERT_NE (source.sample, nullptr);
                EXPECT_EQ (source.length, 500);
            }

            // The pool goes on: the same request without the fault loads.
            FailedLoadFixture::expectTheNextRequestLoads (c, source, processor);
        }
    }
}

// A load that no thread can take (the system has none to give, or memory runs short) ends at
// once as an unreadable file does: the owner's processing is released, the sample playing
// stays, and the next request loads. Before, processing stayed held (the audio silent)
// until a later request happened to come.
TEST (SampleSource, ALoadNoThreadCanTakeEndsAtOnceAndTheNextOneLoads)
{
    const FailedLoadFixture files ("threadless");

    using Failure = vardextest::ThreadStartRefusal::Failure;
    for (const auto& c : files.cases())
    {
        for (const auto failure : { Failure::refused, Failure::outOfMemory })
        {
            SCOPED_TRACE (juce::String (c.what) + (failure == Failure::refused ? ", start refused" : ", out of memory"));
            vardextest::StubProcessor processor;
            SampleSource source;
            source.setProcessor (&processor);
            source.loadSample (files.good.getFullPathName(), false);
            ASSERT_EQ (source.length, 500);
            {
                vardextest::ThreadStartRefusal refusal (failure);
                c.load (source);
                EXPECT_EQ (refusal.failures(), 1);
            }
            EXPECT_FALSE (processor.isSuspended());
            EXPECT_FALSE (source.loading.load());
            EXPECT_EQ (source.progress.load(), 1.0f);
            EXPECT_TRUE (source.waitForLoads (0));
            if (! c.instrument)
            {
                ASSERT_NE (source.sample, nullptr);
                EXPECT_EQ (source.length, 500);
            }

            FailedLoadFixture::expectTheNextRequestLoads (c, source, processor);
        }
    }
}

TEST (SampleSource, ClearFreesEverythingAndNeverWaitsOnTheCallbackLock)
{
    auto folder = vardextest::makeTemporaryFolder ("clear");
    auto big = folder.getChildFile ("big.calvetx");
    ASSERT_TRUE (writeSampleFile (big, 2, 44100 * 20, 44100.0));

    vardextest::StubProcessor processor;
    SampleSource source;
    source.setProcessor (&processor);

    // A state restore holds the callback lock while it clears a running load.
    source.loadSample (big.getFullPathName(), true);
    juce::Thread::sleep (5);
    {
        const juce::ScopedLock sl (processor.getCallbackLock());
        const auto start = juce::Time::getMillisecondCounter();
        source.clear();
        EXPECT_LT (juce::Time::getMillisecondCounter() - start, 3000u);
    }

    EXPECT_EQ (source.sample, nullptr);
    EXPECT_TRUE (source.zones.isEmpty());
    EXPECT_FALSE (processor.isSuspended());
    EXPECT_FALSE (source.loading.load());

    // A later load works again on a new pool.
    source.loadSample (big.getFullPathName(), true);
    ASSERT_TRUE (source.waitForLoads (10000));
    EXPECT_EQ (source.length, 44100 * 20);
    EXPECT_FALSE (processor.isSuspended());
}

TEST (SampleSource, InstrumentZonesFollowNumberedFileNames)
{
    auto folder = vardextest::makeTemporaryFolder ("instrument");
    // Written out of order, with a name without a number and an ignored format.
    const char* names[] = { "3 High.calvetx", "1 Low.calvetx", "2 Mid.calvet", "notes.wav" };
    int frames = 100;
    for (auto* name : names)
        ASSERT_TRUE (writeSampleFile (folder.getChildFile (name), 1, frames += 100, 44100.0));

    vardextest::StubProcessor processor;
    SampleSource source;
    source.setProcessor (&processor);
    source.loadMultiSample (folder.getFullPathName(), { 36, 12, 0 });
    ASSERT_TRUE (source.waitForLoads (5000));
    EXPECT_FALSE (processor.isSuspended());
    ASSERT_TRUE (source.multiSample.load());
    ASSERT_EQ (source.zones.size(), 3);
    EXPECT_EQ (source.sample, nullptr);
    EXPECT_FLOAT_EQ (source.progress.load(), 1.0f);

    const double roots[] = { 36, 48, 60 };
    const int lengths[] = { 300, 400, 200 };
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_DOUBLE_EQ (source.zones[i]->rootNote, roots[i]);
        EXPECT_EQ (source.zones[i]->length, lengths[i]);
    }

    struct Pick { int note, zone; };
    for (auto pick : { Pick { 30, 0 }, Pick { 47, 0 }, Pick { 55, 1 }, Pick { 60, 2 }, Pick { 100, 2 } })
        EXPECT_EQ (source.getZone (pick.note), source.zones[pick.zone]) << pick.note;

    // An instrument without a range still maps every note, one key per zone.
    source.loadMultiSample (folder.getFullPathName(), { 60, 0, 0 });
    ASSERT_TRUE (source.waitForLoads (5000));
    EXPECT_EQ (source.notesPerZone, 1);
    EXPECT_EQ (source.getZone (61), source.zones[1]);
    EXPECT_EQ (source.getZone (10), source.zones[0]);

    // A folder without instrument files leaves the source silent and processing running.
    auto empty = vardextest::makeTemporaryFolder ("emptyInstrument");
    source.loadMultiSample (empty.getFullPathName(), { 36, 12, 0 });
    ASSERT_TRUE (source.waitForLoads (5000));
    EXPECT_FALSE (source.multiSample.load());
    EXPECT_EQ (source.sample, nullptr);
    EXPECT_FALSE (processor.isSuspended());
}

TEST (SampleSource, ZoneNumbers)
{
    struct Case { const char* name; int number; };
    for (auto c : { Case { "12 Piano.calvetx", 12 }, Case { "Piano.calvetx", 0 }, Case { "007.calvet", 7 },
                     Case { "99999999999999.calvet", 1 << 20 } })
        EXPECT_EQ (SampleSource::zoneNumberOf (juce::File ("/tmp").getChildFile (c.name)), c.number) << c.name;
}

namespace
{
/** Offset of the first occurrence of a four-letter chunk ID, or -1. */
int findChunk (const juce::MemoryBlock& data, const char* id)
{
    auto* bytes = static_cast<const char*> (data.getData());
    for (size_t i = 0; i + 4 <= data.getSize(); ++i)
        if (std::memcmp (bytes + i, id, 4) == 0)
            return (int) i;
    return -1;
}

void putBigEndian (juce::MemoryBlock& data, int offset, juce::uint32 value)
{
    for (int i = 0; i < 4; ++i)
        data[(size_t) (offset + i)] = (char) (value >> (24 - 8 * i));
}

/** Sets the 36-bit sample count of a FLAC stream's STREAMINFO block (from byte 21). */
void setStreamTotalSamples (juce::MemoryBlock& data, juce::uint64 total)
{
    data[21] = (char) ((data[21] & 0xf0) | (int) ((total >> 32) & 0x0f));
    putBigEndian (data, 22, (juce::uint32) total);
}
} // namespace

TEST (SampleSource, HeadersClaimingMoreAudioThanTheFileHoldsGetNoRoomForIt)
{
    auto folder = vardextest::makeTemporaryFolder ("claims");
    constexpr int threeSeconds = 3 * 48000;

    auto claim = [] (juce::uint64 total) { return [total] (juce::MemoryBlock& data) { setStreamTotalSamples (data, total); }; };
    // A header claiming a minute at the highest rate a FLAC header can state, eight channels,
    // followed by bytes that hold no frame (no 0xff, so no frame sync): what the fuzzer found.
    auto minuteAtOneMegahertz = [] (juce::MemoryBlock& data)
    {
        data.setSize (42);
        data[4] = (char) 0x80; // STREAMINFO is the last metadata block
        data[18] = (char) 0xff;
        data[19] = (char) 0xff;
        data[20] = (char) 0xfe; // rate 1048575 Hz, 8 channels
        data[21] = (char) 0xf0; // 16 bits
        setStreamTotalSamples (data, 0xfffffffffull);
        for (int i = 0; i < 200; ++i)
        {
            const auto letter = (char) ('a' + i % 26);
            data.append (&letter, 1);
        }
    };
    // Files of 16 frames whose audio chunk claims about 4 GB (the AIFF also 2^31 - 1 frames).
    auto wavClaim = [] (juce::MemoryBlock& data) { putBigEndian (data, findChunk (data, "data") + 4, 0xf0ffffff); }; // LE 0xfffffff0
    auto aiffClaim = [] (juce::MemoryBlock& data)
    {
        putBigEndian (data, findChunk (data, "COMM") + 10, 0x7fffffff);
        putBigEndian (data, findChunk (data, "SSND") + 4, 0xfffffff0);
    };

    struct Case
    {
        const char* what;
        const char* name;
        int channels, frames;
        double rate;
        std::function<void (juce::MemoryBlock&)> damage;
        int expectedLength; // 0: nothing loads; -1: at most the file's size in bytes
    };
    const Case cases[] = {
        { "intact stereo .calvetx", "a.calvetx", 2, threeSeconds, 48000.0, nullptr, threeSeconds },
        { "intact mono .calvetx", "b.calvetx", 1, threeSeconds, 48000.0, nullptr, threeSeconds },
        { "intact .wav", "c.wav", 2, threeSeconds, 48000.0, nullptr, threeSeconds },
        { "intact .aiff", "d.aiff", 1, threeSeconds, 48000.0, nullptr, threeSeconds },
        { ".calvetx claiming 2^36 - 1 frames", "e.calvetx", 2, threeSeconds, 48000.0, claim (0xfffffffffull), threeSeconds },
        { ".calvetx claiming 2^32 + 10 frames", "f.calvetx", 2, threeSeconds, 48000.0, claim ((1ull << 32) + 10), threeSeconds },
        { ".calvetx claiming a minute at 1 MHz", "g.calvetx", 1, 100, 48000.0, minuteAtOneMegahertz, 0 },
        { ".wav whose audio chunk claims 4 GB", "h.wav", 1, 16, 192000.0, wavClaim, -1 },
        { ".aiff whose audio chunk claims 4 GB", "i.aiff", 1, 16, 192000.0, aiffClaim, -1 },
    };

    for (const auto& c : cases)
    {
        auto file = folder.getChildFile (c.name);
        ASSERT_TRUE (writeSampleFile (file, c.channels, c.frames, c.rate)) << c.what;
        if (c.damage != nullptr)
        {
            juce::MemoryBlock data;
            ASSERT_TRUE (file.loadFileAsData (data));
            c.damage (data);
            ASSERT_TRUE (file.replaceWithData (data.getData(), data.getSize()));
        }

        SampleSource source;
        std::size_t largestRequest = 0;
        {
            vardextest::AllocationCounter counter;
            source.loadSample (file.getFullPathName(), false);
            largestRequest = counter.largestBytes();
        }

        if (c.expectedLength == 0)
        {
            EXPECT_EQ (source.sample, nullptr) << c.what;
        }
        else
        {
            ASSERT_NE (source.sample, nullptr) << c.what;
            EXPECT_EQ (source.sample->getNumSamples(), source.length) << c.what;
            EXPECT_EQ (source.loopEnd, source.length - 1) << c.what;
            if (c.expectedLength > 0)
                EXPECT_EQ (source.length, c.expectedLength) << c.what;
            else
                EXPECT_LE (source.length, file.getSize()) << c.what;
        }

        if (c.damage == nullptr || c.expectedLength == threeSeconds)
        {
            // Every written frame loads exactly, mono into both channels.
            ASSERT_NE (source.sample, nullptr) << c.what;
            int mismatches = 0;
            for (int ch = 0; ch < 2; ++ch)
                for (int f = 0; f < source.length; ++f)
                    mismatches += source.sample->getSample (ch, f) != fixtureValue (c.channels == 1 ? 0 : ch, f);
            EXPECT_EQ (mismatches, 0) << c.what;
        }
        else
        {
            // The file holds next to no audio, and the load asked for next to no memory.
            EXPECT_LT (largestRequest, (std::size_t) 1 << 20) << c.what;
        }
    }
}

TEST (SampleSource, NamedPipesAndDevicesAreSkippedWithoutWaiting)
{
    auto folder = vardextest::makeTemporaryFolder ("pipe-instrument");
    ASSERT_TRUE (writeSampleFile (folder.getChildFile ("1 Low.calvetx"), 1, 200, 44100.0));
    const auto pipe = folder.getChildFile ("2 Pipe.calvet");
    ASSERT_TRUE (vardextest::makeNamedPipe (pipe));
    ASSERT_TRUE (vardextest::makeEndlessDeviceLink (folder.getChildFile ("3 Zero.wav")));

    vardextest::StubProcessor processor;
    SampleSource source;
    source.setProcessor (&processor);

    // A sample that loaded keeps playing when the next choice is a pipe or a device.
    const auto kept = folder.getChildFile ("kept.wav");
    ASSERT_TRUE (writeSampleFile (kept, 1, 300, 44100.0));
    for (const auto& next : { pipe, folder.getChildFile ("3 Zero.wav") })
    {
        source.loadSample (kept.getFullPathName(), true);
        ASSERT_TRUE (source.waitForLoads (5000));
        ASSERT_TRUE (vardextest::finishesWithin (std::chrono::seconds (10), { pipe }, [&]
        {
            source.loadSample (next.getFullPathName(), true);
            source.waitForLoads (5000);
        })) << "the load waited on " << next.getFileName();
        ASSERT_NE (source.sample, nullptr);
        EXPECT_EQ (source.length, 300);
        EXPECT_FALSE (processor.isSuspended());
    }

    // An instrument's zones: only the regular file plays.
    bool finished = false;
    ASSERT_TRUE (vardextest::finishesWithin (std::chrono::seconds (10), { pipe }, [&]
    {
        source.loadMultiSample (folder.getFullPathName(), { 36, 12, 0 });
        finished = source.waitForLoads (5000);
    }));
    EXPECT_TRUE (finished);
    EXPECT_FALSE (processor.isSuspended());
    ASSERT_GE (source.zones.size(), 1);
    EXPECT_EQ (source.zones[0]->length, 200);
    for (int i = 1; i < source.zones.size(); ++i)
        EXPECT_TRUE (source.zones[i]->sample == nullptr || source.zones[i]->length == 0) << i;
}

} // namespace SampleSourceTests
