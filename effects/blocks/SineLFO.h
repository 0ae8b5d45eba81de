#pragma once

#include "engine/modulation/Oscillator.h"

namespace calvet
{

/** The effects' LFO: the oscillator's phase (0..1) through a rational polynomial close
    to -sin(2 pi phase), so it costs no library call per sample. The phase advances
    before each value; owners that restart it copy startPhase into phase. */
class SineLFO : public Oscillator
{
public:
    SineLFO() { updatePhaseIncrement(); }

    float getNextSample() override;
    void setFrequency (double f) { frequency = f; updatePhaseIncrement(); }
    void restart() noexcept { phase = startPhase; }

    float startPhase = 0.0f;
};

} // namespace calvet
