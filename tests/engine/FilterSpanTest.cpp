// The voice filters a span at a time: the state-variable stage over a span must give the
// samples of per-sample filtering, whatever moves the cutoff and the damping, and the
// vector tanh of the drive must stay within its stated error of tanh.
#include <gtest/gtest.h>
#include "engine/filters/StereoTptFilter.h"
#include "engine/filters/VectorTanh.h"

#include <cmath>
#include <limits>
#include <random>
#include <vector>

using calvet::StereoTptFilter;

// Two filters get the same settings and noise; one is driven a sample at a time, the other in
// spans of uneven length. All 24 combinations of mode, cascade and damping modulation are run.
TEST (StereoTptFilterSpan, MatchesPerSampleFilteringUnderEveryChange)
{
    // The fixed seed makes every run repeat the same noise, so a failure can be reproduced.
    std::mt19937 random (7);
    std::uniform_real_distribution<float> audio (-1.0f, 1.0f);

    for (int mode = 0; mode <= 5; ++mode)
        for (int cascade = 0; cascade <= 1; ++cascade)
            for (bool modulatedDamping : { false, true })
            {
                StereoTptFilter perSample, span;
                for (auto* stage : { &perSample, &span })
                {
                    stage->setSampleRate (48000.0);
                    stage->mode = mode;
                    stage->cascade = cascade;
                    stage->setResonanceFactor (0.4);
                    stage->setCutoff (1000.0);
                }

                const int count = 3000;
                std::vector<float> left (count), right (count);
                std::vector<double> hz (count), damping (count);
                for (int i = 0; i < count; ++i)
                {
                    left[(size_t) i] = audio (random);
                    right[(size_t) i] = audio (random);
                    // Held stretches, single-sample jumps, a sweep past the clamp, and a run
                    // that goes back to the previous value.
                    const int segment = i / 250;
                    // Twelve segments of 250 samples take turns: a held cutoff, a sweep from 20 Hz
                    // to about 57 kHz (far above half the sample rate), and a flip between 3000
                    // and 3000.5 on every sample.
                    hz[(size_t) i] = segment % 3 == 0 ? 500.0 + 37.0 * segment
                                   : segment % 3 == 1 ? 20.0 * std::pow (1.004, (double) (i % 250) * 8.0)
                                                      : (i % 2 == 0 ? 3000.0 : 3000.5);
                    // Stretches of 100 samples alternate between a steady 0.3 and a value that
                    // changes on every sample, from 0.05 to 0.056.
                    damping[(size_t) i] = (i / 100) % 2 == 0 ? 0.3 : 0.05 + 0.001 * (i % 7);
                }
                // Sample 1234 lies in a steady stretch, so the damping drops for one sample and
                // then returns to 0.3.
                damping[(size_t) 1234] = 0.0; // below the floor

                std::vector<float> expectedLeft = left, expectedRight = right;
                for (int i = 0; i < count; ++i)
                {
                    // Without modulation the factor of 0.4 set above stays in force for the whole
                    // run.
                    if (modulatedDamping)
                        perSample.setResonanceFactor (damping[(size_t) i]);
                    perSample.setCutoff (hz[(size_t) i]);
                    perSample.process (expectedLeft[(size_t) i], expectedRight[(size_t) i]);
                }

                for (int start = 0; start < count;)
                {
                    // Gives repeatable lengths from 1 to 300: the first spans are 1, 120 and 300
                    // samples. Span borders thus fall at varied places within the cutoff segments,
                    // and the minimum ends the last span exactly at the count.
                    const int length = std::min (count - start, 1 + (start * 7919) % 300);
                    // The filter state has to carry over from one call to the next; a null damping
                    // pointer leaves the resonance factor as it was set.
                    span.processSpan (left.data() + start, right.data() + start, hz.data() + start,
                                      modulatedDamping ? damping.data() + start : nullptr, length);
                    start += length;
                }

                // The comparison is exact, so even a change in rounding between the two paths
                // fails.
                ASSERT_EQ (expectedLeft, left) << "mode " << mode << " cascade " << cascade << " damping " << modulatedDamping;
                ASSERT_EQ (expectedRight, right) << "mode " << mode << " cascade " << cascade << " damping " << modulatedDamping;
                // The settings left behind must agree as well, since later calls start from them.
                EXPECT_EQ (perSample.getNormalisedFrequency(), span.getNormalisedFrequency());
                EXPECT_EQ (perSample.getResonanceFactor(), span.getResonanceFactor());
            }
}

