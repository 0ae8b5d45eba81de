/*
 * Checks the envelope generators against formulas written out in the test, so the expected curves
 * and lengths don't come from the code being tested. An EnvelopeStages model holds the points,
 * loop indices and mode; a player is given the model, then the sample rate, and a requested
 * trigger or release takes effect in the samples played after it. Players also write their
 * progress back to the model, which several tests read. The last tests cover allocation while
 * rendering and points being edited during playback, including from a second thread.
 */
#include <gtest/gtest.h>
#include "engine/modulation/ADSR.h"
#include "engine/modulation/MultiStageEnvelope.h"
#include "engine/modulation/ModulationEnvelope.h"
#include "core/BPMAndTimeSignature.h"
#include "support/AllocationCounter.h"

#include <atomic>
#include <cmath>
#include <thread>

using calvet::ADSR;
using calvet::EnvelopeStages;
using calvet::ModulationEnvelope;
using calvet::MultiStageEnvelope;

namespace
{
const double rates[] = { 44100.0, 48000.0 };

/** The segment shape, written out: y = x / (x + (x - 1) k), k = 1 - 1 / clamp (1 - curve). */
double segmentShape (double x, double curve)
{
    // Halfway along, the shape equals m: a curve of 0.6 gives 0.4 at x = 0.5, and 0.5 gives a
    // straight line. The clamp keeps m away from 0, where k would divide by zero, and from 1,
    // where x = 0 would become 0 / 0.
    const double m = std::min (0.999, std::max (0.005, 1.0 - curve));
    const double k = 1.0 - 1.0 / m;
    return x / (x + (x - 1.0) * k);
}

/** Samples a segment of the given length (float seconds or units) lasts at a rate. */
int segmentSamples (float time, double samplesPerUnit)
{
    // Even a time of zero lasts 2 samples. The float's rounding counts: 0.2f is slightly above
    // 0.2, so at 44.1 kHz it gives 8821 samples and not 8820.
    return std::max (2, (int) std::ceil ((double) time * samplesPerUnit));
}
}

//==============================================================================
TEST (ADSR, StagesLastTheirTimeAtEveryRate)
{
    for (double rate : rates)
    {
        ADSR adsr;
        adsr.setSampleRate (rate);
        adsr.setAttack (0.01f);
        adsr.setDecay (0.1f);
        adsr.setSustainLevel (0.5f);
        adsr.setRelease (0.05f);
        adsr.noteOn();

        // Attack from 0 follows (1 + 0.3) (1 - c^n) and reaches 1 after its length.
        const double attackLength = 0.01 * rate;
        // Solves 1.3 (1 - c^n) = 1 for n equal to the attack length. Aiming at 1.3 rather than 1
        // lets the exponential cross 1 in finite time.
        const double c = std::exp (-std::log (1.3 / 0.3) / attackLength);
        int n = 0;
        while (adsr.getState() == ADSR::attack)
        {
            const float out = adsr.getNextSample();
            ++n;
            // The sample that reaches 1 also leaves the attack state, so it is kept out of the
            // curve check and tested for exactly 1 below.
            if (adsr.getState() == ADSR::attack)
            {
                ASSERT_NEAR (out, 1.3 * (1.0 - std::pow (c, n)), 1e-4) << rate << " " << n;
            }
        }
        EXPECT_NEAR (n, attackLength, 1.0) << rate;
        EXPECT_EQ (adsr.getOutput(), 1.0f);

        // Decay to the sustain level: (1 - S + r) c^n = r.
        adsr.getNextSample(); // hold of 0 samples passes to decay
        ASSERT_EQ (adsr.getState(), ADSR::decay);
        const double decayLength = 0.1 * rate;
        // The decay time is that of a full fall from 1 to 0. Falling only to 0.5 takes about 92%
        // of it, because an exponential spends most of its time near the end: about 4078 of 4410
        // samples at 44.1 kHz.
        const double expectedDecay = decayLength * std::log (0.0001 / (0.5 + 0.0001)) / std::log (0.0001 / 1.0001);
        n = 0;
        // The sample limit turns an envelope that never arrives into a failed check instead of a
        // hang.
        while (adsr.getState() != ADSR::sustain && n < 100000)
        {
            adsr.getNextSample();
            ++n;
        }
        EXPECT_NEAR (n, expectedDecay, 0.001 * expectedDecay) << rate;
        EXPECT_EQ (adsr.getOutput(), 0.5f);

        adsr.noteOff();
        const double releaseLength = 0.05 * rate;
        // The same share as the decay, since the fall from 0.5 to 0 also covers half of the full
        // range: about 2039 of 2205 samples at 44.1 kHz.
        const double expectedRelease = releaseLength * std::log (0.0001 / (0.5 + 0.0001)) / std::log (0.0001 / 1.0001);
        n = 0;
        while (adsr.getState() != ADSR::idle && n < 100000)
        {
            adsr.getNextSample();
            ++n;
        }
        EXPECT_NEAR (n, expectedRelease, 0.001 * expectedRelease) << rate;
        EXPECT_EQ (adsr.getOutput(), 0.0f);
    }
}

