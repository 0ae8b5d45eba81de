// The convolution reverb's responses in the Factory pack: "Cathedral" is the built-in one,
// and "Room", "Hall" and "Plate" sound like what they are named after, measured as an
// acoustician would (decay time per band, and how soon the echoes become dense).
#include <gtest/gtest.h>
#include "effects/reverb/ConvolutionReverb.h"
#include "support/TestEnvironment.h"
#include <juce_audio_formats/juce_audio_formats.h>
#include <cmath>
#include "support/AudioFixtures.h"

using namespace calvet;

namespace
{
juce::File responses (const juce::File& content) { return content.getChildFile ("Expansions/Factory/Impulse Responses"); }

std::vector<double> readMono (const juce::File& file, double& rate)
{
    std::unique_ptr<juce::AudioFormatReader> reader (vardextest::openWav (file));
    if (reader == nullptr)
        return {};
    rate = reader->sampleRate;
    juce::AudioBuffer<float> buffer (1, (int) reader->lengthInSamples);
    reader->read (&buffer, 0, buffer.getNumSamples(), 0, true, false);
    std::vector<double> samples ((size_t) buffer.getNumSamples());
    for (int i = 0; i < buffer.getNumSamples(); ++i)
        samples[(size_t) i] = buffer.getSample (0, i);
    return samples;
}

/** The octave band around centreHz, filtered forwards and then backwards (no phase shift,
    so the decay is measured where it is). */
std::vector<double> octaveBand (std::vector<double> x, double rate, double centreHz)
{
    for (int pass = 0; pass < 2; ++pass)
    {
        for (int stage = 0; stage < 2; ++stage)
        {
            juce::IIRFilter filter;
            filter.setCoefficients (juce::IIRCoefficients::makeBandPass (rate, centreHz, std::sqrt (2.0)));
            for (auto& v : x)
            {
                float s = (float) v;
                filter.processSamples (&s, 1);
                v = s;
            }
        }
        std::reverse (x.begin(), x.end());
    }
    return x;
}

/** Reverberation time from the backward-integrated energy decay (T20: the time from -5 dB to
    -25 dB, times three). */
double reverberationTime (const std::vector<double>& x, double rate)
{
    std::vector<double> decay (x.size() + 1, 0.0);
    for (size_t i = x.size(); i-- > 0;)
        decay[i] = decay[i + 1] + x[i] * x[i];
    const double total = decay[0];
    auto timeAt = [&] (double dB)
    {
        const double level = total * std::pow (10.0, dB / 10.0);
        size_t i = 0;
        while (i < x.size() && decay[i] > level)
            ++i;
        return (double) i / rate;
    };
    return 3.0 * (timeAt (-25.0) - timeAt (-5.0));
}

/** Normalised echo density over a window (1 for noise: the share of samples beyond one
    standard deviation, over what a normal distribution puts there): low while single
    reflections still stand apart, near 1 once they have merged into a diffuse tail. */
double echoDensity (const std::vector<double>& x, double rate, double fromSeconds, double toSeconds)
{
    const int from = (int) (fromSeconds * rate), to = (int) (toSeconds * rate);
    double power = 0.0;
    for (int i = from; i < to; ++i)
        power += x[(size_t) i] * x[(size_t) i];
    const double deviation = std::sqrt (power / (to - from));
    int beyond = 0;
    for (int i = from; i < to; ++i)
        beyond += std::abs (x[(size_t) i]) > deviation ? 1 : 0;
    return (double) beyond / (to - from) / std::erfc (1.0 / std::sqrt (2.0));
}

int firstAudible (const std::vector<double>& x)
{
    for (size_t i = 0; i < x.size(); ++i)
        if (std::abs (x[i]) > 1.0e-4)
            return (int) i;
    return -1;
}
} // namespace

