// Wavetable folders and frame files from elsewhere: a frame whose audio chunk claims more
// than the file holds, folders of more frames than a table takes, memory running out.
#include <gtest/gtest.h>
#include "engine/wavetable/MultiBandlimitedWavetable.h"
#include "core/InputLimits.h"
#include "support/TestEnvironment.h"
#include "support/SanitizerAllocator.h"
#include "WaveFileFixtures.h"
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace calvet;

namespace
{
/** The 2048-sample square as a 4096-sample band-limited frame plays it. */
const BandlimitedWavetable& squareFrame()
{
    // The lambda runs on the first call alone; later calls share the finished frame, so the tables
    // are not built again for each comparison.
    static const auto square = []
    {
        auto wave = std::make_unique<BandlimitedWavetable> (4096, BandlimitedWavetable::numBandlimitedTables);
        float samples[Wavetable::fallbackLength];
        Wavetable::fillFallbackSquare (samples);
        wave->setData (samples, Wavetable::fallbackLength);
        return wave;
    }();
    return *square;
}

bool playsSquare (Wavetable* frame)
{
    const auto& square = squareFrame();
    // Compares the 4096 samples and the one value stored after them. A null frame counts as not
    // playing the square.
    return frame != nullptr && std::equal (square.getData(), square.getData() + 4097, frame->getData());
}

/** Where a WAV file's audio starts; its "data" chunk's little-endian length is rewritten
    unless bytes is 0. */
size_t claimAudioBytes (juce::MemoryBlock& data, juce::uint32 bytes)
{
    auto* raw = static_cast<char*> (data.getData());
    // The search starts behind the 12 bytes of the RIFF header and moves byte by byte, so chunks
    // in front of the audio need no parsing. The bound keeps the chunk's name and length inside
    // the block.
    for (size_t i = 12; i + 8 <= data.getSize(); ++i)
        if (std::memcmp (raw + i, "data", 4) == 0)
        {
            // With bytes at 0 the loop writes nothing, but the start is still returned. The lowest
            // byte goes first: 4096 is written as 00 10 00 00.
            for (int b = 0; bytes != 0 && b < 4; ++b)
                raw[i + 4 + (size_t) b] = (char) ((bytes >> (8 * b)) & 0xff);
            return i + 8;
        }
    // An ASSERT macro returns without a value and would not compile in this function, so the
    // failure is added and 0 returned.
    ADD_FAILURE() << "no data chunk";
    return 0;
}

/** This process's private writable memory in bytes (VmData), which RLIMIT_DATA caps. */
size_t dataInUse()
{
    // Stays 0 if the file cannot be opened or has no such line.
    size_t kilobytes = 0;
    if (auto* f = std::fopen ("/proc/self/status", "r"))
    {
        char line[256];
        while (std::fgets (line, sizeof (line), f) != nullptr)
            if (std::sscanf (line, "VmData: %zu kB", &kilobytes) == 1)
                break;
        std::fclose (f);
    }
    return kilobytes * 1024;
}
} // namespace

