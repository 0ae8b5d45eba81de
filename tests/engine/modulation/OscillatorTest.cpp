#include <gtest/gtest.h>
#include "engine/modulation/FastSineLFO.h"
#include "engine/modulation/Oscillator.h"

#include <cmath>

namespace
{
struct RampOscillator : calvet::Oscillator
{
    float getNextSample() override
    {
        phase += increment;
        if (phase >= 1.0f)
            phase -= 1.0f;
        return phase;
    }
};
}

TEST (Oscillator, SampleRateSetsTheIncrement)
{
    RampOscillator osc;
    EXPECT_EQ (osc.processSample (0.7f), 0.0f);
    osc.setSampleRate (48000.0);
    EXPECT_EQ (osc.getSampleRate(), 48000.0);
    EXPECT_EQ (osc.oscillatorRate, 48000.0);
    EXPECT_NEAR (osc.increment, 0.0091667f, 1e-7);

    osc.frequency = 1000.0;
    osc.updatePhaseIncrement();
    EXPECT_FLOAT_EQ (osc.increment, 1000.0f / 48000.0f);

    // prepare() reaches the oscillator's rate through the base class.
    osc.prepare (44100.0, 512, 2);
    EXPECT_FLOAT_EQ (osc.increment, 1000.0f / 44100.0f);
}

TEST (FastSineLFO, FollowsANegatedSine)
{
    FastSineLFO sine;
    sine.phase = -sine.increment; // the next sample is at phase 0
    EXPECT_NEAR (sine.getNextSample(), 0.0f, 2e-3);

    sine.phase = 0.25f;
    EXPECT_NEAR (sine.getNextSample(), -1.0f, 1e-3);

    // Across the cycle it stays within a small error of -sin (2 pi phase - (22/7 - pi)).
    const double shift = 22.0 / 7.0 - juce::MathConstants<double>::pi;
    double worst = 0;
    for (int i = 0; i < 1000; ++i)
    {
        const float phase = (float) i / 1000.0f;
        const double expected = -std::sin (2.0 * juce::MathConstants<double>::pi * phase - shift);
        worst = std::max (worst, std::abs (FastSineLFO::sineOfPhase (phase, sine.twoPi, sine.halfTurn) - expected));
    }
    EXPECT_LT (worst, 1e-4);

    // One cycle per 100 samples at 441 Hz and 44100 Hz; the phase wraps and stays in 0..1.
    sine.frequency = 441.0;
    sine.rate = 44100.0;
    sine.updatePhaseIncrement();
    sine.phase = 0.0f;
    for (int i = 0; i < 1000; ++i)
    {
        sine.getNextSample();
        ASSERT_GE (sine.phase, 0.0f);
        ASSERT_LT (sine.phase, 1.0f);
    }
    EXPECT_LT (std::min (sine.phase, 1.0f - sine.phase), 1e-4f) << "ten whole cycles";
}
