// The unison wavetable oscillator and the four-lane LFO oscillator: pitch, unison patterns,
// table and frame selection, panning, and what they play without frames or past the tables.
#include <gtest/gtest.h>
#include "engine/wavetable/FastNoteToFrequency.h"
#include "engine/wavetable/MultiWaveTableOscillator.h"
#include "engine/wavetable/SSEBandlimitedWavetableOsc.h"
#include "WaveFileFixtures.h"
#include "support/AllocationCounter.h"

namespace WaveTableOscillatorTests
{

using namespace calvet;

namespace
{
// Equal temperament with note 69 at 440 Hz, computed in double precision as the reference for the
// fast approximation.
double exactFrequency (double note) { return 440.0 * std::pow (2.0, (note - 69.0) / 12.0); }

/** A table whose frames are given cycles of 2048 samples. */
std::unique_ptr<MultiBandlimitedWavetable> makeTable (const std::vector<std::vector<float>>& frames)
{
    auto table = std::make_unique<MultiBandlimitedWavetable> ("o1Tab");
    table->setFromFrameArrays (frames, false);
    return table;
}

// Every sample has the same value, so reading between samples gives that value at any phase; what
// remains in the output is the gains and the blend of frames.
std::vector<float> constantCycle (float value) { return std::vector<float> (2048, value); }

// The stereo sums per sample, plus what renderVoices1to8 returns: the first voice's sample before
// its level and pan.
struct Rendered { std::vector<float> left, right, first; };

// Renders through the per-sample calls. The render calls add to left and right, so both start at
// zero for each sample, and keepIncrements is cleared so that a changed note or detune takes
// effect at once.
Rendered render (MultiWaveTableOscillator& osc, int numSamples)
{
    Rendered r;
    for (int i = 0; i < numSamples; ++i)
    {
        float left = 0.0f, right = 0.0f;
        osc.keepIncrements = 0;
        r.first.push_back (osc.renderVoices1to8 (left, right));
        // The second half is rendered only for more than eight voices, and it adds to the sums the
        // first half left behind.
        if (osc.getVoiceCount() > 8)
            osc.renderVoices9to16 (left, right);
        r.left.push_back (left);
        r.right.push_back (right);
    }
    return r;
}

// Exactly 0 only if every sample is 0, which the silence tests rely on. An empty vector would give
// NaN, so callers pass at least one sample.
double rms (const std::vector<float>& x)
{
    double sum = 0.0;
    for (float v : x)
        sum += (double) v * v;
    return std::sqrt (sum / (double) x.size());
}

// Counts steps from below zero to zero or above. A cycle starting at phase 0 has no sample before
// it, so its first crossing is not counted: one second at 440 Hz can give 439.
int upwardZeroCrossings (const std::vector<float>& x)
{
    int count = 0;
    for (size_t i = 1; i < x.size(); ++i)
        count += (x[i - 1] < 0.0f && x[i] >= 0.0f) ? 1 : 0;
    return count;
}
}

TEST (FastNoteToFrequency, StaysWithinHalfACentAndFiniteEverywhere)
{
    // A relative error of 3e-4 is about half a cent, since half a cent is a factor of
    // 2^(0.5/1200), or 1.00029.
    for (float note : { -120.0f, -24.0f, 0.0f, 21.0f, 60.0f, 69.0f, 100.5f, 127.0f, 140.0f })
        EXPECT_NEAR (fastNoteToFrequency (note) / exactFrequency (note), 1.0, 3e-4) << note;

    // Notes far out of range, NaN and infinity must still give a finite frequency that is not
    // negative, as a bad modulation value would otherwise reach the phases.
    for (float note : { -1.0e6f, 1.0e6f, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity() })
    {
        const float f = fastNoteToFrequency (note);
        EXPECT_TRUE (std::isfinite (f) && f >= 0.0f) << note;
    }
}

TEST (MultiWaveTableOscillator, PlaysThePitchOfItsNote)
{
    auto table = makeTable ({ vardextest::sineCycle (2048) });
    // The notes are 110, 440 and 1760 Hz. Rendering as many samples as the rate gives one second,
    // so the number of crossings is the frequency in Hz, within the 1.5 allowed for the cycles cut
    // off at the ends.
    for (auto [note, rate] : { std::pair { 45.0f, 44100.0 }, { 69.0f, 44100.0 }, { 93.0f, 48000.0 } })
    {
        MultiWaveTableOscillator osc;
        osc.attachWavetable (table.get());
        osc.setNumVoices (1);
        osc.setSampleRate (rate);
        osc.baseNote = note;
        const auto out = render (osc, (int) rate); // one second
        EXPECT_NEAR (upwardZeroCrossings (out.left), exactFrequency (note), 1.5) << note;
        EXPECT_EQ (out.left, out.right) << "a single voice reaches both channels";
    }
}

TEST (MultiWaveTableOscillator, UnisonDetuneAndSpreadPatterns)
{
    MultiWaveTableOscillator osc;
    osc.setNumVoices (16);
    osc.setDetune (0.4);
    osc.setStereoSpread (0.8f);

    // x is the detune set above, b half of it and h half the stereo spread: with 0.4 and 0.8 they
    // are 0.4, 0.2 and 0.4.
    const float x = 0.4f, b = 0.2f, h = 0.4f;
    // Voices come in pairs of opposite sign. In the first eight each pair has half the detune of
    // the pair before, from 0.4 down to 0.05; in the last eight the pairs grow again, from 0.025
    // up to 0.2.
    const float detune[16] = { x, -x, x / 2, -x / 2, x / 4, -x / 4, x / 8, -x / 8,
                               -b / 8, b / 8, -b / 4, b / 4, -b / 2, b / 2, -b, b };
    // Pairs again, on either side of the centre at 0.5. In the first eight each pair is 0.75 times
    // as wide as the one before: 0.9 and 0.1, then 0.8 and 0.2. In the last eight each is half as
    // wide: 0.9, 0.7, 0.6, 0.55 and their mirror images.
    const float pan[16] = { 0.5f + h, 0.5f - h, 0.5f + 0.75f * h, 0.5f - 0.75f * h,
                            0.5f + 0.5625f * h, 0.5f - 0.5625f * h, 0.5f + 0.421875f * h, 0.5f - 0.421875f * h,
                            0.5f + h, 0.5f - h, 0.5f + h / 2, 0.5f - h / 2, 0.5f + h / 4, 0.5f - h / 4, 0.5f + h / 8, 0.5f - h / 8 };

    auto table = makeTable ({ vardextest::sineCycle (2048) });
    osc.attachWavetable (table.get());
    osc.baseNote = 60.0f;
    osc.detuneModulation = 0.8f;
    // The increments are worked out while rendering, so one sample has to be rendered before they
    // can be compared.
    render (osc, 1);

    // How far each voice follows the detune modulation. The pattern has eight entries and repeats
    // for voices 9 to 16, hence v % 8 below.
    const float detuneModulationSpread[8] = { -0.5f, 0.5f, -1.0f, 1.0f, -0.125f, 0.125f, -0.25f, 0.25f };
    for (int v = 0; v < 16; ++v)
    {
        EXPECT_FLOAT_EQ (osc.detuneArray[v], detune[v]) << v;
        EXPECT_FLOAT_EQ (osc.panArray[v], pan[v]) << v;
        // Voice 0 gives 60 + 0.4 - 0.8 x 0.5 = 60, voice 2 gives 60 + 0.2 - 0.8 = 59.4. The
        // increments are in Hz, so they compare directly with the note's frequency.
        const float note = 60.0f + detune[v] + 0.8f * detuneModulationSpread[v % 8];
        EXPECT_NEAR (osc.getIncrements()[v], exactFrequency (note), exactFrequency (note) * 3e-4) << v;
    }

    // The enable flags are floats, 1 for a voice that sounds and 0 for one that does not.
    osc.setNumVoices (3);
    EXPECT_EQ (std::vector<float> (osc.getVoiceEnabled(), osc.getVoiceEnabled() + 5),
               (std::vector<float> { 1, 1, 1, 0, 0 }));
}

TEST (MultiWaveTableOscillator, PansLevelsAndStereoModulationPerUnisonVoice)
{
    // Constant frames make each voice's sample its frame's value, so the stereo sums show the gains.
    auto table = makeTable ({ constantCycle (0.5f) });
    MultiWaveTableOscillator osc;
    osc.attachWavetable (table.get());
    osc.baseNote = 48.0f;

    struct Case { int voices; float spread, stereoModulation, levelModulation; };
    const Case cases[] = { { 2, 1.0f, 0.0f, 0.0f }, { 4, 0.5f, 0.0f, 0.0f }, { 8, 0.6f, 0.4f, 0.0f },
                           { 16, 1.0f, 1.0f, -0.3f }, { 3, 2.0f, 0.0f, 0.0f }, { 1, 1.0f, 0.5f, 0.2f } };
    // Share of the stereo modulation each voice's pan receives, again eight entries used for both
    // halves.
    const float stereoSpread[8] = { -0.25f, 0.25f, -0.5f, 0.5f, -0.125f, 0.125f, -0.25f, 0.25f };
    float levels[16];
    // Levels rise from 0.2 to 0.95, so no two voices are equal and a gain applied to the wrong
    // voice changes the sums.
    for (int v = 0; v < 16; ++v)
        levels[v] = 0.2f + 0.05f * v;
    osc.setUnisonArrays (nullptr, nullptr, nullptr, nullptr, nullptr, levels);

    for (const auto& c : cases)
    {
        osc.setNumVoices (c.voices);
        osc.setStereoSpread (c.spread);
        osc.stereoModulation = c.stereoModulation;
        osc.levelModulation = c.levelModulation;

        double expectedLeft = 0.0, expectedRight = 0.0;
        for (int v = 0; v < c.voices; ++v)
        {
            // A level pushed below zero by modulation counts as zero. With -0.3 voice 0 would be
            // at -0.1 and is silent, while voice 15 keeps 0.65.
            const double out = 0.5 * std::max (0.0, (double) levels[v] + c.levelModulation);
            // A lone voice ignores pan and stereo modulation and goes to both channels in full.
            if (c.voices == 1)
            {
                expectedLeft += out;
                expectedRight += out;
                continue;
            }
            // At the centre both gains are 1; towards one side that side stays at 1 and the other
            // falls. For two voices at spread 1 the pans are 1 and 0, so voice 0 adds 0.1 to the
            // right only and voice 1 adds 0.125 to the left only.
            const double p = osc.panArray[v] + c.stereoModulation * stereoSpread[v % 8];
            expectedLeft += 2.0 * std::min (1.0 - p, 0.5) * out; // beyond 0..1 one side turns negative
            expectedRight += 2.0 * std::min (p, 0.5) * out;
        }

        const auto out = render (osc, 1);
        EXPECT_NEAR (out.left[0], expectedLeft, 1e-5) << c.voices << " voices";
        EXPECT_NEAR (out.right[0], expectedRight, 1e-5) << c.voices << " voices";
        EXPECT_NEAR (out.first[0], 0.5f, 1e-6) << "the first voice's sample before its level";
    }
}

TEST (MultiWaveTableOscillator, MorphsBetweenAdjacentFrames)
{
    auto table = makeTable ({ constantCycle (0.1f), constantCycle (0.2f), constantCycle (0.4f), constantCycle (0.8f) });
    MultiWaveTableOscillator osc;
    osc.attachWavetable (table.get());
    osc.setNumVoices (1);
    osc.baseNote = 48.0f;
    // The oscillator reads this array while rendering, so the loop can change the position after
    // handing it over. The array has to live as long as the oscillator uses it.
    float positions[16] {};
    osc.setUnisonArrays (nullptr, nullptr, nullptr, nullptr, positions, nullptr);

    struct Case { float position, modulation, expected; };
    // The position spans the frames and the modulation counts in frames: position x 3 +
    // modulation, held within 0 to 3. So 0.5 gives 1.5, halfway between 0.2 and 0.4, which is 0.3;
    // 0.25 with 1.25 gives 2, which is 0.4; a sum of -3 or 8 stays on the end frame.
    const Case cases[] = { { 0.0f, 0.0f, 0.1f }, { 1.0f, 0.0f, 0.8f }, { 0.5f, 0.0f, 0.3f }, { 0.25f, 1.25f, 0.4f },
                           { 0.0f, -3.0f, 0.1f }, { 1.0f, 5.0f, 0.8f }, { 2.0f, 0.0f, 0.8f } };
    for (const auto& c : cases)
    {
        positions[0] = c.position;
        osc.wavePositionModulation = c.modulation;
        EXPECT_NEAR (render (osc, 1).left[0], c.expected, 1e-4) << c.position << " + " << c.modulation;
    }
}

TEST (MultiWaveTableOscillator, TheTableFollowsNoteAndOffsetButNotDetune)
{
    // Harmonic 40 of note 60 lies below Nyquist; two octaves up it does not and must be gone.
    auto table = makeTable ({ vardextest::sineCycle (2048, 40) });
    float offsets[16] {}, detunes[16] {};

    // The offset counts towards the choice of table, the detune does not. Harmonic 40 is at about
    // 10.5 kHz for note 60 and 41.9 kHz for note 84. With a detune of 24 the voice runs at the
    // pitch of note 84 but still reads note 60's table, so the harmonic sounds.
    struct Case { float baseNote, offset, detune; bool sounds; };
    const Case cases[] = { { 60.0f, 0.0f, 0.0f, true }, { 60.0f, 24.0f, 0.0f, false }, { 84.0f, 0.0f, 0.0f, false },
                           { 60.0f, 0.0f, 24.0f, true }, { 84.0f, -24.0f, 0.0f, true } };
    for (const auto& c : cases)
    {
        MultiWaveTableOscillator osc;
        osc.attachWavetable (table.get());
        osc.setNumVoices (1);
        // The arrays are filled in after this call, just before rendering; the oscillator reads
        // them through these pointers.
        osc.setUnisonArrays (detunes, offsets, nullptr, nullptr, nullptr, nullptr);
        offsets[0] = c.offset;
        detunes[0] = c.detune;
        osc.baseNote = c.baseNote;
        // A full-scale sine has an RMS of about 0.707, so 0.5 means present, and 1e-4 means the
        // band limit removed the harmonic.
        const double level = rms (render (osc, 4410).left);
        if (c.sounds)
            EXPECT_GT (level, 0.5) << c.baseNote << " " << c.offset << " " << c.detune;
        else
            EXPECT_LT (level, 1e-4) << c.baseNote << " " << c.offset << " " << c.detune;
    }

    // Far above the tables the highest one still sounds.
    auto sine = makeTable ({ vardextest::sineCycle (2048) });
    MultiWaveTableOscillator high;
    high.attachWavetable (sine.get());
    high.setNumVoices (1);
    // Note 125 is about 11.2 kHz, where a table chosen too high could come out silent.
    high.baseNote = 125.0f;
    EXPECT_GT (rms (render (high, 4410).left), 0.1);

    // Above the sample rate the phase still wraps: the output stays within the table's range.
    for (float note : { 160.0f, 250.0f, 1000.0f })
    {
        // Note 160 is already about 84 kHz, so a sample can step by more than a whole cycle.
        // Taking off a single cycle would not bring such a phase back into the table.
        high.baseNote = note;
        const auto out = render (high, 2000);
        const auto [low, top] = std::minmax_element (out.left.begin(), out.left.end());
        EXPECT_GE (*low, -1.01f) << note;
        EXPECT_LE (*top, 1.01f) << note;
    }
}

TEST (MultiWaveTableOscillator, PhaseOffsetShiftsTheReadNotTheRunningPhase)
{
    auto table = makeTable ({ vardextest::sineCycle (2048) });
    MultiWaveTableOscillator shifted, started;
    // Both read the sine from a quarter cycle on: one through an offset on a phase that starts at
    // 0, the other by starting its phase at 0.25.
    for (auto* osc : { &shifted, &started })
    {
        osc->attachWavetable (table.get());
        osc->setNumVoices (1);
        osc->baseNote = 57.0f;
    }
    shifted.phaseOffset = 0.25f;
    started.setPhase (0.25);

    const auto a = render (shifted, 500), b = render (started, 500);
    // Compared with a tolerance, not exactly, because the two phases build up different rounding
    // from their different starting points.
    for (size_t i = 0; i < a.left.size(); ++i)
        ASSERT_NEAR (a.left[i], b.left[i], 1e-4) << i;
    // The offset must not leak into the stored phase: after 500 samples the shifted oscillator's
    // own phase still lags by a quarter cycle, modulo one.
    EXPECT_NEAR (std::fmod (shifted.getPhases()[0] + 0.25f, 1.0f), started.getPhases()[0], 1e-5);

    // Renders a few samples first, so the phase has moved and the reset has something to undo.
    started.setPhase (0.0);
    render (started, 10);
    started.resetPhases();
    EXPECT_EQ (started.getPhases()[0], 0.0f);
}

TEST (MultiWaveTableOscillator, FollowsTableChangesAndIsSilentWithoutFrames)
{
    auto table = makeTable ({ constantCycle (0.5f), constantCycle (0.25f) });
    {
        // The inner scope destroys the oscillator while the table lives on, so the table can be
        // changed once more afterwards.
        MultiWaveTableOscillator osc;
        osc.attachWavetable (table.get());
        osc.setNumVoices (2);
        osc.baseNote = 48.0f;
        EXPECT_EQ (osc.getFrameCount(), 2);

        table->setFromFrameArrays ({ constantCycle (0.3f), constantCycle (0.3f), constantCycle (0.3f) }, false);
        // The new count has to be visible as soon as the synchronous change returns, before
        // anything is rendered.
        EXPECT_EQ (osc.getFrameCount(), 3);
        EXPECT_NEAR (render (osc, 1).left[0], 2 * 0.3f, 1e-4); // two centred voices

        // Removing index 0 three times empties the table, as the remaining frames move down each
        // time.
        for (int i = 0; i < 3; ++i)
            table->removeFrame (0);
        EXPECT_EQ (osc.getFrameCount(), 0);
        const auto out = render (osc, 64);
        // Each RMS is zero or more, so the sum is exactly zero only if left, right and the first
        // voice's output are all silent.
        EXPECT_EQ (rms (out.left) + rms (out.right) + rms (out.first), 0.0);
    }
    // The oscillator left the table's listeners when it was destroyed.
    table->setFromFrameArrays ({ constantCycle (0.1f) }, false);
}

TEST (MultiWaveTableOscillator, EightAndFourLaneVectorsGiveIdenticalSamples)
{
    std::vector<std::vector<float>> frames;
    for (int f = 0; f < 5; ++f)
        frames.push_back (vardextest::sawCycle (2048, 0.1f * f));
    auto table = makeTable (frames);

    // Two oscillators with equal settings, the second forced onto four-lane vectors. If the
    // processor has no eight-lane vectors both would run the same code and the comparison would
    // show nothing, so the test is skipped.
    MultiWaveTableOscillator wide, narrow;
    narrow.setWideVectorsEnabled (false);
    if (! wide.usesWideVectors())
        GTEST_SKIP() << "no eight-lane vectors on this processor";

    // Every voice has its own offset, position and level, so lanes mixed up in either version
    // change the sums. The fixed seed makes a failure repeatable.
    float offsets[16], positions[16], levels[16];
    juce::Random random (7);
    for (int v = 0; v < 16; ++v)
    {
        offsets[v] = random.nextFloat() * 24.0f - 12.0f;
        positions[v] = random.nextFloat();
        levels[v] = random.nextFloat();
    }

    for (auto* osc : { &wide, &narrow })
    {
        osc->attachWavetable (table.get());
        osc->setUnisonArrays (nullptr, offsets, nullptr, nullptr, positions, levels);
        // Thirteen voices leave the second half only partly in use, five of eight, so the handling
        // of disabled lanes is compared as well.
        osc->setNumVoices (13);
        osc->setDetune (0.37);
        osc->setStereoSpread (0.9f);
    }

    for (int i = 0; i < 3000; ++i)
    {
        float l[2] {}, r[2] {}, first[2];
        int k = 0;
        for (auto* osc : { &wide, &narrow })
        {
            // The note climbs from 30 to almost 120 over the 3000 samples, which takes the voices
            // through many band-limited tables. The position modulation swings by 3 frames each
            // way and so runs past both ends of the five frames.
            osc->baseNote = 30.0f + 0.03f * i;
            osc->detuneModulation = std::sin (i * 0.01f);
            osc->stereoModulation = std::cos (i * 0.013f);
            osc->levelModulation = -0.2f;
            osc->phaseOffset = std::sin (i * 0.002f);
            osc->wavePositionModulation = 3.0f * std::sin (i * 0.005f);
            osc->keepIncrements = 0;
            first[k] = osc->renderVoices1to8 (l[k], r[k]);
            osc->renderVoices9to16 (l[k], r[k]);
            ++k;
        }
        // The floats must be identical, not close. Adding the voices in another order in one of
        // the versions would be enough to break this.
        ASSERT_EQ (l[0], l[1]) << i;
        ASSERT_EQ (r[0], r[1]) << i;
        ASSERT_EQ (first[0], first[1]) << i;
    }
}

namespace
{
/** What renderBlock must equal: the span rendered a sample at a time through the per-sample
    path, the inputs written to the oscillator's fields as renderBlock reads them (a null
    array reads as 0; the increments are kept while note and detune hold). The stereo sums
    are added to left and right, the first voice's samples written to first. */
void renderSampleBySample (MultiWaveTableOscillator& osc, const MultiWaveTableOscillator::BlockInputs& in, int voices,
                           float* left, float* right, float* first, int length)
{
    // Gives an absent modulation array the value zero, which is how renderBlock has to treat a
    // null pointer.
    auto at = [] (const float* values, int n) { return values != nullptr ? values[n] : 0.0f; };
    for (int n = 0; n < length; ++n)
    {
        // Compares the new inputs with the fields as the previous sample left them, so it has to
        // come before the assignments below. The first sample of a span recomputes its increments,
        // since the voice settings may have changed between spans.
        osc.keepIncrements = (n != 0 && in.baseNote[n] == osc.baseNote && at (in.detuneModulation, n) == osc.detuneModulation) ? 1 : 0;
        osc.baseNote = in.baseNote[n];
        osc.detuneModulation = at (in.detuneModulation, n);
        osc.stereoModulation = at (in.stereoModulation, n);
        osc.levelModulation = at (in.levelModulation, n);
        osc.phaseOffset = at (in.phaseOffset, n);
        osc.wavePositionModulation = at (in.wavePositionModulation, n);
        // Adds to whatever left[n] and right[n] hold already, so callers must give both renderers
        // destinations with the same starting content.
        first[n] = osc.renderVoices1to8 (left[n], right[n]);
        if (voices > 8)
            osc.renderVoices9to16 (left[n], right[n]);
    }
}

/** Sample for sample equal, reporting the first sample that is not. */
void expectSameSamples (const std::vector<float>& expectedLeft, const std::vector<float>& expectedRight,
                        const std::vector<float>& expectedFirst, const std::vector<float>& left,
                        const std::vector<float>& right, const std::vector<float>& first)
{
    // A failed ASSERT leaves this helper only. The caller carries on with its phase checks, and
    // its trace message names the case.
    for (size_t n = 0; n < left.size(); ++n)
    {
        ASSERT_EQ (expectedLeft[n], left[n]) << n;
        ASSERT_EQ (expectedRight[n], right[n]) << n;
        ASSERT_EQ (expectedFirst[n], first[n]) << n;
    }
}
} // namespace

TEST (MultiWaveTableOscillator, BlockRenderingEqualsSampleBySampleRendering)
{
    std::vector<std::vector<float>> frames;
    // Saws with a different constant offset per frame, 0.15 apart, so that reading a wrong frame
    // or blending with a wrong weight shows up in the output.
    for (int f = 0; f < 6; ++f)
        frames.push_back (vardextest::sawCycle (2048, 0.15f * f));
    auto table = makeTable (frames);

    // Frame positions per unison voice: each its own, or all the same (every lane reads one
    // pair of frames), on a frame or between two.
    enum class Positions { each, allOnFrame, allBetween };
    float offsets[16], ownPositions[16], levels[16];
    juce::Random random (11);
    for (int v = 0; v < 16; ++v)
    {
        offsets[v] = random.nextFloat() * 24.0f - 12.0f;
        ownPositions[v] = random.nextFloat();
        levels[v] = random.nextFloat();
    }

    // Inputs that hold still for stretches (the increments and frame choice are kept) and
    // then move every sample; an absent array reads as zero.
    constexpr int numSamples = 700;
    std::vector<float> notes (numSamples), detune (numSamples), stereo (numSamples), level (numSamples),
                       phase (numSamples), position (numSamples);
    for (int i = 0; i < numSamples; ++i)
    {
        // Stretches of 90 samples take turns: 0 to 89 hold still, 90 to 179 move, and so on. Their
        // edges fall inside most of the blocks below, so a block has to change its way of
        // rendering partway.
        const bool moving = (i / 90) % 2 == 1;
        // The held note rises by one at samples 200, 400 and 600, each inside a held stretch.
        // Increments kept too long after such a step would give a wrong pitch.
        notes[(size_t) i] = moving ? 40.0f + 0.05f * i : 52.0f + (float) (i / 200);
        detune[(size_t) i] = moving ? std::sin (i * 0.02f) : 0.25f;
        stereo[(size_t) i] = std::cos (i * 0.013f);
        level[(size_t) i] = -0.3f * std::sin (i * 0.007f);
        // Moving offsets leave the cycle both ways; held stretches stay within it.
        phase[(size_t) i] = moving ? 1.7f * std::sin (i * 0.003f) : 0.5f + 0.4999f * std::sin (i * 0.01f);
        // Moving, the modulation swings by up to 4 frames each way and can push a voice past
        // either end of the six frames; held, it stays at 1.5.
        position[(size_t) i] = moving ? 4.0f * std::sin (i * 0.004f) : 1.5f;
    }

    struct Case
    {
        int voices;
        bool wide;
        // When false, detune, level, phase offset and position modulation are passed as null.
        // Stereo modulation has its own flag below, and the note is always given.
        bool allInputs;
        // Block lengths, which must add up to the 700 samples of the inputs; an assertion after
        // the loop checks it.
        std::vector<int> blocks;
        Positions positions = Positions::each;
        bool stereoModulated = true;
        bool noteHeld = false; // one note throughout while the other inputs move
    };
    // The voice counts cover a lone voice, partly and fully used halves, and both vector widths.
    // Lengths such as 1, 31, 33 and 45 make blocks end at uneven places, so leftover samples are
    // rendered too.
    const Case cases[] = {
        { 1, true, true, { 700 } },
        { 3, true, true, { 2, 698 } },
        { 4, true, false, { 300, 400 } },
        { 5, true, false, { 1, 31, 33, 64, 571 } },
        { 8, true, true, { 96, 604 } },
        { 10, true, true, { 45, 655 } },
        { 13, true, true, { 7, 693 } },
        { 16, true, false, { 350, 350 } },
        { 16, false, true, { 129, 571 } },
        { 9, false, false, { 700 } },
        { 16, true, false, { 256, 444 }, Positions::allOnFrame, false },
        { 16, true, true, { 256, 444 }, Positions::allOnFrame, false },
        { 12, true, true, { 100, 600 }, Positions::allOnFrame, true },
        { 6, true, false, { 33, 667 }, Positions::allBetween, false },
        { 6, true, true, { 64, 636 }, Positions::allBetween, true },
        { 3, true, false, { 700 }, Positions::allOnFrame, false },
        { 16, false, false, { 700 }, Positions::allBetween, false },
        { 16, true, true, { 256, 444 }, Positions::allOnFrame, false, true },
        { 11, true, true, { 33, 667 }, Positions::allBetween, true, true },
        { 4, true, true, { 700 }, Positions::allBetween, false, true },
        { 16, true, true, { 128, 572 }, Positions::each, true, true },
    };

    // The loop overwrites notes for the cases that hold one note, so the moving line is kept here
    // to be put back.
    const std::vector<float> movingNotes = notes;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.voices << " voices, " << (c.wide ? "eight" : "four") << " lanes, positions "
                                         << (int) c.positions << ", stereo modulation " << c.stereoModulated
                                         << ", note held " << c.noteHeld);
        if (c.noteHeld)
            notes.assign ((size_t) numSamples, 52.0f);
        else
            notes = movingNotes;
        float positions[16];
        // Over six frames a position of 0.4 is 0.4 x 5 = 2, right on a frame, and 0.45 is 2.25, a
        // quarter of the way to the next one. Position modulation, where a case has it, is added
        // to that.
        for (int v = 0; v < 16; ++v)
            positions[v] = c.positions == Positions::each ? ownPositions[v] : (c.positions == Positions::allOnFrame ? 0.4f : 0.45f);

