// The voice wraps FM phase offsets four at a time; the floor must be std::floor's value for
// every float, or the wrapped phases (and the sound) would move.
#include "engine/voice/FloorExact4.h"
#include <gtest/gtest.h>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

namespace
{
bool sameBits (float a, float b)
{
    // Compares the bits, because == takes 0.0f and -0.0f as equal and floor has to keep the sign
    // of zero.
    return std::memcmp (&a, &b, sizeof (float)) == 0;
}
}

TEST (FloorExact4, GivesStdFloorBitForBit)
{
    const float inf = std::numeric_limits<float>::infinity();
    // From 8388608 (2 to the power 23) on, floats have no fraction; from 2147483648 on, a detour
    // through 32-bit integers would fail.
    std::vector<float> values { 0.0f, -0.0f, 0.5f, -0.5f, 1.0f, -1.0f, 0.99999994f, -0.99999994f, 1.0e-30f, -1.0e-30f,
                                2.5f, -2.5f, 8388607.5f, -8388607.5f, 8388608.0f, -8388608.0f, 8388609.0f, 3.0e9f, -3.0e9f,
                                2147483648.0f, -2147483904.0f, 1.0e38f, -1.0e38f, inf, -inf,
                                std::numeric_limits<float>::denorm_min(), -std::numeric_limits<float>::denorm_min() };
    // A fixed seed gives the same values on each run.
    std::mt19937 random (7);
    std::uniform_real_distribution<float> wide (-20.0f, 20.0f);
    for (int i = 0; i < 4000; ++i)
        values.push_back (wide (random));
    // Four floats are loaded at a time, so without padding the last load could read past the end.
    while (values.size() % 4 != 0)
        values.push_back (0.25f);

    for (size_t i = 0; i < values.size(); i += 4)
    {
        alignas (16) float out[4];
        _mm_store_ps (out, calvet::floorExact4 (_mm_loadu_ps (values.data() + i)));
        for (size_t k = 0; k < 4; ++k)
            EXPECT_TRUE (sameBits (out[k], std::floor (values[i + k]))) << values[i + k] << " gave " << out[k];
    }

    alignas (16) float out[4];
    _mm_store_ps (out, calvet::floorExact4 (_mm_set1_ps (std::nanf (""))));
    // NaN is checked apart, as its bits need not match.
    EXPECT_TRUE (std::isnan (out[0]));
}
