#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

namespace calvet
{

/** Reads Ogg Vorbis streams through the system's libvorbisfile, as JUCE's Ogg reader does,
    but a reader whose stream ends (or breaks) before the length its last page claims lowers
    its lengthInSamples to the frames that really decoded. JUCE's reader trusts that claim and
    reads silence past the real end, so a few damaged bytes could make a caller that sizes
    its buffer by the length allocate for minutes of audio. Reads only; no writer. */
class VorbisAudioFormat : public juce::AudioFormat
{
public:
    VorbisAudioFormat();
    ~VorbisAudioFormat() override;

    juce::Array<int> getPossibleSampleRates() override;
    juce::Array<int> getPossibleBitDepths() override;
    bool canDoStereo() override { return true; }
    bool canDoMono() override { return true; }
    bool isCompressed() override { return true; }

    /** A reader over the stream, or null when it holds no Ogg Vorbis stream. */
    juce::AudioFormatReader* createReaderFor (juce::InputStream* sourceStream,
                                              bool deleteStreamIfOpeningFails) override;

    /** Always null: this format only reads. */
    juce::AudioFormatWriter* createWriterFor (juce::OutputStream*, double, unsigned int, int,
                                              const juce::StringPairArray&, int) override;
    using juce::AudioFormat::createWriterFor;
};

} // namespace calvet
