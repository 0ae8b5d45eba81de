/*
 * Measures reverbs by playing an impulse through them and comparing the energy of different
 * stretches of the tail, and checks gains, delay lengths and the loading of impulse responses
 * directly. For a tail, setUp prepares the reverb and makes it fully wet, a response is loaded and
 * an algorithm selected, and only then does impulseTail run. The convolution tests write small WAV
 * files to a temporary folder and inspect the prepared response instead of the sound.
 */
#include "effects/reverb/MultiReverb.h"
#include "effects/reverb/AlgorithmicReverb.h"
#include "effects/reverb/ConvolutionReverb.h"
#include "tests/effects/EffectTestHelpers.h"
#include "tests/support/TestEnvironment.h"
#include <gtest/gtest.h>
#include <juce_audio_formats/juce_audio_formats.h>

namespace ReverbTests
{

using namespace calvet;

namespace
{
/** Plays an impulse into the algorithm and returns the left output over 'seconds'. */
std::vector<float> impulseTail (ReverbBase& reverb, double seconds, int blockSize = 512)
{
    const int n = (int) (reverb.getSampleRate() * seconds);
    std::vector<float> left ((size_t) n, 0.0f), right ((size_t) n, 0.0f);
    left[0] = right[0] = 1.0f;
    // The last block may be shorter: 0.2 s at 44100 Hz is 8820 samples, or 17 blocks of 512 and
    // one of 116.
    for (int start = 0; start < n; start += blockSize)
        reverb.processStereo (left.data() + start, right.data() + start, juce::jmin (blockSize, n - start));
    return left;
}

void setUp (ReverbBase& reverb, float size, float modulation)
{
    reverb.prepare (44100.0, 512, 2);
    reverb.setSize (size);
    reverb.setDamping (0.3f * 0.95f);
    reverb.setHighCut (0.8f);
    reverb.setModulation (modulation);
    reverb.setPreDelay (0.0f);
    // Fully wet, so the dry impulse cannot add to the energy measured in the tail.
    reverb.setMix (1.0f);
    reverb.setWidth (0.5f);
}

bool writeWav (const juce::File& file, const std::vector<float>& samples, double rate)
{
    // A JUCE file stream appends to an existing file, so old content has to go first.
    file.deleteFile();
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::OutputStream> stream (file.createOutputStream().release());
    if (stream == nullptr)
        return false;
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), rate, 1, 24, {}, 0));
    if (writer == nullptr)
        return false;
    // The writer now owns the stream, and releasing it here prevents a double delete. Destroying
    // the writer on return completes the WAV header, so callers can read the file at once.
    stream.release();
    const float* channels[] = { samples.data() };
    return writer->writeFromFloatArrays (channels, 1, (int) samples.size());
}
} // namespace

TEST (Reverb, MixAndWidthLaws)
{
    DattorroPlateReverb plate;
    struct Case { float mix; float width; bool widthLast; float dry, direct, cross; };
    // Width w splits the wet total into (1 + w) / 2 direct and (1 - w) / 2 crossed. At mix 0.5 the
    // total depends on which setter ran last: 0.5 after setMix, giving 0.375 and 0.125 at width
    // 0.5, but 0.75 after setWidth, giving 0.5625 and 0.1875. Mix values above 1 act as 1.
    const Case cases[] = {
        { 0.0f, 0.5f, false, 1.0f, 0.0f, 0.0f },
        { 1.0f, 0.5f, false, 0.0f, 0.375f, 0.125f },
        { 2.0f, 0.5f, false, 0.0f, 0.375f, 0.125f },
        { 0.5f, 0.5f, false, 1.0f, 0.375f, 0.125f },
        { 0.5f, 0.5f, true, 1.0f, 0.5625f, 0.1875f },
        { 0.5f, 1.0f, true, 1.0f, 0.75f, 0.0f },
        { 0.5f, 0.0f, true, 1.0f, 0.375f, 0.375f },
    };
    for (const auto& c : cases)
    {
        // Written to the field directly, so that setMix sees the width without setWidth having
        // run.
        plate.widthValue = c.widthLast ? 0.5f : c.width;
        plate.setMix (c.mix);
        if (c.widthLast)
            plate.setWidth (c.width);
        EXPECT_FLOAT_EQ (plate.dryRamp.target, c.dry) << c.mix << " " << c.width;
        EXPECT_FLOAT_EQ (plate.directWetRamp.target, c.direct) << c.mix << " " << c.width;
        EXPECT_FLOAT_EQ (plate.crossWetRamp.target, c.cross) << c.mix << " " << c.width;
    }
    // 30 ms at 44100 Hz, the rate in force before any prepare.
    EXPECT_EQ (plate.dryRamp.length, 1323);
}