TEST (HostileWavetableFiles, AFrameWhoseAudioChunkRunsPastTheFilePlaysTheSquareWave)
{
    const auto expansions = vardextest::makeTemporaryFolder ("Expansions");
    const auto folder = expansions.getChildFile ("Pack/Wavetables/Short.wt");

    struct Case
    {
        const char* name;
        int frames;              // written
        juce::uint32 claimBytes; // 0: the header is left as written
        int keepAudioBytes;      // -1: the whole file is kept
        bool square;
    };
    // The names start with numbers so that the folder's natural order matches this array; the
    // frame check below pairs getFrame (i) with cases[i]. In case 3 the file holds 2048 bytes of
    // audio but claims 4096, and in case 5 it holds 4095 of 4096.
    const Case cases[] = {
        { "1 intact", 2048, 0, -1, false },
        { "2 cut after 1000 of 2048 frames", 2048, 0, 1000 * 2, true },
        { "3 1024 frames claiming 2048", 1024, 2048 * 2, -1, true },
        { "4 claiming 4 GB", 2048, 0xfffffff0u, -1, true },
        { "5 cut by one byte", 2048, 0, 2048 * 2 - 1, true },
    };

    for (const auto& c : cases)
    {
        const auto file = folder.getChildFile (juce::String (c.name) + ".wav");
        ASSERT_TRUE (vardextest::writeWave (file, vardextest::sineCycle (c.frames, 3), 16));
        juce::MemoryBlock data;
        ASSERT_TRUE (file.loadFileAsData (data));
        const auto audioStart = claimAudioBytes (data, c.claimBytes);
        // The cuts below count from the start of the audio, which works only if nothing follows
        // that chunk. Each 16-bit sample takes 2 bytes.
        ASSERT_EQ (data.getSize(), audioStart + (size_t) c.frames * 2) << "the audio chunk ends the file";
        if (c.keepAudioBytes >= 0)
            data.setSize (audioStart + (size_t) c.keepAudioBytes);
        ASSERT_TRUE (file.replaceWithData (data.getData(), data.getSize()));

        // A single-cycle wave (an LFO shape) reads the same way.
        BandlimitedWavetable shape ("l1Wa", 4096, BandlimitedWavetable::numBandlimitedTables);
        shape.setFolder (expansions.getFullPathName());
        shape.loadFromFile (file);
        EXPECT_EQ (playsSquare (&shape), c.square) << c.name;
    }

    for (bool async : { false, true })
    {
        MultiBandlimitedWavetable table ("o1Tab");
        table.setFolder (expansions.getFullPathName());
        table.loadFromFile (folder, async);
        // A background load needs the message loop to run before it counts as finished. The wait
        // ends after at most 200 rounds of 20 ms, about 4 seconds.
        for (int i = 0; i < 200 && table.isLoading(); ++i)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
        // A damaged file keeps its place as a frame that plays the square; dropping it would shift
        // the frames behind it.
        ASSERT_EQ (table.getNumFrames(), (int) std::size (cases));
        for (int i = 0; i < (int) std::size (cases); ++i)
            EXPECT_EQ (playsSquare (table.getFrame (i)), cases[i].square) << cases[i].name << (async ? " (background)" : "");
    }
}

TEST (HostileWavetableFiles, AFolderOfMoreFramesThanATableTakesLoadsTheFirstInNaturalOrder)
{
    const auto expansions = vardextest::makeTemporaryFolder ("Expansions");
    const auto folder = expansions.getChildFile ("Pack/Wavetables/Many.wt");
    ASSERT_TRUE (folder.createDirectory());

    // Cheap frames: one small 8-bit cycle, the same in every file (equal frames share their
    // tables), written from the last name to the first.
    constexpr int limit = inputlimits::maxWavetableFrames;
    const int files = limit + 100;
    juce::MemoryBlock frame;
    {
        const auto first = folder.getChildFile ("template.tmp");
        ASSERT_TRUE (vardextest::writeWave (first, vardextest::sineCycle (1024), 8));
        ASSERT_TRUE (first.loadFileAsData (frame));
        // The template must be gone before the table reads the folder, which should hold nothing
        // but the numbered frames.
        first.deleteFile();
    }
    for (int i = files; i >= 1; --i)
        ASSERT_TRUE (folder.getChildFile (juce::String (i) + ".wav").replaceWithData (frame.getData(), frame.getSize()));

    for (bool async : { false, true })
    {
        MultiBandlimitedWavetable table ("o1Tab");
        table.setFolder (expansions.getFullPathName());
        const auto started = juce::Time::getMillisecondCounterHiRes();
        table.loadFromFile (folder, async);
        for (int i = 0; i < 1000 && table.isLoading(); ++i)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
        ASSERT_FALSE (table.isLoading());

        EXPECT_EQ (table.getNumFrames(), limit) << async;
        const auto names = table.getNames();
        ASSERT_EQ (names.size(), limit);
        EXPECT_EQ (names[0], "1");
        // Plain text order would put "10" right after "1"; natural order puts it tenth, at index
        // 9.
        EXPECT_EQ (names[9], "10");
        // The 100 files beyond the limit are the ones with the highest numbers, so the last name
        // kept equals the limit.
        EXPECT_EQ (names[limit - 1], juce::String (limit));
        EXPECT_EQ (table.getDisplayName(), "Many");
        EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - started, 20000.0);
    }
}

