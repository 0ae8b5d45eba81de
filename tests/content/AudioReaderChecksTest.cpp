/*
 * Checks that audio whose frames are too big for JUCE's read block is turned away before any
 * reading starts. The first test gives made-up header values straight to the check; the second
 * writes a real WAV with such frames and loads it through SampleSource, where a missing check
 * would show as a hang.
 */
#include "content/AudioReaderChecks.h"
#include "engine/samples/SampleSource.h"
#include "support/TestEnvironment.h"
#include <gtest/gtest.h>

namespace
{
struct HeaderOnlyReader : juce::AudioFormatReader
{
    // With no stream behind it, the fields a format would parse from a file are set by hand.
    HeaderOnlyReader (double rate, unsigned int channels, unsigned int bits) : juce::AudioFormatReader (nullptr, "test")
    {
        sampleRate = rate;
        numChannels = channels;
        bitsPerSample = bits;
        lengthInSamples = 100;
    }
    bool readSamples (int* const*, int, int, juce::int64, int) override { return false; }
};
}

TEST (AudioReaderChecks, FramesBeyondJucesReadBlockAreRefused)
{
    struct Case { double rate; unsigned int channels, bits; bool readable; };
    // The edge in numbers: 1440 channels of 4 bytes make a 5760-byte frame, 1441 make 5764.
    const Case cases[] = {
        { 44100.0, 2, 16, true }, { 48000.0, 1, 24, true }, { 96000.0, 8, 32, true },
        { 44100.0, 1440, 32, true },   // exactly one frame per block
        { 44100.0, 1441, 32, false },  // the read loop would never advance
        { 44100.0, 9, 12034, false },  // a damaged AIFF header
        { 44100.0, 2, 0, false }, { 44100.0, 0, 16, false }, { 0.0, 2, 16, false },
        { std::numeric_limits<double>::infinity(), 2, 16, false },
    };
    for (const auto& c : cases)
        EXPECT_EQ (calvet::hasReadableFrames (HeaderOnlyReader (c.rate, c.channels, c.bits)), c.readable)
            << c.rate << " " << c.channels << " " << c.bits;
}

TEST (AudioReaderChecks, AWavWithThousandsOfChannelsLoadsNothingInsteadOfHanging)
{
    auto folder = vardextest::makeTemporaryFolder ("channels");
    const auto file = folder.getChildFile ("wide.wav");
    {
        juce::MemoryOutputStream out;
        out.write ("RIFF", 4);
        out.writeInt (4 + 24 + 8 + 16000);
        out.write ("WAVEfmt ", 8);
        out.writeInt (16);
        out.writeShort (1);
        // 2000 channels of 4 bytes give 8000-byte frames, so the 16000 data bytes are two whole
        // frames and the file is not merely empty.
        out.writeShort (2000);
        out.writeInt (44100);
        out.writeInt (44100 * 8000);
        out.writeShort (8000);
        out.writeShort (32);
        out.write ("data", 4);
        out.writeInt (16000);
        out.writeRepeatedByte (0x11, 16000);
        file.replaceWithData (out.getData(), out.getDataSize());
    }

    SampleSource source;
    source.loadSample (file.getFullPathName(), false);
    EXPECT_EQ (source.sample, nullptr);
}
