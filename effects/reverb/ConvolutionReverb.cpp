#include "effects/reverb/ConvolutionReverb.h"
#include "content/AudioReaderChecks.h"
#include "content/AudioTheStreamHolds.h"
#include "content/BoundedChunkInputStream.h"
#include "core/FileInput.h"
#include "content/CalvetAudioFormat.h"
#include "content/VorbisAudioFormat.h"
#include "core/InputLimits.h"
#include <juce_audio_formats/juce_audio_formats.h>
#include <cmath>

#if VARDEX_HAS_BINARY_DATA
 #include "VardexBinaryData.h"
#endif

namespace calvet
{

ConvolutionReverb::ConvolutionReverb()
{
    bandwidthFilter.coefficient = 0.99f;
    highPassFilter.coefficient = 0.95f;
    outputAllpass.coefficient = 0.5f;
    ConvolutionReverb::setSampleRate (44100.0);
}

ConvolutionReverb::~ConvolutionReverb() = default;

const void* ConvolutionReverb::getBuiltInImpulseResponse (size_t& sizeInBytes) noexcept
{
#if VARDEX_HAS_BINARY_DATA
    sizeInBytes = (size_t) VardexBinaryData::BuiltInImpulseResponse_wavSize;
    return VardexBinaryData::BuiltInImpulseResponse_wav;
#else
    sizeInBytes = 0;
    return nullptr;
#endif
}

void ConvolutionReverb::prepare (double rate, int newBlockSize, int newNumChannels)
{
    setSampleRate (rate);
    blockSize = newBlockSize;
    numChannels = newNumChannels;
    setRampLength (wetRamp, (int) std::floor (rate * 0.03));

    // No response chosen yet (a fresh instance that no saved state has reached): the
    // built-in one applies. Preparation runs off the audio thread, so loading is safe.
    if (rawLength == 0)
        loadImpulseResponse ({});
}

void ConvolutionReverb::setSampleRate (double rate)
{
    ReverbBase::setSampleRate (rate);
    plateStage.setSampleRate (rate);

    preDelay.setSampleRate (rate);
    preDelay.setMaximumDelay (500.0);
    outputDelay.setSampleRate (rate);
    outputDelay.setMaximumDelay (6241.0 / 44.1);
    outputAllpass.setSampleRate (rate);
    outputAllpass.setMaximumDelay (158.0 / 44.1);

    outputDelay.setDelay (outputScale * 6241.0 / 44.1);
    outputAllpass.setDelay (158.0 / 44.1);
    preDelay.updateDelay();
    clear();

    // A response loaded at another rate would play at the wrong speed and level:
    // prepare it again from the raw samples (this runs while audio is stopped).
    if (rawLength > 0 && preparedForRate != rate && preparedForRate > 0.0)
        if (prepareImpulseResponse (impulseResponseRate))
            installPrepared();
}

void ConvolutionReverb::setPreDelay (float milliseconds)
{
    preDelayRamp.setTarget (milliseconds);
    preDelay.setDelay (milliseconds);
    plateStage.setPreDelay (milliseconds);
}

void ConvolutionReverb::setHighCut (float value)
{
    highCutValue = value;
    bandwidthFilter.coefficient = value;
    plateStage.setHighCut (value);
}

void ConvolutionReverb::setDamping (float value)
{
    dampingRamp.setTarget (value * value);
    plateStage.setDamping (value);
}

void ConvolutionReverb::setMix (float value)
{
    mixValue = value;
    const float m = juce::jlimit (0.0f, 1.0f, value);
    wetGain = 2.0f * juce::jmin (m, 0.5f);
    dryGain = 2.0f * juce::jmin (1.0f - m, 0.5f);
    wetQuarter = wetGain;
    dryHalf = dryGain;
    dryRamp.setTarget (dryGain);
    wetRamp.setTarget (wetGain);
}

void ConvolutionReverb::setWidth (float value)
{
    widthValue = value;
    directWetRamp.setTarget (value);
    crossWetRamp.setTarget (1.0f - value);
}

void ConvolutionReverb::setModulation (double amount)
{
    plateStageAmount = (float) amount;
    plateStage.setSize (0.8f * (float) amount);
    plateStage.setMix (0.5f * (float) amount);
}

void ConvolutionReverb::clear()
{
    bandwidthFilter.state = 0.0f;
    preDelay.clear();
    outputAllpass.clear();
    outputDelay.clear();
}

void ConvolutionReverb::processStereo (float* left, float* right, int numSamples)
{
    // The work buffers hold maximumBlockSize samples: longer runs go in pieces.
    for (int start = 0; start < numSamples; start += maximumBlockSize)
        processChunk (left + start, right + start, juce::jmin (maximumBlockSize, numSamples - start));
}

void ConvolutionReverb::processChunk (float* left, float* right, int n) noexcept
{
    const float* preDelayMod = getModulation (preDelayDestination);
    const float* highCutMod = getModulation (highCutDestination);
    const float* mixMod = getModulation (mixDestination);
    const float* widthMod = getModulation (widthDestination);

    for (int i = 0; i < n; ++i)
    {
        if (preDelayMod != nullptr)
            preDelay.setDelay (juce::jlimit (0.0, 499.0, (double) (preDelayRamp.getNextValue() + preDelayMod[i] * 499.0f)));
        if (highCutMod != nullptr)
            bandwidthFilter.coefficient = juce::jlimit (0.0f, 0.99f, highCutMod[i] + highCutValue);

        const float x = preDelay.processSample ((left[i] + right[i]) * 0.5f);
        const float b = bandwidthFilter.process (x);
        leftWork[i] = 5.0f * (b - highPassFilter.process (b));
        rightWork[i] = 0.0f;
    }

    if (plateStageAmount > 0.0f)
        plateStage.processStereo (leftWork, rightWork, n);

    convolver.process (leftWork, leftWork, n);

    const float tapLeft = 2954.0f / 44100.0f * (float) sampleRate;
    const float tapRight = 394.0f / 44100.0f * (float) sampleRate;

    for (int i = 0; i < n; ++i)
    {
        const float c = leftWork[i];

        if (mixMod != nullptr)
        {
            const float mm = juce::jlimit (0.0f, 1.0f, mixMod[i] + mixValue);
            wetGain = 2.0f * juce::jmin (mm, 0.5f);
            dryGain = 2.0f * juce::jmin (1.0f - mm, 0.5f);
            dryRamp.setTarget (dryGain);
            wetRamp.setTarget (wetGain);
        }
        if (widthMod != nullptr)
        {
            const float w = juce::jlimit (0.0f, 1.0f, widthMod[i] + widthValue);
            directWetRamp.setTarget (w);
            crossWetRamp.setTarget (1.0f - w);
        }

        const float dry = dryRamp.getNextValue();
        const float a = directWetRamp.getNextValue();
        const float k = crossWetRamp.getNextValue();
        const float g = wetRamp.getNextValue();

        outputDelay.processSample (outputAllpass.processSample (c));
        const float tL = outputDelay.readTap (tapLeft);
        const float tR = outputDelay.readTap (tapRight);

        left[i] = g * (a * tL + k * c) + dry * left[i];
        right[i] = g * (a * tR + k * c) + dry * right[i];
    }

    if (! std::isfinite (highPassFilter.state))
        highPassFilter.state = 0.0f;
}

bool ConvolutionReverb::readImpulseResponse (std::unique_ptr<juce::InputStream> stream)
{
    if (stream == nullptr)
        return false;

    // A WAV or AIFF chunk length running past the end of the file is cut before JUCE's reader sees it.
    stream = std::make_unique<BoundedChunkInputStream> (std::move (stream));

    // The formats JUCE's basic set reads, tried in its order. FLAC and Ogg Vorbis streams go
    // through readers that find where the stream really ends: JUCE's read silence past it.
    juce::AudioFormatManager formats;
    formats.registerFormat (new juce::WavAudioFormat(), true);
    formats.registerFormat (new juce::AiffAudioFormat(), false);
    formats.registerFormat (new CalvetAudioFormat(), false);
    formats.registerFormat (new VorbisAudioFormat(), false);

    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (std::move (stream)));
    bool compressed = false;
    for (auto* format : formats)
        if (reader != nullptr && format->getFormatName() == reader->getFormatName())
            compressed = format->isCompressed();