        MultiWaveTableOscillator bySample, byBlock;
        // Both oscillators get the same settings from the same arrays, so any difference in the
        // output comes from the way of rendering.
        for (auto* osc : { &bySample, &byBlock })
        {
            osc->setWideVectorsEnabled (c.wide);
            osc->attachWavetable (table.get());
            osc->setUnisonArrays (nullptr, offsets, nullptr, nullptr, positions, levels);
            osc->setNumVoices (c.voices);
            osc->setDetune (0.37);
            osc->setStereoSpread (0.9f);
            osc->setSampleRate (48000.0);
        }

        auto input = [&c] (const std::vector<float>& values, int start) { return c.allInputs ? values.data() + start : nullptr; };
        // Builds the inputs for one block by moving each pointer on to the block's start; the
        // arrays themselves are shared by both renderers.
        auto inputsAt = [&] (int start)
        {
            MultiWaveTableOscillator::BlockInputs in;
            in.baseNote = notes.data() + start;
            in.detuneModulation = input (detune, start);
            in.stereoModulation = c.stereoModulated ? stereo.data() + start : nullptr;
            in.levelModulation = input (level, start);
            in.phaseOffset = input (phase, start);
            in.wavePositionModulation = input (position, start);
            return in;
        };
        std::vector<float> left (numSamples), right (numSamples), first (numSamples);
        std::vector<float> expectedLeft (numSamples), expectedRight (numSamples), expectedFirst (numSamples);
        int start = 0;
        for (int length : c.blocks)
        {
            // Each oscillator carries its phases from block to block, so a small error at the end
            // of one block shows in the next.
            byBlock.renderBlock (inputsAt (start), left.data() + start, right.data() + start, first.data() + start, length);
            renderSampleBySample (bySample, inputsAt (start), c.voices, expectedLeft.data() + start, expectedRight.data() + start,
                                  expectedFirst.data() + start, length);
            start += length;
        }
        ASSERT_EQ (start, numSamples);
        expectSameSamples (expectedLeft, expectedRight, expectedFirst, left, right, first);
        // The block renderer has to leave the last sample's note in the field, as the per-sample
        // path does; code that compares the next note with this field depends on it.
        EXPECT_EQ (byBlock.baseNote, notes.back());
        // Covers all sixteen voices, also those switched off: their phases have to advance alike,
        // or they would differ once the voices are switched on.
        for (int v = 0; v < 16; ++v)
            EXPECT_EQ (byBlock.getPhases()[v], bySample.getPhases()[v]) << v;
    }
}

