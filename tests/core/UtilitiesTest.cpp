/*
 * Tests small shared helpers: the dry/wet gain law, the handling of stored paths and, on Linux,
 * the count of usable cores. The first two run fixed inputs against expected results. The core
 * test reads the process's affinity mask, then pins short-lived threads to parts of it.
 */
#include <gtest/gtest.h>
#include "core/Utilities.h"

TEST (Utilities, DryWetMixIsLinearAndFullAtTheMiddle)
{
    // dry and wet are the expected gains, min(1, 2 * (1 - mix)) and min(1, 2 * mix). A mix of 0.25
    // leaves dry at 1 and gives wet 0.5.
    struct Case { float mix, dry, wet; };
    const Case cases[] = {
        { 0.0f, 1.0f, 0.0f },
        { 0.25f, 1.0f, 0.5f },
        { 0.5f, 1.0f, 1.0f },
        { 0.75f, 0.5f, 1.0f },
        { 1.0f, 0.0f, 1.0f },
        { 1.7f, 0.0f, 1.0f },  // clamped to 1
        { -0.2f, 1.0f, 0.0f }, // clamped to 0
    };

    for (auto& c : cases)
    {
        // Set anew for each case because applyDryWetMix scales both in place.
        float dry = 0.8f, wet = 0.6f;
        calvet::applyDryWetMix (dry, wet, c.mix);
        EXPECT_FLOAT_EQ (dry, 0.8f * c.dry) << c.mix;
        EXPECT_FLOAT_EQ (wet, 0.6f * c.wet) << c.mix;
    }
}

TEST (Utilities, StoredPathsKeepBackslashesAndSplitBelowTheirFolder)
{
    // The result uses backslashes even where the platform's own separator is a slash.
    EXPECT_EQ (calvet::toNativeSeparators ("a/b\\c/d"), "a\\b\\c\\d");
    EXPECT_EQ (calvet::toNativeSeparators ("Factory\\Basic.wt"), "Factory\\Basic.wt");

    EXPECT_EQ (calvet::pathBelowFolder ("C:\\x", "C:\\x\\y\\z.wav"), "y\\z.wav");
    EXPECT_EQ (calvet::pathBelowFolder ("C:\\x", "C:\\x\\"), "");
    // A path shorter than the folder gives an empty string.
    EXPECT_EQ (calvet::pathBelowFolder ("C:\\xy", "C:\\x"), "");
    // Characters, not bytes.
    EXPECT_EQ (calvet::pathBelowFolder (juce::CharPointer_UTF8 ("/h\xc3\xa9"), juce::CharPointer_UTF8 ("/h\xc3\xa9/\xc3\xa9t\xc3\xa9.wav")),
               juce::String (juce::CharPointer_UTF8 ("\xc3\xa9t\xc3\xa9.wav")));
}

#if JUCE_LINUX
 #include <sched.h>
 #include <thread>

// A process pinned to some cores (taskset, a host's own pinning) must not start a helper
// thread per core of the machine.
TEST (Utilities, UsableCoresFollowTheAffinityMask)
{
    cpu_set_t allowed;
    CPU_ZERO (&allowed);
    ASSERT_EQ (sched_getaffinity (0, sizeof (allowed), &allowed), 0);
    std::vector<size_t> cpus;
    for (size_t cpu = 0; cpu < (size_t) CPU_SETSIZE; ++cpu)
        if (CPU_ISSET (cpu, &allowed))
            cpus.push_back (cpu);
    ASSERT_FALSE (cpus.empty());

    EXPECT_EQ (calvet::usableCores(), std::min ((int) cpus.size(), (int) std::thread::hardware_concurrency()));

    for (size_t pinned : { (size_t) 1, (size_t) 2, (size_t) 3 })
    {
        if (pinned > cpus.size())
            break;
        SCOPED_TRACE (testing::Message() << pinned << " cores");
        // Stays 0 if the mask cannot be set, which then fails the check below.
        int seen = 0;
        // A thread of its own, so the test program's threads keep their mask.
        std::thread probe ([&]
        {
            cpu_set_t mask;
            CPU_ZERO (&mask);
            // Cores come from the allowed list, whose numbers need not start at 0: with 4, 5 and 6
            // allowed, pinning two takes 4 and 5.
            for (size_t k = 0; k < pinned; ++k)
                CPU_SET (cpus[k], &mask);
            if (sched_setaffinity (0, sizeof (mask), &mask) == 0)
                seen = calvet::usableCores();
        });
        // The thread writes seen by reference, so it must have ended before seen is read.
        probe.join();
        EXPECT_EQ (seen, (int) pinned);
    }
}
#endif
