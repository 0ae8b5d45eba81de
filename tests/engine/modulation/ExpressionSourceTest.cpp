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

// A voice renders its sources into their own buffers span after span; a held value the
// buffer already holds is not written again. Whatever the spans, ramps, input changes and
// type switches, the buffer must hold exactly what rendering every value would write.
TEST (ExpressionSource, OwnBufferHoldsEveryRenderedValue)
{
    ExpressionFixture rendered, reference;
    std::vector<float> expected (ExpressionSource::bufferSize, 0.0f);

    struct Span { int start, count; float input; bool smooth; int type; };
    const Span spans[] = {
        { 0, 256, -1.0f, false, ExpressionSource::velocity },
        { 0, 256, 0.7f, false, ExpressionSource::velocity },   // a new held value over the old
        { 0, 256, -1.0f, false, ExpressionSource::velocity },  // the same again: nothing to write
        { 100, 56, 0.2f, true, ExpressionSource::velocity },   // a ramp starts inside the run
        { 0, 300, -1.0f, false, ExpressionSource::velocity },  // the ramp ends, the value holds
        { 0, 1000, -1.0f, false, ExpressionSource::velocity }, // a longer span than the held run
        { 500, 10, -1.0f, false, ExpressionSource::off },      // switched off: zeros
        { 0, 1000, -1.0f, false, ExpressionSource::off },
        { 0, 1000, 0.9f, true, ExpressionSource::pressure },
        { 4000, 500, -1.0f, false, ExpressionSource::pressure }, // clipped at the buffer's end
    };

    for (const auto& span : spans)
    {
        for (auto* f : { &rendered, &reference })
        {
            f->curve.source = span.type;
            if (span.input >= 0.0f)
                f->source.setInput (span.input, span.smooth);
        }
        rendered.source.renderIntoBuffer (span.start, span.count);
        const int count = std::min (span.count, ExpressionSource::bufferSize - span.start);
        reference.source.renderInto (expected.data() + span.start, count);

        for (int n = 0; n < ExpressionSource::bufferSize; ++n)
            ASSERT_EQ (rendered.source.getBuffer()[n], expected[(size_t) n]) << "span at " << span.start << ", sample " << n;
    }
}
