#pragma once

#include "effects/AudioComponent.h"

namespace calvet
{

/** Four serial biquad bands per channel: low-pass, high-pass, peak, band-pass, notch,
    high shelf or low shelf. Coefficients are recomputed when a band setting or the
    sample rate changes. */
class MultiEQ : public AudioComponent
{
public:
    static constexpr int numBands = 4;
    enum Type { lowPass, highPass, peak, bandPass, notch, highShelf, lowShelf };

    struct Band
    {
        float frequency = 100.0f, bandwidth = 0.2f, gain = 1.0f;
        int type = peak;
    };

    void processStereo (float* left, float* right, int numSamples) override;
    void setSampleRate (double newSampleRate) override;

    /** Recomputes the band's coefficients from its settings and loads both filters. */
    void updateBand (int band);
    void resetFilters() noexcept;

    static juce::IIRCoefficients computeCoefficients (double sampleRate, int type, float frequency, float bandwidth, float gain);

    Band bands[numBands];
    juce::IIRCoefficients coefficients[numBands];
    juce::IIRFilter filters[2 * numBands];
    bool bandSet[numBands] {};
};

/** "Bit Crusher", "Hard Clip" or "Overdrive" with a dry/wet mix. */
class MultiDistortion : public AudioComponent
{
public:
    enum Destination { amountDestination, mixDestination, numDestinations };

    void processStereo (float* left, float* right, int numSamples) override;
    void setMix (float value) noexcept;

    int destinations[numDestinations] { -1, -1 };
    float mix = 0.0f;
    const float* const* modulationBuffers = nullptr;
    float dryGain = 0.0f, wetGain = 1.0f;
    float amount = 0.0f;
    int type = 0;
};

} // namespace calvet
