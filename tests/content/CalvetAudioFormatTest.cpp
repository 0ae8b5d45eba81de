/*
 * Encodes a computed test signal with CalvetAudioFormat into memory, opens the result again and
 * compares samples, lengths and header fields. Streams that record their deletion show who owns a
 * stream after success and after failure, and one that refuses to seek shows what the encoder
 * leaves behind when it cannot return to its header. The later tests patch or cut the encoded
 * bytes to see how the reader copes. Because the expected signal is a pure function of channel,
 * frame and bit depth, any position can be checked without keeping the input.
 */
#include "content/CalvetAudioFormat.h"
#include <gtest/gtest.h>

namespace
{
/** A memory stream that records its deletion and can refuse to move back. */
class TrackedOutputStream : public juce::MemoryOutputStream
{
public:
    // Passing false makes writing start with an empty block instead of appending. The flag is held
    // by reference, so it must outlive the stream, which is usually deleted by a reader or writer.
    TrackedOutputStream (juce::MemoryBlock& target, bool& deletedFlag, bool seekable)
        : juce::MemoryOutputStream (target, false), deleted (deletedFlag), canSeek (seekable) {}
    ~TrackedOutputStream() override { deleted = true; }
    // When seeking is off this fails without moving, so later writes carry on at the end.
    bool setPosition (juce::int64 pos) override { return canSeek && juce::MemoryOutputStream::setPosition (pos); }

private:
    bool& deleted;
    bool canSeek;
};

class TrackedInputStream : public juce::MemoryInputStream
{
public:
    TrackedInputStream (const juce::MemoryBlock& block, bool& deletedFlag)
        : juce::MemoryInputStream (block, false), deleted (deletedFlag) {}
    ~TrackedInputStream() override { deleted = true; }

private:
    bool& deleted;
};

/** Left-justified test signal: a distinct value per channel and frame. */
int signalValue (int channel, int frame, int bits)
{
    // Values stay within a quarter of full scale. For channel 1, frame 1234 at 16 bits: 1234 * 37
    // + 1001 = 46659, modulo 16384 is 13891, minus 8192 is 5699, which then moves up 16 bits to
    // fill the top of the int.
    const int range = 1 << (bits - 2);
    const int value = ((frame * 37 + channel * 1001) % range) - range / 2;
    return value << (32 - bits);
}

// Returns the finished stream, or an empty block after a recorded failure when no writer could be
// made.
juce::MemoryBlock encode (int rate, int channels, int bits, int frames, bool seekable = true, int quality = 0)
{
    juce::MemoryBlock data;
    bool deleted = false;
    CalvetAudioFormat format;
    auto* stream = new TrackedOutputStream (data, deleted, seekable);
    std::unique_ptr<juce::AudioFormatWriter> writer (format.createWriterFor (stream, rate, (unsigned) channels, bits, {}, quality));
    EXPECT_NE (writer, nullptr);
    // EXPECT_NE does not stop the function, and ASSERT_NE cannot be used in one that returns a
    // value, hence the explicit exit. A refused stream still belongs to the caller.
    if (writer == nullptr)
    {
        delete stream;
        return data;
    }

    std::vector<std::vector<int>> samples ((size_t) channels, std::vector<int> ((size_t) frames));
    std::vector<const int*> pointers;
    for (int c = 0; c < channels; ++c)
    {
        for (int f = 0; f < frames; ++f)
            samples[(size_t) c][(size_t) f] = signalValue (c, f, bits);
        pointers.push_back (samples[(size_t) c].data());
    }
    // JUCE's write() takes a channel list that ends with a null pointer.
    pointers.push_back (nullptr);

    EXPECT_TRUE (writer->write (pointers.data(), frames));
    // The writer must go before the block is returned: the stream is deleted with it, and a
    // MemoryOutputStream trims its block to the written size only then.
    writer.reset();
    EXPECT_TRUE (deleted);
    return data;
}

// The reader gets its own copy of the bytes and owns the stream, so it may outlive both the block
// and the local format object.
std::unique_ptr<juce::AudioFormatReader> openReader (const juce::MemoryBlock& data)
{
    CalvetAudioFormat format;
    return std::unique_ptr<juce::AudioFormatReader> (format.createReaderFor (new juce::MemoryInputStream (data, true), true));
}
} // namespace

TEST (CalvetAudioFormat, DescribesItself)
{
    CalvetAudioFormat format;
    EXPECT_EQ (format.getFormatName(), "Calvet file");
    EXPECT_TRUE (format.getFileExtensions().contains (".calvetx"));
    EXPECT_EQ (format.getPossibleBitDepths(), juce::Array<int> ({ 16, 24 }));
    // One option for each compression level from 0 to 8.
    EXPECT_EQ (format.getQualityOptions().size(), 9);
    EXPECT_TRUE (format.isCompressed());
}