TEST (Reverb, SilentUntilMixOrWidthRuns)
{
    RoomReverb room;
    // Neither setter has run on this reverb, so even the dry impulse must not come through.
    auto out = impulseTail (room, 0.2);
    EXPECT_EQ (effecttest::energy (out.data(), 0, (int) out.size()), 0.0);
}

TEST (Reverb, AlgorithmSwitchSelectsAndClears)
{
    MultiReverb reverb;
    // Values count from one and are clamped to the three algorithms. One is subtracted before
    // rounding, and halves go to the even number: 2.5 becomes 1.5 and then 2, while 1.5 becomes
    // 0.5 and then 0.
    const std::pair<float, int> cases[] = { { 1.0f, 0 }, { 2.0f, 1 }, { 3.0f, 2 }, { 0.0f, 0 }, { 4.0f, 2 }, { 2.5f, 2 }, { 1.5f, 0 }, { 3.5f, 2 } };
    for (auto [value, expected] : cases)
    {
        reverb.selectAlgorithm (value);
        EXPECT_EQ (reverb.getSelectedAlgorithm(), expected) << value;
    }
}

TEST (Reverb, EveryAlgorithmGivesAFiniteDecayingTail)
{
    struct Case { const char* name; int algorithm; float size, modulation; };
    const Case cases[] = {
        { "plate", MultiReverb::plate, 0.5f, 0.0f },
        { "room", MultiReverb::room, 0.5f, 0.5f },
        { "convolution", MultiReverb::convolution, 0.5f, 0.0f },
        { "convolution with plate stage", MultiReverb::convolution, 0.5f, 1.0f },
    };

    for (const auto& c : cases)
    {
        MultiReverb reverb;
        setUp (reverb, c.size, c.modulation);
        ASSERT_TRUE (reverb.loadImpulseResponse ({}));
        reverb.selectAlgorithm ((float) c.algorithm + 1.0f);
        const auto tail = impulseTail (reverb, 8.0);
        ASSERT_TRUE (effecttest::allFinite (tail.data(), (int) tail.size())) << c.name;

        const int second = 44100;
        const double early = effecttest::energy (tail.data(), 0, second);
        const double late = effecttest::energy (tail.data(), 7 * second, 8 * second);
        EXPECT_GT (early, 1.0e-4) << c.name;
        EXPECT_LT (late, early * 1.0e-3) << c.name;
        // Energy in the second half of the first second rules out an output that is just the
        // impulse and then silence.
        EXPECT_GT (effecttest::energy (tail.data(), second / 2, second), 0.0) << c.name << " has a tail";
    }
}

TEST (Reverb, TanksStayBoundedWhenSizeAndModulationReachOne)
{
    // Size 1 plus a size modulation of 1 used to let the loop grow without bound.
    effecttest::ModulationTable table;
    // The indices match the destinations set below: 63 pushes a size already at 1 further up, and
    // 67 pushes a damping of 0 further down.
    table.set (63, 1.0f);
    table.set (67, -1.0f);

    for (int algorithm : { MultiReverb::plate, MultiReverb::room })
    {
        MultiReverb reverb;
        setUp (reverb, 1.0f, 1.0f);
        reverb.setDamping (0.0f);
        reverb.setModulationBuffers (table.pointers);
        reverb.setSizeDestination (63);
        reverb.setDampingDestination (67);
        reverb.selectAlgorithm ((float) algorithm + 1.0f);

        // Blocks of 4096 are eight times the size given to prepare, so this also covers oversized
        // blocks.
        const auto tail = impulseTail (reverb, 20.0, 4096);
        ASSERT_TRUE (effecttest::allFinite (tail.data(), (int) tail.size())) << algorithm;
        const int second = 44100;
        // The tail need not decay at these extremes, but it must not grow: the last second may
        // hold at most twice the energy of the first.
        EXPECT_LE (effecttest::energy (tail.data(), 19 * second, 20 * second),
                   effecttest::energy (tail.data(), 0, second) * 2.0) << algorithm;
    }
}

TEST (Reverb, ConstructedLinesMatchTheirTimes)
{
    DattorroPlateReverb plate;
    plate.prepare (48000.0, 512, 2);
    EXPECT_EQ (plate.longDelays[0].getLength(), 6802);

    RoomReverb room;
    EXPECT_DOUBLE_EQ (room.longDelays[0].getDelayInSamples(), 3120.5);
    EXPECT_NEAR (room.longDelays[2].getDelayInSamples(), 4942.5, 1.0e-9);
    EXPECT_NEAR (room.inputDiffusers[0]->getDelayInSamples(), 105.0, 1.0e-9);

    // Set before the rate changes, so prepare has to work the line out again from the
    // milliseconds: 100 ms at 48000 Hz is 4800 samples.
    room.setPreDelay (100.0f);
    room.prepare (48000.0, 512, 2);
    EXPECT_NEAR (room.preDelay.getDelayInSamples(), 4800.0, 1.0e-6);
}

