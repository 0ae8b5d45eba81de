#include "gui/synth/LfoShapeExport.h"
#include <juce_audio_formats/juce_audio_formats.h>

juce::File LfoShapeExport::withWavExtension (const juce::File& chosen)
{
    if (chosen == juce::File() || chosen.hasFileExtension ("wav"))
        return chosen;
    return chosen.getSiblingFile (chosen.getFileName() + ".wav");
}

bool LfoShapeExport::write (const float* values, int count, const juce::File& target)
{
    if (values == nullptr || target == juce::File() || target.isDirectory())
        return false;

    // An output stream opened on an existing file writes after its old bytes, so the new
    // file is written aside and only then replaces the target.
    juce::TemporaryFile temporary (target);
    {
        std::unique_ptr<juce::OutputStream> stream (temporary.getFile().createOutputStream());
        if (stream == nullptr)
            return false;
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), 44100.0, 1, 24, {}, 0));
        if (writer == nullptr)
            return false;
        stream.release();   // the writer owns the stream now

        juce::AudioBuffer<float> buffer (1, numSamples);
        buffer.clear();
        buffer.copyFrom (0, 0, values, juce::jmin (count, numSamples));
        if (! writer->writeFromAudioSampleBuffer (buffer, 0, numSamples))
            return false;
    }
    return temporary.overwriteTargetFileWithTemporary();
}
