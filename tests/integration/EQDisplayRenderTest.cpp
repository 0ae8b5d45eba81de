// The EQ display's curve against the EQ of the built VST3, measured through the host tool.
#include <gtest/gtest.h>
#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_dsp/juce_dsp.h>
#include <iostream>
#include "gui/effects/EQResponse.h"
#include "support/TestEnvironment.h"
#include "support/AudioFixtures.h"

namespace EQDisplayRenderTests
{

namespace
{
// Must match the "48000" that render() passes to the tool: both the bin width and the drawn curve
// are computed from it, so a mismatch would shift each compared frequency.
constexpr double rate = 48000.0;

// Returns the tool's exit code and leaves its text in output. Dry and wet renders share these
// arguments, so they differ only by what extra adds.
int render (juce::StringArray extra, juce::String& output)
{
    juce::StringArray args { VARDEX_RENDER_PATH, "--plugin", VARDEX_VST3_PATH, "--sample-rate", "48000",
                             "--seconds", "4", "--notes", "12,43", "--param", "o1Le=-18" };
    args.addArray (extra);
    return vardextest::runProcess (args, output);
}

/** Spectrum magnitudes of the left channel, zero-padded to 2^18 points. */
std::vector<double> spectrum (const juce::File& file)
{
    constexpr int order = 18, size = 1 << order;
    std::unique_ptr<juce::AudioFormatReader> reader (vardextest::openWav (file));
    if (reader == nullptr)
        return {};
    // The minimum is taken in 64 bits before narrowing to int. A longer file is cut at 262144
    // samples; a shorter one leaves zeros behind it in data.
    const int length = (int) juce::jmin ((juce::int64) size, reader->lengthInSamples);
    juce::AudioBuffer<float> buffer (2, length);
    reader->read (&buffer, 0, length, 0, true, true);

    // JUCE's frequency-only transform works in place and needs room for twice its size, though
    // only the first half holds input.
    std::vector<float> data ((size_t) size * 2, 0.0f);
    std::copy (buffer.getReadPointer (0), buffer.getReadPointer (0) + length, data.begin());
    juce::dsp::FFT fft (order);
    fft.performFrequencyOnlyForwardTransform (data.data());
    return std::vector<double> (data.begin(), data.begin() + size / 2);
}
} // namespace

// The whole render, tail included, goes through the EQ, so the ratio of the two spectra
// is the EQ's response wherever the dry signal has energy: at each test frequency take
// the strongest dry bin within a few hertz (the played notes' partials).
// The settings keep every band within about 40 dB of unity up to 20 kHz, above the
// floor of a float render.
TEST (EQDisplayRender, CurveIsWithinHalfADecibelOfTheEqInTheVst3)
{
    ASSERT_TRUE (vardextest::installFactoryContent().getChildFile ("Settings.txt").existsAsFile());
    const auto folder = vardextest::makeTemporaryFolder ("eq-display-render");
    juce::String output;
    const auto dryFile = folder.getChildFile ("dry.wav");
    ASSERT_EQ (render ({ "--out", dryFile.getFullPathName() }, output), 0) << output;
    const auto dry = spectrum (dryFile);
    ASSERT_FALSE (dry.empty());

    using B = EQResponse::Band;
    // A band at its defaults is still sent to the plugin in full, so the render and the drawn
    // curve work from the same four bands.
    const B flat {};
    struct Setting { const char* name; EQResponse::Bands bands; };
    const Setting settings[] = {
        { "lowpass", { B { 0, 5000.0f, 0.3f, 0.0f }, flat, flat, flat } },
        { "highpass", { flat, B { 1, 400.0f, 0.6f, 0.0f }, flat, flat } },
        { "peak", { flat, flat, B { 2, 1500.0f, 0.4f, 9.0f }, flat } },
        { "four bands", { B { 1, 60.0f, 0.2f, 0.0f }, B { 2, 300.0f, 0.5f, -8.0f },
                          B { 2, 4000.0f, 0.3f, 6.0f }, B { 0, 12000.0f, 0.5f, 0.0f } } },
    };
    // Indexed by Band::type, so the order must stay 0 lowpass, 1 highpass, 2 peak.
    const char* const typeNames[] = { "Lowpass", "Highpass", "Peak" };

    // spectrum() returns half the transform's points, so doubling restores its length: 48000 /
    // 262144 is about 0.183 Hz per bin.
    const double binHz = rate / (double) (dry.size() * 2);
    for (const auto& s : settings)
    {
        // Despite the name, "On" puts the EQ into the signal path; the dry render leaves this
        // parameter alone.
        juce::StringArray args { "--param", "efRaeqOff=On" };
        for (int b = 0; b < 4; ++b)
        {
            const auto& band = s.bands[(size_t) b];
            const auto prefix = "efRaeqB" + juce::String (b + 1);
            // The plugin numbers bands from 1 and takes bandwidth in per cent: the highpass
            // setting's second band becomes efRaeqB2 with a BW of 60 from 0.6.
            args.addArray ({ "--param", prefix + "Ty=" + typeNames[band.type],
                             "--param", prefix + "F=" + juce::String (band.frequencyHz),
                             "--param", prefix + "BW=" + juce::String (band.bandwidth * 100.0f),
                             "--param", prefix + "G=" + juce::String (band.gainDb) });
        }
        const auto wetFile = folder.getChildFile (juce::String (s.name) + ".wav");
        args.addArray ({ "--out", wetFile.getFullPathName(), "--json" });
        ASSERT_EQ (render (args, output), 0) << output;
        ASSERT_LT ((double) juce::JSON::parse (juce::StringArray::fromLines (output.trim()).strings.getLast())["peakLeft"], 0.9)
            << "the limiter would bend the measurement";
        const auto wet = spectrum (wetFile);
        // An unreadable wet file gives an empty spectrum and stops here, before the loop indexes
        // it with bins of the dry one.
        ASSERT_EQ (wet.size(), dry.size());

        int checked = 0;
        double worst = 0.0;
        for (double hz = 20.0; hz <= 20000.0; hz *= 1.1)
        {
            const int centre = (int) std::round (hz / binHz);
            int best = centre;
            // 40 bins are about 7.3 Hz to either side. For 20 Hz the centre is bin 109 and the
            // search covers bins 69 to 149.
            for (int bin = juce::jmax (1, centre - 40); bin <= juce::jmin ((int) dry.size() - 1, centre + 40); ++bin)
                if (dry[(size_t) bin] > dry[(size_t) best])
                    best = bin;

            const double measuredDb = 20.0 * std::log10 (wet[(size_t) best] / dry[(size_t) best]);
            // Evaluated at the bin actually measured, not at hz: a shift of several hertz matters
            // on a steep slope at the low end.
            const double drawnDb = EQResponse::responseDb (s.bands, rate, best * binHz);
            EXPECT_NEAR (drawnDb, measuredDb, 0.5) << s.name << " at " << best * binHz << " Hz";
            worst = juce::jmax (worst, std::abs (drawnDb - measuredDb));
            ++checked;
        }
        // Steps of 1.1 from 20 Hz give 73 frequencies up to about 19.1 kHz, so this fails if the
        // sweep is cut short.
        EXPECT_GT (checked, 70);
        std::cout << s.name << ": largest difference " << worst << " dB over " << checked << " frequencies\n";
    }
}

} // namespace EQDisplayRenderTests