TEST (MultiWaveTableOscillator, HeldSpansEqualSampleBySampleRendering)
{
    // Spans over which note, detune, frame position, level and stereo modulation hold still
    // (the usual case: held notes without routed modulation) are rendered in one pass per
    // sample; anything else (a moving note, lanes on different frames, offsets leaving the
    // cycle, phases outside it) takes the chunked renderer. Both must match the per-sample
    // path exactly, into destinations that already hold a signal, across block boundaries
    // where the path changes.
    std::vector<std::vector<float>> frames;
    for (int f = 0; f < 6; ++f)
        frames.push_back (vardextest::sawCycle (2048, 0.15f * f));
    auto table = makeTable (frames);

    // Over six frames: onFrame puts all voices on frame 2, between puts them at 2.25, halvesDiffer
    // uses the one for voices 1 to 8 and the other for 9 to 16, and each gives every voice its own
    // place.
    enum class Positions { onFrame, between, halvesDiffer, each };
    // absent passes no array, while zero passes one full of zeros; both must sound the same.
    // zeroButOne has a single 0.25 in the second-to-last sample of a block, which a look at the
    // first samples alone would miss. leaving reaches 1.0 at sample 100 of a block, just outside
    // the cycle.
    enum class Offsets { absent, zero, zeroButOne, held, movingWithin, leaving };
    enum class Sweep { none, throughout, afterAHold }; // frame position modulation
    enum class Detune { held, smooth, stepped };       // detune modulation
    struct Case
    {
        int voices;
        bool unitLevels;
        Offsets offsets;
        Positions positions;
        std::vector<int> blocks;
        bool heldModulation = false; // detune, level and stereo modulation present but constant
        // Values of 1.0 and 1.5 start the phases outside the cycle, which the renderer has to
        // notice before it takes the shorter path.
        float startPhase = 0.0f;
        bool glideInSecondBlock = false;
        bool landOnOne = false;      // every lane's first step ends exactly on 1
        Sweep sweep = Sweep::none;
        Detune detune = Detune::held;
    };
    // No case is longer than 768 samples in total, the size of the destination below. Short blocks
    // such as 1, 3 and 5 and odd tails such as 45 and 77 end in the middle of a vector or chunk.
    const Case cases[] = {
        { 16, true, Offsets::absent, Positions::onFrame, { 256, 256, 100 } },
        { 16, true, Offsets::zero, Positions::onFrame, { 1, 3, 5, 256 } },
        { 16, true, Offsets::zeroButOne, Positions::onFrame, { 256, 45 } },
        { 8, false, Offsets::zeroButOne, Positions::between, { 13, 256 } },
        { 16, false, Offsets::held, Positions::between, { 256, 300 }, true },
        { 16, false, Offsets::movingWithin, Positions::between, { 130, 126 }, true, 0.6f },
        { 16, true, Offsets::movingWithin, Positions::each, { 256, 256 } },
        { 16, true, Offsets::absent, Positions::halvesDiffer, { 256 } },
        { 16, true, Offsets::leaving, Positions::onFrame, { 200, 56 } },
        { 16, true, Offsets::zero, Positions::onFrame, { 256, 256, 256 }, false, 0.25f, true },
        { 16, false, Offsets::absent, Positions::onFrame, { 64 }, false, 1.0f },
        { 16, true, Offsets::absent, Positions::onFrame, { 64 }, false, 1.5f },
        { 16, true, Offsets::zero, Positions::onFrame, { 16, 16 }, false, 0.0f, false, true },
        { 8, true, Offsets::absent, Positions::onFrame, { 256, 77 } },
        { 8, false, Offsets::zero, Positions::between, { 7, 256 }, true },
        { 8, true, Offsets::held, Positions::between, { 3, 253 }, false, 0.9f },
        { 13, true, Offsets::absent, Positions::onFrame, { 256 } },
        { 16, true, Offsets::absent, Positions::onFrame, { 256, 100, 3 }, false, 0.0f, false, false, Sweep::throughout },
        { 16, false, Offsets::zero, Positions::halvesDiffer, { 256, 77 }, true, 0.0f, false, false, Sweep::throughout },
        { 16, true, Offsets::held, Positions::between, { 100, 256 }, false, 0.0f, false, false, Sweep::afterAHold },
        { 8, true, Offsets::movingWithin, Positions::onFrame, { 256, 45 }, false, 0.0f, false, false, Sweep::throughout },
        { 16, true, Offsets::absent, Positions::each, { 256 }, false, 0.0f, false, false, Sweep::throughout },
        { 16, true, Offsets::absent, Positions::onFrame, { 256, 100 }, false, 0.0f, false, false, Sweep::none, Detune::smooth },
        { 16, false, Offsets::zero, Positions::between, { 200, 56 }, true, 0.0f, false, false, Sweep::throughout, Detune::smooth },
        { 8, true, Offsets::held, Positions::onFrame, { 100, 256 }, false, 0.0f, false, false, Sweep::none, Detune::stepped },
        { 16, false, Offsets::absent, Positions::halvesDiffer, { 256, 256 }, true, 0.0f, false, false, Sweep::none, Detune::stepped },
        // Some voices of a half switched off.
        { 5, true, Offsets::absent, Positions::onFrame, { 256, 33 } },
        { 7, false, Offsets::zero, Positions::between, { 100, 156 }, true, 0.0f, false, false, Sweep::throughout },
        { 14, true, Offsets::held, Positions::halvesDiffer, { 256 }, false, 0.0f, false, false, Sweep::none, Detune::smooth },
        { 15, false, Offsets::movingWithin, Positions::onFrame, { 77, 256 }, true, 0.0f, false, false, Sweep::throughout },
        { 12, true, Offsets::absent, Positions::onFrame, { 256 } },
    };

    constexpr int numSamples = 768;
    juce::Random random (23);
    // Noise between -0.5 and 0.5 as the signal already present. A renderer that overwrites its
    // destination, or adds in a different order, no longer matches.
    std::vector<float> destination (numSamples);
    for (auto& d : destination)
        d = random.nextFloat() - 0.5f;
    float randomLevels[16];
    for (auto& l : randomLevels)
        l = random.nextFloat();
    const float unitLevels[16] = { 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1 };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.voices << " voices, unit levels " << c.unitLevels << ", offsets " << (int) c.offsets
                                         << ", positions " << (int) c.positions << ", start phase " << c.startPhase
                                         << ", glide " << c.glideInSecondBlock << ", lands on 1 " << c.landOnOne
                                         << ", sweep " << (int) c.sweep << ", detune " << (int) c.detune);
        std::vector<float> notes, offsets, sweep;
        int start = 0;
        for (size_t b = 0; b < c.blocks.size(); ++b)
        {
            for (int n = 0; n < c.blocks[b]; ++n)
            {
                // Counts samples from the start of the case, so the smooth inputs run on across
                // blocks; n counts within the block and places the events tied to its start or
                // end.
                const float i = (float) (start + n);
                // Without a glide the note is constant within a block and jumps by 7 between
                // blocks: 45, 52, 59. With the glide only the second block moves, by 0.01 per
                // sample, so with blocks of 256 it starts at 52.56 and a held block follows it.
                notes.push_back (c.glideInSecondBlock && b == 1 ? 50.0f + 0.01f * i : 45.0f + 7.0f * (float) b);
                // Past both ends of the table at times; held for the first chunk of a block after a hold.
                sweep.push_back (c.sweep == Sweep::afterAHold && n < 40 ? 1.0f : 4.0f * std::sin (i * 0.02f));
                switch (c.offsets)
                {
                    case Offsets::absent:
                    case Offsets::zero: offsets.push_back (0.0f); break;
                    // In a block of 256 this is sample 254: everything before it looks like an
                    // offset held at zero.
                    case Offsets::zeroButOne: offsets.push_back (n == c.blocks[b] - 2 ? 0.25f : 0.0f); break;
                    case Offsets::held: offsets.push_back (0.3f); break;
                    case Offsets::movingWithin: offsets.push_back (0.5f + 0.4999f * std::sin (i * 0.01f)); break;
                    case Offsets::leaving: offsets.push_back (n == 100 ? 1.0f : 0.2f); break;
                }
            }
            start += c.blocks[b];
        }
        // start is used again as the position in the rendering loop below, so the length of the
        // case is saved first.
        const int total = start;

        float positions[16];
        for (int v = 0; v < 16; ++v)
            positions[v] = c.positions == Positions::onFrame ? 0.4f
                         : c.positions == Positions::between ? 0.45f
                         : c.positions == Positions::halvesDiffer ? (v < 8 ? 0.4f : 0.45f)
                         : (float) v / 16.0f;

        MultiWaveTableOscillator bySample, byBlock;
        for (auto* osc : { &bySample, &byBlock })
        {
            // The unit levels are a const array and the cast below drops that, so the oscillator
            // may read through this pointer but must not write.
            osc->attachWavetable (table.get());
            osc->setUnisonArrays (nullptr, nullptr, nullptr, nullptr, positions,
                                  const_cast<float*> (c.unitLevels ? unitLevels : randomLevels));
            osc->setNumVoices (c.voices);
            // Without detune every voice takes the same step, so one start phase can bring all
            // lanes to exactly 1 together.
            osc->setDetune (c.landOnOne ? 0.0 : 0.37);
            osc->setStereoSpread (0.9f);
            osc->setSampleRate (48000.0);
            osc->setPhase (c.startPhase);
        }
        if (c.landOnOne)
        {
            // The step the renderer takes for the first note, and a start phase one step below 1.
            MultiWaveTableOscillator probe;
            // A third oscillator renders one sample to find the increment for the first note,
            // leaving the two under comparison untouched.
            probe.attachWavetable (table.get());
            probe.setSampleRate (48000.0);
            probe.baseNote = notes[0];
            float l = 0.0f, r = 0.0f;
            probe.renderVoices1to8 (l, r);
            // Uses the reciprocal of the rate rounded to float and then a float product. A
            // division by the rate could round differently and miss the exact landing on 1.
            const float step = probe.getIncrements()[0] * (float) (1.0 / 48000.0);
            // For note 45, 110 Hz, the step is about 0.0023 and the phase about 0.9977. Rounding
            // can leave the sum just off 1, so the phase is moved one float at a time, first up
            // until the sum reaches 1, then down while it is above.
            float phase = 1.0f - step;
            while (phase + step < 1.0f)
                phase = std::nextafter (phase, 2.0f);
            while (phase + step > 1.0f)
                phase = std::nextafter (phase, 0.0f);
            ASSERT_EQ (phase + step, 1.0f);
            // Replaces the start phase set above. The first step then ends on 1 itself, the
            // boundary where wrapping with > instead of >= would differ.
            bySample.setPhase (phase);
            byBlock.setPhase (phase);
        }

        const float detune = c.heldModulation ? 0.25f : 0.0f, level = c.heldModulation ? -0.2f : 0.0f,
                    stereo = c.heldModulation ? 0.3f : 0.0f;
        // Starts out constant; the smooth and stepped kinds of detune overwrite it below, also
        // when the case has held modulation.
        std::vector<float> detunes ((size_t) total, detune);
        const std::vector<float> levels ((size_t) total, level), stereos ((size_t) total, stereo);
        for (int n = 0; n < total; ++n)
        {
            if (c.detune == Detune::smooth)
                detunes[(size_t) n] = 0.3f * std::sin ((float) n * 0.01f);
            else if (c.detune == Detune::stepped)
                detunes[(size_t) n] = 0.1f * (float) (n / 37);
        }
        // The detune array is passed if the case holds a constant or moves it; otherwise the
        // pointer stays null and must read as zero.
        const bool detuneInput = c.heldModulation || c.detune != Detune::held;
        auto inputsAt = [&] (int spanStart)
        {
            MultiWaveTableOscillator::BlockInputs in;
            in.baseNote = notes.data() + spanStart;
            in.phaseOffset = c.offsets == Offsets::absent ? nullptr : offsets.data() + spanStart;
            in.wavePositionModulation = c.sweep == Sweep::none ? nullptr : sweep.data() + spanStart;
            if (detuneInput)
                in.detuneModulation = detunes.data() + spanStart;
            if (c.heldModulation)
            {
                in.levelModulation = levels.data() + spanStart;
                in.stereoModulation = stereos.data() + spanStart;
            }
            return in;
        };
        // Both renderers start from the same copy of the noise, in left and right alike, since
        // they add to what is there.
        std::vector<float> left (destination.begin(), destination.begin() + total), right (left), first ((size_t) total);
        std::vector<float> expectedLeft (left), expectedRight (left), expectedFirst ((size_t) total);
        start = 0;
        for (int length : c.blocks)
        {
            byBlock.renderBlock (inputsAt (start), left.data() + start, right.data() + start, first.data() + start, length);
            renderSampleBySample (bySample, inputsAt (start), c.voices, expectedLeft.data() + start, expectedRight.data() + start,
                                  expectedFirst.data() + start, length);
            start += length;
        }
        expectSameSamples (expectedLeft, expectedRight, expectedFirst, left, right, first);
        // Increments are compared as well as phases, because a later span whose note has not
        // changed may go on using them.
        for (int v = 0; v < 16; ++v)
        {
            EXPECT_EQ (byBlock.getPhases()[v], bySample.getPhases()[v]) << v;
            EXPECT_EQ (byBlock.getIncrements()[v], bySample.getIncrements()[v]) << v;
        }
    }
}

