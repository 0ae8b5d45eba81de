#pragma once

#include <emmintrin.h>

namespace calvet
{

/** std::floor of four floats, value for value: signed zeros keep their sign, values from
    2^23 on (already whole), infinities and NaN come back as they are. */
inline __m128 floorExact4 (__m128 x) noexcept
{
    const __m128 signMask = _mm_set1_ps (-0.0f), one = _mm_set1_ps (1.0f);
    // Not below 2^23 in magnitude (or NaN): the value itself.
    const __m128 whole = _mm_cmpnlt_ps (_mm_andnot_ps (signMask, x), _mm_set1_ps (8388608.0f));
    __m128 t = _mm_cvtepi32_ps (_mm_cvttps_epi32 (x));
    t = _mm_sub_ps (t, _mm_and_ps (_mm_cmpgt_ps (t, x), one));
    t = _mm_or_ps (t, _mm_and_ps (x, signMask)); // -0 stays -0; negative results are negative already
    return _mm_or_ps (_mm_and_ps (whole, x), _mm_andnot_ps (whole, t));
}

} // namespace calvet