TEST (ADSR, TimesSurviveARateChange)
{
    ADSR adsr;
    adsr.setAttack (0.01f);   // set at the default 44100 Hz
    adsr.setHold (0.001f);
    // Setting the rate after the times must rescale the lengths already worked out: 0.01 s becomes
    // 960 samples and 0.001 s becomes 96.
    adsr.setSampleRate (96000.0);
    adsr.noteOn();

    int attackSamples = 0;
    while (adsr.getState() == ADSR::attack)
    {
        adsr.getNextSample();
        ++attackSamples;
    }
    EXPECT_NEAR (attackSamples, 960, 1);
    EXPECT_FLOAT_EQ (adsr.getHoldLength(), 96.0f);
}

TEST (ADSR, EdgeTransitions)
{
    ADSR adsr;
    adsr.setAttack (0.0f);
    adsr.setDecay (0.01f);
    adsr.setSustainLevel (1.0f);
    adsr.noteOn();
    // A zero attack reaches full level on the very first sample and moves straight on to hold.
    EXPECT_EQ (adsr.getNextSample(), 1.0f);
    EXPECT_EQ (adsr.getState(), ADSR::hold);
    EXPECT_TRUE (adsr.hasStateChanged());
    adsr.getNextSample();
    EXPECT_EQ (adsr.getState(), ADSR::decay);

    // Releasing an idle envelope keeps it idle.
    ADSR idle;
    idle.setState (ADSR::idle);
    idle.noteOff();
    EXPECT_EQ (idle.getState(), ADSR::idle);

    // A release during the attack continues from the current output down to 0.
    ADSR early;
    early.setAttack (0.1f);
    early.setRelease (0.01f);
    early.noteOn();
    float level = 0;
    // 100 of 4410 attack samples bring the level to only about 0.04, far from the peak. A release
    // that started from full level would jump upwards here.
    for (int i = 0; i < 100; ++i)
        level = early.getNextSample();
    early.noteOff();
    const float next = early.getNextSample();
    EXPECT_LT (next, level);
    // The lower bound catches a release that drops straight to 0 instead of falling gradually.
    EXPECT_GT (next, 0.5f * level);
}