TEST (MultiWaveTableOscillator, RenderingAllocatesNothing)
{
    auto table = makeTable ({ vardextest::sawCycle (2048), vardextest::sineCycle (2048) });
    MultiWaveTableOscillator osc;
    osc.attachWavetable (table.get());
    osc.setNumVoices (16);
    BandlimitedWavetable wave (4096);
    SSEBandlimitedWavetableOsc lfo;
    lfo.attachWave1 (&wave);

    // Created after all the set-up, since building tables and oscillators allocates; from here on
    // nothing may.
    vardextest::AllocationCounter counter;
    float sum = 0.0f;
    for (int i = 0; i < 4096; ++i)
    {
        float l = 0.0f, r = 0.0f, a, b, c, d;
        osc.keepIncrements = 0;
        // A modulation of 0, 1 or 2 frames on a table of two, so the last value asks for a frame
        // past the end on every third sample.
        osc.wavePositionModulation = (float) (i % 3);
        sum += osc.renderVoices1to8 (l, r) + osc.renderVoices9to16 (l, r);
        lfo.render (a, b, c, d);
        // Only the first lane has a wave attached, so its output stands for the LFO in the sum
        // that is checked for being finite.
        sum += l + r + a;
    }
    EXPECT_EQ (counter.count(), 0);
    EXPECT_TRUE (std::isfinite (sum));
}