    if (reader == nullptr || reader->lengthInSamples <= 0 || ! hasReadableFrames (*reader))
        return false;

    // A response longer than a few minutes is not an impulse response: refuse it
    // rather than allocate without bound.
    constexpr juce::int64 longest = inputlimits::longestImpulseResponseFrames;
    if (reader->lengthInSamples > longest)
        return false;

    // A header can claim far more than the stream holds: room only for what it holds.
    auto fresh = readAudioTheStreamHolds (*reader, compressed, longest, 1);
    if (fresh == nullptr)
        return false;

    raw = std::move (*fresh);
    rawLength = raw.getNumSamples();
    impulseResponseRate = reader->sampleRate;
    return true;
}

bool ConvolutionReverb::prepareImpulseResponse (double fileRate)
{
    if (rawLength <= 0)
        return false;

    const float* data = raw.getReadPointer (0);
    constexpr float quiet = 9.999998e-5f;
    int first = -1, last = -1;
    for (int i = 0; i < rawLength; ++i)
        if (data[i] > quiet || data[i] < -quiet)
        {
            if (first < 0)
                first = i;
            last = i;
        }

    // Nothing audible: keep whatever response is in use.
    if (first < 0)
        return false;

    const int count = last - first + 1;
    const double ratio = fileRate / sampleRate;
    const bool resample = fileRate != sampleRate;

    // The header's rate decides the stretch: a tiny rate (a damaged or hostile header)
    // would make a short file billions of samples long. Refused like an overlong file.
    if (resample && ! (count / ratio <= (double) inputlimits::longestImpulseResponseFrames))
        return false;

    // A response longer than any real space keeps its first seconds only, so that what a
    // rack holds stays bounded whatever the file (or its header's rate) says.
    const int longest = (int) std::floor (inputlimits::longestImpulseResponseSeconds * sampleRate);
    int length = resample ? juce::jmax (1, juce::roundToInt (count / ratio)) : count;
    int used = count; // raw frames, from the first audible one, that the response is made of
    double fullSeconds = 0.0;
    if (length > longest)
    {
        fullSeconds = (resample ? count / ratio : (double) count) / sampleRate;
        length = longest;
        // The resampler reads a few frames past the last one it interpolates.
        used = juce::jmin (count, (int) std::ceil (longest * ratio) + 8);
    }

    candidate.setSize (2, length, false, true, false);
    candidate.clear();

    if (resample)
    {
        juce::AudioBuffer<float> source (1, used);
        source.copyFrom (0, 0, raw, 0, first, used);
        juce::MemoryAudioSource memorySource (source, false, false);
        juce::ResamplingAudioSource resampler (&memorySource, false, 1);
        resampler.setResamplingRatio (ratio);
        resampler.prepareToPlay (length, fileRate);
        float* channels[] = { candidate.getWritePointer (0) };
        juce::AudioBuffer<float> one (channels, 1, length);
        juce::AudioSourceChannelInfo info (&one, 0, length);
        resampler.getNextAudioBlock (info);
    }
    else
    {
        candidate.copyFrom (0, 0, raw, 0, first, length);
    }

    float* channel = candidate.getWritePointer (0);
    double energy = 0.0;
    for (int i = 0; i < length; ++i)
        energy += (double) channel[i] * channel[i];

    if (! (energy > 0.0) || ! std::isfinite (energy))
        return false;

    const float scale = (float) (0.125 / std::sqrt (energy) * ratio);
    for (int i = 0; i < length; ++i)
        channel[i] *= scale;
    candidate.copyFrom (1, 0, candidate, 0, 0, length);

    // The response it replaces is let go, not kept as spare room beside the new one.
    prepared = std::move (candidate);
    candidate = juce::AudioBuffer<float>();
    preparedForRate = sampleRate;
    uncutSeconds = fullSeconds;

    // What was cut is never needed again (another rate cuts at the same second): the raw
    // response keeps only the frames it was made from.
    if (fullSeconds > 0.0 && used < rawLength)
    {
        juce::AudioBuffer<float> kept (1, used);
        kept.copyFrom (0, 0, raw, 0, first, used);
        raw = std::move (kept);
        rawLength = used;
    }
    return true;
}

