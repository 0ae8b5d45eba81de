// Envelope shortcuts that play a span at once must give what sample-by-sample playing gives.
#include <gtest/gtest.h>
#include "engine/modulation/MultiStageEnvelope.h"

#include <vector>

using calvet::EnvelopeStages;
using calvet::MultiStageEnvelope;

// Envelope a is the reference, played one sample at a time; b takes the shortcut whenever it is
// offered. Each has its own model because playing writes the playhead and the sustaining flag back
// into the model, and those must agree as well.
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

    // Counts the spans that really took the shortcut, so the test can't pass by falling back to
    // single samples throughout.
    int heldSpans = 0;
    auto play = [&] (int spans, int length)
    {
        for (int s = 0; s < spans; ++s)
        {
            std::vector<float> expected, actual;
            for (int i = 0; i < length; ++i)
                expected.push_back (a.getNextSample());
            // True means the whole span has been accounted for and every sample equals
            // getOutput(); false means the caller still has to play the samples itself.
            if (b.holdSustainFor (length))
            {
                ++heldSpans;
                actual.assign ((size_t) length, b.getOutput());
            }
            else
                for (int i = 0; i < length; ++i)
                    actual.push_back (b.getNextSample());

            // A failed ASSERT leaves only this lambda, not the test, so later checks still run
            // after a mismatch.
            ASSERT_EQ (expected, actual) << "span " << s << " of " << length;
            ASSERT_EQ (a.isFinished(), b.isFinished());
            ASSERT_EQ (a.getStage(), b.getStage());
            ASSERT_EQ (modelA.sustaining.load(), modelB.sustaining.load());
            ASSERT_EQ (modelA.playheadPosition.load(), modelB.playheadPosition.load());
        }
    };

    EXPECT_FALSE (b.holdSustainFor (64)) << "a finished envelope plays on sample by sample";
    // The second round triggers an envelope that has already run to its end, not a new one.
    for (int note = 0; note < 2; ++note)
    {
        a.requestTrigger();
        b.requestTrigger();
        EXPECT_FALSE (b.holdSustainFor (64)) << "a pending trigger is acted on first";
        // 60 x 256 is 15360 samples. Attack (480) and decay (about 9600) end in span 39, leaving
        // about 20 held spans, and the 7 short ones that follow bring it to about 27 a note. Two
        // notes give about 54, hence the limit of 40 at the end.
        play (60, 256); // attack, decay and a long hold
        play (7, 33);
        a.requestRelease();
        b.requestRelease();
        EXPECT_FALSE (b.holdSustainFor (64)) << "a pending release is acted on first";
        // 7680 samples, twice the 3840 that the 0.08 s release takes at 48 kHz.
        play (30, 256); // release to the end
        EXPECT_TRUE (a.isFinished());
    }
    EXPECT_GT (heldSpans, 40);
}

#include "engine/modulation/ExpressionSource.h"

// renderInto must fill a span with exactly the values that repeated getNextValue calls give, for
// each polarity and with the source both off and on velocity.
TEST (EnvelopeBlockRender, ExpressionSpansMatchSampleBySampleValues)
{
    using calvet::ExpressionSource;
    for (int polarity = 0; polarity <= 2; ++polarity)
        for (int type : { (int) ExpressionSource::off, (int) ExpressionSource::velocity })
        {
            EnvelopeStages curveA { "ex1Sh", EnvelopeStages::expressionShape, true };
            EnvelopeStages curveB { "ex1Sh", EnvelopeStages::expressionShape, true };
            ExpressionSource a, b;
            for (auto [source, curve] : { std::pair { &a, &curveA }, std::pair { &b, &curveB } })
            {
                curve->source = type;
                curve->polarity = polarity;
                source->setCurve (curve);
                source->setSampleRate (48000.0);
            }

            std::vector<float> span (4096);
            int changes = 0;
            // The lengths mix single samples with long runs, so a smoothed change can end inside a
            // span, at its edge or several spans later.
            for (int length : { 100, 1, 700, 3, 2000, 64, 960, 5 })
            {
                // A smoothed change, an instant one, then none.
                if (changes < 3)
                {
                    // Inputs are 0.2 (smoothed), 0.5 (instant) and 0.8 (smoothed); the last five
                    // spans get no new input and only carry on from there.
                    const float input = 0.2f + 0.3f * (float) changes;
                    const bool smooth = changes != 1;
                    a.setInput (input, smooth);
                    b.setInput (input, smooth);
                }
                ++changes;

                b.renderInto (span.data(), length);
                for (int i = 0; i < length; ++i)
                    ASSERT_EQ (a.getNextValue(), span[(size_t) i]) << "polarity " << polarity << " type " << type << " span " << length;
                // Equal values aren't enough: the ramp's counter and level must match too, or the
                // next span would start from a different place.
                ASSERT_EQ (a.remaining, b.remaining);
                ASSERT_EQ (a.current, b.current);
            }
        }
}

