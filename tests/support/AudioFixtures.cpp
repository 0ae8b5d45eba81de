/*
 * Reads and writes the audio and MIDI files that tests work on. Reading goes from readWav through
 * openWav to openAudio, where a missing file is recorded as a test failure and comes back as null
 * or an empty buffer. The writers replace any file already there and report failure only through
 * their bool.
 */
#include "support/AudioFixtures.h"
#include <gtest/gtest.h>
#include "content/CalvetAudioFormat.h"

namespace vardextest
{
std::unique_ptr<juce::AudioFormatReader> openAudio (juce::AudioFormat& format, const juce::File& file)
{
    auto stream = file.existsAsFile() ? file.createInputStream() : nullptr;
    if (stream == nullptr)
    {
        ADD_FAILURE() << "there is no file to read at " << file.getFullPathName().toStdString();
        return {};
    }
    // The reader takes over the stream; passing true has it deleted even when the format rejects
    // the data and null is returned.
    return std::unique_ptr<juce::AudioFormatReader> (format.createReaderFor (stream.release(), true));
}

std::unique_ptr<juce::AudioFormatReader> openWav (const juce::File& file)
{
    juce::WavAudioFormat wav;
    return openAudio (wav, file);
}

juce::AudioBuffer<float> readWav (const juce::File& file)
{
    auto reader = openWav (file);
    if (reader == nullptr)
        return {};
    juce::AudioBuffer<float> buffer ((int) reader->numChannels, (int) reader->lengthInSamples);
    reader->read (&buffer, 0, (int) reader->lengthInSamples, 0, true, true);
    return buffer;
}

bool writeMidiFile (const juce::File& file, const juce::MidiMessageSequence& track, int ticksPerQuarterNote)
{
    juce::MidiFile midi;
    midi.setTicksPerQuarterNote (ticksPerQuarterNote);
    midi.addTrack (track);
    juce::FileOutputStream out (file);
    if (! out.openedOk())
        return false;
    // JUCE opens an existing file positioned at its end, so without these two steps the new data
    // would follow the old.
    out.setPosition (0);
    out.truncate();
    return midi.writeTo (out, 1);
}

// The extension picks the format, case-sensitively, and anything unrecognised becomes WAV. Samples
// are stored as 16 bits.
bool writeSampleFile (const juce::File& file, int channels, int frames, double rate, const juce::StringPairArray& metadata)
{
    std::unique_ptr<juce::AudioFormat> format;
    const auto extension = file.getFileExtension();
    if (extension == ".aiff")
        format = std::make_unique<juce::AiffAudioFormat>();
    else if (extension == ".calvetx")
        format = std::make_unique<CalvetAudioFormat>();
    else
        format = std::make_unique<juce::WavAudioFormat>();

    file.deleteFile();
    auto stream = file.createOutputStream();
    if (stream == nullptr)
        return false;

    std::unique_ptr<juce::AudioFormatWriter> writer (
        format->createWriterFor (stream.get(), rate, (unsigned) channels, 16, metadata, 0));
    if (writer == nullptr)
        return false;
    // Released only once a writer exists and owns the stream; on the failure path above, the
    // unique_ptr still frees it.
    stream.release();

    juce::AudioBuffer<float> buffer (channels, frames);
    for (int c = 0; c < channels; ++c)
        for (int f = 0; f < frames; ++f)
            buffer.setSample (c, f, fixtureValue (c, f));

    return writer->writeFromAudioSampleBuffer (buffer, 0, frames);
}
} // namespace vardextest
