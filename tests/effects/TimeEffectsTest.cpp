/*
 * Feeds impulses, constant blocks and a sine through the stereo delay and the stereo chorus, then
 * compares output samples and public fields with worked-out values. Buffers are processed in
 * place, so an effect's output replaces its input. One helper checks echo times and gains; the
 * other delay tests look at lengths, positions and ramps after the speed, the sample rate or a
 * modulation has changed.
 */
#include "effects/units/TimeEffects.h"
#include "tests/effects/EffectTestHelpers.h"
#include <gtest/gtest.h>

using namespace calvet;

namespace
{
struct Echo { int at; float left, right; };

// Sends a unit impulse down the left channel as one block. The delay must be fresh, since sound
// left in it would add to the total. The listed echoes must match one by one, then the summed
// magnitudes must agree, so a stray echo at an unlisted sample fails too.
void expectEchoes (Delay& delay, int length, const std::vector<Echo>& echoes)
{
    std::vector<float> l ((size_t) length, 0.0f), r ((size_t) length, 0.0f);
    l[0] = 1.0f;
    delay.processStereo (l.data(), r.data(), length);
    for (const auto& e : echoes)
    {
        EXPECT_NEAR (l[(size_t) e.at], e.left, 1.0e-6f) << "left at " << e.at;
        EXPECT_NEAR (r[(size_t) e.at], e.right, 1.0e-6f) << "right at " << e.at;
    }
    // Nothing anywhere else.
    double total = 0.0;
    // Sample 0 holds the undelayed impulse and is left out of both sums; gains of 0.5, 0.25 and
    // 0.125 give a total of 0.875.
    for (int i = 1; i < length; ++i)
        total += std::abs (l[(size_t) i]) + std::abs (r[(size_t) i]);
    double expected = 0.0;
    for (const auto& e : echoes)
        if (e.at > 0)
            expected += std::abs (e.left) + std::abs (e.right);
    EXPECT_NEAR (total, expected, 1.0e-5);
}
} // namespace

TEST (Delay, ImpulseLandsAtTheDelayTime)
{
    Delay delay;
    delay.setSpeed (2.0f);
    EXPECT_EQ (delay.leftLength, 22050);
    // 44100 / 0.25 would be 176400 samples, but the length stops at 44100.
    delay.setSpeed (0.25f);
    EXPECT_EQ (delay.leftLength, 44100);

    Delay normal;
    normal.setSpeed (2.0f);
    normal.setFeedback (0.5f);
    normal.setDamping (0.0f);
    normal.setMix (1.0f);
    normal.setPingPong (0.0f);
    expectEchoes (normal, 22050 * 3 + 10, { { 0, 1.0f, 0.0f }, { 22050, 0.5f, 0.0f }, { 44100, 0.25f, 0.0f }, { 66150, 0.125f, 0.0f } });

    Delay pingPong;
    pingPong.setSpeed (4.0f);
    pingPong.setFeedback (0.6f);
    pingPong.setDamping (0.0f);
    pingPong.setMix (1.0f);
    pingPong.setPingPong (1.0f);
    pingPong.mixRamp.setCurrentAndTarget (1.0f);
    // A repeat takes 44100 / 4 = 11025 samples. The gain falls by 0.6 each time (0.6, 0.36, 0.216)
    // while the side alternates left, right, left.
    expectEchoes (pingPong, 11025 * 3 + 10, { { 0, 1.0f, 0.0f }, { 11025, 0.6f, 0.0f }, { 22050, 0.0f, 0.36f }, { 33075, 0.216f, 0.0f } });
}

TEST (Delay, SettingsSurviveRateChangesAndModulationEnds)
{
    Delay delay;
    delay.setSpeed (2.0f);
    delay.setMix (0.3f);
    // The speed was set before the rate changed, so the length must be worked out anew: 48000 / 2
    // = 24000.
    delay.prepare (48000.0, 512, 2);
    EXPECT_EQ (delay.leftLength, 24000);
    EXPECT_FLOAT_EQ (delay.mixRamp.getNextValue(), 0.3f);

    // A modulated speed holds only while the modulation does, also in ping-pong mode.
    effecttest::ModulationTable table;
    delay.modulationBuffers = table.pointers;
    delay.destinations[Delay::speedDestination] = 83;
    delay.setPingPong (1.0f);
    table.set (83, 10.0f);
    std::vector<float> l (512), r (512);
    delay.processStereo (l.data(), r.data(), 512);
    table.clear (83);
    // With the modulation gone, this block must bring both lengths back to those of the set speed.
    delay.processStereo (l.data(), r.data(), 512);
    EXPECT_EQ (delay.leftLength, 24000);
    EXPECT_EQ (delay.rightLength, 24000);
}

TEST (Delay, ShortenedLengthWrapsPositionsAndStaysFinite)
{
    Delay delay;
    delay.setSpeed (0.5f); // 44100 samples
    delay.setFeedback (0.9f);
    delay.setMix (1.0f);
    for (float pingPong : { 0.0f, 1.0f })
    {
        delay.setPingPong (pingPong);
        std::vector<float> l (30000, 0.25f), r (30000, -0.25f);
        delay.processStereo (l.data(), r.data(), 30000);
        delay.setSpeed (10.0f); // 4410: both positions now lie beyond the length
        delay.processStereo (l.data(), r.data(), 30000);
        EXPECT_LT (delay.leftPosition, 4410);
        EXPECT_LT (delay.rightPosition, 2 * 4410);
        EXPECT_TRUE (effecttest::allFinite (l.data(), 30000));
        // Back to the long length, so that the ping-pong pass also starts with positions that can
        // run past 4410.
        delay.setSpeed (0.5f);
    }
}

TEST (StereoChorus, MixZeroPassesAndFullMixDropsTheDry)
{
    StereoChorus chorus;
    chorus.prepare (44100.0, 512, 2);
    chorus.rate.setCurrentAndTargetValue (0.2f);
    chorus.depth.setCurrentAndTargetValue (10.0f);
    chorus.mix.setCurrentAndTargetValue (0.0f);

    std::vector<float> l (2048), r (2048);
    for (int i = 0; i < 2048; ++i)
        l[(size_t) i] = r[(size_t) i] = std::sin ((float) i * 0.05f);
    auto dry = l;
    chorus.processStereo (l.data(), r.data(), 2048);
    for (int i = 0; i < 2048; ++i)
        ASSERT_FLOAT_EQ (l[(size_t) i], dry[(size_t) i]);

    // Full mix: an impulse returns only delayed, never at sample 0 (the shortest
    // voice is 1 ms late).
    chorus.clear();
    chorus.mix.setCurrentAndTargetValue (1.0f);
    auto il = effecttest::impulse (2048), ir = effecttest::impulse (2048);
    chorus.processStereo (il.data(), ir.data(), 2048);
    EXPECT_FLOAT_EQ (il[0], 0.0f);
    const int firstEcho = (int) (std::find_if (il.begin(), il.end(), [] (float v) { return v != 0.0f; }) - il.begin());
    // 1 ms at 44100 Hz is 44.1 samples.
    EXPECT_GE (firstEcho, 44);
    // 495 samples, a little over 11 ms. A silent output fails here too, because the search then
    // returns 2048.
    EXPECT_LE (firstEcho, 11 * 45);
}