#include "engine/modulation/ModulationEnvelope.h"

// Plays the same envelope sample by sample in a and in spans in b, through each mode and polarity,
// with triggers and releases falling between spans.
TEST (EnvelopeBlockRender, ModulationEnvelopeSpansMatchSampleBySamplePlaying)
{
    using calvet::ModulationEnvelope;
    for (int mode : { (int) EnvelopeStages::oneShot, (int) EnvelopeStages::loop, (int) EnvelopeStages::loopRelease,
                      (int) EnvelopeStages::sustain })
        for (int polarity = 0; polarity <= 2; ++polarity)
        {
            EnvelopeStages modelA { "mEn1", EnvelopeStages::modulationEnvelopeShape, false };
            EnvelopeStages modelB { "mEn1", EnvelopeStages::modulationEnvelopeShape, false };
            ModulationEnvelope a (nullptr), b (nullptr);
            for (auto [envelope, model] : { std::pair { &a, &modelA }, std::pair { &b, &modelB } })
            {
                // Short segments of odd lengths (in whole notes: 88200 samples at 120 BPM and
                // 44.1 kHz), so spans cross many segment ends, and curved shapes.
                for (int p = 0; p < model->getNumPoints(); ++p)
                {
                    // Point 1, for example, gets 0.0062 of a whole note, about 547 samples, which
                    // isn't a multiple of the span lengths.
                    model->setTime (p, p == 0 ? 0.0f : 0.0031f * (float) (p + 1));
                    model->setCurve (p, 0.2f + 0.15f * (float) p);
                }
                model->setMode (mode);
                model->polarity = polarity;
                envelope->setModel (model);
                envelope->setSampleRate (44100.0);
                envelope->isUsed = true;
            }

            std::vector<float> expected (4096);
            int position = 0;
            for (int span = 0; span < 120; ++span)
            {
                // Triggers come at spans 0, 40 and 80 and releases at 25, 65 and 105, so each note
                // has 25 spans before its release and 15 after.
                if (span % 40 == 0)
                {
                    a.requestTrigger();
                    b.requestTrigger();
                }
                if (span % 40 == 25)
                {
                    a.requestRelease();
                    b.requestRelease();
                }

                // Gives lengths from 1 to 300 in a scattered order: 1, 38, 75 and so on, with span
                // 9 wrapping round to 34.
                const int length = 1 + (span * 37) % 300;
                // Wrapping at 3000 keeps the furthest index at 3298, inside the 4096 samples of
                // expected.
                const int start = position % 3000;
                for (int i = 0; i < length; ++i)
                    expected[(size_t) (start + i)] = a.getNextSample();
                // The first argument is the position where rendering ends, not a length; the
                // second is where it starts.
                b.renderIntoBuffer (start + length, start);
                for (int i = 0; i < length; ++i)
                    ASSERT_EQ (expected[(size_t) (start + i)], b.getBuffer()[start + i])
                        << "mode " << mode << " polarity " << polarity << " span " << span << " sample " << i;
                // The state left after a span must match as well, since the next span continues
                // from it.
                ASSERT_EQ (a.isFinished(), b.isFinished());
                ASSERT_EQ (modelA.playheadPosition.load(), modelB.playheadPosition.load());
                ASSERT_EQ (modelA.currentStage.load(), modelB.currentStage.load());
                position += length;
            }
        }
}