TEST (CalvetAudioFormat, RoundTripsEveryLayout)
{
    struct Case { int rate, channels, bits, frames, quality; };
    const Case cases[] = {
        { 48000, 2, 24, 10000, 5 },
        { 44100, 1, 16, 3000, 0 },
        { 22050, 2, 16, 777, 12 }, // quality above 8 uses the highest level
    };

    for (const auto& c : cases)
    {
        const auto data = encode (c.rate, c.channels, c.bits, c.frames, true, c.quality);
        ASSERT_EQ (juce::String::fromUTF8 ((const char*) data.getData(), 4), "fLaC");

        auto reader = openReader (data);
        ASSERT_NE (reader, nullptr);
        EXPECT_EQ (reader->getFormatName(), "Calvet file");
        EXPECT_DOUBLE_EQ (reader->sampleRate, c.rate);
        EXPECT_EQ ((int) reader->bitsPerSample, c.bits);
        EXPECT_EQ ((int) reader->numChannels, c.channels);
        EXPECT_EQ (reader->lengthInSamples, c.frames);
        EXPECT_FALSE (reader->usesFloatingPointData);

        // The buffers receive left-justified integers, the same form signalValue() produces, so
        // they compare exactly at both bit depths.
        std::vector<std::vector<int>> out ((size_t) c.channels, std::vector<int> ((size_t) c.frames));
        std::vector<int*> pointers;
        for (auto& channel : out)
            pointers.push_back (channel.data());
        ASSERT_TRUE (reader->read (pointers.data(), c.channels, 0, c.frames, false));

        // Mismatches are counted so that a broken layout gives one failure instead of thousands.
        int mismatches = 0;
        for (int ch = 0; ch < c.channels; ++ch)
            for (int f = 0; f < c.frames; ++f)
                mismatches += out[(size_t) ch][(size_t) f] != signalValue (ch, f, c.bits);
        EXPECT_EQ (mismatches, 0) << c.rate;
    }
}

TEST (CalvetAudioFormat, RandomAccessAndReadsPastTheEnd)
{
    const auto data = encode (44100, 1, 16, 5000);
    auto reader = openReader (data);
    ASSERT_NE (reader, nullptr);

    // A mono stream read into two channels fills the first; the second keeps its
    // contents except for the zeros of samples past the end.
    std::vector<int> left (300, 7), right (300, 7);
    int* pointers[] = { left.data(), right.data() };
    // Frames 4900 to 5199 of 5000 are asked for, so 100 exist and 200 lie past the end. The fill
    // value 7 cannot be mistaken for audio, because 16-bit samples leave the low 16 bits zero.
    // Calling readSamples() directly leaves out the extra channel handling of read().
    ASSERT_TRUE (reader->readSamples (pointers, 2, 0, 4900, 300));
    for (int i = 0; i < 100; ++i)
    {
        ASSERT_EQ (left[(size_t) i], signalValue (0, 4900 + i, 16)) << i;
        ASSERT_EQ (right[(size_t) i], 7) << i;
    }
    for (int i = 100; i < 300; ++i)
    {
        ASSERT_EQ (left[(size_t) i], 0) << i;
        ASSERT_EQ (right[(size_t) i], 0) << i;
    }

    // Backwards and forwards again.
    for (juce::int64 start : { 1000, 10, 2500, 0 })
    {
        std::vector<int> part (100);
        int* one[] = { part.data() };
        ASSERT_TRUE (reader->readSamples (one, 1, 0, start, 100));
        for (int i = 0; i < 100; ++i)
            ASSERT_EQ (part[(size_t) i], signalValue (0, (int) start + i, 16)) << start;
    }
}

TEST (CalvetAudioFormat, StreamThatCannotSeekStillReadsWithItsTrueLength)
{
    // The header stays the encoder's first one (no sample count), so the reader
    // counts the stream; nothing is appended after the audio.
    const auto seekable = encode (44100, 2, 16, 4000, true);
    const auto unseekable = encode (44100, 2, 16, 4000, false);
    EXPECT_EQ (unseekable.getSize(), seekable.getSize());
    auto headerTotal = [] (const juce::MemoryBlock& data)
    {
        // The total is a 36-bit number: the low four bits of byte 21, then bytes 22 to 25. 4000 is
        // 0x0fa0, so byte 24 holds 0x0f and byte 25 holds 0xa0. The casts come before the shifts
        // because the top part moves up by 32 bits.
        auto* b = static_cast<const juce::uint8*> (data.getData());
        return ((juce::uint64) (b[21] & 0x0f) << 32) | ((juce::uint64) b[22] << 24) | ((juce::uint64) b[23] << 16)
               | ((juce::uint64) b[24] << 8) | b[25];
    };
    EXPECT_EQ (headerTotal (seekable), 4000u);
    EXPECT_EQ (headerTotal (unseekable), 0u);

    auto reader = openReader (unseekable);
    ASSERT_NE (reader, nullptr);
    EXPECT_EQ (reader->lengthInSamples, 4000);

    std::vector<int> left (4000), right (4000);
    int* pointers[] = { left.data(), right.data() };
    ASSERT_TRUE (reader->read (pointers, 2, 0, 4000, false));
    // The last frame is checked because a length counted wrongly would show there first.
    EXPECT_EQ (left[3999], signalValue (0, 3999, 16));
    EXPECT_EQ (right[1234], signalValue (1, 1234, 16));
}