TEST (HostileWavetableFiles, RunningOutOfMemoryKeepsTheFramesAndMarksTheTableMissing)
{
    if (VARDEX_SANITIZER_ALLOCATOR)
        GTEST_SKIP() << "a sanitizer's allocator does not report running out of memory";

    const auto expansions = vardextest::makeTemporaryFolder ("Expansions");
    const auto small = expansions.getChildFile ("Pack/Wavetables/Small.wt");
    const auto big = expansions.getChildFile ("Pack/Wavetables/Big.wt");
    for (int h = 1; h <= 2; ++h)
        ASSERT_TRUE (vardextest::writeWave (small.getChildFile (juce::String (h) + ".wav"), vardextest::sineCycle (1024, h), 8));
    // 300 distinct frames: about 240 MB of tables, far more than the child below may take.
    for (int h = 1; h <= 300; ++h)
        ASSERT_TRUE (vardextest::writeWave (big.getChildFile (juce::String (h) + ".wav"), vardextest::sineCycle (1024, h), 8));

    // In a child process whose writable memory is capped, so that only this load runs short.
    const pid_t child = fork();
    ASSERT_GE (child, 0);
    // The child reports through its exit code, since a test failure recorded in it would not reach
    // the parent. 10 and 11 mean the setup failed, 12 a load that did not finish, 13 changed
    // frames and 14 a wrong name.
    if (child == 0)
    {
        int code = 0;
        {
            // Lives in an inner block so that it is destroyed before _exit, which runs no
            // destructors.
            MultiBandlimitedWavetable table ("o1Tab");
            table.setFolder (expansions.getFullPathName());
            table.loadFromFile (small, false);
            if (table.getNumFrames() != 2)
                _exit (10);
            // Comparing this address later shows that the old frame itself was kept, not replaced
            // by an equal one.
            const auto* before = table.getFrame (1)->getData();

            // The cap is what the process uses now plus 96 MB: room for ordinary work, but less
            // than half of what the big folder needs.
            const rlimit cap { dataInUse() + (size_t) 96 * 1024 * 1024, RLIM_INFINITY };
            if (setrlimit (RLIMIT_DATA, &cap) != 0)
                _exit (11);

            for (bool async : { false, true })
            {
                // Put back before each pass, so that the second pass has to set the "-MISSING"
                // name itself.
                table.setDisplayName ("Small");
                table.loadFromFile (big, async);
                for (int i = 0; i < 3000 && table.isLoading(); ++i)
                    juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
                // The loop goes on after a failure; a code from the first pass stays unless the
                // second one fails as well.
                if (table.isLoading())
                    code = 12;
                else if (table.getNumFrames() != 2 || table.getFrame (1)->getData() != before)
                {
                    std::fprintf (stderr, "async %d: %d frames, %s\n", (int) async, table.getNumFrames(), table.getDisplayName().toRawUTF8());
                    code = 13;
                }
                else if (table.getDisplayName() != "Big-MISSING")
                    code = 14;
            }
        }
        // Returning instead would let the child carry on as a second test runner with the
        // remaining tests.
        _exit (code);
    }

    int status = 0;
    ASSERT_EQ (waitpid (child, &status, 0), child);
    // Tells a child that ended by itself from one killed by a signal, as an abort on failed
    // allocation would be; the exit code is meaningful only in the first case.
    ASSERT_TRUE (WIFEXITED (status)) << "the load ended the process (signal " << (WIFSIGNALED (status) ? WTERMSIG (status) : 0) << ")";
    EXPECT_EQ (WEXITSTATUS (status), 0);
}
