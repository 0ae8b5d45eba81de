#pragma once

#include <emmintrin.h>
#include <cstdint>
#include <cstring>

/** Four MIDI notes (69 = 440 Hz) to four frequencies in Hz at once, without pow: a degree-6
    polynomial for the fractional octave and the power of two built in the float's exponent
    field. Relative error below 3e-4 (half a cent). Notes beyond about -1440..950 are held
    at the ends of that range so the result stays a finite, non-negative frequency. */
inline __m128 fastNoteToFrequency (__m128 notes) noexcept
{
    __m128 y = _mm_add_ps (_mm_mul_ps (_mm_sub_ps (notes, _mm_set1_ps (69.0f)), _mm_set1_ps (0.083333336f)),
                           _mm_set1_ps (127.0f));
    y = _mm_min_ps (_mm_max_ps (y, _mm_set1_ps (1.0f)), _mm_set1_ps (200.0f));

    const __m128i k = _mm_cvttps_epi32 (_mm_sub_ps (y, _mm_set1_ps (0.5f)));
    const __m128 r = _mm_sub_ps (y, _mm_cvtepi32_ps (k));

    __m128 p = _mm_set1_ps (0.000217193f);
    p = _mm_add_ps (_mm_mul_ps (p, r), _mm_set1_ps (0.001243999f));
    p = _mm_add_ps (_mm_mul_ps (p, r), _mm_set1_ps (0.009678109f));
    p = _mm_add_ps (_mm_mul_ps (p, r), _mm_set1_ps (0.055484165f));
    p = _mm_add_ps (_mm_mul_ps (p, r), _mm_set1_ps (0.2402295f));
    p = _mm_add_ps (_mm_mul_ps (p, r), _mm_set1_ps (0.69314706f));
    p = _mm_add_ps (_mm_mul_ps (p, r), _mm_set1_ps (1.0f));

    const __m128 powerOfTwo = _mm_castsi128_ps (_mm_slli_epi32 (k, 23)); // 2^(k - 127)
    return _mm_mul_ps (_mm_mul_ps (p, powerOfTwo), _mm_set1_ps (440.0f));
}

/** The same conversion for one note (lane 0 of the vector form). */
inline float fastNoteToFrequency (float note) noexcept
{
    return _mm_cvtss_f32 (fastNoteToFrequency (_mm_set1_ps (note)));
}

namespace vardexsimd
{
/** floor() for four floats with SSE2 only. Floats of magnitude 2^23 or more are whole
    numbers already and pass unchanged (the integer conversion would overflow for them). */
inline __m128 floor4 (__m128 x) noexcept
{
    const __m128 truncated = _mm_cvtepi32_ps (_mm_cvttps_epi32 (x));
    const __m128 floored = _mm_sub_ps (truncated, _mm_and_ps (_mm_cmpgt_ps (truncated, x), _mm_set1_ps (1.0f)));
    const __m128 magnitude = _mm_andnot_ps (_mm_set1_ps (-0.0f), x);
    const __m128 small = _mm_cmplt_ps (magnitude, _mm_set1_ps (8388608.0f));
    return _mm_or_ps (_mm_and_ps (small, floored), _mm_andnot_ps (small, x));
}

/** floor() for four floats of magnitude below 2^31. */
inline __m128 floorSmall4 (__m128 x) noexcept
{
    const __m128 truncated = _mm_cvtepi32_ps (_mm_cvttps_epi32 (x));
    return _mm_sub_ps (truncated, _mm_and_ps (_mm_cmpgt_ps (truncated, x), _mm_set1_ps (1.0f)));
}

/** floor() for four non-negative floats below 2^31. */
inline __m128 truncatePositive4 (__m128 x) noexcept
{
    return _mm_cvtepi32_ps (_mm_cvttps_epi32 (x));
}

inline __m128 clamp4 (__m128 x, __m128 low, __m128 high) noexcept
{
    return _mm_min_ps (_mm_max_ps (x, low), high);
}

/** x - floor(x) for x >= 1, x unchanged below: whole cycles are dropped at once, so a
    frequency above the sample rate cannot make a phase run away. */
inline __m128 wrapPhaseAbove (__m128 x, __m128 threshold) noexcept
{
    return _mm_sub_ps (x, _mm_and_ps (_mm_cmpge_ps (x, threshold), floor4 (x)));
}

inline float sum4 (__m128 x) noexcept
{
    alignas (16) float lanes[4];
    _mm_store_ps (lanes, x);
    return (lanes[0] + lanes[1]) + (lanes[2] + lanes[3]);
}
}
