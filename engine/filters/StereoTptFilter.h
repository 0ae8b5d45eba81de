#pragma once

#include <algorithm>
#include <emmintrin.h>

namespace calvet
{

/** One state-variable stage on a double or on vectors of doubles (__m128d, __m256d, whose
    operators work lane by lane), so that every way of running the filter computes alike:
    y is mode 1's lowpass, 2's highpass, 3's bandpass or otherwise lowpass plus highpass,
    and the two states move on. Results through references: a vector of the wider kind
    may only pass by value where its instructions are enabled. */
template <typename V>
[[gnu::always_inline]] inline void tptStage (const V& x, V& s1, V& s2, const V& g, const V& e, const V& h,
                                             const V& tiny, int mode, V& y) noexcept
{
    // Adding and removing a tiny offset flushes denormals out of the feedback path.
    const V hp = (((x - e * s1) - s2) * h + tiny) - tiny;
    const V v = g * hp;
    const V bp = v + s1;
    s1 = bp + v;
    const V w = g * bp;
    const V lp = w + s2;
    s2 = lp + w;
    switch (mode)
    {
        case 1: y = lp; break;
        case 2: y = hp; break;
        case 3: y = bp; break;
        default: y = lp + hp; break;
    }
}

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

    /** The gain of the integrators for a normalised frequency m: a rational stand-in for
        tan (pi m / 2), which both process paths use. */
    static double integratorGain (double m) noexcept
    {
        const double m2 = m * m;
        return ((0.104719689 * m2 - 4.456340011) * m2 + 16.25477937) * m
               / ((m2 - 11.34797665) * m2 + 10.34811394);
    }

    /** The magnitude (linear gain) of the current mode, cascade, cutoff and damping at hz:
        the stage is linear, so this is exactly what process() does to a steady sine. */
    double getMagnitude (double hz) const noexcept;

    /** Filters count samples of both channels in place, sample i at the cutoff hz[i] and,
        when damping is given, the damping damping[i]: the same as setCutoff,
        setResonanceFactor and process for each sample, with both channels in one vector
        and the coefficients recomputed only when the cutoff or the damping moved. */
    void processSpan (float* left, float* right, const double* hz, const double* damping, int count) noexcept;

    /** processSpan for several stages (up to maxStagesTogether), each over its own span of
        count samples: their sample-to-sample paths are independent, so one loop over all
        of them lets the processor overlap them. Each stage's samples are the same as alone. */
    static constexpr int maxStagesTogether = 8;
    static void processSpansTogether (StereoTptFilter* const* stages, float* const* left, float* const* right,
                                      const double* const* hz, const double* const* damping, int numStages, int count) noexcept;
    /** processSpansTogether where every stage's cutoff holds its first value hz[j][0] over
        the whole span and no damping is given: the settings are taken at the first sample only. */
    static void processHeldSpansTogether (StereoTptFilter* const* stages, float* const* left, float* const* right,
                                          const double* const* hz, int numStages, int count) noexcept;

    /** processSpan one sample at a time, so another filter's loop can run this one's
        samples alongside its own: the stage's state lives in registers until the runner
        is destroyed. */
    class SpanRunner
    {
    public:
        explicit SpanRunner (StereoTptFilter& stage) noexcept;
        ~SpanRunner();

        /** One sample at the cutoff hz and, when given, the damping *damping. */
        void process (float& left, float& right, double hz, const double* damping) noexcept
        {
            bool moved = false;
            if (damping != nullptr)
            {
                const double k = std::max (*damping, 1.0e-4);
                if (k != stage.resonanceFactor)
                {
                    stage.resonanceFactor = k;
                    stage.inverseResonance = 1.0 / k;
                    moved = true;
                }
            }

            const double newM = std::clamp (hz * stage.twoOverSampleRate, 0.0, maxNormalisedFrequency);
            if (newM != m || moved)
            {
                m = newM;
                setCoefficients();
            }

            processAtCurrentSettings (left, right);
        }

        /** One sample at the cutoff and damping of the sample before. */
        void processAtCurrentSettings (float& left, float& right) noexcept
        {
            if (! filtering)
                return;

            __m128d y = processStagePair (_mm_set_pd ((double) right, (double) left), s1a, s2a);
            if (cascaded)
                y = processStagePair (y, s1b, s2b);

            const __m128 out = _mm_cvtpd_ps (y);
            left = _mm_cvtss_f32 (out);
            right = _mm_cvtss_f32 (_mm_shuffle_ps (out, out, _MM_SHUFFLE (1, 1, 1, 1)));
        }

    private:
        void setCoefficients() noexcept;

        /** One stage for both channels. */
        __m128d processStagePair (__m128d x, __m128d& s1, __m128d& s2) const noexcept
        {
            __m128d y;
            tptStage (x, s1, s2, g, e, h, _mm_set1_pd (1e-11), stageMode, y);
            return y;
        }

        StereoTptFilter& stage;
        const bool filtering, cascaded;
        const int stageMode;
        double m;
        __m128d g, e, h, s1a, s2a, s1b, s2b;
    };
    void reset() noexcept;

    int mode = 0;
    int cascade = 0;

    double getNormalisedFrequency() const noexcept { return normalisedFrequency; }
    double getResonanceFactor() const noexcept { return resonanceFactor; }

private:
    /** The stage's coefficients for a normalised frequency and an inverse damping, which
        every way of running it computes alike. */
    struct Coefficients { double g, e, h; };
    static Coefficients coefficientsFor (double m, double inverseDamping) noexcept
    {
        const double g = integratorGain (m);
        const double e = inverseDamping + g;
        return { g, e, 1.0 / (1.0 + e * g) };
    }

    double processStage (double x, double& s1, double& s2, double g, double e, double h) const noexcept;
    template <int numBanks>
    static void processHeldLanes (StereoTptFilter* const* stages, float* const* left, float* const* right,
                                  int numStages, int start, int count) noexcept;

    double normalisedFrequency = 0.0;
    double sampleRate = 44100.0;
    double twoOverSampleRate = 2.0 / 44100.0;
    double resonanceFactor = 1.0;
    double inverseResonance = 1.0;
    double states[2][4] {};
};

} // namespace calvet
