#include "effects/reverb/ConvolutionReverb.h"
#include "core/InputLimits.h"
#include "tests/effects/EffectTestHelpers.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/TestEnvironment.h"
#include <gtest/gtest.h>
#include <juce_audio_formats/juce_audio_formats.h>
#include <cstring>
#include <functional>
#include "support/AudioFixtures.h"

namespace ImpulseResponseReadTests
{

using namespace calvet;

namespace
{
constexpr int frameCount = 3 * 48000; // more than one read chunk
constexpr juce::uint32 claimedFrames = 20000000; // about 80 MB of floats, under the loader's refusal limit

/** A decaying noise burst of 16-bit values, a different one per channel. */
juce::AudioBuffer<float> makeResponse (int channels, int frames)
{
    juce::AudioBuffer<float> buffer (channels, frames);
    juce::Random random (1234);
    for (int ch = 0; ch < channels; ++ch)
        for (int i = 0; i < frames; ++i)
        {
            const float value = (random.nextFloat() * 2.0f - 1.0f) * std::exp (-(float) i / (float) (frames / 4));
            buffer.setSample (ch, i, (float) juce::roundToInt (value * 32767.0f) / 32768.0f);
        }
    return buffer;
}

bool writeResponse (juce::AudioFormat& format, const juce::File& file, const juce::AudioBuffer<float>& audio, int bits)
{
    file.deleteFile();
    std::unique_ptr<juce::OutputStream> stream (file.createOutputStream());
    if (stream == nullptr)
        return false;
    std::unique_ptr<juce::AudioFormatWriter> writer (
        format.createWriterFor (stream.get(), 48000.0, (unsigned) audio.getNumChannels(), bits, {}, 0));
    if (writer == nullptr)
        return false;
    stream.release(); // the writer owns it
    return writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples());
}

/** First channel of the file as JUCE's own reader for its format reads it in one go. */
juce::AudioBuffer<float> readWithJuce (juce::AudioFormat& format, const juce::File& file)
{
    std::unique_ptr<juce::AudioFormatReader> reader (vardextest::openAudio (format, file));
    if (reader == nullptr)
        return {};
    juce::AudioBuffer<float> buffer (1, (int) reader->lengthInSamples);
    reader->read (&buffer, 0, buffer.getNumSamples(), 0, true, true);
    return buffer;
}

juce::int64 lengthJuceReads (juce::AudioFormat& format, const juce::File& file)
{
    std::unique_ptr<juce::AudioFormatReader> reader (vardextest::openAudio (format, file));
    return reader != nullptr ? reader->lengthInSamples : -1;
}

int findLast (const juce::MemoryBlock& data, const char* id)
{
    auto* bytes = static_cast<const char*> (data.getData());
    for (int i = (int) data.getSize() - 4; i >= 0; --i)
        if (std::memcmp (bytes + i, id, 4) == 0)
            return i;
    return -1;
}

void putLittleEndian (juce::MemoryBlock& data, int offset, juce::uint64 value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        data[(size_t) (offset + i)] = (char) (value >> (8 * i));
}

void putBigEndian (juce::MemoryBlock& data, int offset, juce::uint64 value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        data[(size_t) (offset + i)] = (char) (value >> (8 * (bytes - 1 - i)));
}

/** An Ogg page's checksum (polynomial 0x04c11db7, no reflection), with its own field as zero. */
juce::uint32 oggChecksum (const juce::uint8* page, int length)
{
    juce::uint32 crc = 0;
    for (int i = 0; i < length; ++i)
    {
        crc ^= (juce::uint32) ((i >= 22 && i < 26) ? 0 : page[i]) << 24;
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 0x80000000u) ? (crc << 1) ^ 0x04c11db7u : crc << 1;
    }
    return crc;
}

// Headers that claim 20 million frames where the file holds a few thousand.
void wavClaim (juce::MemoryBlock& data, int frameBytes)
{
    putLittleEndian (data, findLast (data, "data") + 4, (juce::uint64) claimedFrames * (juce::uint64) frameBytes, 4);
}

void aiffClaim (juce::MemoryBlock& data, int frameBytes)
{
    putBigEndian (data, findLast (data, "COMM") + 10, claimedFrames, 4);
    putBigEndian (data, findLast (data, "SSND") + 4, (juce::uint64) claimedFrames * (juce::uint64) frameBytes + 8, 4);
}

void flacClaim (juce::MemoryBlock& data, int)
{
    // STREAMINFO's 36-bit sample count starts in the low nibble of byte 21.
    data[21] = (char) (data[21] & 0xf0);
    putBigEndian (data, 22, claimedFrames, 4);
}