bool ConvolutionReverb::installPrepared()
{
    convolver.reset();
    return convolver.init (headBlockSize, tailBlockSize, prepared.getReadPointer (0), (size_t) prepared.getNumSamples());
}

bool ConvolutionReverb::loadImpulseResponse (const juce::String& path)
{
    std::unique_ptr<juce::InputStream> stream;
    const juce::File file = path.isNotEmpty() && juce::File::isAbsolutePath (path) ? juce::File (path) : juce::File();

    if (file != juce::File() && file.existsAsFile())
    {
        // A named pipe or a device is no response: it keeps the one in use.
        stream = openRegularFile (file);
        if (stream == nullptr)
            return false;
    }
    else
    {
        size_t size = 0;
        const void* data = getBuiltInImpulseResponse (size);
        if (data == nullptr || size == 0)
            return false;
        stream = std::make_unique<juce::MemoryInputStream> (data, size, false);
    }

    // Read into spare buffers so that a failure leaves the response in use untouched.
    auto previousRaw = raw;
    const int previousLength = rawLength;
    const double previousRate = impulseResponseRate;

    if (! readImpulseResponse (std::move (stream)) || ! prepareImpulseResponse (impulseResponseRate))
    {
        raw = std::move (previousRaw);
        rawLength = previousLength;
        impulseResponseRate = previousRate;
        return false;
    }

    if (uncutSeconds > 0.0)
        juce::Logger::writeToLog ("Vardex: the impulse response \"" + (file != juce::File() ? file.getFileName() : juce::String ("built-in"))
                                  + "\" lasts " + juce::String (uncutSeconds, 1) + " s at " + juce::String (sampleRate, 0)
                                  + " Hz; the reverb keeps its first " + juce::String (inputlimits::longestImpulseResponseSeconds, 0)
                                  + " s, longer than any real space rings, to bound the memory it holds");

    return installPrepared();
}

} // namespace calvet
