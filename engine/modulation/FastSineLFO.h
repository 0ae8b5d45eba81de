#pragma once

#include <juce_core/juce_core.h>

/** The voice's sub-oscillator core: a phase accumulator whose output is a rational
    polynomial approximation of a sine, without any library call. The output is close
    to -sin (2 pi phase); the half turn is 22/7, not pi, so it is shifted very slightly. */
class FastSineLFO
{
public:
    FastSineLFO() = default;
    virtual ~FastSineLFO() = default;

    /** increment = frequency / rate. */
    virtual void updatePhaseIncrement();

    /** Advances the phase (wrapping at 1) and returns the sine of the new phase. */
    float getNextSample() noexcept
    {
        phase += increment;
        if (phase >= 1.0f)
            phase -= 1.0f;
        return sineOfPhase (phase, twoPi, halfTurn);
    }

    /** The shared rational-polynomial sine, for x = phase x 2 pi - half turn in about -pi..pi. */
    static float sineOfPhase (float phaseToUse, double twoPiToUse, float halfTurnToUse) noexcept
    {
        const double x = (double) phaseToUse * twoPiToUse - (double) halfTurnToUse;
        const double c = x * x;
        return (float) (x * (11511339840.0 - ((479249.0 * c - 52785432.0) * c + 1640635920.0) * c)
                        / (((18361.0 * c + 3177720.0) * c + 277920720.0) * c + 11511339840.0));
    }

    double twoPi = juce::MathConstants<double>::twoPi;
    float halfTurn = 22.0f / 7.0f;
    float increment = 0.0f;
    float phase = 0.0f;
    double frequency = 440.0;
    double rate = 44100.0;
};
