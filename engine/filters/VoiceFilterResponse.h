#pragma once

namespace calvet
{

/** The magnitude response of one voice filter as the voice sets it up from its knobs: the
    type, slope, cutoff and resonance are turned into the state-variable stage's or the
    ladder's coefficients the way the voice turns them, and the response is read from
    those filter classes' own coefficient code. No key tracking, envelope, modulation or
    drive: the cutoff is the knob's. For the ladder it is the small-signal response.

    A pure function of its settings, for drawing: it does not allocate. */
struct VoiceFilterResponse
{
    struct Settings
    {
        /** 0 off, 1 lowpass, 2 highpass, 3 bandpass, 4 notch, 5 analog lowpass, 6 analog
            highpass (the "fTyp" value minus 1); other values are off. */
        int type = 0;
        /** 0 for 12 dB per octave, 1 for 24 (the "fSl" value minus 1). */
        int slope = 0;
        /** The cutoff knob's value in hertz. */
        double cutoffHz = 1000.0;
        /** The resonance knob's value, 0..1. */
        double resonance = 0.1;
        double sampleRate = 44100.0;
    };

    /** The cutoff the voice's filter runs at for a knob value (key tracking off): the knob
        goes through the voice's note scale and the cheap power of two it scales every
        cutoff with, so it lands a little off the knob's own number. */
    static double voiceCutoffFor (double knobHz) noexcept;

    /** The gain in decibels at hz (at most a half of the sample rate is looked at). */
    static double magnitudeDb (const Settings&, double hz) noexcept;

    /** Decibels for count points spread evenly on a log frequency axis from lowHz to
        highHz (both ends included; a single point sits at lowHz). */
    static void fillDb (const Settings&, float* decibels, int count, double lowHz, double highHz) noexcept;

    /** The frequency of point i of count on that axis. */
    static double frequencyAt (int i, int count, double lowHz, double highHz) noexcept;
};

} // namespace calvet
