#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

/** The compressed sample format of the content folder: a ".calvetx" file is a plain
    FLAC stream with no wrapper of its own, decoded and encoded through the system's
    libFLAC. Samples are exchanged as left-justified 32-bit integers. */
class CalvetAudioFormat : public juce::AudioFormat
{
public:
    CalvetAudioFormat();
    ~CalvetAudioFormat() override;

    juce::Array<int> getPossibleSampleRates() override;
    juce::Array<int> getPossibleBitDepths() override;
    bool canDoStereo() override { return true; }
    bool canDoMono() override { return true; }
    bool isCompressed() override { return true; }
    juce::StringArray getQualityOptions() override;

    /** A reader over the stream, or null when the stream is not FLAC. */
    juce::AudioFormatReader* createReaderFor (juce::InputStream* sourceStream,
                                              bool deleteStreamIfOpeningFails) override;

    /** A writer for 16 or 24 bits; the quality option index is the FLAC compression
        level (0 keeps the encoder's default, above 8 means 8). */
    juce::AudioFormatWriter* createWriterFor (juce::OutputStream* streamToWriteTo,
                                              double sampleRateToUse,
                                              unsigned int numberOfChannels,
                                              int bitsPerSample,
                                              const juce::StringPairArray& metadataValues,
                                              int qualityOptionIndex) override;
    using juce::AudioFormat::createWriterFor;
};
