/*
 * Checks the small building blocks of the effects one sample at a time against values worked out
 * by hand. The blocks share the AudioComponent interface, so the run helper can feed an impulse to
 * whichever one a test has set up. Delay times are given in milliseconds, and the delay tests rely
 * on the default rate of 44100 Hz, where 1 ms is 44.1 samples. The expected buffer lengths and
 * impulse responses follow from that.
 */
#include "effects/blocks/InterpolatedDelay.h"
#include "effects/blocks/SineLFO.h"
#include "effects/AudioComponent.h"
#include "tests/effects/EffectTestHelpers.h"
#include <gtest/gtest.h>

namespace BuildingBlocksTests
{

using namespace calvet;

namespace
{
// Takes the input by value and overwrites it with the output. The block keeps its state between
// calls, so what went through it earlier can still come out here.
std::vector<float> run (AudioComponent& block, std::vector<float> input)
{
    for (auto& x : input)
        x = block.processSample (x);
    return input;
}

struct Silent : AudioComponent {};

struct RecordingRate : AudioComponent
{
    // Starts at -1, a value the block size does not take, so that an override that was not called
    // can be told apart from one that saw 0.
    int blockSizeSeenByOverride = -1;
    void setSampleRate (double rate) override { AudioComponent::setSampleRate (rate); blockSizeSeenByOverride = blockSize; }
};
} // namespace

TEST (AudioComponent, DefaultsAndDispatch)
{
    RecordingRate block;
    EXPECT_EQ (block.getSampleRate(), 44100.0);
    EXPECT_EQ (block.getNumChannels(), 2);
    EXPECT_EQ (block.getBlockSize(), 0);
    EXPECT_FALSE (block.isEnabled());

    block.prepare (48000.0, 512, 2);
    EXPECT_EQ (block.getSampleRate(), 48000.0);
    EXPECT_EQ (block.getBlockSize(), 512);
    // 0 is the size from before prepare; 512 would mean that the sizes were stored first.
    EXPECT_EQ (block.blockSizeSeenByOverride, 0) << "setSampleRate must run before the sizes are stored";

    // A block that overrides nothing outputs silence for 1 and 2 channels and leaves
    // any other channel count alone.
    Silent silent;
    for (int channels : { 0, 1, 2, 3 })
    {
        juce::AudioBuffer<float> buffer (channels, 16);
        for (int c = 0; c < channels; ++c)
            juce::FloatVectorOperations::fill (buffer.getWritePointer (c), 0.5f, 16);
        silent.process (buffer);
        const float expected = (channels == 1 || channels == 2) ? 0.0f : 0.5f;
        for (int c = 0; c < channels; ++c)
            EXPECT_EQ (buffer.getSample (c, 7), expected) << channels << " channels";
    }
}

TEST (InterpolatedDelay, BufferSizingFollowsRateAndKeepsContents)
{
    InterpolatedDelay line;
    line.setMaximumDelay (500.0);
    // 500 ms at 44100 Hz is 22050 samples, and the buffer has 10 more. At 48000 Hz below it is
    // 24000 + 10 = 24010.
    EXPECT_EQ (line.getLength(), 22060);

    line.setDelay (1.0);
    line.processSample (0.75f);
    line.setMaximumDelay (500.0); // same length: contents stay
    float loudest = 0.0f;
    for (int i = 0; i < 100; ++i)
        loudest = juce::jmax (loudest, line.processSample (0.0f));
    // 1 ms is 44.1 samples, so the 0.75 comes out split over two neighbours, the larger being 0.9
    // x 0.75 = 0.675. A cleared buffer would give 0.
    EXPECT_GT (loudest, 0.6f);

    line.setSampleRate (48000.0);
    // The maximum is set again after the rate change, and the new length is checked only after
    // both calls.
    line.setMaximumDelay (500.0);
    EXPECT_EQ (line.getLength(), 24010);
}

TEST (InterpolatedDelay, ImpulseResponsesOfFractionalDelays)
{
    struct Case { double delaySamples; std::vector<float> expected; };
    // Delays are in samples here and divided by 44.1 when set. A fraction is shared linearly
    // between two outputs: 2.5 gives half at sample 2 and half at sample 3.
    const Case cases[] = {
        { 2.5, { 0.0f, 0.0f, 0.5f, 0.5f, 0.0f, 0.0f } },
        { 3.0, { 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f } },
        { 1.0, { 0.0f, 1.0f, 0.0f, 0.0f } },
        // Below one sample the line blends the input with the previous one; it never
        // reads the oldest sample of the buffer.
        { 0.5, { 0.5f, 0.5f, 0.0f, 0.0f } },
        { 0.25, { 0.75f, 0.25f, 0.0f, 0.0f } },
        { 0.0, { 1.0f, 0.0f, 0.0f } },
    };

    for (const auto& c : cases)
    {
        InterpolatedDelay line;
        line.setMaximumDelay (10.0);
        // Fill the buffer with garbage that a wrong read would pick up.
        line.setDelay (5.0 / 44.1);
        // The buffer is about 451 samples long (441 for 10 ms plus 10), so 600 writes cover all of
        // it.
        for (int i = 0; i < 600; ++i)
            line.processSample (9.0f);
        line.setDelay (5.0 / 44.1);
        // Twenty zeros clear the recent past, more than the longest tested delay of 3 samples
        // needs, while older positions still hold 9.0.
        for (int i = 0; i < 20; ++i)
            line.processSample (0.0f);

        line.setDelay (c.delaySamples / 44.1);
        const auto out = run (line, effecttest::impulse ((int) c.expected.size()));
        for (size_t i = 0; i < c.expected.size(); ++i)
            EXPECT_NEAR (out[i], c.expected[i], 1.0e-5f) << "delay " << c.delaySamples << " sample " << i;
    }
}

TEST (InterpolatedDelay, GainInDecibelsScalesTheOutput)
{
    InterpolatedDelay line;
    line.setMaximumDelay (10.0);
    // -6.0206 dB is a factor of 0.5. With zero delay the input comes straight out, so the gain is
    // the only thing measured.
    line.gainDb = -6.0206f;
    line.setDelay (0.0);
    EXPECT_NEAR (line.processSample (1.0f), 0.5f, 1.0e-4f);
}

TEST (AllpassFilterDelay, OneSampleAllpassImpulseResponse)
{
    AllpassFilterDelay allpass;
    allpass.setMaximumDelay (10.0);
    allpass.coefficient = 0.5f;
    allpass.setDelay (1.0 / 44.1);
    const auto out = run (allpass, effecttest::impulse (5));
    // With coefficient g = 0.5 the first output is -g, the next 1 - g x g = 0.75, and each later
    // one is g times the one before.
    const float expected[] = { -0.5f, 0.75f, 0.375f, 0.1875f, 0.09375f };
    for (int i = 0; i < 5; ++i)
        EXPECT_NEAR (out[(size_t) i], expected[i], 1.0e-5f) << i;
}

TEST (SineLFO, FollowsNegativeSineAndWrapsBelowOne)
{
    SineLFO lfo;
    lfo.setSampleRate (4.0);
    lfo.setFrequency (1.0);
    // At 4 samples per cycle the phase moves by a quarter each time. These are the negative sine
    // at phases 0.25, 0.5, 0.75, 0 and 0.25 again.
    const float expected[] = { -1.0f, 0.0f, 1.0f, 0.0f, -1.0f };
    for (float e : expected)
        EXPECT_NEAR (lfo.getNextSample(), e, 2.0e-3f);

    SineLFO tenth;
    tenth.setSampleRate (10.0);
    tenth.setFrequency (1.0);
    for (int i = 0; i < 10; ++i)
        tenth.getNextSample();
    // Ten steps of 0.1 make one full cycle, but 0.1 has no exact binary form, so the phase is held
    // to a narrow range above 0 rather than compared with 0.
    EXPECT_LT (tenth.phase, 0.01f);
    EXPECT_GE (tenth.phase, 0.0f);
}

} // namespace BuildingBlocksTests