TEST (CalvetAudioFormat, ZeroSampleRateReadsAs44100)
{
    auto data = encode (48000, 1, 16, 2000);
    auto* bytes = static_cast<juce::uint8*> (data.getData());
    // STREAMINFO data starts at byte 8; the 20-bit rate follows 80 bits of sizes.
    bytes[18] = 0;
    bytes[19] = 0;
    // Only the upper half of this byte belongs to the rate; the lower half holds the channel count
    // and the first bit of the sample size, which must survive for the stream to open.
    bytes[20] &= 0x0f;

    auto reader = openReader (data);
    ASSERT_NE (reader, nullptr);
    EXPECT_DOUBLE_EQ (reader->sampleRate, 44100.0);
    EXPECT_EQ (reader->lengthInSamples, 2000);
}

TEST (CalvetAudioFormat, RefusesWhatItCannotHandle)
{
    CalvetAudioFormat format;

    for (bool deleteOnFailure : { true, false })
    {
        const juce::String text ("RIFF this is not a FLAC stream at all");
        juce::MemoryBlock notFlac (text.toRawUTF8(), text.getNumBytesAsUTF8());
        bool deleted = false;
        // A raw pointer is used because ownership is what is being tested: the format deletes the
        // stream on failure only when asked to, and otherwise the test has to.
        auto* stream = new TrackedInputStream (notFlac, deleted);
        EXPECT_EQ (format.createReaderFor (stream, deleteOnFailure), nullptr);
        EXPECT_EQ (deleted, deleteOnFailure);
        if (! deleted)
            delete stream;
    }

    for (int bits : { 8, 32 })
    {
        juce::MemoryBlock target;
        bool deleted = false;
        auto* stream = new TrackedOutputStream (target, deleted, true);
        EXPECT_EQ (format.createWriterFor (stream, 44100.0, 2, bits, {}, 0), nullptr) << bits;
        // createWriterFor() has no such switch, so a refused output stream stays with the caller.
        EXPECT_FALSE (deleted);
        delete stream;
    }

    EXPECT_EQ (format.createWriterFor (nullptr, 44100.0, 2, 16, {}, 0), nullptr);
    EXPECT_EQ (format.createReaderFor (nullptr, true), nullptr);
}

TEST (CalvetAudioFormat, DamagedStreamsReadSafely)
{
    const auto original = encode (44100, 2, 16, 20000);
    struct Case { const char* what; size_t keepBytes; size_t damageFrom; };
    // A `damageFrom` of 0 means no scrambling. The first 42 bytes are the marker, a block header
    // and STREAMINFO, so keeping 30 cuts inside the header, and damage from 9 leaves the marker
    // intact but spoils the fields behind it.
    const Case cases[] = {
        { "truncated in the audio", original.getSize() / 2, 0 },
        { "truncated in the header", 30, 0 },
        { "scrambled audio", original.getSize(), 200 },
        { "scrambled header", original.getSize(), 9 },
    };

    for (const auto& c : cases)
    {
        juce::MemoryBlock data (original.getData(), c.keepBytes);
        if (c.damageFrom > 0)
        {
            auto* bytes = static_cast<juce::uint8*> (data.getData());
            // The fixed seed gives the same damage on every run, so a failure can be repeated.
            juce::Random random (42);
            for (size_t i = c.damageFrom; i < data.getSize() && i < c.damageFrom + 400; ++i)
                bytes[i] = (juce::uint8) random.nextInt (256);
        }

        auto reader = openReader (data);
        if (reader == nullptr)
            continue; // refused: fine

        // A scrambled header can claim a length of up to 36 bits, so the claim is capped before it
        // sizes the buffer. The buffer keeps at least one sample even when the length is zero.
        const int frames = (int) juce::jmin ((juce::int64) 20000, reader->lengthInSamples);
        juce::AudioBuffer<float> buffer (2, juce::jmax (1, frames));
        // Once a reader has opened, damage must not make the read fail; the samples only have to
        // stay within full scale, as their values cannot be predicted.
        EXPECT_TRUE (reader->read (&buffer, 0, frames, 0, true, true)) << c.what;
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < frames; ++i)
                ASSERT_LE (std::abs (buffer.getSample (ch, i)), 1.0f) << c.what;
    }
}
