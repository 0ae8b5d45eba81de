/*
 * Builds test signals, measures processed buffers and supplies constant modulation buffers for the
 * effect tests. sineGain drives the caller's process function with a full-scale sine and reads off
 * its gain. The modulation table hands out raw pointers into buffers it owns, so it must outlive
 * whatever uses them.
 */
#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <cmath>
#include <vector>

namespace effecttest
{
inline std::vector<float> impulse (int length, float height = 1.0f)
{
    std::vector<float> v ((size_t) length, 0.0f);
    if (length > 0)
        v[0] = height;
    return v;
}

inline bool allFinite (const float* data, int n)
{
    for (int i = 0; i < n; ++i)
        if (! std::isfinite (data[i]))
            return false;
    return true;
}

inline double energy (const float* data, int from, int to)
{
    double e = 0.0;
    for (int i = from; i < to; ++i)
        e += (double) data[i] * data[i];
    return e;
}

/** Peak magnitude of the steady part of a processed sine (second half of the run). */
template <typename Process>
double sineGain (double frequency, double sampleRate, Process&& process)
{
    const int n = (int) sampleRate; // one second
    std::vector<float> left ((size_t) n), right ((size_t) n);
    for (int i = 0; i < n; ++i)
        left[(size_t) i] = right[(size_t) i] = (float) std::sin (2.0 * juce::MathConstants<double>::pi * frequency * i / sampleRate);
    process (left.data(), right.data(), n);
    float peak = 0.0f;
    // The input peaks at 1, so the output's peak is the gain itself. Skipping the first half gives
    // filters 0.5 s to settle.
    for (int i = n / 2; i < n; ++i)
        peak = juce::jmax (peak, std::abs (left[(size_t) i]));
    return peak;
}

/** A destination-buffer table with one constant buffer per modulated destination. */
struct ModulationTable
{
    static constexpr int numDestinations = 150;
    static constexpr int length = 8192;

    ModulationTable() { std::fill (std::begin (pointers), std::end (pointers), nullptr); }

    void set (int destination, float value)
    {
        // There is no range check: destination must be 0 to 149. Setting one again reuses its
        // storage, so a pointer taken earlier stays valid and sees the new value.
        auto& b = buffers[(size_t) destination];
        b.assign ((size_t) length, value);
        pointers[destination] = b.data();
    }

    void clear (int destination) { pointers[destination] = nullptr; }

    float* pointers[numDestinations];
    std::vector<float> buffers[numDestinations];
};
} // namespace effecttest
