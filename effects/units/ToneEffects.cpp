/*
 * Implements a four-band equaliser and a three-type distortion, both working in place. The
 * equaliser turns each band's settings into one set of biquad coefficients, loads it into a left
 * and a right filter, and runs the bands in series. The distortion shapes each sample by type and
 * blends it with the dry signal, using gains from setMix() or from modulation. Band settings take
 * effect only through updateBand(), which also marks the band for redesign when the sample rate
 * changes.
 */
#include "effects/units/ToneEffects.h"
#include "effects/units/HostPosition.h"
#include <cmath>

namespace calvet
{

juce::IIRCoefficients MultiEQ::computeCoefficients (double rate, int type, float frequency, float q, float gain)
{
    // JUCE's designers assert on out-of-range input: keep the design inside the
    // Nyquist range and the Q positive whatever a saved state holds.
    const double f = juce::jlimit (2.0, rate * 0.499, (double) frequency);
    const double safeQ = juce::jmax (0.01, (double) q);
    const float safeGain = juce::jmax (1.0e-6f, gain);

    switch (type)
    {
        case lowPass:  return juce::IIRCoefficients::makeLowPass (rate, f, safeQ);
        case highPass: return juce::IIRCoefficients::makeHighPass (rate, f, safeQ);
        case peak:     return juce::IIRCoefficients::makePeakFilter (rate, f, safeQ, safeGain);
        case bandPass: return juce::IIRCoefficients::makeBandPass (rate, f, safeQ);
        case notch:    return juce::IIRCoefficients::makeNotchFilter (rate, f, safeQ);
        case highShelf:
        case lowShelf:
        {
            // The gain is a linear factor and A its square root, because the shelf levels off at A
            // * A. With gain 4, A is 2: the shelf reaches 4 while the other end of the spectrum
            // stays at 1.
            const double A = std::sqrt (juce::jmax ((double) gain, 0.0));
            const double w = juce::MathConstants<double>::twoPi * juce::jmax (f, 2.0) / rate;
            const double cw = std::cos (w);
            const double beta = std::sin (w) * std::sqrt (A) / safeQ;
            double b0, b1, b2, a0, a1, a2;
            if (type == highShelf)
            {
                b0 = A * ((A + 1) + (A - 1) * cw + beta);
                b1 = -2 * A * ((A - 1) + (A + 1) * cw);
                b2 = A * ((A + 1) + (A - 1) * cw - beta);
                a0 = (A + 1) - (A - 1) * cw + beta;
                a1 = 2 * ((A - 1) - (A + 1) * cw);
                a2 = (A + 1) - (A - 1) * cw - beta;
            }
            else
            {
                b0 = A * ((A + 1) - (A - 1) * cw + beta);
                b1 = 2 * A * ((A - 1) - (A + 1) * cw);
                b2 = A * ((A + 1) - (A - 1) * cw - beta);
                a0 = (A + 1) + (A - 1) * cw + beta;
                a1 = -2 * ((A - 1) + (A + 1) * cw);
                a2 = (A + 1) + (A - 1) * cw - beta;
            }
            // The IIRCoefficients constructor divides the other values by a0.
            if (a0 == 0.0)
                break;
            return juce::IIRCoefficients (b0, b1, b2, a0, a1, a2);
        }
        default: break;
    }

    // Reached for an unknown type or a zero a0. All-zero coefficients pass no signal, and since
    // the bands run in series, such a band silences its channel.
    juce::IIRCoefficients none;
    for (auto& c : none.coefficients)
        c = 0.0f;
    return none;
}

void MultiEQ::updateBand (int band)
{
    if (! juce::isPositiveAndBelow (band, numBands))
        return;

    const auto& b = bands[band];
    coefficients[band] = computeCoefficients (sampleRate, b.type, b.frequency, b.bandwidth, b.gain);
    // Filters are stored in pairs, left at the even index and right at the odd one: band 3 uses 6
    // and 7. Each keeps its own history, so the channels cannot share a filter.
    filters[2 * band].setCoefficients (coefficients[band]);
    filters[2 * band + 1].setCoefficients (coefficients[band]);
    // A JUCE filter passes audio unchanged until it first receives coefficients. The flag lets
    // setSampleRate() skip bands still in that state.
    bandSet[band] = true;
}

void MultiEQ::setSampleRate (double newSampleRate)
{
    // Must come first, as updateBand() designs with the stored rate.
    AudioComponent::setSampleRate (newSampleRate);
    // Keep the settings, redesign for the new rate.
    for (int band = 0; band < numBands; ++band)
        if (bandSet[band])
            updateBand (band);
}

void MultiEQ::resetFilters() noexcept
{
    // Clears only the filters' history; their coefficients stay loaded.
    for (auto& f : filters)
        f.reset();
}

void MultiEQ::processStereo (float* left, float* right, int numSamples)
{
    if (numSamples <= 0)
        return;

    for (int band = 0; band < numBands; ++band)
    {
        filters[2 * band].processSamples (left, numSamples);
        filters[2 * band + 1].processSamples (right, numSamples);
    }
}

//==============================================================================
void MultiDistortion::setMix (float value) noexcept
{
    mix = value;
    // Both gains are 1 at the middle and only one falls on either side: 0.25 gives wet 0.5 and dry
    // 1, while 0.75 gives wet 1 and dry 0.5.
    wetGain = 2.0f * juce::jmin (value, 0.5f);
    dryGain = 2.0f * juce::jmin (1.0f - value, 0.5f);
}

void MultiDistortion::processStereo (float* left, float* right, int numSamples)
{
    const float* amountMod = modulationFor (modulationBuffers, destinations[amountDestination]);
    const float* mixMod = modulationFor (modulationBuffers, destinations[mixDestination]);

    float amountNow = amount;
    // Drive runs from 1 to 6 as the amount goes from 0 to 1, and compensation from 2 down to 1/3.
    // Their product is 2, so the wet part of a quiet signal keeps the same gain at any amount.
    float drive = amountNow * 5.0f + 1.0f;
    float compensation = 2.0f / drive;

    for (int i = 0; i < numSamples; ++i)
    {
        if (mixMod != nullptr)
        {
            const float e = juce::jlimit (0.0f, 1.0f, mixMod[i] + mix);
            wetGain = 2.0f * juce::jmin (e, 0.5f);
            dryGain = 2.0f * juce::jmin (1.0f - e, 0.5f);
        }

        if (amountMod != nullptr)
        {
            amountNow = juce::jlimit (0.0f, 1.0f, amount + amountMod[i]);
            drive = amountNow * 5.0f + 1.0f;
            compensation = 2.0f / drive;
        }

        float& l = left[i];
        float& r = right[i];

        switch (type)
        {
            case 0:
            {
                if (std::abs ((l + r) * 0.5f) <= 0.0000000001f)
                    break;
                // Steps per unit of amplitude: 32 at amount 0, 16.16 at 0.5, and 8 from about 0.76
                // upwards.
                const float levels = juce::jlimit (8.0f, 32.0f, 32.0f - amountNow * 31.68f);
                // Rounds to the nearest step, with exact halves going down: at 8 levels, 0.3
                // becomes floor (2.899) / 8 = 0.25. This type uses neither drive nor compensation.
                l = std::floor (levels * l + 0.499f) / levels * wetGain + l * dryGain;
                r = std::floor (levels * r + 0.499f) / levels * wetGain + r * dryGain;
                break;
            }
            case 1:
                // Compensation scales the dry part too. At amount 1 and fully wet, 0.5 is driven
                // to 3, clipped to about 1 and returned as about 0.333.
                l = compensation * (juce::jlimit (-0.9999999f, 0.9999999f, l * drive) * wetGain + l * dryGain);
                r = compensation * (juce::jlimit (-0.9999999f, 0.9999999f, r * drive) * wetGain + r * dryGain);
                break;
            case 2:
                l = compensation * (std::tanh (l * drive) * wetGain + l * dryGain);
                r = compensation * (std::tanh (r * drive) * wetGain + r * dryGain);
                break;
            default:
                // The type is the same for the whole block, so an unknown one leaves through here
                // at the first sample with the audio unchanged.
                return;
        }
    }
}

} // namespace calvet
