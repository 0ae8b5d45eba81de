#pragma once

#include "effects/AudioComponent.h"

namespace calvet
{

/** A two-channel state-variable filter with eight response types, run inline by its
    owner one sample at a time (the voice's colour filter on the sample signal).
    Types: 0 lowpass, 1 bandpass, 2 highpass, 3 unit-gain bandpass, 4 band shelf,
    5 notch, 6 allpass, 7 peak. */
class VAStateVariableFilter : public AudioComponent
{
public:
    VAStateVariableFilter();

    void setSampleRate (double newRate) override;
    void setFilterType (int newType) noexcept { filterType = newType; }
    void setCutoff (float hz) noexcept { cutoff = hz; updateCoefficients(); }
    void setQ (float newQ) noexcept { q = newQ; updateCoefficients(); }
    void setShelfGain (float newGain) noexcept { shelfGain = newGain; updateCoefficients(); }

    /** Cutoff from a MIDI note number (69 = 440 Hz, through the filters' fastPow2). */
    void setCutoffNote (float note) noexcept;
    void updateCoefficients() noexcept;

    float processChannel (int channel, float x) noexcept;
    void reset() override;

    int getFilterType() const noexcept { return filterType; }
    float getCutoff() const noexcept { return cutoff; }
    float getQ() const noexcept { return q; }

private:
    int filterType = 0;
    float cutoff = 1000.0f;
    float q = 1.0f;
    float shelfGain = 1.0f;
    double period = 1.0 / 44100.0;
    double g = 0.0, r = 0.5, gain = 1.0;
    double s1[2] {}, s2[2] {};
};

} // namespace calvet
