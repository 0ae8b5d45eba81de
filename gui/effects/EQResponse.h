#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <array>

/** The magnitude response of a rack's four-band EQ, computed from the same
    coefficients the EQ runs (MultiEQ::computeCoefficients), so the EQ display draws
    what the EQ does, not a sketch of it.

    Bands are given in the units of their host parameters: type as the choice index
    (0 Lowpass, 1 Highpass, 2 Peak), frequency in Hz, bandwidth as the 0.001..0.99
    knob value, gain in dB. */
namespace EQResponse
{
struct Band
{
    int type = 2;
    float frequencyHz = 1000.0f;
    float bandwidth = 0.1f;
    float gainDb = 0.0f;
};

using Bands = std::array<Band, 4>;

/** The frequency axis of the display and of the band-frequency parameters. */
constexpr double minimumHz = 30.0;
constexpr double maximumHz = 21000.0;
/** The level axis: +12 dB at the top edge, -12 dB at the bottom. */
constexpr double rangeDb = 12.0;

/** 0..1 across the axis, logarithmic (the band-frequency parameters' normalisation). */
double proportionOfHz (double hz) noexcept;
double hzAtProportion (double proportion) noexcept;

/** The biquad coefficients the EQ loads for the band at the given sample rate. */
juce::IIRCoefficients coefficientsFor (const Band& band, double sampleRate);

/** |H| in dB of one biquad at hz. */
double magnitudeDb (const juce::IIRCoefficients& c, double sampleRate, double hz) noexcept;

/** The four bands in series, in dB, at hz. */
double responseDb (const Bands& bands, double sampleRate, double hz);

/** The response at 'count' points spread evenly over the display's axis (point i at
    proportion i / (count - 1)), in dB; coefficients are designed once. */
juce::Array<float> curveDb (const Bands& bands, double sampleRate, int count);
} // namespace EQResponse