//==============================================================================
TEST (MultiStageEnvelope, DefaultShapeTrajectoryAtEveryRate)
{
    for (double rate : rates)
    {
        EnvelopeStages model ("maEn", EnvelopeStages::mainEnvelopeShape, false);
        MultiStageEnvelope envelope;
        envelope.setModel (&model);
        envelope.setSampleRate (rate);
        EXPECT_EQ (model.sampleRate, rate);
        EXPECT_EQ (envelope.getNextSample(), 0.0f) << "finished until triggered";

        envelope.requestTrigger();
        const int attack = segmentSamples (0.01f, rate);
        for (int i = 0; i < attack; ++i)
        {
            // Sample i carries the shape at i / length, so the attack starts at 0 and the value 1
            // first appears with the following segment.
            const float out = envelope.getNextSample();
            ASSERT_NEAR (out, segmentShape ((double) i / ((double) 0.01f * rate), 0.6), 1e-5) << rate << " " << i;
        }

        // A hold of 2 samples, then a flat decay to the sustain level 1, then the hold at sustain.
        const int toSustain = 2 + segmentSamples (0.2f, rate);
        // The 2 is the minimum length of a segment whose time is zero.
        for (int i = 0; i < toSustain; ++i)
            envelope.getNextSample();
        EXPECT_FALSE (model.sustaining) << rate;
        // One more sample is needed to enter the sustain hold; the model's flag changes together
        // with it.
        EXPECT_EQ (envelope.getNextSample(), 1.0f);
        EXPECT_TRUE (model.sustaining) << rate;
        for (int i = 0; i < 5000; ++i)
            ASSERT_EQ (envelope.getNextSample(), 1.0f);

        envelope.requestRelease();
        const int release = segmentSamples (0.08f, rate);
        // Stops one short of the full length, because the last sample of the release is the one
        // that returns 0 and finishes the envelope.
        for (int i = 0; i < release - 1; ++i)
        {
            const float out = envelope.getNextSample();
            // The fall is the rising shape turned upside down; with a curve of 0.1 it has dropped
            // to 0.1 by halfway.
            ASSERT_NEAR (out, 1.0 - segmentShape ((double) i / ((double) 0.08f * rate), 0.1), 1e-5) << rate << " " << i;
            ASSERT_FALSE (envelope.isFinished());
        }
        EXPECT_EQ (envelope.getNextSample(), 0.0f);
        EXPECT_TRUE (envelope.isFinished()) << "finished exactly after the release time at " << rate;
        EXPECT_FALSE (model.sustaining);
    }
}

TEST (MultiStageEnvelope, ModulationStretchesStagesUpToTenSeconds)
{
    struct Case { float decayModulation; double expectedDecaySeconds; };
    // Modulation adds up to 10 s to the stage's own 0.2 s, and the result is held within 0 to 10
    // s: 0.5 gives 0.2 + 5 = 5.2, 1 would give 10.2 and is cut to 10, and -1 goes below zero and
    // ends at 0.
    const Case cases[] = { { 0.0f, 0.2 }, { 0.5f, 5.2 }, { 1.0f, 10.0 }, { -1.0f, 0.0 } };

    for (const auto& c : cases)
    {
        const double rate = 8000.0; // keeps the long cases short to run
        EnvelopeStages model ("maEn", EnvelopeStages::mainEnvelopeShape, false);
        MultiStageEnvelope envelope;
        envelope.setModel (&model);
        envelope.setSampleRate (rate);
        envelope.decayModulation = c.decayModulation;
        envelope.requestTrigger();

        int samples = 0;
        while (! model.sustaining && samples < 200000)
        {
            envelope.getNextSample();
            ++samples;
        }
        // Takes off the sample that entered sustain, the 2 samples of the zero-length hold and the
        // 80 attack samples, leaving the decay alone.
        const double decaySamples = samples - 1 - 2 - segmentSamples (0.01f, rate);
        // A decay of 0 s still lasts the 2-sample minimum.
        EXPECT_NEAR (decaySamples, std::max (2.0, c.expectedDecaySeconds * rate), 1.5) << c.decayModulation;
    }

    // The sustain input moves the sustain level, clamped to 0..1.
    EnvelopeStages model ("maEn", EnvelopeStages::mainEnvelopeShape, false);
    MultiStageEnvelope envelope;
    envelope.setModel (&model);
    envelope.sustainModulation = -0.25f;
    envelope.requestTrigger();
    float out = 0;
    for (int i = 0; i < 20000; ++i)
        out = envelope.getNextSample();
    EXPECT_FLOAT_EQ (out, 0.75f);
}

