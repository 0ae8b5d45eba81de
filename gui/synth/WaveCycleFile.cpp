/*
 * Writes float samples as a WAV file through a cleared buffer, so a short or null source ends in
 * silence.
 */
#include "gui/synth/WaveCycleFile.h"
#include <juce_audio_formats/juce_audio_formats.h>

bool WaveCycleFile::write (const juce::File& file, const float* values, int count, int length)
{
    std::unique_ptr<juce::OutputStream> stream (file.createOutputStream());
    if (stream == nullptr)
        return false;

    juce::WavAudioFormat wav;
    // Passes the raw pointer, since a failed call leaves the stream owned here.
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), 44100.0, 1, 24, {}, 0));
    if (writer == nullptr)
        return false;
    stream.release(); // the writer owns the stream now

    juce::AudioBuffer<float> buffer (1, length);
    buffer.clear();
    if (values != nullptr)
        buffer.copyFrom (0, 0, values, juce::jmin (count, length));
    return writer->writeFromAudioSampleBuffer (buffer, 0, length);
}