void oggClaim (juce::MemoryBlock& data, int)
{
    // The stream's length is its last page's granule position. Every audio page after the
    // first claims 20 million frames more (a jump in the stream's timeline), with checksums
    // that match, so the reader cannot tell it from an intact page.
    auto* bytes = static_cast<juce::uint8*> (data.getData());
    int audioPages = 0;
    for (int page = 0; page + 27 <= (int) data.getSize();)
    {
        const int segments = bytes[page + 26];
        int length = 27 + segments;
        for (int i = 0; i < segments; ++i)
            length += bytes[page + 27 + i];

        juce::uint64 granule = 0;
        for (int i = 7; i >= 0; --i)
            granule = (granule << 8) | bytes[page + 6 + i];
        if (granule != 0 && granule != ~(juce::uint64) 0 && ++audioPages > 1)
        {
            putLittleEndian (data, page + 6, granule + claimedFrames, 8);
            putLittleEndian (data, page + 22, oggChecksum (bytes + page, length), 4);
        }
        page += length;
    }
}
} // namespace

TEST (ConvolutionReverb, ImpulseResponsesLoadOnlyTheAudioTheFileHolds)
{
    auto folder = vardextest::makeTemporaryFolder ("ir-read");
    juce::WavAudioFormat wav;
    juce::AiffAudioFormat aiff;
    juce::FlacAudioFormat flac;
    juce::OggVorbisAudioFormat ogg;

    struct Case
    {
        const char* what;
        juce::AudioFormat& format;
        int channels, bits, frames;
        std::function<void (juce::MemoryBlock&, int)> damage;
    };
    const Case cases[] = {
        { "intact 16-bit mono WAV", wav, 1, 16, frameCount, nullptr },
        { "intact 24-bit stereo WAV", wav, 2, 24, frameCount, nullptr },
        { "intact 32-bit float WAV", wav, 1, 32, frameCount, nullptr },
        { "intact 16-bit stereo AIFF", aiff, 2, 16, frameCount, nullptr },
        { "intact 16-bit mono FLAC", flac, 1, 16, frameCount, nullptr },
        { "intact 24-bit stereo FLAC", flac, 2, 24, frameCount, nullptr },
        { "intact stereo Ogg Vorbis", ogg, 2, 16, frameCount, nullptr },
        { "WAV whose audio chunk claims 20 million frames", wav, 2, 16, 4000, wavClaim },
        { "AIFF whose header claims 20 million frames", aiff, 1, 24, 4000, aiffClaim },
        { "FLAC whose STREAMINFO claims 20 million frames", flac, 2, 16, 4000, flacClaim },
        { "Ogg Vorbis whose pages claim 20 million frames more", ogg, 1, 16, 2 * 48000, oggClaim },
    };

    for (const auto& c : cases)
    {
        const auto file = folder.getChildFile (juce::String (c.what).replaceCharacter (' ', '-') + ".ir");
        const auto audio = makeResponse (c.channels, c.frames);
        ASSERT_TRUE (writeResponse (c.format, file, audio, c.bits)) << c.what;

        // What the old loader read from the intact file: every frame, through JUCE's reader.
        const auto intact = readWithJuce (c.format, file);
        ASSERT_GE (intact.getNumSamples(), c.frames) << c.what;

        if (c.damage != nullptr)
        {
            juce::MemoryBlock data;
            ASSERT_TRUE (file.loadFileAsData (data));
            c.damage (data, c.channels * c.bits / 8);
            ASSERT_TRUE (file.replaceWithData (data.getData(), data.getSize()));
            // JUCE's reader now believes the header.
            ASSERT_GE (lengthJuceReads (c.format, file), 19000000) << c.what;
        }

        ConvolutionReverb reverb;
        std::size_t largestRequest = 0;
        bool read = false;
        {
            vardextest::AllocationCounter counter;
            read = reverb.readImpulseResponse (file.createInputStream());
            largestRequest = counter.largestBytes();
        }
        ASSERT_TRUE (read) << c.what;
        const auto& raw = reverb.getRawImpulseResponse();
        ASSERT_EQ (raw.getNumChannels(), 1) << c.what;
        EXPECT_EQ (reverb.getImpulseResponseSampleRate(), 48000.0) << c.what;

        if (c.damage == nullptr)
        {
            // Bit for bit what JUCE's reader gives, at exactly the file's length.
            ASSERT_EQ (raw.getNumSamples(), intact.getNumSamples()) << c.what;
            EXPECT_EQ (std::memcmp (raw.getReadPointer (0), intact.getReadPointer (0), sizeof (float) * (size_t) raw.getNumSamples()), 0)
                << c.what;
            continue;
        }

        // Every frame that is there loads as it was; next to nothing beyond it, and the load
        // never asked for room for the claimed minutes.
        EXPECT_LT (largestRequest, (std::size_t) 1 << 20) << c.what;
        ASSERT_GE (raw.getNumSamples(), c.frames) << c.what;
        if (c.format.isCompressed())
            EXPECT_LE (raw.getNumSamples(), intact.getNumSamples() + 4096) << c.what; // at most a block past the last page's claim
        else
            EXPECT_LE (raw.getNumSamples(), file.getSize() / (c.channels * c.bits / 8)) << c.what;
        EXPECT_EQ (std::memcmp (raw.getReadPointer (0), intact.getReadPointer (0), sizeof (float) * (size_t) c.frames), 0) << c.what;
    }
}

