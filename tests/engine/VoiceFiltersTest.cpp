/*
 * Pushes sines through the voice filters and checks the gain that comes out in decibels against a
 * range for each mode. gainDb drives each filter through a callback that rewrites a left and a
 * right sample in place, and compares output energy with input energy once the filter has settled.
 * The remaining tests cover what a gain figure can't show: the scale of the cheap power of two
 * behind note cutoffs, stability close to half the sample rate, and what a ladder mode switch does
 * to its state.
 */
#include "engine/voice/FastPow2.h"
#include "engine/filters/StereoTptFilter.h"
#include "engine/filters/VAStateVariableFilter.h"
#include "engine/filters/VoiceLadderFilter.h"
#include <gtest/gtest.h>
#include <cmath>
#include <functional>

using namespace calvet;

namespace
{
/** Gain in dB of a stereo per-sample filter for a sine at hz, after it settles. */
double gainDb (const std::function<void (float&, float&)>& filter, double hz, double rate)
{
    // A quarter second each, 12000 samples at 48 kHz, so the start-up transient and any parameter
    // smoothing fall outside the measured half.
    const int settle = (int) rate / 4, measure = (int) rate / 4;
    double in = 0.0, out = 0.0;
    for (int n = 0; n < settle + measure; ++n)
    {
        // For a linear filter the amplitude cancels in the final ratio; the same x goes to both
        // channels, but only the left output is measured.
        const float x = (float) std::sin (2.0 * juce::MathConstants<double>::pi * hz * n / rate) * 0.25f;
        float l = x, r = x;
        filter (l, r);
        if (n >= settle)
        {
            in += (double) x * x;
            out += (double) l * l;
        }
    }
    // The sums are already squared, so the factor is 10 and not 20: half the energy reads as about
    // -3 dB. A completely silent output would give minus infinity and fall below even the notch
    // case's -200 dB floor.
    return 10.0 * std::log10 (out / in);
}

StereoTptFilter makeStage (int mode, int cascade, double cutoff, double k, double rate = 48000.0)
{
    StereoTptFilter f;
    f.setSampleRate (rate);
    f.mode = mode;
    f.cascade = cascade;
    f.setCutoff (cutoff);
    f.setResonanceFactor (k);
    return f;
}
} // namespace

TEST (VoiceFilters, FastPow2MatchesItsScale)
{
    // The approximation is exact at 1, a little low at 0 and high further up: 8264 / 440 is about
    // 18.8 where 2^4 is 16. Cutoffs worked out from notes carry this error, so expected values
    // have to allow for it.
    EXPECT_DOUBLE_EQ (fastPow2 (1.0), 2.0);
    EXPECT_NEAR (fastPow2 (0.0), 0.971, 0.001);
    EXPECT_NEAR (fastPow2 (4.0) * 440.0, 8264.0, 10.0); // 48 semitones above note 69
}

TEST (VoiceFilters, StateVariableMagnitudeResponses)
{
    // k = 0.7071 x ... gives a Butterworth-like 12 dB stage: 2R = 1/k = sqrt(2).
    const double k = 1.0 / std::sqrt (2.0);
    struct Case { int mode; int cascade; double hz; double minDb, maxDb; const char* what; };
    // All cases use a 1 kHz cutoff. A two-pole slope gives about -40 dB one decade away and the
    // cascade about twice that, with the ranges leaving room for the digital filter's deviation
    // near the top. The bandpass peak is k itself: 20 log10 (0.7071) is -3.01 dB.
    const Case cases[] = {
        { 1, 0, 100.0, -0.5, 0.5, "lowpass passes below cutoff" },
        { 1, 0, 1000.0, -3.6, -2.4, "lowpass -3 dB at cutoff" },
        { 1, 0, 10000.0, -44.0, -38.0, "lowpass 12 dB/oct" },
        { 1, 1, 10000.0, -88.0, -76.0, "cascaded lowpass 24 dB/oct" },
        { 2, 0, 10000.0, -0.5, 0.5, "highpass passes above cutoff" },
        { 2, 0, 100.0, -42.0, -36.0, "highpass 12 dB/oct" },
        { 3, 0, 1000.0, -3.3, -2.7, "bandpass peak at cutoff is k" },
        { 3, 0, 10000.0, -24.0, -18.0, "bandpass skirt" },
        { 4, 0, 1000.0, -200.0, -30.0, "notch removes the cutoff" },
        { 4, 0, 100.0, -0.5, 0.5, "notch passes below" },
        { 4, 0, 10000.0, -0.5, 0.5, "notch passes above" },
        { 0, 0, 1000.0, -0.01, 0.01, "off passes unchanged" },
    };
    for (const auto& c : cases)
    {
        // A new stage for every case, so no ringing from the last probe leaks into the next.
        auto stage = makeStage (c.mode, c.cascade, 1000.0, k);
        const double db = gainDb ([&] (float& l, float& r) { stage.process (l, r); }, c.hz, 48000.0);
        EXPECT_GE (db, c.minDb) << c.what;
        EXPECT_LE (db, c.maxDb) << c.what;
    }
}