TEST (MultiStageEnvelope, HeldNotePastTheLastPointHoldsThere)
{
    EnvelopeStages model ("maEn", EnvelopeStages::mainEnvelopeShape, false);
    model.clearPoints();
    model.addPoint (0.0f, 0.0f);
    model.addPoint (0.001f, 1.0f);
    model.addPoint (0.001f, 0.5f);
    model.loopStart = 7;   // no sustain point inside the shape
    model.loopEnd = 1;     // and a loop end, so there is no sustain hold
    MultiStageEnvelope envelope;
    envelope.setModel (&model);
    envelope.requestTrigger();

    float out = 0;
    // The two 1 ms segments take about 45 samples each at 44.1 kHz, so nearly all of this run lies
    // past the last point.
    for (int i = 0; i < 4000; ++i)
        out = envelope.getNextSample();
    EXPECT_FALSE (envelope.isFinished());
    EXPECT_NEAR (out, 0.5f, 1e-6);
    EXPECT_LE (envelope.getStage(), model.getLastPointIndex());

    envelope.requestRelease();
    // Without a sustain or loop to leave, a release at the last point has to end the envelope soon
    // after.
    for (int i = 0; i < 200 && ! envelope.isFinished(); ++i)
        envelope.getNextSample();
    EXPECT_TRUE (envelope.isFinished());
}

TEST (MultiStageEnvelope, EditsWhilePlayingStayInsideThePoints)
{
    EnvelopeStages model ("maEn", EnvelopeStages::mainEnvelopeShape, false);
    MultiStageEnvelope envelope;
    envelope.setModel (&model);
    envelope.requestTrigger();
    // Leaves the envelope inside a segment, so the removals below take away the point it is
    // heading for.
    for (int i = 0; i < 300; ++i)
        envelope.getNextSample();

    while (model.getNumPoints() > 1)
        model.removePoint (model.getNumPoints() - 1);

    for (int i = 0; i < 2000; ++i)
        ASSERT_TRUE (std::isfinite (envelope.getNextSample()));

    // With a single point left there is no release segment to play, so it has to finish almost at
    // once.
    envelope.requestRelease();
    for (int i = 0; i < 10; ++i)
        envelope.getNextSample();
    EXPECT_TRUE (envelope.isFinished());
}

TEST (MultiStageEnvelope, RateChangeRescalesTheRunningSegment)
{
    EnvelopeStages model ("maEn", EnvelopeStages::mainEnvelopeShape, false);
    model.setTime (1, 0.1f);
    MultiStageEnvelope envelope;
    envelope.setModel (&model);
    envelope.setSampleRate (44100.0);
    envelope.requestTrigger();
    for (int i = 0; i < 2205; ++i)   // half the attack
        envelope.getNextSample();

    // The segment is half done, and its remaining 50 ms are 4410 samples at the new rate. If the
    // old sample count were kept, it would end after only 2205.
    envelope.setSampleRate (88200.0);
    int rest = 0;
    while (envelope.getStage() == 0)
    {
        envelope.getNextSample();
        ++rest;
    }
    EXPECT_NEAR (rest, 4410, 2) << "the second half of the attack still lasts 50 ms";
}

//==============================================================================
namespace
{
// A modulation envelope with its model, marked as used and already triggered, so a test can call
// next() straight away. Tests that replace the points afterwards request a new trigger to start
// from the new shape.
struct ModEnvFixture
{
    explicit ModEnvFixture (double rate, int mode)
    {
        envelope.setModel (&model);
        envelope.setSampleRate (rate);
        envelope.isUsed = true;
        model.setMode (mode);
        envelope.requestTrigger();
    }

    float next() { return envelope.getNextSample(); }

    // Declared before the envelope that points to it, so it is built first and destroyed last.
    EnvelopeStages model { "mEn1", EnvelopeStages::modulationEnvelopeShape, false };
    ModulationEnvelope envelope;
};
}