//==============================================================================
class LfoOscillatorTest : public ::testing::Test
{
protected:
    // Gives each lane its own wave object with the same sine, so differences between the lanes
    // come from their settings alone.
    void SetUp() override
    {
        const auto sine = vardextest::sineCycle (4096);
        for (auto& wave : waves)
        {
            wave = std::make_unique<BandlimitedWavetable> ("l1Wa", 4096, BandlimitedWavetable::lfoTableCount);
            wave->setData (sine.data(), 4096);
        }
        lfo.attachWave1 (waves[0].get());
        lfo.attachWave2 (waves[1].get());
        lfo.attachWave3 (waves[2].get());
        lfo.attachWave4 (waves[3].get());
    }

    // Appends each lane's output to its own vector. The LFO is a member of the fixture, so a
    // second call in the same test goes on from where the first stopped.
    std::array<std::vector<float>, 4> run (int numSamples)
    {
        std::array<std::vector<float>, 4> out;
        for (int i = 0; i < numSamples; ++i)
        {
            float a, b, c, d;
            lfo.render (a, b, c, d);
            out[0].push_back (a);
            out[1].push_back (b);
            out[2].push_back (c);
            out[3].push_back (d);
        }
        return out;
    }

    // Declared before the LFO, which is given raw pointers to them, so the waves are destroyed
    // after it.
    std::unique_ptr<BandlimitedWavetable> waves[4];
    SSEBandlimitedWavetableOsc lfo;
};