TEST (ConvolutionReverb, BuiltInResponseIsTheProjectsWave)
{
    size_t size = 0;
    const void* data = ConvolutionReverb::getBuiltInImpulseResponse (size);
    ASSERT_NE (data, nullptr);
    EXPECT_EQ (size, 793906u);

    juce::WavAudioFormat wav;
    // The stream reads the embedded bytes without copying them, and the reader takes ownership of
    // the stream.
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (new juce::MemoryInputStream (data, size, false), true));
    ASSERT_NE (reader, nullptr);
    EXPECT_EQ (reader->numChannels, 1u);
    EXPECT_EQ (reader->sampleRate, 44100.0);
    EXPECT_EQ (reader->bitsPerSample, 24u);
    // Six seconds of mono; at 3 bytes a sample that is 793800 of the 793906 bytes.
    EXPECT_EQ (reader->lengthInSamples, 264600);
}

TEST (ConvolutionReverb, PreparesTrimsResamplesAndNormalises)
{
    auto folder = vardextest::makeTemporaryFolder ("ir");
    std::vector<float> samples (4000, 0.0f);
    for (int i = 100; i < 3000; ++i)
        samples[(size_t) i] = 0.5f * std::exp (-(float) (i - 100) / 400.0f) * ((i % 2) ? 1.0f : -1.0f);
    const auto file = folder.getChildFile ("short.wav");
    ASSERT_TRUE (writeWav (file, samples, 44100.0));

    int count = 0;
    {
        int first = -1, last = -1;
        for (int i = 0; i < 4000; ++i)
            if (std::abs (samples[(size_t) i]) > 9.999998e-5f)
            {
                if (first < 0)
                    first = i;
                last = i;
            }
        // Trimming drops the quiet ends but keeps everything between. Here samples 100 to 2999
        // stay, since the last is still about 0.00036, so count is 2900; at 48000 Hz that
        // resamples to 3156.
        count = last - first + 1;
    }

    for (double rate : { 44100.0, 48000.0 })
    {
        ConvolutionReverb reverb;
        reverb.prepare (rate, 512, 2);
        ASSERT_TRUE (reverb.loadImpulseResponse (file.getFullPathName()));
        const auto& prepared = reverb.getPreparedImpulseResponse();
        const double ratio = 44100.0 / rate;
        EXPECT_EQ (prepared.getNumSamples(), juce::roundToInt (count / ratio)) << rate;
        const double energy = effecttest::energy (prepared.getReadPointer (0), 0, prepared.getNumSamples());
        // The response is scaled to a root energy of 0.125 times the rate ratio, so the energy is
        // about 0.0156 at 44100 Hz and 0.0132 at 48000 Hz.
        EXPECT_NEAR (energy, (0.125 * ratio) * (0.125 * ratio), 1.0e-6) << rate;
    }
}

TEST (ConvolutionReverb, FailedLoadsKeepThePreviousResponse)
{
    auto folder = vardextest::makeTemporaryFolder ("ir-bad");
    const auto silent = folder.getChildFile ("silent.wav");
    ASSERT_TRUE (writeWav (silent, std::vector<float> (2000, 0.0f), 44100.0));
    const auto empty = folder.getChildFile ("empty.wav");
    ASSERT_TRUE (writeWav (empty, {}, 44100.0));
    const auto garbage = folder.getChildFile ("garbage.wav");
    garbage.replaceWithText ("RIFF....WAVEnot really");

    ConvolutionReverb reverb;
    setUp (reverb, 0.5f, 0.0f);
    ASSERT_TRUE (reverb.loadImpulseResponse ({}));

    // The three files fail in different ways: nothing above the trim threshold, no samples at all,
    // and no valid WAV. After each failure and a clear, the response must still be as long as the
    // one in a fresh reverb.
    for (const auto& bad : { silent, empty, garbage })
    {
        EXPECT_FALSE (reverb.loadImpulseResponse (bad.getFullPathName())) << bad.getFileName();
        reverb.clear();
        ConvolutionReverb reference;
        setUp (reference, 0.5f, 0.0f);
        ASSERT_TRUE (reference.loadImpulseResponse ({}));
        EXPECT_EQ (reverb.getPreparedImpulseResponse().getNumSamples(), reference.getPreparedImpulseResponse().getNumSamples());
    }

    // A missing path, a folder and an empty path all fall back to the built-in response.
    for (const auto& path : { folder.getChildFile ("missing.wav").getFullPathName(), folder.getFullPathName(), juce::String() })
        EXPECT_TRUE (reverb.loadImpulseResponse (path)) << path;
}

} // namespace ReverbTests
