#include <gtest/gtest.h>
#include "engine/modulation/ExpressionSource.h"
#include "support/AllocationCounter.h"

#include <cmath>

using calvet::EnvelopeStages;
using calvet::ExpressionSource;

namespace
{
struct ExpressionFixture
{
    explicit ExpressionFixture (double rate = 44100.0)
    {
        curve.source = ExpressionSource::velocity;
        source.setCurve (&curve);
        source.setSampleRate (rate);
    }

    EnvelopeStages curve { "ex1Sh", EnvelopeStages::expressionShape, true };
    ExpressionSource source;
};
}

TEST (ExpressionSource, LooksTheInputUpInTheCurve)
{
    struct Case { float input; float expected; };
    const Case cases[] = {
        { 0.0f, 0.0f }, { 0.5f, 127.0f / 256.0f }, { 1.0f, 255.0f / 256.0f },
        { 0.25f, 63.0f / 256.0f },
        { 3.0f, 255.0f / 256.0f }, { -2.0f, 0.0f }, { std::nanf (""), 0.0f },  // kept inside the table
    };

    for (const auto& c : cases)
    {
        ExpressionFixture f;
        f.source.setInput (c.input, false);
        EXPECT_FLOAT_EQ (f.source.getNextValue(), c.expected) << c.input;
        EXPECT_FLOAT_EQ (f.curve.currentValue, c.expected) << "the editor sees the output";
    }

    ExpressionFixture f;
    f.source.setInput (0.5f, false);
    EXPECT_FLOAT_EQ (f.curve.playheadPosition, 0.5f);

    // A drawn curve is followed through its table.
    f.curve.setAmp (1, 0.5f);
    f.curve.updateLookupTable (256);
    f.source.setInput (1.0f, false);
    EXPECT_FLOAT_EQ (f.source.getNextValue(), 0.5f * 255.0f / 256.0f);
}

TEST (ExpressionSource, RampsOverTwentyMillisecondsAtEveryRate)
{
    for (double rate : { 44100.0, 48000.0 })
    {
        ExpressionFixture f (rate);
        const int ramp = (int) std::floor (rate * 0.02);
        EXPECT_EQ (f.source.rampLength, ramp);

        const float target = 255.0f / 256.0f;
        f.source.setInput (1.0f, true);
        for (int i = 1; i < ramp; ++i)
        {
            const float v = f.source.getNextValue();
            ASSERT_NEAR (v, target * i / ramp, 1e-4) << rate << " " << i;
        }
        EXPECT_EQ (f.source.getNextValue(), target) << "the ramp lands exactly on its target";
        EXPECT_EQ (f.source.getNextValue(), target);

        // The same input again does not restart a running ramp.
        f.source.setInput (0.0f, true);
        for (int i = 0; i < ramp / 2; ++i)
            f.source.getNextValue();
        const float halfway = f.source.getNextValue();
        f.source.setInput (0.0f, true);
        EXPECT_LT (f.source.getNextValue(), halfway);
        EXPECT_EQ (f.source.remaining, ramp - ramp / 2 - 2);

        // A rate change ends a running ramp at its target.
        f.source.setSampleRate (rate);
        EXPECT_EQ (f.source.current, 0.0f);
    }
}

TEST (ExpressionSource, TypeAndPolarity)
{
    struct Case { int type; int polarity; float input; float expected; };
    const Case cases[] = {
        { ExpressionSource::off, EnvelopeStages::positive, 0.5f, 0.0f },
        { ExpressionSource::off, EnvelopeStages::bipolar, 0.0f, 0.0f },
        { ExpressionSource::pressure, EnvelopeStages::bipolar, 0.0f, -1.0f },
        { ExpressionSource::pressure, EnvelopeStages::bipolar, 0.5f, 2.0f * 127.0f / 256.0f - 1.0f },
        { ExpressionSource::mpeSlide, EnvelopeStages::negative, 0.0f, -1.0f },
        { ExpressionSource::modWheel, EnvelopeStages::positive, 1.0f, 255.0f / 256.0f },
    };

    for (const auto& c : cases)
    {
        ExpressionFixture f;
        f.curve.source = c.type;
        f.curve.polarity = c.polarity;
        f.source.setInput (c.input, false);
        EXPECT_FLOAT_EQ (f.source.getNextValue(), c.expected) << c.type << " " << c.polarity;
    }

    ExpressionSource unconnected;
    unconnected.setInput (0.7f, true);
    EXPECT_EQ (unconnected.getNextValue(), 0.0f);
}

TEST (ExpressionSource, AllocatesNothing)
{
    ExpressionFixture f (48000.0);
    vardextest::AllocationCounter counter;
    float sum = 0;
    for (int i = 0; i < 4096; ++i)
    {
        if (i % 100 == 0)
            f.source.setInput ((float) (i % 700) / 700.0f, true);
        sum += f.source.getNextValue();
    }
    EXPECT_EQ (counter.count(), 0);
    EXPECT_GT (sum, 0.0f);
}
