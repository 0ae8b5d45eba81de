/*
 * Checks the level-shaping and tone effects against numbers worked out by hand. The tests set
 * fields or setters directly, run samples in place and compare the result with a closed formula,
 * mostly from tables of cases. The equaliser is measured with a sine instead. The limiter test
 * runs one instance twice, so its gain state carries from the first run into the second.
 */
#include "effects/units/QuixCompressor.h"
#include "effects/units/ToneEffects.h"
#include "effects/HalvernLimiter.h"
#include "effects/Overdrive.h"
#include "tests/effects/EffectTestHelpers.h"
#include <gtest/gtest.h>
#include <random>

using namespace calvet;

TEST (QuixCompressor, StaticCurve)
{
    // expectedDb is the gain change, not the output level. Ratio 4 gives a slope of 1 - 1/4 =
    // 0.75, so 10 dB over the threshold costs 7.5 dB. The in-knee rows scale that slope by (over +
    // width) / (2 * width): 4 dB over with width 6 gives 0.75 * 10 / 12 = 0.625.
    struct Case { float threshold, ratio; bool soft, analog; double levelDb, expectedDb; };
    const Case cases[] = {
        { -20, 4, false, false, -10, -7.5 },
        { -20, 4, true, false, -16, -2.5 },     // inside the 6 dB knee: slope 0.625
        { -20, 4, true, false, -10, -7.5 },     // above the knee
        { -20, 4, true, false, -25, 0.0 },
        { -20, 4, true, true, -15, -0.75 * 5.0 * 15.0 / 20.0 }, // analog: 10 dB knee
        { -20, 1, false, false, 0, 0.0 },
        { -20, 4, false, false, -96, 0.0 },
        // Threshold at or above the knee width leaves no knee below 0 dB: hard knee.
        { 6, 4, true, false, 10, -3.0 },
        { 6, 4, true, false, 3, 0.0 },
        { 8, 4, true, false, 10, -1.5 },
    };

    for (const auto& c : cases)
    {
        QuixCompressor compressor;
        compressor.softKnee = c.soft;
        compressor.setAnalogMode (c.analog);
        const double gain = compressor.computeGainDb (c.levelDb, c.threshold, c.ratio);
        EXPECT_TRUE (std::isfinite (gain));
        EXPECT_NEAR (gain, c.expectedDb, 1.0e-9) << "threshold " << c.threshold << " level " << c.levelDb << " soft " << c.soft;
    }
}

TEST (QuixCompressor, SteadyLevelGetsTheCurvesGainAfterTheLookahead)
{
    QuixCompressor compressor;
    compressor.threshold = -20.0f;
    compressor.ratio = 4.0f;
    compressor.saturation = 0.0f;
    compressor.setAttack (0.1f);
    compressor.setRelease (1.0f);

    // At -10 dB the signal is 10 dB over the threshold, so 0.3162 should settle at about 0.1334.
    // Only the last sample is compared, once lookahead and attack have passed.
    const float level = std::pow (10.0f, -10.0f / 20.0f);
    std::vector<float> left (4410, level), right (4410, level);
    compressor.processStereo (left.data(), right.data(), (int) left.size());
    EXPECT_NEAR (left.back(), level * std::pow (10.0f, -7.5f / 20.0f), 1.0e-4f);

    // Lookahead delays the signal by its length (0 still delays by one sample).
    for (auto [ms, delay] : { std::pair<float, int> { 0.0f, 1 }, { 5.0f, 220 } })
    {
        QuixCompressor c;
        c.saturation = 0.0f;
        // With no prepare() call, 5 ms comes to 220.5 samples at 44.1 kHz, cut down to 220.
        c.setLookahead (ms);
        auto l = effecttest::impulse (400), r = effecttest::impulse (400);
        c.processStereo (l.data(), r.data(), 400);
        EXPECT_FLOAT_EQ (l[(size_t) delay], 1.0f) << ms << " ms";
    }

    // Saturation 1 maps 1.0 to 0.8.
    QuixCompressor saturating;
    // Nothing is set on this instance, so the result rests on its defaults. Sample 10 lies past
    // the delayed start.
    std::vector<float> l (64, 1.0f), r (64, 1.0f);
    saturating.processStereo (l.data(), r.data(), 64);
    EXPECT_NEAR (l[10], 0.8f, 1.0e-5f);
}

