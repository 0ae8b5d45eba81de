/*
 * Refreshes the phase step that getNextSample reads, so call it after changing frequency or rate.
 */
#include "engine/modulation/FastSineLFO.h"

void FastSineLFO::updatePhaseIncrement()
{
    if (rate > 0.0)
        increment = (float) (frequency / rate);
}