TEST_F (LfoOscillatorTest, LanesRunAtTheirOwnRatesAndPolarities)
{
    // Turns a rate in Hz into a note: 69 - 12 log2 (440 / 5) is about -8.5, which plays at 5 Hz.
    // Slow rates therefore lie below note 0.
    const float notes[4] = { 69.0f - 12.0f * std::log2 (440.0f / 5.0f), 69.0f - 12.0f * std::log2 (440.0f / 2.0f), 30.0f, 200.0f };
    for (int i = 0; i < 4; ++i)
    {
        lfo.notes[i] = notes[i];
        // A coefficient of 1 lets the output follow the wave at once, so the peaks can be checked
        // without a lag.
        lfo.smoothing[i] = 1.0f;
    }
    lfo.bipolar[0] = 1.0f; // 5 Hz, -1..1
    lfo.bipolar[1] = 0.0f; // 2 Hz, 0..1
    lfo.bipolar[2] = 1.0f;
    lfo.levels[2] = 0.0f;  // silenced by its level
    lfo.bipolar[3] = 0.0f; // past the tables: the silent slots, so level x 0.5 unipolar

    const auto out = run (44100);
    const auto [min0, max0] = std::minmax_element (out[0].begin(), out[0].end());
    EXPECT_NEAR (*min0, -1.0f, 0.01f);
    EXPECT_NEAR (*max0, 1.0f, 0.01f);
    // Five cycles fit into the second, but the one that starts the run has no sample before it to
    // cross from, so four is a correct count as well.
    EXPECT_NEAR (upwardZeroCrossings (out[0]), 5, 1);

    const auto [min1, max1] = std::minmax_element (out[1].begin(), out[1].end());
    EXPECT_NEAR (*min1, 0.0f, 0.01f);
    EXPECT_NEAR (*max1, 1.0f, 0.01f);

    // Bipolar with level 0 has to be exactly zero. A unipolar lane on a silent wave rests at half
    // its level, which the next check expects from the fourth lane.
    EXPECT_EQ (rms (out[2]), 0.0);
    EXPECT_NEAR (out[3].back(), 0.5f, 1e-6f);
}