TEST (ConvolutionReverb, AResponseStretchedBeyondTheLimitByItsHeaderRateIsRefused)
{
    auto folder = vardextest::makeTemporaryFolder ("ir-rate");
    juce::WavAudioFormat wav;
    const auto audio = makeResponse (1, 4800);

    struct Case { double headerRate; bool loads; };
    // At 48 kHz: 4800 samples claimed at 1 Hz would become 230 million, at 100 Hz 2.3 million
    // (inside the limit, and cut to the 20 s the reverb keeps), at 8 kHz 28800.
    const Case cases[] = { { 1.0, false }, { 2.0, false }, { 100.0, true }, { 8000.0, true } };

    for (const auto& c : cases)
    {
        const auto file = folder.getChildFile ("rate-" + juce::String (c.headerRate) + ".wav");
        ASSERT_TRUE (writeResponse (wav, file, audio, 16));
        juce::MemoryBlock data;
        ASSERT_TRUE (file.loadFileAsData (data));
        const int format = findLast (data, "fmt ");
        ASSERT_GT (format, 0);
        putLittleEndian (data, format + 12, (juce::uint64) c.headerRate, 4);
        ASSERT_TRUE (file.replaceWithData (data.getData(), data.getSize()));

        ConvolutionReverb reverb;
        reverb.prepare (48000.0, 512, 2);
        ASSERT_TRUE (reverb.hasImpulseResponse()) << "the built-in response";
        const int builtInLength = reverb.getPreparedImpulseResponse().getNumSamples();

        std::size_t largestRequest = 0;
        bool loaded = false;
        {
            vardextest::AllocationCounter counter;
            loaded = reverb.loadImpulseResponse (file.getFullPathName());
            largestRequest = counter.largestBytes();
        }
        EXPECT_EQ (loaded, c.loads) << c.headerRate << " Hz";
        EXPECT_LE (largestRequest, (std::size_t) 64 * 1024 * 1024) << c.headerRate << " Hz";
        const double expected = std::min (std::round (4800.0 * 48000.0 / c.headerRate),
                                          inputlimits::longestImpulseResponseSeconds * 48000.0);
        if (c.loads)
            EXPECT_NEAR (reverb.getPreparedImpulseResponse().getNumSamples(), expected, 1.0) << c.headerRate << " Hz";
        else
            EXPECT_EQ (reverb.getPreparedImpulseResponse().getNumSamples(), builtInLength)
                << "a refused response keeps the one in use (" << c.headerRate << " Hz)";
        EXPECT_TRUE (reverb.hasImpulseResponse());
    }
}

namespace
{
/** Keeps what is logged while it lives. */
struct CapturedLog : juce::Logger
{
    CapturedLog() { juce::Logger::setCurrentLogger (this); }
    ~CapturedLog() override { juce::Logger::setCurrentLogger (nullptr); }
    void logMessage (const juce::String& message) override { lines.add (message); }
    juce::StringArray lines;
};
} // namespace

