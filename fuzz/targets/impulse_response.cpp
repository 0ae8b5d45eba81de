// An impulse-response file chosen for an effect rack's convolution reverb.
#include "fuzz/support/FuzzSupport.h"
#include "core/VardexAudioProcessor.h"
#include "content/BoundedChunkInputStream.h"
#include "effects/reverb/ConvolutionReverb.h"

namespace
{
/** True when the input opens as WAV or AIFF, the formats the loader tries first. */
bool opensUncompressed (const std::uint8_t* data, std::size_t size)
{
    juce::WavAudioFormat wav;
    juce::AiffAudioFormat aiff;
    for (juce::AudioFormat* format : { (juce::AudioFormat*) &wav, (juce::AudioFormat*) &aiff })
    {
        calvet::BoundedChunkInputStream stream (std::make_unique<juce::MemoryInputStream> (data, size, false));
        if (std::unique_ptr<juce::AudioFormatReader> reader { format->createReaderFor (&stream, false) })
        {
            reader->input = nullptr; // the stream is this function's
            return true;
        }
    }
    return false;
}
} // namespace

VARDEX_FUZZ_TARGET (impulse_response)
{
    vardexfuzz::initialiseOnce();
    const auto file = vardexfuzz::writeInputFile ("Fuzzed.wav", data, size);

    // Only frames that are in the input load: an uncompressed frame takes at least a byte; a
    // FLAC frame (at most 65535 samples) takes more than 8 bytes, a Vorbis packet (at most
    // 4096) at least 2 with its lacing value.
    {
        calvet::ConvolutionReverb fresh;
        if (fresh.readImpulseResponse (std::make_unique<juce::MemoryInputStream> (data, size, false)))
        {
            const auto frames = (juce::int64) fresh.getRawImpulseResponse().getNumSamples();
            FUZZ_CHECK (frames > 0 && frames <= (juce::int64) size * (opensUncompressed (data, size) ? 1 : 8192));
        }
    }

    calvet::ConvolutionReverb reverb;
    reverb.prepare (48000.0, 512, 2);
    reverb.setMix (1.0f);
    const bool loaded = reverb.loadImpulseResponse (file.getFullPathName());
    if (loaded)
        FUZZ_CHECK (reverb.hasImpulseResponse());

    // An impulse, then silence, through whichever response is in use.
    juce::AudioBuffer<float> buffer (2, 512);
    for (int block = 0; block < 8; ++block)
    {
        buffer.clear();
        if (block == 0)
        {
            buffer.setSample (0, 0, 1.0f);
            buffer.setSample (1, 0, 1.0f);
        }
        reverb.processStereo (buffer.getWritePointer (0), buffer.getWritePointer (1), 512);
        for (int ch = 0; ch < 2; ++ch)
            FUZZ_CHECK (vardexfuzz::allFinite (buffer.getReadPointer (ch), 512));
    }

    auto& processor = vardexfuzz::sharedProcessor();
    processor.loadImpulseResponse ("efRa", file, false);
    vardexfuzz::checkRendersFiniteAudio (processor);
    processor.loadImpulseResponse ("efRa", juce::File(), false);
}