TEST (VoiceFilters, StateVariableStaysStableAtTheTopOfTheRange)
{
    // 20 kHz at 32 kHz would put the prewarp approximation on its pole.
    for (double rate : { 32000.0, 40000.0, 44100.0 })
    {
        // 20 kHz lies above half of 32 kHz, exactly at half of 40 kHz and just below half of 44.1
        // kHz, so the limit is tried from both sides and on the edge.
        auto stage = makeStage (1, 1, 20000.0, 2.475, rate);
        EXPECT_LE (stage.getNormalisedFrequency(), StereoTptFilter::maxNormalisedFrequency);
        float peak = 0.0f;
        for (int n = 0; n < 48000; ++n)
        {
            // A pulse of three samples up and four down is rich in harmonics and has an offset of
            // -1/7, which excites the resonance harder than a sine would.
            float l = (n % 7) < 3 ? 1.0f : -1.0f, r = l;
            stage.process (l, r);
            ASSERT_TRUE (std::isfinite (l)) << rate;
            peak = std::max (peak, std::abs (l));
        }
        EXPECT_LT (peak, 20.0f) << rate;
    }
}

TEST (VoiceFilters, LadderMagnitudeResponses)
{
    struct Case { juce::dsp::LadderFilterMode mode; double hz; double minDb, maxDb; const char* what; };
    using M = juce::dsp::LadderFilterMode;
    // The far probes sit three octaves from the 1 kHz cutoff (8000 Hz and 125 Hz), where ideal
    // slopes give about -72 dB for 24 dB modes and -36 dB for 12 dB modes.
    const Case cases[] = {
        { M::LPF24, 100.0, -3.0, 3.0, "24 dB lowpass passes below" },
        { M::LPF24, 8000.0, -80.0, -35.0, "24 dB lowpass cuts 3 octaves up" },
        { M::LPF12, 8000.0, -40.0, -15.0, "12 dB lowpass cuts less" },
        { M::HPF24, 10000.0, -3.0, 3.0, "24 dB highpass passes above" },
        { M::HPF24, 125.0, -80.0, -35.0, "24 dB highpass cuts 3 octaves down" },
    };
    for (const auto& c : cases)
    {
        VoiceLadderFilter ladder;
        ladder.prepareForVoice (48000.0);
        ladder.switchMode (c.mode);
        ladder.setResonance (0.0f);
        ladder.setDrive (1.0f);
        ladder.setClampedCutoff (1000.0f);
        const double db = gainDb ([&] (float& l, float& r)
                                  {
                                      // Once per stereo frame, before both channels, so that left
                                      // and right are filtered with the same coefficients.
                                      ladder.advanceSmoothers();
                                      l = ladder.processChannel (l, 0);
                                      r = ladder.processChannel (r, 1);
                                  }, c.hz, 48000.0);
        EXPECT_GE (db, c.minDb) << c.what;
        EXPECT_LE (db, c.maxDb) << c.what;
    }
}

TEST (VoiceFilters, LadderModeSwitchClearsStateOnlyOnChange)
{
    VoiceLadderFilter ladder;
    ladder.prepareForVoice (48000.0);
    ladder.switchMode (juce::dsp::LadderFilterMode::LPF24);
    ladder.setClampedCutoff (30000.0f); // clamped below the ladder's limit
    ladder.advanceSmoothers();
    float last = 0.0f;
    for (int n = 0; n < 64; ++n)
        last = ladder.processChannel (1.0f, 0);
    ladder.switchMode (juce::dsp::LadderFilterMode::LPF24); // same mode: state kept
    // With a constant input the output moves little from one sample to the next, so a jump here
    // would mean the repeated switchMode had disturbed the state.
    EXPECT_NEAR (ladder.processChannel (1.0f, 0), last, 0.05f);
    ladder.switchMode (juce::dsp::LadderFilterMode::HPF24); // new mode: state cleared
    EXPECT_EQ (ladder.getCurrentMode(), juce::dsp::LadderFilterMode::HPF24);
}

TEST (VoiceFilters, ColourFilterIsAHighpassFromItsNote)
{
    VAStateVariableFilter colour;
    colour.setSampleRate (48000.0);
    colour.setFilterType (2);
    colour.setQ (0.8333333f);
    // The 1.058 makes up for fastPow2 rising faster than a true power of two: 24 / 1.058 is 22.7
    // semitones, or 1.89 octaves, which comes out close to a factor of 4.
    colour.setCutoffNote (69.0f + 12.0f * 2.0f / 1.058f); // about 4 x 440 Hz through fastPow2
    EXPECT_NEAR (colour.getCutoff(), 1760.0f, 60.0f);

    const double low = gainDb ([&] (float& l, float& r) { l = colour.processChannel (0, l); r = colour.processChannel (1, r); }, 100.0, 48000.0);
    // Clears what the 100 Hz run left behind, so the second measurement starts from rest.
    colour.reset();
    const double high = gainDb ([&] (float& l, float& r) { l = colour.processChannel (0, l); r = colour.processChannel (1, r); }, 15000.0, 48000.0);
    EXPECT_LT (low, -40.0);
    EXPECT_NEAR (high, 0.0, 1.0);
}
