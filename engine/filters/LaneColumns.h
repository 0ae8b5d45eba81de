#pragma once

#include <xmmintrin.h>

namespace calvet
{

/** Samples i..i + 3 of four streams (one stream a lane) as four vectors: vector k holds
    sample i + k of every stream. How the filters that run four voices side by side read
    their voices' spans four samples at a time. */
inline void loadColumns (const float* const* streams, int i, __m128* rows) noexcept
{
    rows[0] = _mm_loadu_ps (streams[0] + i);
    rows[1] = _mm_loadu_ps (streams[1] + i);
    rows[2] = _mm_loadu_ps (streams[2] + i);
    rows[3] = _mm_loadu_ps (streams[3] + i);
    _MM_TRANSPOSE4_PS (rows[0], rows[1], rows[2], rows[3]);
}

} // namespace calvet