TEST (FactoryImpulseResponses, CathedralIsTheBuiltInResponseAndEveryOneLoads)
{
    const auto content = vardextest::makeTemporaryFolder ("content");
    juce::String output;
    ASSERT_EQ (vardextest::runProcess ({ VARDEX_CONTENT_TOOL_PATH, "factory-pack", content.getFullPathName() }, output), 0) << output;

    const auto files = responses (content).findChildFiles (juce::File::findFiles, false, "*.wav");
    juce::StringArray names;
    for (const auto& f : files)
        names.add (f.getFileNameWithoutExtension());
    names.sort (true);
    EXPECT_EQ (names, (juce::StringArray { "Cathedral", "Hall", "Plate", "Room" }));

    // Byte for byte the response a new patch plays, so choosing it restores the default sound.
    size_t size = 0;
    const void* builtIn = ConvolutionReverb::getBuiltInImpulseResponse (size);
    ASSERT_NE (builtIn, nullptr);
    juce::MemoryBlock cathedral;
    ASSERT_TRUE (responses (content).getChildFile ("Cathedral.wav").loadFileAsData (cathedral));
    EXPECT_TRUE (cathedral == juce::MemoryBlock (builtIn, size));

    for (const auto& file : files)
    {
        std::unique_ptr<juce::AudioFormatReader> reader (vardextest::openWav (file));
        ASSERT_NE (reader, nullptr) << file.getFileName();
        EXPECT_EQ (reader->numChannels, 1u) << file.getFileName();
        EXPECT_EQ (reader->sampleRate, 44100.0) << file.getFileName();
        EXPECT_EQ (reader->bitsPerSample, 24u) << file.getFileName();

        ConvolutionReverb reverb;
        reverb.prepare (48000.0, 512, 2);
        EXPECT_TRUE (reverb.loadImpulseResponse (file.getFullPathName())) << file.getFileName();
        EXPECT_EQ (reverb.getUncutSeconds(), 0.0) << file.getFileName();
    }
}

TEST (FactoryImpulseResponses, EachSoundsLikeTheSpaceItIsNamedAfter)
{
    const auto content = vardextest::makeTemporaryFolder ("content");
    juce::String output;
    ASSERT_EQ (vardextest::runProcess ({ VARDEX_CONTENT_TOOL_PATH, "factory-pack", content.getFullPathName() }, output), 0) << output;

    struct Range { double least, most; };
    struct Case
    {
        const char* name;
        Range mid;                  // reverberation time at 1 kHz, seconds
        Range lowOverMid, highOverMid; // at 125 Hz and 8 kHz, over the one at 1 kHz
        double earlyDensityAtMost;  // echo density over the first 20 ms after the onset
        double diffuseFrom;         // seconds after the onset from which the tail is dense
    };
    const Case cases[] = {
        // Rooms ring longest in the lows and shortest in the highs, each the longer the larger;
        // a small room's reflections merge within a hundred milliseconds, a hall's first ones
        // stand apart for longer.
        { "Room", { 0.3, 0.6 }, { 1.1, 2.0 }, { 0.3, 0.85 }, 0.6, 0.1 },
        { "Hall", { 1.7, 2.5 }, { 1.1, 2.0 }, { 0.3, 0.85 }, 0.3, 0.5 },
        { "Cathedral", { 2.5, 3.2 }, { 1.1, 2.0 }, { 0.3, 0.9 }, 1.2, 0.5 },
        // A plate is bright (its highs ring nearly as long as its mids), light in the lows, and
        // dense from the start.
        { "Plate", { 1.9, 2.7 }, { 0.3, 0.8 }, { 0.8, 1.0 }, 1.2, 0.0 },
    };

    for (const auto& c : cases)
    {
        double rate = 0.0;
        const auto x = readMono (responses (content).getChildFile (juce::String (c.name) + ".wav"), rate);
        ASSERT_FALSE (x.empty()) << c.name;

        const double low = reverberationTime (octaveBand (x, rate, 125.0), rate);
        const double mid = reverberationTime (octaveBand (x, rate, 1000.0), rate);
        const double high = reverberationTime (octaveBand (x, rate, 8000.0), rate);
        EXPECT_GE (mid, c.mid.least) << c.name;
        EXPECT_LE (mid, c.mid.most) << c.name;
        EXPECT_GE (low / mid, c.lowOverMid.least) << c.name << ": " << low << " s at 125 Hz";
        EXPECT_LE (low / mid, c.lowOverMid.most) << c.name << ": " << low << " s at 125 Hz";
        EXPECT_GE (high / mid, c.highOverMid.least) << c.name << ": " << high << " s at 8 kHz";
        EXPECT_LE (high / mid, c.highOverMid.most) << c.name << ": " << high << " s at 8 kHz";

        const double onset = firstAudible (x) / rate;
        const double early = echoDensity (x, rate, onset, onset + 0.02);
        const double diffuse = echoDensity (x, rate, onset + c.diffuseFrom, onset + c.diffuseFrom + 0.05);
        EXPECT_LE (early, c.earlyDensityAtMost) << c.name;
        EXPECT_GT (diffuse, 0.8) << c.name;
        EXPECT_LT (diffuse, 1.2) << c.name;
    }
}
