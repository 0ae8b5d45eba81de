// An impulse-response file chosen for an effect rack's convolution reverb.
#include "fuzz/support/FuzzSupport.h"
#include "core/VardexAudioProcessor.h"
#include "effects/reverb/ConvolutionReverb.h"

VARDEX_FUZZ_TARGET (impulse_response)
{
    vardexfuzz::initialiseOnce();
    const auto file = vardexfuzz::writeInputFile ("Fuzzed.wav", data, size);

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