TEST (ModulationEnvelope, LoopRampsOncePerWholeNote)
{
    for (double rate : rates)
    {
        ModEnvFixture f (rate, EnvelopeStages::loop);
        // Two seconds: 88200 samples at 44.1 kHz and 96000 at 48 kHz.
        const int unit = (int) (4 * 60.0 / 120.0 * rate);  // a whole note at 120 BPM in 4/4
        EXPECT_EQ (f.envelope.computeSamplesPerUnit(), unit);

        for (int cycle = 0; cycle < 2; ++cycle)
        {
            for (int i = 0; i < unit - 1; ++i)
            {
                const float out = f.next();
                if (i % 1000 == 0)
                {
                    // The tolerance of 1e-4 is worth about 9 samples of this ramp, which absorbs
                    // the one-sample offset after a loop restart.
                    ASSERT_NEAR (out, 1.0 - (double) i / unit, 1e-4) << rate << " " << i;
                }
            }
            EXPECT_EQ (f.next(), 1.0f) << "the loop restarts at the loop start's level";
            EXPECT_FALSE (f.envelope.isFinished());
        }

        f.envelope.requestRelease();  // "Loop" ignores releases
        for (int i = 0; i < unit; ++i)
            f.next();
        EXPECT_FALSE (f.envelope.isFinished());
    }
}

TEST (ModulationEnvelope, ModesAndPolarity)
{
    const double rate = 44100.0;
    const int unit = 88200;

    {   // One shot: one ramp, then it holds its last value.
        ModEnvFixture f (rate, EnvelopeStages::oneShot);
        float last = 0;
        for (int i = 0; i < unit; ++i)
            last = f.next();
        EXPECT_TRUE (f.envelope.isFinished());
        // The last of the 88200 samples lies one step before the end of the ramp, so the held
        // value is 1 / 88200 and not 0.
        EXPECT_NEAR (last, 1.0 / unit, 1e-5);
        EXPECT_EQ (f.next(), last);
        EXPECT_EQ (f.model.currentStage, -1);
    }

    {   // Bipolar maps 1..0 to 1..-1.
        ModEnvFixture f (rate, EnvelopeStages::oneShot);
        f.model.polarity = EnvelopeStages::bipolar;
        EXPECT_EQ (f.next(), 1.0f);
        // Plays up to the middle of the ramp, where the plain value is 0.5: bipolar turns that
        // into 0 and negative into -0.5. The polarity is applied to each sample as it is read, so
        // it can be changed during a note.
        for (int i = 1; i < unit / 2; ++i)
            f.next();
        EXPECT_NEAR (f.next(), 0.0f, 1e-4);
        f.model.polarity = EnvelopeStages::negative;
        EXPECT_NEAR (f.next(), -0.5f, 1e-4);
    }

    {   // Sustain: holds the loop end's level until release, then plays on and ends.
        ModEnvFixture f (rate, EnvelopeStages::sustain);
        f.model.clearPoints();
        f.model.addPoint (0.0f, 0.0f);
        f.model.addPoint (0.25f, 0.8f);
        f.model.addPoint (0.25f, 0.2f);
        f.model.loopStart = 0;
        f.model.loopEnd = 1;
        // The fixture triggered the envelope before the points were replaced; this trigger starts
        // it on the new shape.
        f.envelope.requestTrigger();
        // The loop end is reached after 0.25 x 88200 = 22050 samples, so the rest of this run is
        // spent holding 0.8.
        for (int i = 0; i < unit; ++i)
            f.next();
        EXPECT_EQ (f.next(), 0.8f);
        f.envelope.requestRelease();
        int n = 0;
        float out = 0;
        while (! f.envelope.isFinished() && n < 2 * unit)
        {
            out = f.next();
            ++n;
        }
        // Only the segment after the loop end remains after the release: another quarter unit,
        // 22050 samples.
        EXPECT_NEAR (n, unit / 4, 2);
        EXPECT_NEAR (out, 0.2f, 1e-3);
    }

    {   // Loop until release: loops, then plays from the loop end to the last point.
        ModEnvFixture f (rate, EnvelopeStages::loopRelease);
        f.model.clearPoints();
        f.model.addPoint (0.0f, 0.0f);
        f.model.addPoint (0.125f, 1.0f);
        f.model.addPoint (0.125f, 0.0f);
        f.model.addPoint (0.125f, 0.5f);
        f.model.loopStart = 0;
        f.model.loopEnd = 2;
        f.envelope.requestTrigger();
        // The loop is a quarter of a unit long, so this goes round it about 12 times.
        for (int i = 0; i < 3 * unit; ++i)
            f.next();
        EXPECT_FALSE (f.envelope.isFinished());
        f.envelope.requestRelease();
        int n = 0;
        while (! f.envelope.isFinished() && n < 2 * unit)
        {
            f.next();
            ++n;
        }
        // Just the last segment is left: 0.125 x 88200 = 11025 samples.
        EXPECT_NEAR (n, unit / 8, 2);
    }
}

