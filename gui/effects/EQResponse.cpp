/*
 * Turns band settings into biquad coefficients and evaluates their magnitude on a logarithmic
 * frequency axis. A curve takes evenly spaced proportions, maps each to a frequency and adds up
 * the bands' levels there. The functions keep no state, so they can be called in any order.
 */
#include "gui/effects/EQResponse.h"
#include "effects/units/ToneEffects.h"
#include <cmath>
#include <complex>

namespace EQResponse
{
// The floor keeps the logarithm finite for zero or negative input. The result is not limited to
// 0..1: frequencies under 30 Hz give negative values.
double proportionOfHz (double hz) noexcept
{
    return (std::log10 (juce::jmax (hz, 1.0e-3)) - std::log10 (minimumHz)) / (std::log10 (maximumHz) - std::log10 (minimumHz));
}

double hzAtProportion (double proportion) noexcept
{
    return std::pow (10.0, std::log10 (minimumHz) + proportion * (std::log10 (maximumHz) - std::log10 (minimumHz)));
}

juce::IIRCoefficients coefficientsFor (const Band& band, double sampleRate)
{
    // The rack's arithmetic between parameter and filter (effects/VardexEffectRack.cpp):
    // Q = 5 v^2 + 0.1, linear gain from dB, type = choice index.
    const float q = 5.0f * band.bandwidth * band.bandwidth + 0.1f;
    // For example, 6 dB gives a gain of about 2 and -20 dB gives 0.1, while a bandwidth of 0.1
    // gives a Q of 0.15.
    const float gain = std::pow (10.0f, band.gainDb / 20.0f);
    return calvet::MultiEQ::computeCoefficients (sampleRate, juce::jlimit (0, 2, band.type), band.frequencyHz, q, gain);
}

// Evaluates the transfer function on the unit circle at the angle w, where z1 and z2 are delays of
// one and two samples.
double magnitudeDb (const juce::IIRCoefficients& c, double sampleRate, double hz) noexcept
{
    const auto* k = c.coefficients; // b0, b1, b2, a1, a2 (a0 = 1)
    const double w = juce::MathConstants<double>::twoPi * hz / sampleRate;
    const std::complex<double> z1 = std::polar (1.0, -w), z2 = z1 * z1;
    const auto numerator = (double) k[0] + (double) k[1] * z1 + (double) k[2] * z2;
    const auto denominator = 1.0 + (double) k[3] * z1 + (double) k[4] * z2;
    // The first floor prevents a division by zero. The second keeps the logarithm finite at an
    // exact null, which then reads -240 dB.
    const double magnitude = std::abs (numerator) / juce::jmax (std::abs (denominator), 1.0e-30);
    return 20.0 * std::log10 (juce::jmax (magnitude, 1.0e-12));
}

// Filters in series multiply their magnitudes, so their decibels add: +6 dB and -2 dB at one
// frequency make +4 dB.
double responseDb (const Bands& bands, double sampleRate, double hz)
{
    double total = 0.0;
    for (const auto& band : bands)
        total += magnitudeDb (coefficientsFor (band, sampleRate), sampleRate, hz);
    return total;
}

juce::Array<float> curveDb (const Bands& bands, double sampleRate, int count)
{
    juce::Array<float> result;
    if (count <= 0)
        return result;

    std::array<juce::IIRCoefficients, 4> designed;
    for (size_t b = 0; b < bands.size(); ++b)
        designed[b] = coefficientsFor (bands[b], sampleRate);

    result.ensureStorageAllocated (count);
    for (int i = 0; i < count; ++i)
    {
        // A single point is taken at the axis's start, since i / (count - 1) would be 0 / 0.
        const double hz = hzAtProportion (count > 1 ? (double) i / (count - 1) : 0.0);
        double total = 0.0;
        for (const auto& c : designed)
            total += magnitudeDb (c, sampleRate, hz);
        result.add ((float) total);
    }
    return result;
}
} // namespace EQResponse
