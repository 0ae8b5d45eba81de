/*
 * Runs the phaser, panner and trance gate on short buffers and checks their output and the state
 * they keep. The panner and gate follow a song position through a borrowed hostPosition pointer,
 * so the struct stays in a local that outlives the processing. The gate also reads its levels
 * through stepLevels and publishes its current step through stepOutput, which lets a one-sample
 * block reveal the step. The last test reaches the gate through whole racks.
 */
#include "effects/units/ModulationEffects.h"
#include "effects/VardexEffectRack.h"
#include "tests/effects/EffectTestHelpers.h"
#include <gtest/gtest.h>

namespace ModulationEffectsTests
{

using namespace calvet;

namespace
{
juce::AudioPlayHead::CurrentPositionInfo playingAt (juce::int64 samples)
{
    juce::AudioPlayHead::CurrentPositionInfo p;
    p.timeInSamples = samples;
    p.isPlaying = true;
    return p;
}
} // namespace

TEST (Phaser, DepthZeroPassesAndRateSurvivesRateChange)
{
    Phaser phaser;
    phaser.setRate (1.5f);
    phaser.setDepth (0.0f);
    std::vector<float> l (512), r (512);
    for (int i = 0; i < 512; ++i)
        l[(size_t) i] = r[(size_t) i] = std::sin ((float) i * 0.1f);
    auto expected = l;
    phaser.processStereo (l.data(), r.data(), 512);
    for (int i = 0; i < 512; ++i)
        EXPECT_FLOAT_EQ (l[(size_t) i], expected[(size_t) i]);

    // The stored rate must outlive prepare and give a new increment: 1.5 / 48000 * 6.28318 is
    // about 0.000196. EXPECT_FLOAT_EQ allows 4 ULPs, so a more exact two pi in the phaser would
    // fail here.
    phaser.prepare (48000.0, 256, 2);
    EXPECT_FLOAT_EQ (phaser.rate, 1.5f);
    EXPECT_FLOAT_EQ (phaser.phaseIncrement, 1.5f / 48000.0f * 6.28318f);
}

TEST (LFOPanner, DepthAndHostSync)
{
    LFOPanner panner;
    panner.depth = 0.0f;
    std::vector<float> l (256, 0.5f), r (256, 0.5f);
    panner.processStereo (l.data(), r.data(), 256);
    EXPECT_FLOAT_EQ (l[200], 0.5f);
    EXPECT_FLOAT_EQ (r[200], 0.5f);

    struct Case { juce::int64 position; float phase; };
    // Speed 2 at 44100 Hz gives a cycle of 22050 samples. 33075 is one and a half cycles, so phase
    // 0.5; positions before zero wrap upwards, so -1 lands just below 1.
    const Case cases[] = { { 33075, 0.5f }, { 0, 0.0f }, { 22050 * 7 + 5512, 5512.0f / 22050.0f },
                           { -11025, 0.5f }, { -1, 22049.0f / 22050.0f } };
    for (const auto& c : cases)
    {
        LFOPanner p;
        p.setSpeed (2.0f);
        auto position = playingAt (c.position);
        p.hostPosition = &position;
        p.syncToHostPosition();
        EXPECT_NEAR (p.lfo.phase, c.phase, 1.0e-6f) << c.position;
        EXPECT_GE (p.lfo.phase, 0.0f);
    }

    // Depth 1 with the LFO at its peak (phase 0.75 gives +1): left silent, right unchanged.
    LFOPanner full;
    full.lfo.phase = 0.75f - full.lfo.increment;
    float left = 0.5f, right = 0.5f;
    full.processStereo (&left, &right, 1);
    EXPECT_NEAR (left, 0.0f, 1.0e-3f);
    EXPECT_FLOAT_EQ (right, 0.5f);
}

TEST (TranceGate, StepsFollowTheHostPosition)
{
    float levels[16];
    for (int i = 0; i < 16; ++i)
        levels[i] = 1.0f;

    // A step lasts sampleRate / (4 * speed) samples, cut to a whole number: 44100 / 8 = 5512.5
    // becomes 5512.
    EXPECT_EQ (TranceGate::samplesPerStepFor (44100.0, 2.0f), 5512);
    EXPECT_FLOAT_EQ (TranceGate::smoothingFor (0.0f), 1.7f);
    EXPECT_FLOAT_EQ (TranceGate::smoothingFor (1.0f), 0.0f);

    struct Case { juce::int64 position; int step; };
    // The step is the position divided by 100, rounded down, modulo 4. 1234 gives 12 and so step
    // 0; -101 gives -2 and so step 2, where plain integer division would give -1.
    const Case cases[] = { { 0, 0 }, { 99, 0 }, { 100, 1 }, { 199, 1 }, { 350, 3 }, { 400, 0 }, { 1234, 0 },
                           { -1, 3 }, { -100, 3 }, { -101, 2 } };

    for (const auto& c : cases)
    {
        TranceGate gate;
        // No step is ever -7, so a gate that stores nothing fails even where step 0 is expected.
        std::atomic<int> slot { -7 };
        gate.stepOutput = &slot;
        gate.stepLevels = levels;
        gate.setNumSteps (4.0f);
        gate.setSpeed (110.25f); // 100 samples per step at 44100
        auto position = playingAt (c.position);
        gate.hostPosition = &position;
        float l = 1.0f, r = 1.0f;
        gate.processStereo (&l, &r, 1);
        EXPECT_EQ (slot.load(), c.step) << "position " << c.position;
    }
}

TEST (TranceGate, StepStaysInsideItsLevelsWhenTheCountDrops)
{
    // Seventeen entries: a read of index 16 would pick up the poisoned last one.
    float levels[17];
    for (int i = 0; i < 16; ++i)
        levels[i] = 0.5f;
    levels[16] = std::numeric_limits<float>::quiet_NaN();

    TranceGate gate;
    std::atomic<int> slot { 0 };
    gate.stepOutput = &slot;
    gate.stepLevels = levels;
    gate.setSpeed (441.0f); // 25 samples per step
    gate.setNumSteps (16.0f);

    // 378 samples at 25 per step: the last one, index 377, falls in step 15.
    std::vector<float> l (25 * 15 + 3, 1.0f), r = l;
    gate.processStereo (l.data(), r.data(), (int) l.size());
    EXPECT_EQ (slot.load(), 15);

    // The count drops while the gate stands on step 15. The slot shows just the final step, so the
    // finite check is what catches an earlier read of the NaN.
    gate.setNumSteps (4.0f);
    std::vector<float> more (200, 1.0f), moreRight = more;
    gate.processStereo (more.data(), moreRight.data(), (int) more.size());
    EXPECT_LT (slot.load(), 4);
    EXPECT_TRUE (effecttest::allFinite (more.data(), (int) more.size()));
}

TEST (TranceGate, RacksKeepSeparateStepSlots)
{
    VardexEffectRack one, two;
    // Stands in for the plugin and supplies neither step levels nor a lock, so the rack has to
    // connect with null for both.
    struct NoHost : VardexEffectRack::ParameterHost
    {
        void addParameterCallback (const juce::String&, std::function<void (float)>) override {}
        float* getFloatArray (const juce::String&) override { return nullptr; }
        const juce::CriticalSection* getCallbackLock() override { return nullptr; }
        void suspendProcessing (bool) override {}
    } host;
    one.connectParameters (host, "efRa");
    two.connectParameters (host, "efRa2");

    // Sample 300 is step 3 at 100 samples per step; a slot shared by the racks would show 3 in
    // both.
    auto position = playingAt (300);
    one.gate->setNumSteps (4.0f);
    one.gate->setSpeed (110.25f);
    one.gate->hostPosition = &position;
    float l = 1.0f, r = 1.0f;
    one.gate->processStereo (&l, &r, 1);
    EXPECT_EQ (one.getCurrentGateStep(), 3);
    EXPECT_EQ (two.getCurrentGateStep(), 0);
}

} // namespace ModulationEffectsTests