TEST_F (LfoOscillatorTest, SmoothingAndRateUpdatesEveryNinthSample)
{
    lfo.notes[0] = 40.0f;
    lfo.bipolar[0] = 0.0f;
    lfo.smoothing[0] = 0.0f;
    // A unipolar lane would rest around 0.5 if it moved at all, so staying at exactly zero shows
    // that the output is still where it started.
    EXPECT_EQ (rms (run (1000)[0]), 0.0) << "with no smoothing coefficient the output never moves";

    lfo.smoothing[0] = 0.5f;
    // Nine samples in a row contain one update wherever the counter stands after the 1000 above,
    // so the increment read next belongs to note 40.
    run (9);
    const float before = lfo.increments[0];
    lfo.notes[0] = 52.0f;
    run (9);
    // Note 52 is twelve semitones above 40, so the increment has to double, within a thousandth of
    // the old one.
    EXPECT_NEAR (lfo.increments[0], before * 2.0f, before * 1e-3f);
}

TEST (SSEBandlimitedWavetableOsc, NeverReadsPastAWave)
{
    // Oscillator frames keep only 48 tables; plain waves only their cycle. Pitched past the
    // tables an LFO on such waves must stay inside them.
    BandlimitedWavetable frame (4096, BandlimitedWavetable::numBandlimitedTables);
    Wavetable plain (4096);
    SSEBandlimitedWavetableOsc lfo;
    // The first two lanes read the two kinds of short wave; the other two have no wave attached
    // and must render as well.
    lfo.attachWave1 (&frame);
    lfo.attachWave2 (&plain);
    // Note 130 is about 15 kHz, far above the usual range of an LFO, and asks for a table these
    // waves do not have.
    for (float& note : lfo.notes)
        note = 130.0f;
    for (float& k : lfo.smoothing)
        k = 1.0f;
    float a, b, c, d;
    for (int i = 0; i < 20000; ++i)
        lfo.render (a, b, c, d);
    EXPECT_TRUE (std::isfinite (a) && std::isfinite (b) && std::isfinite (c) && std::isfinite (d));
    EXPECT_EQ (lfo.getReadLimit(), 54 * 4096);
}

} // namespace WaveTableOscillatorTests
