#include "effects/convolution/Convolver.h"
#include "tests/effects/EffectTestHelpers.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/ThreadStartRefusal.h"
#include <gtest/gtest.h>
#include <future>
#include <random>
#include <thread>

using namespace calvet;

namespace
{
std::vector<float> noise (int n, unsigned seed)
{
    std::mt19937 random (seed);
    std::uniform_real_distribution<float> d (-1.0f, 1.0f);
    std::vector<float> v ((size_t) n);
    for (auto& x : v)
        x = d (random);
    return v;
}

std::vector<float> directConvolution (const std::vector<float>& x, const std::vector<float>& h)
{
    std::vector<float> y (x.size(), 0.0f);
    for (size_t n = 0; n < x.size(); ++n)
    {
        double sum = 0.0;
        for (size_t k = 0; k < h.size() && k <= n; ++k)
            sum += (double) h[k] * x[n - k];
        y[n] = (float) sum;
    }
    return y;
}
} // namespace

TEST (Convolver, MatchesDirectConvolutionWithZeroLatencyForAnyBlockSize)
{
    // 20000 taps cover the small head partitions and the larger ones after them.
    auto h = noise (20000, 1);
    for (auto& v : h)
        v *= 0.01f;
    const auto x = noise (30000, 2);
    const auto expected = directConvolution (x, h);

    for (int blockSize : { 1, 7, 256, 1000, 1024, 4096, 8192 })
    {
        Convolver convolver;
        ASSERT_TRUE (convolver.init (1024, 441000, h.data(), h.size()));
        EXPECT_FALSE (convolver.hasBackgroundTail());

        std::vector<float> y = x;
        for (size_t start = 0; start < y.size(); start += (size_t) blockSize)
        {
            const int n = (int) juce::jmin ((size_t) blockSize, y.size() - start);
            convolver.process (y.data() + start, y.data() + start, n);
        }

        double worst = 0.0;
        for (size_t i = 0; i < y.size(); ++i)
            worst = juce::jmax (worst, (double) std::abs (y[i] - expected[i]));
        EXPECT_LT (worst, 2.0e-3) << "block size " << blockSize;
    }
}

TEST (Convolver, LongResponsesRunTheirTailOnTheBackgroundThread)
{
    // Longer than two tail blocks (2 x 524288): the part beyond is the thread's.
    const int length = 1048576 + 60000;
    std::vector<float> h ((size_t) length, 0.0f);
    const int marks[] = { 0, 3000, 524300, 1048575, 1048576, 1070000, length - 1 };
    for (int i = 0; i < (int) std::size (marks); ++i)
        h[(size_t) marks[i]] = 0.25f + 0.1f * (float) i;

    Convolver convolver;
    ASSERT_TRUE (convolver.init (1024, 441000, h.data(), h.size()));
    EXPECT_TRUE (convolver.hasBackgroundTail());

    std::vector<float> out ((size_t) length + 100, 0.0f);
    out[0] = 1.0f;
    for (size_t start = 0; start < out.size(); start += 4096)
        convolver.process (out.data() + start, out.data() + start, (int) juce::jmin ((size_t) 4096, out.size() - start));

    for (int i = 0; i < (int) std::size (marks); ++i)
        EXPECT_NEAR (out[(size_t) marks[i]], h[(size_t) marks[i]], 1.0e-3f) << "tap at " << marks[i];
    EXPECT_NEAR (out[(size_t) 1048577], 0.0f, 1.0e-3f);
}

