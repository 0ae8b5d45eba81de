#pragma once

#include <cstdint>
#include <cstring>

namespace calvet
{

/** A cheap stand-in for 2^x used for every filter cutoff: the double whose upper word is
    trunc(x * 1109377 + 1072632447) and whose lower word is 0. It gives 2 at x = 1 and
    0.971 at x = 0 and rises about 1.058 octaves per unit, which is how the cutoff knobs
    and their modulation are scaled, so it must not be replaced by an exact power. */
inline double fastPow2 (double x) noexcept
{
    const auto upper = (int32_t) (x * 1109377.0 + 1072632447.0);
    const uint64_t bits = (uint64_t) (uint32_t) upper << 32;
    double result;
    std::memcpy (&result, &bits, sizeof (result));
    return result;
}

} // namespace calvet
