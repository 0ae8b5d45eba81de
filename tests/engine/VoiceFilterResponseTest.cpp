// The response the filter display draws is read from the voice filters' coefficient code:
// here it is held against what those filters do to a steady sine.
#include <gtest/gtest.h>
#include "engine/filters/StereoTptFilter.h"
#include "engine/filters/VoiceFilterResponse.h"
#include "engine/filters/VoiceLadderFilter.h"
#include <cmath>

namespace VoiceFilterResponseTests
{

namespace
{
constexpr double rate = 48000.0;
constexpr double pi = 3.14159265358979323846;

/** The gain in decibels of process at hz: a sine of the given amplitude, one second to
    settle, then the RMS over one second (a whole number of cycles for every probe). */
template <typename Process>
double measuredDb (double hz, double amplitude, Process&& process)
{
    const int settle = (int) rate, measure = (int) rate;
    double sum = 0.0;
    for (int n = 0; n < settle + measure; ++n)
    {
        const double y = process ((float) (amplitude * std::sin (2.0 * pi * hz * n / rate)));
        if (n >= settle)
            sum += y * y;
    }
    return 20.0 * std::log10 (std::sqrt (2.0 * sum / measure) / amplitude);
}
} // namespace

TEST (VoiceFilterResponse, StateVariableMagnitudeIsWhatTheStageDoesToASine)
{
    struct Case { int mode, cascade; double cutoff, damping, probe; };
    // Damping as the voice sets it: resonance x 0.99 x 5 (12 dB) or x 2.5 (24 dB).
    const Case cases[] = {
        { 1, 0, 1000.0, 0.495, 100.0 },  { 1, 0, 1000.0, 4.95, 1000.0 }, { 1, 0, 1000.0, 4.95, 6000.0 },
        { 1, 1, 2000.0, 2.475, 3000.0 }, { 1, 1, 300.0, 0.2475, 100.0 }, { 2, 0, 1000.0, 2.0, 300.0 },
        { 2, 1, 500.0, 1.0, 3000.0 },    { 2, 1, 5000.0, 2.475, 1000.0 }, { 3, 0, 1000.0, 4.95, 1000.0 },
        { 3, 1, 3000.0, 1.0, 300.0 },    { 4, 0, 1000.0, 2.0, 1200.0 },   { 4, 1, 2000.0, 1.0, 6000.0 },
        { 1, 0, 18000.0, 4.95, 12000.0 },
    };
    for (const auto& c : cases)
    {
        calvet::StereoTptFilter stage;
        stage.setSampleRate (rate);
        stage.mode = c.mode;
        stage.cascade = c.cascade;
        stage.setResonanceFactor (c.damping);
        stage.setCutoff (c.cutoff);
        const double predicted = 20.0 * std::log10 (stage.getMagnitude (c.probe));
        const double measured = measuredDb (c.probe, 0.5, [&stage] (float x)
        {
            float right = x;
            stage.process (x, right);
            return (double) x;
        });
        EXPECT_NEAR (predicted, measured, 0.05) << "mode " << c.mode << " cascade " << c.cascade << " cutoff "
                                                << c.cutoff << " probe " << c.probe;
    }
}

TEST (VoiceFilterResponse, LadderSmallSignalMagnitudeIsWhatTheLadderDoesToAQuietSine)
{
    using Mode = calvet::VoiceLadderFilter::Mode;
    struct Case { Mode mode; float cutoff, resonance; double probe; };
    const Case cases[] = {
        { Mode::LPF12, 1000.0f, 0.099f, 100.0 }, { Mode::LPF12, 1000.0f, 0.5f, 3000.0 },
        { Mode::LPF24, 1000.0f, 0.099f, 3000.0 }, { Mode::LPF24, 2000.0f, 0.8f, 2000.0 },
        { Mode::HPF12, 1000.0f, 0.099f, 300.0 }, { Mode::HPF24, 500.0f, 0.5f, 6000.0 },
        { Mode::HPF24, 3000.0f, 0.8f, 1000.0 }, { Mode::LPF24, 15000.0f, 0.5f, 12000.0 },
    };
    for (const auto& c : cases)
    {
        calvet::VoiceLadderFilter ladder;
        ladder.prepareForVoice (rate);
        ladder.setDrive (1.0f);
        ladder.switchMode (c.mode);
        ladder.setResonance (c.resonance);
        ladder.setClampedCutoff (c.cutoff);
        ladder.jumpToTargets();
        const double predicted = 20.0 * std::log10 (ladder.getSmallSignalMagnitude (c.probe));
        // Quiet enough that the feedback stays on the saturation table's straight middle.
        const double measured = measuredDb (c.probe, 0.002, [&ladder] (float x)
        {
            ladder.advanceSmoothers();
            return (double) ladder.processChannel (x, 0);
        });
        EXPECT_NEAR (predicted, measured, 0.05) << "cutoff " << c.cutoff << " resonance " << c.resonance
                                                << " probe " << c.probe;
    }
}

TEST (VoiceFilterResponse, SettingsShapeTheCurveAsTheVoiceWould)
{
    using R = calvet::VoiceFilterResponse;
    R::Settings s;
    s.sampleRate = rate;
    s.cutoffHz = 1000.0;

    // Off, and anything outside the seven types, passes everything.
    for (int type : { 0, -1, 7 })
    {
        s.type = type;
        EXPECT_DOUBLE_EQ (R::magnitudeDb (s, 50.0), 0.0);
        EXPECT_DOUBLE_EQ (R::magnitudeDb (s, 15000.0), 0.0);
    }

    // The voice runs the knob through its note scale and cheap power of two: close to the
    // knob but not on it, and always inside 20 Hz .. 20 kHz.
    EXPECT_NEAR (R::voiceCutoffFor (1000.0), 1000.0, 60.0);
    EXPECT_NE (R::voiceCutoffFor (1000.0), 1000.0);
    EXPECT_DOUBLE_EQ (R::voiceCutoffFor (100000.0), 20000.0);
    EXPECT_DOUBLE_EQ (R::voiceCutoffFor (1.0), 20.0);

    struct Case { int type, slope; double resonance, probe, minDb, maxDb; const char* what; };
    const Case cases[] = {
        { 1, 0, 0.1, 30.0, -0.5, 0.5, "lowpass passes the bass" },
        { 1, 0, 0.5, 8000.0, -40.0, -30.0, "12 dB lowpass three octaves up" },
        { 1, 1, 0.5, 8000.0, -85.0, -65.0, "24 dB lowpass three octaves up" },
        { 1, 0, 1.0, 950.0, 10.0, 16.0, "full resonance peaks near the cutoff" },
        { 2, 0, 0.5, 15000.0, -0.5, 0.5, "highpass passes the treble" },
        { 2, 1, 0.5, 125.0, -85.0, -65.0, "24 dB highpass three octaves down" },
        { 3, 0, 1.0, 30.0, -45.0, -25.0, "bandpass cuts far below" },
        { 4, 0, 0.5, 20.0, -0.5, 0.5, "notch passes far below" },
        { 5, 1, 0.1, 30.0, -1.0, 1.0, "analog lowpass passes the bass" },
        { 5, 1, 0.1, 16000.0, -130.0, -60.0, "analog lowpass cuts the treble" },
        { 6, 0, 0.1, 16000.0, -1.0, 1.0, "analog highpass passes the treble" },
    };
    for (const auto& c : cases)
    {
        s.type = c.type;
        s.slope = c.slope;
        s.resonance = c.resonance;
        const double db = R::magnitudeDb (s, c.probe);
        EXPECT_GE (db, c.minDb) << c.what;
        EXPECT_LE (db, c.maxDb) << c.what;
    }

    // The filled curve is the same function on the log axis, ends included.
    s = {};
    s.type = 2;
    s.sampleRate = rate;
    float curve[7];
    R::fillDb (s, curve, 7, 20.0, 20000.0);
    EXPECT_FLOAT_EQ (curve[0], (float) R::magnitudeDb (s, 20.0));
    EXPECT_FLOAT_EQ (curve[6], (float) R::magnitudeDb (s, 20000.0));
    EXPECT_NEAR (R::frequencyAt (3, 7, 20.0, 20000.0), 632.456, 0.01);
}

} // namespace VoiceFilterResponseTests