// A convolver whose tail thread could not be started (the system had none to give, or memory
// ran short) computes each tail block where it is handed over, on the audio thread, without
// allocating. Before, the audio thread waited at the second hand-over for a thread that was
// not there, and the host with it. The render runs on a thread of its own that the test
// leaves behind if it never ends, so that a regression fails instead of hanging.
TEST (Convolver, WithoutItsTailThreadTheTailIsComputedInPlaceAndNothingWaits)
{
    const int length = 1048576 + 60000;
    std::vector<float> h ((size_t) length, 0.0f);
    const int marks[] = { 0, 3000, 524300, 1048575, 1048576, 1070000, length - 1 };
    for (int i = 0; i < (int) std::size (marks); ++i)
        h[(size_t) marks[i]] = 0.25f + 0.1f * (float) i;

    struct Render
    {
        std::unique_ptr<Convolver> convolver;
        std::vector<float> out;
        int allocations = 0;
        std::promise<void> ended;
    };

    using Failure = vardextest::ThreadStartRefusal::Failure;
    for (const auto failure : { Failure::refused, Failure::outOfMemory })
    {
        SCOPED_TRACE (failure == Failure::refused ? "start refused" : "out of memory");
        auto render = std::make_shared<Render>();
        {
            vardextest::ThreadStartRefusal refusal (failure);
            render->convolver = std::make_unique<Convolver>();
            EXPECT_EQ (refusal.failures(), 1);
        }
        ASSERT_TRUE (render->convolver->init (1024, 441000, h.data(), h.size()));
        ASSERT_TRUE (render->convolver->hasBackgroundTail());
        render->out.assign ((size_t) length + 100, 0.0f);
        render->out[0] = 1.0f;
        auto ended = render->ended.get_future();

        std::thread ([render]
        {
            auto& out = render->out;
            {
                vardextest::AllocationCounter counter;
                for (size_t start = 0; start < out.size(); start += 4096)
                    render->convolver->process (out.data() + start, out.data() + start,
                                                (int) juce::jmin ((size_t) 4096, out.size() - start));
                render->allocations = counter.count();
            }
            render->convolver.reset();
            render->ended.set_value();
        }).detach();

        ASSERT_EQ (ended.wait_for (std::chrono::minutes (2)), std::future_status::ready)
            << "the render waited for a tail thread that was never started";
        EXPECT_EQ (render->allocations, 0);
        for (int i = 0; i < (int) std::size (marks); ++i)
            EXPECT_NEAR (render->out[(size_t) marks[i]], h[(size_t) marks[i]], 1.0e-3f) << "tap at " << marks[i];
        EXPECT_NEAR (render->out[(size_t) 1048577], 0.0f, 1.0e-3f);
    }
}

TEST (Convolver, ResetAndDestructionWaitForARunningTailBlock)
{
    std::vector<float> h ((size_t) 1048576 + 4096, 0.001f);
    for (int round = 0; round < 2; ++round)
    {
        Convolver convolver;
        ASSERT_TRUE (convolver.init (1024, 441000, h.data(), h.size()));
        std::vector<float> block (4096, 0.5f);
        // One tail block is handed over after 524288 samples; stop right after it.
        for (int i = 0; i < 524288 / 4096; ++i)
            convolver.process (block.data(), block.data(), 4096);
        if (round == 0)
        {
            convolver.reset();
            EXPECT_FALSE (convolver.hasImpulseResponse());
            convolver.process (block.data(), block.data(), 4096);
            EXPECT_EQ (block[100], 0.0f);
        }
        // round 1: destroyed while the thread may still be working.
    }
}

TEST (Convolver, EmptyOrSilentResponsesLeaveItSilentAndProcessingNeverAllocates)
{
    Convolver convolver;
    std::vector<float> zeros (500, 0.0f);
    EXPECT_FALSE (convolver.init (1024, 441000, zeros.data(), zeros.size()));
    EXPECT_FALSE (convolver.init (1024, 441000, nullptr, 0));
    std::vector<float> block (256, 1.0f);
    convolver.process (block.data(), block.data(), 256);
    EXPECT_EQ (block[10], 0.0f);

    const auto h = noise (300000, 3);
    ASSERT_TRUE (convolver.init (1024, 441000, h.data(), h.size()));
    auto x = noise (256 * 188, 4);
    vardextest::AllocationCounter counter;
    for (size_t start = 0; start < x.size(); start += 256)
        convolver.process (x.data() + start, x.data() + start, 256);
    EXPECT_EQ (counter.count(), 0);
    EXPECT_TRUE (effecttest::allFinite (x.data(), (int) x.size()));
}

TEST (Convolver, LongPartitionsSpreadOverTheirBlockStayWithinRoundingOfTheExactResult)
{
    // 60000 taps reach well into the 8192-sample partitions, whose work is spread over
    // 64 calls; the result must stay within float rounding of the exact convolution,
    // whatever the call sizes (far below anything audible: under -100 dB of the signal).
    auto h = noise (60000, 5);
    for (size_t i = 0; i < h.size(); ++i)
        h[i] *= 0.01f * std::exp (-3.0f * (float) i / (float) h.size());
    const auto x = noise (90000, 6);
    const auto expected = directConvolution (x, h);

    double signal = 0.0;
    for (auto v : expected)
        signal += (double) v * v;
    const double rms = std::sqrt (signal / (double) expected.size());

    for (int blockSize : { 1, 100, 256, 8192 })
    {
        Convolver convolver;
        ASSERT_TRUE (convolver.init (1024, 441000, h.data(), h.size()));
        std::vector<float> y = x;
        for (size_t start = 0; start < y.size(); start += (size_t) blockSize)
            convolver.process (y.data() + start, y.data() + start, (int) juce::jmin ((size_t) blockSize, y.size() - start));

        double worst = 0.0;
        for (size_t i = 0; i < y.size(); ++i)
            worst = juce::jmax (worst, (double) std::abs (y[i] - expected[i]));
        EXPECT_LT (20.0 * std::log10 (worst / rms), -100.0) << "block size " << blockSize;
    }
}
