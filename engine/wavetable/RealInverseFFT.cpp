#include "engine/wavetable/RealInverseFFT.h"
#include <juce_core/juce_core.h>
#include <cmath>

namespace calvet
{

RealInverseFFT::RealInverseFFT (int length)
    : n (juce::jmax (4, length)), half (n / 2)
{
    jassert (juce::isPowerOfTwo (length));
    cosN.resize ((size_t) half);
    sinN.resize ((size_t) half);
    for (int q = 0; q < half; ++q)
    {
        const double angle = 2.0 * juce::MathConstants<double>::pi * q / n;
        cosN[(size_t) q] = std::cos (angle);
        sinN[(size_t) q] = std::sin (angle);
    }

    reversed.resize ((size_t) half);
    int bits = 0;
    while ((1 << bits) < half)
        ++bits;
    for (int i = 0; i < half; ++i)
    {
        int r = 0;
        for (int b = 0; b < bits; ++b)
            r |= ((i >> b) & 1) << (bits - 1 - b);
        reversed[(size_t) i] = r;
    }

    workRe.resize ((size_t) half);
    workIm.resize ((size_t) half);
}

void RealInverseFFT::synthesise (const double* re, const double* im, int bins, double* out) noexcept
{
    bins = juce::jlimit (0, half, bins);

    // Hermitian spectrum H of y: H[j] = X[j] / 2 and H[N - j] = conj (X[j]) / 2 for 0 < j < N / 2,
    // H[0] = Re X[0]. The even samples of y have spectrum E[q] = H[q] + H[q + N/2], the odd ones
    // O[q] = (H[q] - H[q + N/2]) e^(-2 pi i q / N), both Hermitian, so the N/2-point transform of
    // E + i O holds the even samples in its real part and the odd ones in its imaginary part.
    // Written in bit-reversed order for the in-place transform.
    for (int q = 0; q < half; ++q)
    {
        double hr = 0.0, hi = 0.0;   // H[q]
        if (q == 0)
            hr = bins > 0 ? re[0] : 0.0;
        else if (q < bins)
            hr = 0.5 * re[q], hi = 0.5 * im[q];

        double gr = 0.0, gi = 0.0;   // H[q + N/2] = conj (X[N/2 - q]) / 2
        if (q > 0 && half - q < bins)
            gr = 0.5 * re[half - q], gi = -0.5 * im[half - q];

        const double er = hr + gr, ei = hi + gi;
        const double dr = hr - gr, di = hi - gi;
        // (dr + i di) (cos - i sin)
        const double orr = dr * cosN[(size_t) q] + di * sinN[(size_t) q];
        const double oi = di * cosN[(size_t) q] - dr * sinN[(size_t) q];

        const auto r = (size_t) reversed[(size_t) q];
        workRe[r] = er - oi;   // E + i O
        workIm[r] = ei + orr;
    }

    transformHalf();

    for (int p = 0; p < half; ++p)
    {
        out[2 * p] = workRe[(size_t) p];
        out[2 * p + 1] = workIm[(size_t) p];
    }
}

void RealInverseFFT::transformHalf() noexcept
{
    // Radix-2 decimation in time on bit-reversed input, kernel e^(-2 pi i / (N/2)); the
    // twiddle of span s at j is the N-point one at j * N / (2 s).
    double* xr = workRe.data();
    double* xi = workIm.data();

    for (int span = 1; span < half; span <<= 1)
    {
        const int step = half / span; // index into the N-point tables: j * N / (2 span)
        for (int start = 0; start < half; start += 2 * span)
        {
            for (int j = 0; j < span; ++j)
            {
                const double wr = cosN[(size_t) (j * step)], wi = -sinN[(size_t) (j * step)];
                const int a = start + j, b = a + span;
                const double tr = wr * xr[b] - wi * xi[b];
                const double ti = wr * xi[b] + wi * xr[b];
                xr[b] = xr[a] - tr;
                xi[b] = xi[a] - ti;
                xr[a] += tr;
                xi[a] += ti;
            }
        }
    }
}

} // namespace calvet
