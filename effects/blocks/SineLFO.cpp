/*
 * Steps a wrapped phase and maps it to a sine-shaped value.
 */
#include "effects/blocks/SineLFO.h"

namespace calvet
{

float SineLFO::getNextSample()
{
    phase += increment;
    if (phase >= 1.0f)
        phase -= 1.0f;

    // Subtracting halfTurn centres x on zero; phase 0.25 gives about -1.
    const double x = (double) phase * twoPi - (double) halfTurn;
    const double x2 = x * x;
    const double numerator = x * (11511339840.0 + x2 * (-1640635920.0 + x2 * (52785432.0 - 479249.0 * x2)));
    const double denominator = 11511339840.0 + x2 * (277920720.0 + x2 * (3177720.0 + 18361.0 * x2));
    return (float) (numerator / denominator);
}

} // namespace calvet