TEST (ModulationEnvelope, TempoDecidesTheUnit)
{
    calvet::BPMAndTimeSignature tempo;
    ModulationEnvelope envelope (&tempo);
    envelope.setSampleRate (48000.0);

    struct Case { double bpm; int denominator; double expected; };
    // A unit is as many beats as the denominator: 4 x 0.5 s at 120 BPM is 96000 samples, and a
    // denominator of 8 doubles it. A tempo that is zero, negative or not a number counts as 120,
    // and a denominator of 0 counts as 4.
    const Case cases[] = {
        { 120.0, 4, 96000.0 },
        { 60.0, 4, 192000.0 },
        { 120.0, 8, 192000.0 },
        { 0.0, 4, 96000.0 },                   // never divide by a zero tempo
        { -30.0, 4, 96000.0 },
        { std::nan (""), 4, 96000.0 },
        { 120.0, 0, 96000.0 },
    };
    for (const auto& c : cases)
    {
        // The envelope holds a pointer to tempo, so the new values are seen at the next call
        // without setting them again.
        tempo.bpm = c.bpm;
        tempo.denominator = c.denominator;
        EXPECT_DOUBLE_EQ (envelope.computeSamplesPerUnit(), c.expected) << c.bpm << " " << c.denominator;
    }

    ModulationEnvelope withoutTempo;
    EXPECT_DOUBLE_EQ (withoutTempo.computeSamplesPerUnit(), 88200.0);
}

TEST (ModulationEnvelope, RestartsFromItsOutputAndStaysInsideThePoints)
{
    ModEnvFixture f (44100.0, EnvelopeStages::loop);
    // A trigger then starts from the value the envelope already has instead of the first point's
    // level.
    f.model.startFromPointLevel = false;
    // Half a whole note, which puts the ramp near 0.5, far enough from the first point's level for
    // a jump to show.
    for (int i = 0; i < 44100; ++i)
        f.next();
    const float level = f.envelope.getOutput();
    f.envelope.restartFromCurrentOutput();
    EXPECT_EQ (f.envelope.getStage(), 0);
    EXPECT_EQ (f.model.currentValue, level);
    EXPECT_NEAR (f.next(), level, 1e-6) << "no jump at a restart";

    // Loop indices past the points and points removed while playing never leave the arrays.
    f.model.loopEnd = 40;
    f.model.loopStart = 30;
    f.model.removePoint (1);
    // More than the 88200 samples of a whole note, so the playhead has to deal with the bad loop
    // indices and not just approach them.
    for (int i = 0; i < 100000; ++i)
        ASSERT_TRUE (std::isfinite (f.next()));
}

