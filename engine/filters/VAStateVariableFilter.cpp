/*
 * Runs a two-channel state-variable filter sample by sample and forms eight responses from the
 * same two integrators. The updateCoefficients method derives g, r and gain from cutoff, q and
 * shelfGain, so processChannel hears a change to those only after it has run.
 */
#include "engine/filters/VAStateVariableFilter.h"
#include "engine/voice/FastPow2.h"
#include <algorithm>
#include <cmath>

namespace calvet
{

VAStateVariableFilter::VAStateVariableFilter()
    : AudioComponent ("VAStateVariableFilter")
{
    // Enabling comes first, because updateCoefficients returns early while the component is
    // disabled.
    setEnabled (true);
    updateCoefficients();
}

void VAStateVariableFilter::setSampleRate (double newRate)
{
    if (newRate <= 0.0)
        return;

    AudioComponent::setSampleRate (newRate);
    period = 1.0 / newRate;
    updateCoefficients();
}

void VAStateVariableFilter::setCutoffNote (float note) noexcept
{
    if (! isEnabled())
        return;

    cutoff = (float) (fastPow2 ((note - 69.0) / 12.0) * 440.0);
    updateCoefficients();
}

void VAStateVariableFilter::updateCoefficients() noexcept
{
    if (! isEnabled())
        return;

    // The prewarp tangent has its pole at the Nyquist frequency: keep below it.
    const double hz = std::min ((double) cutoff, 0.49 * sampleRate);
    g = std::tan (hz * 2.0 * juce::MathConstants<double>::pi * period * 0.5);
    // The damping r is 1 / (2 q), so q = 0.5 gives 1, and the floor of 0.01 limits r to 50.
    r = 0.5 / std::max (0.01, (double) q);
    gain = shelfGain;
}

void VAStateVariableFilter::reset()
{
    for (int c = 0; c < 2; ++c)
        s1[c] = s2[c] = 0.0;
}

float VAStateVariableFilter::processChannel (int channel, float input) noexcept
{
    const int c = channel & 1;
    const double x = input;
    const double a = g + 2.0 * r;
    // Solves the feedback loop for this sample directly, so that x = hp + 2 r bp + lp; type 5
    // therefore equals lp + hp, a notch.
    const double hp = (x - a * s1[c] - s2[c]) / (1.0 + a * g);
    const double bp = hp * g + s1[c];
    const double lp = bp * g + s2[c];
    s1[c] = bp + hp * g;
    s2[c] = bp * g + lp;

    switch (filterType)
    {
        case 0: return (float) lp;
        case 1: return (float) bp;
        case 2: return (float) hp;
        case 3: return (float) (2.0 * r * bp);
        case 4: return (float) (x + 2.0 * r * bp * gain);
        case 5: return (float) (x - 2.0 * r * bp);
        case 6: return (float) (x - 4.0 * r * bp);
        case 7: return (float) (lp - hp);
        default: return 0.0f;
    }
}

} // namespace calvet