// What one rack's response holds grows with its length at the reverb's rate. The longest a
// file may be (two minutes at 192 kHz, or a short file whose header's rate stretches it as far:
// 48,000 samples labelled 100 Hz last 480 s) cost a rack some 450 MB; a response longer than
// the bound keeps its first 20 s, says so in the log, and costs what 20 s cost. Responses of
// real spaces load exactly as before.
TEST (ConvolutionReverb, AResponseLongerThanAnyRealSpaceIsCutToTheBound)
{
    auto folder = vardextest::makeTemporaryFolder ("ir-long");
    juce::WavAudioFormat wav;
    constexpr double rate = 48000.0;
    const int bound = (int) (inputlimits::longestImpulseResponseSeconds * rate);

    struct Case { const char* name; int frames; double headerRate; bool cut; };
    const Case cases[] = {
        { "At The Bound", bound, 48000.0, false },
        { "Stretched", 48000, 100.0, true },       // exactly as long as a file may be
        { "Long Drone", 40 * 48000, 48000.0, true },
        { "Long Hall", 19 * 44100, 44100.0, false },
        { "Small Room", 12000, 48000.0, false },
    };

    std::size_t boundBytes = 0; // what loading a response of the bound's length asks for
    for (const auto& c : cases)
    {
        const auto file = folder.getChildFile (juce::String (c.name) + ".wav");
        ASSERT_TRUE (writeResponse (wav, file, makeResponse (1, c.frames), 16)) << c.name;
        juce::MemoryBlock data;
        ASSERT_TRUE (file.loadFileAsData (data));
        putLittleEndian (data, findLast (data, "fmt ") + 12, (juce::uint64) c.headerRate, 4);
        ASSERT_TRUE (file.replaceWithData (data.getData(), data.getSize()));

        ConvolutionReverb reverb;
        reverb.prepare (rate, 512, 2);
        reverb.setHighCut (0.8f);
        reverb.setPreDelay (0.0f);
        reverb.setWidth (0.5f);
        reverb.setMix (1.0f);
        CapturedLog log;
        std::size_t loadBytes = 0;
        {
            vardextest::AllocationCounter counter;
            ASSERT_TRUE (reverb.loadImpulseResponse (file.getFullPathName())) << c.name;
            loadBytes = counter.totalBytes();
        }
        if (boundBytes == 0)
            boundBytes = loadBytes;

        const auto& prepared = reverb.getPreparedImpulseResponse();
        const double wholeLength = std::round (c.frames * rate / c.headerRate);
        if (c.cut)
        {
            EXPECT_EQ (prepared.getNumSamples(), bound) << c.name;
            EXPECT_NEAR (reverb.getUncutSeconds(), wholeLength / rate, 0.01) << c.name;
            // The raw response keeps only what the prepared one was made from.
            EXPECT_LE (reverb.getRawImpulseResponse().getNumSamples(),
                       (int) std::ceil (inputlimits::longestImpulseResponseSeconds * c.headerRate) + 8) << c.name;
            // Everything the load asked for, what it holds afterwards included: what a response
            // of the bound's length asks for, and the file's frames as read.
            EXPECT_LE (loadBytes, boundBytes + (std::size_t) c.frames * sizeof (float) * 3) << c.name;
            ASSERT_EQ (log.lines.size(), 1) << c.name;
            EXPECT_TRUE (log.lines[0].contains (file.getFileName()) && log.lines[0].contains ("first 20 s")) << log.lines[0];
        }
        else
        {
            EXPECT_NEAR (prepared.getNumSamples(), wholeLength, 1.0) << c.name;
            EXPECT_EQ (reverb.getRawImpulseResponse().getNumSamples(), c.frames) << c.name;
            EXPECT_EQ (reverb.getUncutSeconds(), 0.0) << c.name;
            EXPECT_TRUE (log.lines.isEmpty()) << log.lines.joinIntoString ("\n");
        }

        // The reverb plays it: an impulse in, a finite tail out.
        juce::AudioBuffer<float> block (2, 512);
        double energy = 0.0;
        for (int b = 0; b < 20; ++b)
        {
            block.clear();
            if (b == 0)
            {
                block.setSample (0, 0, 1.0f);
                block.setSample (1, 0, 1.0f);
            }
            reverb.processStereo (block.getWritePointer (0), block.getWritePointer (1), 512);
            energy += effecttest::energy (block.getReadPointer (0), 0, 512);
        }
        EXPECT_TRUE (std::isfinite (energy) && energy > 0.0) << c.name << ": " << energy;

        // At another rate the response is prepared again from what the raw one kept: the same
        // seconds, or the whole response.
        reverb.prepare (2.0 * rate, 512, 2);
        if (c.cut)
            EXPECT_EQ (reverb.getPreparedImpulseResponse().getNumSamples(), 2 * bound) << c.name;
        else
            EXPECT_NEAR (reverb.getPreparedImpulseResponse().getNumSamples(), 2.0 * wholeLength, 2.0) << c.name;
    }
}

} // namespace ImpulseResponseReadTests