TEST (ModulationEnvelope, RenderIntoBufferOnlyWhileUsed)
{
    ModEnvFixture f (44100.0, EnvelopeStages::loop);
    f.envelope.isUsed = false;
    // An unused envelope writes nothing, and the trigger requested in the fixture stays pending.
    f.envelope.renderIntoBuffer (64, 0);
    EXPECT_EQ (f.envelope.getBuffer()[0], 0.0f);

    f.envelope.isUsed = true;
    // Counts from here on, so only the two render calls below are covered and not the fixture's
    // own setup.
    vardextest::AllocationCounter counter;
    f.envelope.renderIntoBuffer (64, 0);
    f.envelope.renderIntoBuffer (9000, 4000);
    EXPECT_EQ (counter.count(), 0);
    // Exactly 1 shows that the skipped call didn't move the envelope on; 64 samples later the ramp
    // would already be at about 0.9993.
    EXPECT_EQ (f.envelope.getBuffer()[0], 1.0f);
    EXPECT_NEAR (f.envelope.getBuffer()[63], 1.0 - 63.0 / 88200.0, 1e-5);
}

TEST (EnvelopeGenerators, RenderingAllocatesNothing)
{
    EnvelopeStages mainModel ("maEn", EnvelopeStages::mainEnvelopeShape, false);
    MultiStageEnvelope main;
    main.setModel (&mainModel);
    ModEnvFixture modulation (48000.0, EnvelopeStages::loopRelease);
    ADSR adsr;
    adsr.setSampleRate (48000.0);

    // Created after the models and players, whose construction may allocate; triggers, releases
    // and rendering are all counted.
    vardextest::AllocationCounter counter;
    main.requestTrigger();
    adsr.noteOn();
    float sum = 0;
    for (int i = 0; i < 20000; ++i)
    {
        if (i == 15000)
        {
            main.requestRelease();
            adsr.noteOff();
            modulation.envelope.requestRelease();
        }
        sum += main.getNextSample() + adsr.getNextSample() + modulation.next();
    }
    // Read before the final check, so nothing the test framework does afterwards can add to the
    // count.
    EXPECT_EQ (counter.count(), 0);
    EXPECT_TRUE (std::isfinite (sum));
}

TEST (EnvelopeGenerators, PlayersSurviveEditsFromAnotherThread)
{
    // The editor inserts, removes and loads points while voices play the same model.
    EnvelopeStages mainModel ("maEn", EnvelopeStages::mainEnvelopeShape, false);
    EnvelopeStages modModel ("mEn1", EnvelopeStages::modulationEnvelopeShape, false);
    modModel.setMode (EnvelopeStages::loop);
    // Taken before the thread starts, so the saved shape isn't caught in the middle of an edit.
    auto saved = modModel.createXml();

    std::atomic<bool> done { false };
    std::thread editor ([&]
    {
        for (int round = 0; round < 300; ++round)
        {
            for (auto* model : { &mainModel, &modModel })
            {
                model->insertPoint (1, 0.0001f, 0.5f);
                model->insertPoint (model->getNumPoints(), 0.0002f, 0.1f);
                // Stops at one point, the shortest shape reached through removals, before the
                // shapes are restored below.
                while (model->getNumPoints() > 1)
                    model->removePoint (0);
            }
            modModel.loadFromXml (*saved);
            // Between these two calls the players can meet a model without points, so they have to
            // cope with an empty shape too.
            mainModel.clearPoints();
            mainModel.setDefaultShape (EnvelopeStages::mainEnvelopeShape);
        }
        done = true;
    });

    MultiStageEnvelope main;
    main.setModel (&mainModel);
    ModulationEnvelope modulation;
    modulation.setModel (&modModel);
    int samples = 0;
    bool finite = true;
    // Runs for as long as the editor does, and for at least 1000 samples so that two triggers and
    // two releases are played even if the editor finishes first.
    while (! done || samples < 1000)
    {
        if (samples % 500 == 0)
        {
            main.requestTrigger();
            modulation.requestTrigger();
        }
        else if (samples % 500 == 250)
        {
            main.requestRelease();
            modulation.requestRelease();
        }
        // Gathered in a flag rather than asserted here: an ASSERT would return while the thread is
        // still running, and destroying a joinable std::thread ends the program.
        finite = finite && std::isfinite (main.getNextSample()) && std::isfinite (modulation.getNextSample());
        ++samples;
    }
    // Must come before the models and done go out of scope, because the editor uses them by
    // reference.
    editor.join();
    EXPECT_TRUE (finite);
}
