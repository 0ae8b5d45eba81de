// Envelope shortcuts that play a span at once must give what sample-by-sample playing gives.
#include <gtest/gtest.h>
#include "engine/modulation/MultiStageEnvelope.h"

#include <vector>

using calvet::EnvelopeStages;
using calvet::MultiStageEnvelope;

TEST (EnvelopeBlockRender, SustainHoldSpansMatchSampleBySamplePlaying)
{
    EnvelopeStages modelA ("maEn", EnvelopeStages::mainEnvelopeShape, false);
    EnvelopeStages modelB ("maEn", EnvelopeStages::mainEnvelopeShape, false);
    MultiStageEnvelope a, b;
    a.setModel (&modelA);
    b.setModel (&modelB);
    for (auto* envelope : { &a, &b })
    {
        envelope->setSampleRate (48000.0);
        envelope->sustainModulation = -0.25f; // a sustain level below the last point's
    }

    int heldSpans = 0;
    auto play = [&] (int spans, int length)
    {
        for (int s = 0; s < spans; ++s)
        {
            std::vector<float> expected, actual;
            for (int i = 0; i < length; ++i)
                expected.push_back (a.getNextSample());
            if (b.holdSustainFor (length))
            {
                ++heldSpans;
                actual.assign ((size_t) length, b.getOutput());
            }
            else
                for (int i = 0; i < length; ++i)
                    actual.push_back (b.getNextSample());

            ASSERT_EQ (expected, actual) << "span " << s << " of " << length;
            ASSERT_EQ (a.isFinished(), b.isFinished());
            ASSERT_EQ (a.getStage(), b.getStage());
            ASSERT_EQ (modelA.sustaining.load(), modelB.sustaining.load());
            ASSERT_EQ (modelA.playheadPosition.load(), modelB.playheadPosition.load());
        }
    };

    EXPECT_FALSE (b.holdSustainFor (64)) << "a finished envelope plays on sample by sample";
    for (int note = 0; note < 2; ++note)
    {
        a.requestTrigger();
        b.requestTrigger();
        EXPECT_FALSE (b.holdSustainFor (64)) << "a pending trigger is acted on first";
        play (60, 256); // attack, decay and a long hold
        play (7, 33);
        a.requestRelease();
        b.requestRelease();
        EXPECT_FALSE (b.holdSustainFor (64)) << "a pending release is acted on first";
        play (30, 256); // release to the end
        EXPECT_TRUE (a.isFinished());
    }
    EXPECT_GT (heldSpans, 40);
}