TEST (HalvernLimiter, NeverExceedsTheThreshold)
{
    HalvernLimiter limiter;
    limiter.prepare (48000.0f);
    EXPECT_NEAR (limiter.releaseCoefficient, 0.99998958, 1.0e-8);

    // One gain serves both channels and follows the louder: 2.0 needs 0.5, which also halves the
    // right sample. The second frame is under the threshold but still reduced, since the gain
    // recovers slowly.
    float l[] = { 2.0f, 0.5f }, r[] = { 0.5f, 0.5f };
    limiter.processStereo (l, r, 2);
    EXPECT_FLOAT_EQ (l[0], 1.0f);
    EXPECT_FLOAT_EQ (r[0], 0.25f);
    EXPECT_LT (l[1], 0.5f);

    std::mt19937 random (7);
    std::uniform_real_distribution<float> wild (-1000.0f, 1000.0f);
    std::vector<float> left (48000), right (48000);
    for (size_t i = 0; i < left.size(); ++i)
    {
        left[i] = wild (random);
        // A NaN in the output would fail the checks below, as no comparison with NaN is true, so
        // they cover bad input too.
        right[i] = (i % 1000 == 0) ? std::numeric_limits<float>::quiet_NaN() : wild (random) * 0.001f;
    }
    limiter.processStereo (left.data(), right.data(), (int) left.size());
    for (size_t i = 0; i < left.size(); ++i)
    {
        ASSERT_LE (std::abs (left[i]), 1.0f) << i;
        ASSERT_LE (std::abs (right[i]), 1.0f) << i;
    }

    HalvernLimiter fresh;
    std::vector<float> quiet (100, 0.5f), quietRight (100, -0.5f);
    fresh.processStereo (quiet.data(), quietRight.data(), 100);
    EXPECT_FLOAT_EQ (quiet[99], 0.5f);
    EXPECT_DOUBLE_EQ (fresh.envelope, 1.0);
}

TEST (MultiEQ, MagnitudeAtBandFrequencies)
{
    struct Case { int type; float frequency, q, gainDb; double probe, expectedDb; };
    const Case cases[] = {
        { MultiEQ::peak, 1000.0f, 1.0f, 6.0f, 1000.0, 6.0 },
        { MultiEQ::peak, 1000.0f, 1.0f, -12.0f, 1000.0, -12.0 },
        { MultiEQ::peak, 1000.0f, 1.0f, 0.0f, 3000.0, 0.0 },
        { MultiEQ::lowPass, 2000.0f, 0.7071f, 0.0f, 2000.0, -3.01 },
        { MultiEQ::highPass, 500.0f, 0.7071f, 0.0f, 500.0, -3.01 },
        { MultiEQ::lowPass, 2000.0f, 0.7071f, 0.0f, 100.0, 0.0 },
    };

    for (double rate : { 44100.0, 96000.0 })
        for (const auto& c : cases)
        {
            MultiEQ eq;
            // The band takes a linear gain: 6 dB becomes about 1.995. With a Q of 0.7071, a low or
            // high pass sits at 1/sqrt(2), or -3.01 dB, at its corner.
            eq.bands[0] = { c.frequency, c.q, std::pow (10.0f, c.gainDb / 20.0f), c.type };
            eq.updateBand (0);
            // Settings made at one rate stay right after a rate change.
            eq.prepare (rate, 512, 2);
            for (int b = 1; b < MultiEQ::numBands; ++b)
            {
                // A peak band with gain 1 is flat, so only band 0 shapes the sine.
                eq.bands[b] = { 1000.0f, 1.0f, 1.0f, MultiEQ::peak };
                eq.updateBand (b);
            }
            const double gain = effecttest::sineGain (c.probe, rate, [&] (float* l, float* r, int n) { eq.processStereo (l, r, n); });
            EXPECT_NEAR (juce::Decibels::gainToDecibels (gain), c.expectedDb, 0.1)
                << "type " << c.type << " at " << c.probe << " Hz, rate " << rate;
        }
}

TEST (MultiDistortion, TransferCurves)
{
    // Type 0 rounds to steps: 32 * 0.3 + 0.499 = 10.099 gives 10 / 32 = 0.3125, while amount 0.8
    // leaves 8 steps and gives 2 / 8 = 0.25. Type 2 at amount 1 multiplies the input by 6 and
    // divides the result by 3.
    struct Case { int type; float amount, mix, input; float expected; };
    const Case cases[] = {
        { 2, 0.0f, 1.0f, 0.3f, 2.0f * std::tanh (0.3f) },
        { 2, 1.0f, 1.0f, 0.3f, std::tanh (1.8f) / 3.0f },
        { 1, 1.0f, 1.0f, 1.0f, 0.9999999f / 3.0f },
        { 0, 0.0f, 1.0f, 0.3f, std::floor (32.0f * 0.3f + 0.499f) / 32.0f },
        { 0, 0.8f, 1.0f, 0.3f, std::floor (8.0f * 0.3f + 0.499f) / 8.0f },
        { 0, 0.0f, 1.0f, 0.0f, 0.0f },
        { 2, 0.0f, 0.0f, 0.3f, 2.0f * 0.3f }, // dry only: compensation 2 at amount 0
    };

    for (const auto& c : cases)
    {
        MultiDistortion d;
        d.type = c.type;
        d.amount = c.amount;
        d.setMix (c.mix);
        float l = c.input, r = c.input;
        d.processStereo (&l, &r, 1);
        EXPECT_NEAR (l, c.expected, 1.0e-6f) << "type " << c.type << " amount " << c.amount;
    }
}

TEST (Overdrive, DrivesOnlyAboveOne)
{
    Overdrive drive;
    EXPECT_FLOAT_EQ (drive.processSample (0.4f), 0.4f);
    drive.drive = 2.0f;
    EXPECT_FLOAT_EQ (drive.processSample (0.4f), std::tanh (0.8f));
    // Drive and offset add up, so 1 + 1 acts like a drive of 2.
    drive.drive = 1.0f;
    drive.driveOffset = 1.0f;
    EXPECT_FLOAT_EQ (drive.processSample (0.4f), std::tanh (0.8f));
}
