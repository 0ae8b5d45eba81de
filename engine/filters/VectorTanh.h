#pragma once

#include <immintrin.h>

namespace calvet
{

/** tanh of four floats at once, for the filters' drive stage, which otherwise spends
    more time in the library's tanhf than in the filters themselves.

    Below |x| = 0.55 the Taylor series up to x^17 (truncation below 5e-9 relative);
    above, 1 - 2 / (e^2|x| + 1) with e^y from a degree-7 polynomial after the usual
    reduction by ln 2 (relative error below 1e-8 before rounding). The result is within
    3e-7 of tanh, relative and absolute: about two float steps, 130 dB below the
    signal. Exactly +-1 from |x| = 10 on, as tanhf gives in float; a NaN stays NaN. */
inline __m128 tanh4 (__m128 x) noexcept
{
    const __m128 signMask = _mm_set1_ps (-0.0f);
    const __m128 sign = _mm_and_ps (x, signMask);
    // min with the constant first keeps a NaN (the second operand wins when unordered).
    const __m128 ax = _mm_min_ps (_mm_set1_ps (10.0f), _mm_andnot_ps (signMask, x));

    // Series: ax + ax^3 P(ax^2).
    const __m128 x2 = _mm_mul_ps (ax, ax);
    __m128 p = _mm_set1_ps (0.000590027440945586f);
    p = _mm_add_ps (_mm_mul_ps (p, x2), _mm_set1_ps (-0.0014558343870513183f));
    p = _mm_add_ps (_mm_mul_ps (p, x2), _mm_set1_ps (0.003592128036572481f));
    p = _mm_add_ps (_mm_mul_ps (p, x2), _mm_set1_ps (-0.008863235529902197f));
    p = _mm_add_ps (_mm_mul_ps (p, x2), _mm_set1_ps (0.021869488536155203f));
    p = _mm_add_ps (_mm_mul_ps (p, x2), _mm_set1_ps (-0.05396825396825397f));
    p = _mm_add_ps (_mm_mul_ps (p, x2), _mm_set1_ps (0.13333333333333333f));
    p = _mm_add_ps (_mm_mul_ps (p, x2), _mm_set1_ps (-0.3333333333333333f));
    const __m128 series = _mm_add_ps (ax, _mm_mul_ps (_mm_mul_ps (ax, x2), p));

    // e^y for y = 2 ax in 0..20: y = k ln2 + r, |r| <= ln2 / 2.
    const __m128 y = _mm_add_ps (ax, ax);
    const __m128i k = _mm_cvttps_epi32 (_mm_add_ps (_mm_mul_ps (y, _mm_set1_ps (1.44269504088896341f)), _mm_set1_ps (0.5f)));
    const __m128 kf = _mm_cvtepi32_ps (k);
    const __m128 r = _mm_sub_ps (_mm_sub_ps (y, _mm_mul_ps (kf, _mm_set1_ps (0.693359375f))),
                                 _mm_mul_ps (kf, _mm_set1_ps (-2.12194440e-4f)));
    __m128 e = _mm_set1_ps (1.0f / 5040.0f);
    e = _mm_add_ps (_mm_mul_ps (e, r), _mm_set1_ps (1.0f / 720.0f));
    e = _mm_add_ps (_mm_mul_ps (e, r), _mm_set1_ps (1.0f / 120.0f));
    e = _mm_add_ps (_mm_mul_ps (e, r), _mm_set1_ps (1.0f / 24.0f));
    e = _mm_add_ps (_mm_mul_ps (e, r), _mm_set1_ps (1.0f / 6.0f));
    e = _mm_add_ps (_mm_mul_ps (e, r), _mm_set1_ps (0.5f));
    e = _mm_add_ps (_mm_mul_ps (e, r), _mm_set1_ps (1.0f));
    e = _mm_add_ps (_mm_mul_ps (e, r), _mm_set1_ps (1.0f));
    e = _mm_mul_ps (e, _mm_castsi128_ps (_mm_slli_epi32 (_mm_add_epi32 (k, _mm_set1_epi32 (127)), 23)));
    const __m128 one = _mm_set1_ps (1.0f);
    const __m128 large = _mm_sub_ps (one, _mm_div_ps (_mm_set1_ps (2.0f), _mm_add_ps (e, one)));

    const __m128 small = _mm_cmplt_ps (ax, _mm_set1_ps (0.55f));
    const __m128 magnitude = _mm_or_ps (_mm_and_ps (small, series), _mm_andnot_ps (small, large));
    // NaN lanes: the comparison is false, and 'large' carries the NaN.
    return _mm_or_ps (magnitude, sign);
}

/** The two formulas of tanh4 over eight lanes (AVX2, no fused multiply-add), for |x| given
    as ax (at most 10, NaN kept): the series below 0.55, the exponential form above. */
__attribute__ ((target ("avx2"))) inline __m256 tanhSeries8 (__m256 ax) noexcept
{
    // ax + ax^3 P(ax^2).
    const __m256 x2 = _mm256_mul_ps (ax, ax);
    __m256 p = _mm256_set1_ps (0.000590027440945586f);
    p = _mm256_add_ps (_mm256_mul_ps (p, x2), _mm256_set1_ps (-0.0014558343870513183f));
    p = _mm256_add_ps (_mm256_mul_ps (p, x2), _mm256_set1_ps (0.003592128036572481f));
    p = _mm256_add_ps (_mm256_mul_ps (p, x2), _mm256_set1_ps (-0.008863235529902197f));
    p = _mm256_add_ps (_mm256_mul_ps (p, x2), _mm256_set1_ps (0.021869488536155203f));
    p = _mm256_add_ps (_mm256_mul_ps (p, x2), _mm256_set1_ps (-0.05396825396825397f));
    p = _mm256_add_ps (_mm256_mul_ps (p, x2), _mm256_set1_ps (0.13333333333333333f));
    p = _mm256_add_ps (_mm256_mul_ps (p, x2), _mm256_set1_ps (-0.3333333333333333f));
    return _mm256_add_ps (ax, _mm256_mul_ps (_mm256_mul_ps (ax, x2), p));
}

__attribute__ ((target ("avx2"))) inline __m256 tanhExponential8 (__m256 ax) noexcept
{
    // e^y for y = 2 ax in 0..20: y = k ln2 + r, |r| <= ln2 / 2.
    const __m256 y = _mm256_add_ps (ax, ax);
    const __m256i k = _mm256_cvttps_epi32 (_mm256_add_ps (_mm256_mul_ps (y, _mm256_set1_ps (1.44269504088896341f)), _mm256_set1_ps (0.5f)));
    const __m256 kf = _mm256_cvtepi32_ps (k);
    const __m256 r = _mm256_sub_ps (_mm256_sub_ps (y, _mm256_mul_ps (kf, _mm256_set1_ps (0.693359375f))),
                                 _mm256_mul_ps (kf, _mm256_set1_ps (-2.12194440e-4f)));
    __m256 e = _mm256_set1_ps (1.0f / 5040.0f);
    e = _mm256_add_ps (_mm256_mul_ps (e, r), _mm256_set1_ps (1.0f / 720.0f));
    e = _mm256_add_ps (_mm256_mul_ps (e, r), _mm256_set1_ps (1.0f / 120.0f));
    e = _mm256_add_ps (_mm256_mul_ps (e, r), _mm256_set1_ps (1.0f / 24.0f));
    e = _mm256_add_ps (_mm256_mul_ps (e, r), _mm256_set1_ps (1.0f / 6.0f));
    e = _mm256_add_ps (_mm256_mul_ps (e, r), _mm256_set1_ps (0.5f));
    e = _mm256_add_ps (_mm256_mul_ps (e, r), _mm256_set1_ps (1.0f));
    e = _mm256_add_ps (_mm256_mul_ps (e, r), _mm256_set1_ps (1.0f));
    e = _mm256_mul_ps (e, _mm256_castsi256_ps (_mm256_slli_epi32 (_mm256_add_epi32 (k, _mm256_set1_epi32 (127)), 23)));
    const __m256 one = _mm256_set1_ps (1.0f);
    return _mm256_sub_ps (one, _mm256_div_ps (_mm256_set1_ps (2.0f), _mm256_add_ps (e, one)));
}

/** tanh4 over eight lanes: the same operations, so the same values lane for lane. Where
    every lane takes the same formula only that one is computed. Only for processors that
    have AVX2. */
__attribute__ ((target ("avx2"))) inline __m256 tanh8 (__m256 x) noexcept
{
    const __m256 signMask = _mm256_set1_ps (-0.0f);
    const __m256 sign = _mm256_and_ps (x, signMask);
    // min with the constant first keeps a NaN (the second operand wins when unordered).
    const __m256 ax = _mm256_min_ps (_mm256_set1_ps (10.0f), _mm256_andnot_ps (signMask, x));

    // NaN lanes: the comparison is false, and the exponential form carries the NaN.
    const __m256 small = _mm256_cmp_ps (ax, _mm256_set1_ps (0.55f), _CMP_LT_OQ);
    const int smallLanes = _mm256_movemask_ps (small);
    __m256 magnitude;
    if (smallLanes == 0)
        magnitude = tanhExponential8 (ax);
    else if (smallLanes == 0xff)
        magnitude = tanhSeries8 (ax);
    else
        magnitude = _mm256_or_ps (_mm256_and_ps (small, tanhSeries8 (ax)), _mm256_andnot_ps (small, tanhExponential8 (ax)));
    return _mm256_or_ps (magnitude, sign);
}

} // namespace calvet
