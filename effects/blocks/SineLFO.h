#pragma once

#include "effects/AudioComponent.h"

namespace calvet
{

/** Phase-accumulator LFO whose sine is a rational polynomial (close to -sin(2 pi phase)),
    so it costs no library call per sample. Phase runs 0..1; owners that restart it copy
    startPhase into phase. */
class SineLFO : public AudioComponent
{
public:
    SineLFO() { updatePhaseIncrement(); }

    float getNextSample() override;
    void setSampleRate (double newSampleRate) override;
    virtual void updatePhaseIncrement() noexcept { phaseIncrement = (float) (frequency / oscillatorRate); }
    void setFrequency (double f) noexcept { frequency = f; updatePhaseIncrement(); }
    void restart() noexcept { phase = startPhase; }

    static constexpr double twoPi = 6.283185307179586;
    static constexpr float offset = 3.142857f;

    float phaseIncrement = 0.0f;
    float phase = 0.0f;
    float startPhase = 0.0f;
    double frequency = 440.0;
    double oscillatorRate = 44100.0;
};

} // namespace calvet
