#pragma once

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_dsp/juce_dsp.h>
#include <cmath>
#include <complex>
#include <functional>
#include <vector>

namespace vardextest
{
/** Writes a mono 24-bit 44.1 kHz WAV file of the given samples. */
inline bool writeWave (const juce::File& file, const std::vector<float>& samples, int bits = 24)
{
    file.getParentDirectory().createDirectory();
    file.deleteFile();
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (
        wav.createWriterFor (new juce::FileOutputStream (file), 44100.0, 1, bits, {}, 0));
    if (writer == nullptr)
        return false;
    const float* channels[] = { samples.data() };
    return writer->writeFromFloatArrays (channels, 1, (int) samples.size());
}

/** One cycle of a shape evaluated at phase 0..1. */
inline std::vector<float> cycle (int length, const std::function<float (double)>& shape)
{
    std::vector<float> samples ((size_t) length);
    for (int i = 0; i < length; ++i)
        samples[(size_t) i] = shape ((double) i / length);
    return samples;
}

inline std::vector<float> sawCycle (int length, float offset = 0.0f)
{
    return cycle (length, [offset] (double p) { return (float) (2.0 * p - 1.0) + offset; });
}

inline std::vector<float> sineCycle (int length, int harmonic = 1, float amplitude = 1.0f)
{
    return cycle (length, [=] (double p) { return amplitude * (float) std::sin (2.0 * juce::MathConstants<double>::pi * harmonic * p); });
}

/** One cycle with content up to its highest harmonic and no symmetry: a ramp that drops
    a third of the way, a narrow pulse, a tone at harmonic length / 2 - 1 and a little noise,
    so a shift, a reversal or a band limit all change it. */
inline std::vector<float> asymmetricCycle (int length)
{
    juce::Random random (length);
    std::vector<float> samples ((size_t) length);
    for (int i = 0; i < length; ++i)
    {
        const double p = (double) i / length;
        const double ramp = p < 1.0 / 3.0 ? 1.8 * p : 0.6 * (p - 1.0 / 3.0) - 0.5;
        const double pulse = i == length / 5 ? 0.4 : 0.0;
        const double top = 0.1 * std::sin (2.0 * juce::MathConstants<double>::pi * (length / 2 - 1) * p + 0.7);
        samples[(size_t) i] = (float) (ramp + pulse + top + 0.05 * (random.nextDouble() - 0.5));
    }
    return samples;
}

/** The complex amplitude of harmonic h of one cycle (a direct sum, independent of the FFTs
    under test): a cosine of amplitude a at phase phi gives a e^(i phi). */
inline std::complex<double> harmonicAt (const float* samples, int length, int h)
{
    std::complex<double> sum;
    for (int i = 0; i < length; ++i)
        sum += (double) samples[i] * std::polar (1.0, -2.0 * juce::MathConstants<double>::pi * h * (double) i / length);
    return sum * (2.0 / length);
}

/** Magnitudes of harmonics 0..length/2 of one cycle of a power-of-two length, by JUCE's FFT
    (independent of the FFT under test); harmonic 1 of a unit sine is 1. */
inline std::vector<double> harmonicMagnitudes (const float* samples, int length)
{
    const int order = (int) std::lround (std::log2 ((double) length));
    juce::dsp::FFT fft (order);
    std::vector<float> work ((size_t) length * 2, 0.0f);
    std::copy (samples, samples + length, work.begin());
    fft.performFrequencyOnlyForwardTransform (work.data());
    std::vector<double> magnitudes ((size_t) length / 2 + 1);
    for (int h = 0; h <= length / 2; ++h)
        magnitudes[(size_t) h] = work[(size_t) h] * (h == 0 ? 1.0 : 2.0) / length;
    return magnitudes;
}
}
