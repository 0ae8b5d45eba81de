/*
 * Filters a stereo pair with a state-variable filter of one or two identical stages. process()
 * handles one sample pair at the stored frequency and resonance; processSpan() runs a whole block
 * with per-sample settings, doing both channels at once in SSE2 registers. Both use the same
 * formulas and the same states, so calls to them can be mixed. In the states array the first index
 * is the channel, slots 0 and 1 belong to the first stage, and slots 2 and 3 to the second.
 */
#include "engine/StereoTptFilter.h"
#include <algorithm>
#include <emmintrin.h>

namespace calvet
{

void StereoTptFilter::setSampleRate (double newRate) noexcept
{
    if (newRate <= 0.0)
        return;

    sampleRate = newRate;
    // Scales hertz so that 1 is half the sample rate: 11025 Hz at 44100 Hz becomes 0.5.
    twoOverSampleRate = 2.0 / newRate;
}

void StereoTptFilter::setNormalisedFrequency (double m) noexcept
{
    normalisedFrequency = std::clamp (m, 0.0, maxNormalisedFrequency);
}

void StereoTptFilter::setResonanceFactor (double k) noexcept
{
    // A damping of 0 would divide by zero; the smallest the voice uses is 0.0025.
    resonanceFactor = std::max (k, 1.0e-4);
    // This reciprocal weights the band-pass feedback, so a larger factor means less damping and a
    // stronger resonance.
    inverseResonance = 1.0 / resonanceFactor;
}

void StereoTptFilter::reset() noexcept
{
    for (auto& channel : states)
        for (auto& s : channel)
            s = 0.0;
}

double StereoTptFilter::processStage (double x, double& s1, double& s2, double g, double e, double h) const noexcept
{
    // Adding and removing a tiny offset flushes denormals out of the feedback path.
    const double hp = ((x - e * s1 - s2) * h + 1e-11) - 1e-11;
    const double v = g * hp;
    const double bp = v + s1;
    // Each state ends as the integrator's output plus its increment, the trapezoidal rule. bp must
    // be taken before s1 changes, and lp before s2 does.
    s1 = bp + v;
    const double w = g * bp;
    const double lp = w + s2;
    s2 = lp + w;

    switch (mode)
    {
        case 1: return lp;
        case 2: return hp;
        case 3: return bp;
        // Low-pass plus high-pass equals the input minus the weighted band-pass, which is a notch.
        case 4: return lp + hp;
        default: return x;
    }
}

void StereoTptFilter::process (float& left, float& right) noexcept
{
    if (mode < 1 || mode > 4)
        return;

    const double m = normalisedFrequency;
    const double m2 = m * m;
    // A rational approximation of tan (pi * m / 2): m = 0.5 gives 1. The denominator nearly
    // vanishes at m = 1, where the tangent has its pole.
    const double g = ((0.104719689 * m2 - 4.456340011) * m2 + 16.25477937) * m
                     / ((m2 - 11.34797665) * m2 + 10.34811394);
    const double e = inverseResonance + g;
    const double h = 1.0 / (1.0 + e * g);

    double l = processStage (left, states[0][0], states[0][1], g, e, h);
    double r = processStage (right, states[1][0], states[1][1], g, e, h);

    if (cascade == 1)
    {
        // The second stage filters the first one's output with the same coefficients but its own
        // two states.
        l = processStage (l, states[0][2], states[0][3], g, e, h);
        r = processStage (r, states[1][2], states[1][3], g, e, h);
    }

    left = (float) l;
    right = (float) r;
}

namespace
{
// Holds each coefficient in both lanes, so processSpan() computes them again only when the
// frequency or the damping moves.
struct Coefficients
{
    Coefficients (double m, double inverseResonance) noexcept
    {
        // The same expressions as process(), so the cached values are the very same.
        const double m2 = m * m;
        const double gs = ((0.104719689 * m2 - 4.456340011) * m2 + 16.25477937) * m
                          / ((m2 - 11.34797665) * m2 + 10.34811394);
        const double es = inverseResonance + gs;
        g = _mm_set1_pd (gs);
        e = _mm_set1_pd (es);
        h = _mm_set1_pd (1.0 / (1.0 + es * gs));
    }

