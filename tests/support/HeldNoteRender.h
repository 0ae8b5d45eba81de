#pragma once

// For the integration tests: a processor's state saved to a file, and a held middle C
// rendered from such a file through the built VST3 by the render tool.
#include "core/VardexAudioProcessor.h"
#include "support/AudioFixtures.h"
#include "support/TestEnvironment.h"
#include <gtest/gtest.h>

namespace vardextest
{
/** Writes the processor's state blob to file, replacing it: true when written whole. */
inline bool writeStateFile (VardexAudioProcessor& processor, const juce::File& file)
{
    juce::MemoryBlock blob;
    processor.getStateInformation (blob);
    return file.replaceWithData (blob.getData(), blob.getSize());
}

/** The processor's state blob written to folder/name.state. */
inline juce::File saveStateFile (VardexAudioProcessor& processor, const juce::File& folder, const juce::String& name)
{
    auto file = folder.getChildFile (name + ".state");
    writeStateFile (processor, file);
    return file;
}

/** Seconds from..to of note 60 held for two seconds at 48 kHz, rendered from the state file
    (empty when the render fails, which also fails the test). */
inline juce::AudioBuffer<float> renderHeldNote (const juce::File& state, double from, double to)
{
    const auto out = state.withFileExtension (".wav");
    juce::String output;
    EXPECT_EQ (runProcess ({ VARDEX_RENDER_PATH, "--plugin", VARDEX_VST3_PATH, "--state-in", state.getFullPathName(),
                             "--notes", "60", "--seconds", "2", "--sample-rate", "48000", "--out",
                             out.getFullPathName() }, output),
               0) << output;

    // A render that wrote no file fails the case by name, rather than handing JUCE's reader
    // a null stream.
    const auto reader = openWav (out);
    if (reader == nullptr)
        return {};
    const auto start = (juce::int64) (from * reader->sampleRate);
    const int count = (int) ((to - from) * reader->sampleRate);
    juce::AudioBuffer<float> buffer ((int) reader->numChannels, count);
    reader->read (&buffer, 0, count, start, true, true);
    return buffer;
}
} // namespace vardextest
