#pragma once

#include "effects/reverb/ReverbBase.h"
#include "effects/reverb/AlgorithmicReverb.h"
#include "effects/convolution/Convolver.h"
#include <juce_audio_basics/juce_audio_basics.h>

namespace calvet
{

/** The "Convolution" algorithm: convolves the mono sum of its input with an impulse
    response (a WAV/AIFF file, or the built-in hall response), optionally after a plate
    stage whose amount follows the "Modulation" setting; a short allpass and a tapped
    delay give the stereo width. Loads happen on the message thread while processing is
    suspended; a failed load leaves the previous response in use. */
class ConvolutionReverb : public ReverbBase
{
public:
    static constexpr int maximumBlockSize = 4096;
    static constexpr int headBlockSize = 1024;
    static constexpr int tailBlockSize = 441000;

    ConvolutionReverb();
    ~ConvolutionReverb() override;

    void processStereo (float* left, float* right, int numSamples) override;
    void prepare (double newSampleRate, int newBlockSize, int newNumChannels) override;
    void setSampleRate (double newSampleRate) override;
    void setPreDelay (float milliseconds) override;
    void setHighCut (float value) override;
    void setDamping (float value) override;
    void setMix (float value) override;
    void setModulation (double amount) override;
    void setWidth (float value) override;
    bool loadImpulseResponse (const juce::String& path) override;
    void clear() override;

    /** Reads the stream's first channel (WAV, AIFF, FLAC or Ogg Vorbis) into the raw
        response, allocating only for the audio the stream really holds; false when no format
        reads it or it holds no samples. */
    bool readImpulseResponse (std::unique_ptr<juce::InputStream> stream);

    /** Trims, resamples to the reverb's rate, cuts to inputlimits::longestImpulseResponseSeconds
        and normalises the raw response; false when nothing audible is left or the header's rate
        stretches it past inputlimits::longestImpulseResponseFrames (the prepared response is
        then untouched). A cut response keeps only the raw frames it was made from. */
    bool prepareImpulseResponse (double fileRate);

    bool hasImpulseResponse() const noexcept { return convolver.hasImpulseResponse(); }
    const juce::AudioBuffer<float>& getPreparedImpulseResponse() const noexcept { return prepared; }
    /** The response as read, before trimming: one channel of exactly its frames (after a cut,
        the frames the prepared response was made from). */
    const juce::AudioBuffer<float>& getRawImpulseResponse() const noexcept { return raw; }
    /** How long the prepared response would have lasted at the reverb's rate had it not been
        cut; 0 when it was kept whole. */
    double getUncutSeconds() const noexcept { return uncutSeconds; }
    double getImpulseResponseSampleRate() const noexcept { return impulseResponseRate; }

    static const void* getBuiltInImpulseResponse (size_t& sizeInBytes) noexcept;

    float outputScale = 0.5f;
    float plateStageAmount = 0.0f;
    float highCutValue = 0.0f;

private:
    void processChunk (float* left, float* right, int numSamples) noexcept;
    bool installPrepared();

    juce::AudioBuffer<float> raw, prepared, candidate;
    int rawLength = 0;
    double impulseResponseRate = 44100.0;
    double preparedForRate = 0.0;
    double uncutSeconds = 0.0;
    Convolver convolver;
    AR1Reverb plateStage;
    LinearRamp wetRamp;
    float leftWork[maximumBlockSize] {}, rightWork[maximumBlockSize] {};
    InterpolatedDelay preDelay, outputDelay;
    AllpassFilterDelay outputAllpass;
    OnePoleFilter bandwidthFilter, highPassFilter;
    float wetGain = 0.0f, dryGain = 1.0f;
};

} // namespace calvet