    __m128d g, e, h;
};

/** One stage for both channels; mode as StereoTptFilter::mode (1..4). */
inline __m128d processStagePair (__m128d x, __m128d& s1, __m128d& s2, const Coefficients& c, int mode) noexcept
{
    const __m128d tiny = _mm_set1_pd (1e-11);
    // Keeps the order of operations of processStage(), so that both paths round alike. Changes to
    // one must be made in the other.
    const __m128d hp = _mm_sub_pd (_mm_add_pd (_mm_mul_pd (_mm_sub_pd (_mm_sub_pd (x, _mm_mul_pd (c.e, s1)), s2), c.h), tiny), tiny);
    const __m128d v = _mm_mul_pd (c.g, hp);
    const __m128d bp = _mm_add_pd (v, s1);
    s1 = _mm_add_pd (bp, v);
    const __m128d w = _mm_mul_pd (c.g, bp);
    const __m128d lp = _mm_add_pd (w, s2);
    s2 = _mm_add_pd (lp, w);

    switch (mode)
    {
        case 1: return lp;
        case 2: return hp;
        case 3: return bp;
        default: return _mm_add_pd (lp, hp);
    }
}
} // namespace

void StereoTptFilter::processSpan (float* left, float* right, const double* hz, const double* damping, int count) noexcept
{
    if (count <= 0)
        return;

    const bool filtering = mode >= 1 && mode <= 4;
    const int stageMode = mode;
    const bool cascaded = cascade == 1;

    double m = normalisedFrequency;
    Coefficients c (m, inverseResonance);
    // _mm_set_pd takes the high lane first, so the left channel lies in lane 0 and the right in
    // lane 1.
    __m128d s1a = _mm_set_pd (states[1][0], states[0][0]);
    __m128d s2a = _mm_set_pd (states[1][1], states[0][1]);
    __m128d s1b = _mm_set_pd (states[1][2], states[0][2]);
    __m128d s2b = _mm_set_pd (states[1][3], states[0][3]);

    for (int i = 0; i < count; ++i)
    {
        bool moved = false;
        if (damping != nullptr)
        {
            // The same floor as in setResonanceFactor(), applied before comparing, so values below
            // it do not cause a new calculation for every sample.
            const double k = std::max (damping[i], 1.0e-4);
            if (k != resonanceFactor)
            {
                resonanceFactor = k;
                inverseResonance = 1.0 / k;
                moved = true;
            }
        }

        const double newM = std::clamp (hz[i] * twoOverSampleRate, 0.0, maxNormalisedFrequency);
        if (newM != m || moved)
        {
            m = newM;
            c = Coefficients (m, inverseResonance);
        }

        // Placed after the updates, so the stored frequency and resonance follow the span even
        // while the audio passes unfiltered.
        if (! filtering)
            continue;

        __m128d y = processStagePair (_mm_set_pd ((double) right[i], (double) left[i]), s1a, s2a, c, stageMode);
        if (cascaded)
            y = processStagePair (y, s1b, s2b, c, stageMode);

        const __m128 out = _mm_cvtpd_ps (y);
        left[i] = _mm_cvtss_f32 (out);
        // Moves lane 1 down to lane 0, the only one _mm_cvtss_f32 reads.
        right[i] = _mm_cvtss_f32 (_mm_shuffle_ps (out, out, _MM_SHUFFLE (1, 1, 1, 1)));
    }

    // The loop worked on local copies; storing frequency and states lets the next call carry on
    // without a jump.
    normalisedFrequency = m;

    // _mm_store_pd requires an address aligned to 16 bytes.
    alignas (16) double lanes[2];
    for (auto [vector, slot] : { std::pair { s1a, 0 }, std::pair { s2a, 1 }, std::pair { s1b, 2 }, std::pair { s2b, 3 } })
    {
        _mm_store_pd (lanes, vector);
        states[0][slot] = lanes[0];
        states[1][slot] = lanes[1];
    }
}

} // namespace calvet
