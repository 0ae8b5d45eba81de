#pragma once

namespace calvet
{

/** The voice's state-variable filter stage (topology-preserving transform, double
    precision) for two channels. Mode 1 lowpass, 2 highpass, 3 bandpass, 4 notch (the
    lowpass plus the highpass of the same stage); any other mode leaves the samples
    unchanged. With the cascade flag set a second identical stage follows (24 dB/oct).

    The tangent of the prewarp is a rational approximation that is only valid for a
    normalised frequency m = 2 f / rate up to about 0.9, so the frequency is clamped to
    maxNormalisedFrequency: beyond it the approximation's pole makes the stage blow up. */
class StereoTptFilter
{
public:
    static constexpr double maxNormalisedFrequency = 0.9;

    void setSampleRate (double newRate) noexcept;
    double getSampleRate() const noexcept { return sampleRate; }

    /** Cutoff in Hz, clamped to the stage's valid range. */
    void setCutoff (double hz) noexcept { setNormalisedFrequency (hz * twoOverSampleRate); }
    void setNormalisedFrequency (double m) noexcept;

    /** Damping k; the voice uses resonance x 2.5 (12 dB) or x 5.0 (24 dB). */
    void setResonanceFactor (double k) noexcept;

    void process (float& left, float& right) noexcept;

    /** Filters count samples of both channels in place, sample i at the cutoff hz[i] and,
        when damping is given, the damping damping[i]: the same as setCutoff,
        setResonanceFactor and process for each sample, with both channels in one vector
        and the coefficients recomputed only when the cutoff or the damping moved. */
    void processSpan (float* left, float* right, const double* hz, const double* damping, int count) noexcept;
    void reset() noexcept;

    int mode = 0;
    int cascade = 0;

    double getNormalisedFrequency() const noexcept { return normalisedFrequency; }
    double getResonanceFactor() const noexcept { return resonanceFactor; }

private:
    double processStage (double x, double& s1, double& s2, double g, double e, double h) const noexcept;

    double normalisedFrequency = 0.0;
    double sampleRate = 44100.0;
    double twoOverSampleRate = 2.0 / 44100.0;
    double resonanceFactor = 1.0;
    double inverseResonance = 1.0;
    double states[2][4] {};
};

} // namespace calvet