// The bound is on the relative error, which also holds small inputs to account: an absolute bound
// would accept 0 for 1.0e-20.
TEST (VectorTanh, StaysWithinItsErrorBoundOfTanh)
{
    double worst = 0.0;
    float worstAt = 0.0f;
    auto check = [&] (float x)
    {
        alignas (16) float out[4];
        _mm_store_ps (out, calvet::tanh4 (_mm_set1_ps (x)));
        const double exact = std::tanh ((double) x);
        // The floor keeps the division defined at zero, where the error becomes 0 / 1.0e-30 = 0.
        const double error = std::abs ((double) out[0] - exact) / std::max (std::abs (exact), 1.0e-30);
        if (error > worst || x == 0.0f)
        {
            worst = std::max (worst, error);
            worstAt = x;
        }
        // Comparing sign bits tells -0 from 0, which an ordinary comparison treats as equal.
        ASSERT_EQ (std::signbit (out[0]), std::signbit (x)) << x;
    };

    // A step of 1/4096 is exact in a float over this range, so the loop does not drift and reaches
    // 12 itself.
    for (float x = -12.0f; x <= 12.0f; x += 1.0f / 4096.0f)
        check (x);
    // Steps of one percent cover thirty decades below 1, which the even grid above barely touches.
    for (float x = 1.0e-30f; x < 1.0f; x *= 1.01f)
    {
        check (x);
        check (-x);
    }
    for (float x : { 0.0f, -0.0f, 0.55f, 0.5499999f, 9.0f, 1.0e6f, std::numeric_limits<float>::max() })
        check (x);
    EXPECT_LT (worst, 3.0e-7) << "at " << worstAt;

    alignas (16) float out[4];
    // The arguments go into the lanes in the order written. One call mixes infinities, NaN and
    // zero, so a special value must not disturb its neighbours.
    _mm_store_ps (out, calvet::tanh4 (_mm_setr_ps (std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
                                                   std::numeric_limits<float>::quiet_NaN(), 0.0f)));
    EXPECT_EQ (out[0], 1.0f);
    EXPECT_EQ (out[1], -1.0f);
    EXPECT_TRUE (std::isnan (out[2]));
    EXPECT_EQ (out[3], 0.0f);
}

// The attribute allows AVX2 instructions in this function alone. It takes plain pointers, so no
// 256-bit value crosses into code built without them, and it may be called only after the
// processor check.
__attribute__ ((target ("avx2"))) static void tanhEightLanes (const float* in, float* out)
{
    _mm256_storeu_ps (out, calvet::tanh8 (_mm256_loadu_ps (in)));
}

TEST (VectorTanh, EightLanesGiveTheFourLaneValues)
{
    if (! __builtin_cpu_supports ("avx2"))
        GTEST_SKIP() << "no AVX2 on this processor";

    for (float base = -11.0f; base < 11.0f; base += 0.0137f)
    {
        alignas (32) float in[8], wide[8], narrow[8];
        // Lanes run from 1.0 to 1.7 times the base, so swapped lanes would show up.
        for (int i = 0; i < 8; ++i)
            in[i] = base * (1.0f + 0.1f * (float) i) + (i == 7 ? 1.0e-5f : 0.0f);
        tanhEightLanes (in, wide);
        _mm_store_ps (narrow, calvet::tanh4 (_mm_load_ps (in)));
        _mm_store_ps (narrow + 4, calvet::tanh4 (_mm_load_ps (in + 4)));
        for (int i = 0; i < 8; ++i)
            ASSERT_EQ (narrow[i], wide[i]) << in[i];
    }
}
