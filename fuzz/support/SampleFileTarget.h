#pragma once

#include "fuzz/support/FuzzSupport.h"
#include "core/VardexAudioProcessor.h"
#include "engine/samples/SamplePlayer.h"
#include "engine/samples/SampleSource.h"

namespace vardexfuzz
{
/** Loads the input as a sample file with the given extension, plays it through a
    sample player (looped and one-shot, at several pitches) and through the instance. */
inline void fuzzSampleFile (const juce::String& extension, const std::uint8_t* data, std::size_t size)
{
    initialiseOnce();
    const auto file = writeInputFile ("Fuzzed" + extension, data, size);

    SampleSource source;
    source.loadSample (file.getFullPathName(), false);

    if (source.sample != nullptr)
    {
        const auto& buffer = *source.sample;
        FUZZ_CHECK (source.length >= 0 && source.length <= buffer.getNumSamples());
        // Only frames that are in the file load: an uncompressed frame takes at least a byte,
        // a FLAC frame (at most 65535 samples) more than one.
        const auto mostFrames = (juce::int64) size * (extension == ".calvetx" ? 65536 : 1);
        FUZZ_CHECK (buffer.getNumSamples() <= mostFrames);
        FUZZ_CHECK (buffer.getNumChannels() >= 1);
        FUZZ_CHECK (source.loopStart >= 0 && source.loopStart <= source.loopEnd && source.loopEnd <= source.length);
        FUZZ_CHECK (source.sampleRate > 0.0 && std::isfinite (source.sampleRate));
        FUZZ_CHECK (std::isfinite (source.getRateFactor()));
        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
            FUZZ_CHECK (allFinite (buffer.getReadPointer (ch), juce::jmin (source.length, buffer.getNumSamples())));
    }

    SamplePlayer player;
    player.setSource (&source);
    player.setHostSampleRate (48000.0);
    for (bool loop : { false, true })
    {
        player.loop = loop;
        for (float pitch : { 0.0f, 60.0f, 127.0f })
        {
            player.noteOn ((int) pitch, false);
            player.startFromBeginning();
            for (int i = 0; i < 2048; ++i)
            {
                float left = 0.0f, right = 0.0f;
                player.getNextSample (pitch, left, right);
                FUZZ_CHECK (std::isfinite (left) && std::isfinite (right));
            }
            player.reset();
        }
    }

    // The instance's own source, as a state or the sample browser would load it.
    auto& processor = sharedProcessor();
    processor.getSampleSource().loadSample (file.getFullPathName(), false);
    checkRendersFiniteAudio (processor);
    processor.getSampleSource().clear();
}
}
