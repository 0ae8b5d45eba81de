// The filter display's curve is what the voice filter does: a saw held through the built
// VST3 with each filter type, measured harmonic by harmonic against the same note with the
// filter off, lies within 1 dB of the curve the display computes for the same state.
#include <gtest/gtest.h>
#include "core/VardexAudioProcessor.h"
#include "core/MultiFloatArrayParameter.h"
#include "engine/wavetable/MultiBandlimitedWavetable.h"
#include "gui/synth/VAStateFilterDisplay.h"
#include "support/TestEnvironment.h"
#include "tools/common/ParameterByValue.h"
#include <juce_dsp/juce_dsp.h>
#include <cmath>
#include "support/AudioFixtures.h"

namespace FilterDisplayRenderTests
{

namespace
{
constexpr int fftOrder = 17;
constexpr int fftSize = 1 << fftOrder;

/** A quiet saw on oscillator A (quiet so the analog ladder stays small-signal), no key
    tracking, envelope or drive on filter 1, and the filter set as given. */
void setUp (VardexAudioProcessor& processor, const char* type, const char* slope, float cutoff, float resonance)
{
    auto& state = processor.getPluginState();
    auto* table = dynamic_cast<calvet::MultiBandlimitedWavetable*> (state.getWavetable ("o1Tab"));
    ASSERT_NE (table, nullptr);
    std::vector<float> saw (2048);
    for (size_t i = 0; i < saw.size(); ++i)
        saw[i] = 1.0f - 2.0f * (float) i / (float) saw.size();
    table->setFromFrameArrays ({ saw }, false);
    // Saved as an edited wave, so the plug-in restores the saw from the state.
    state.getMultiFloatArrayParameter ("o1Ew")->setFromWavetable (*table);
    state.setStringParameter ("o1Ed", "1");

    auto* typeParameter = state.getParameter ("fTyp");
    typeParameter->setValue (typeParameter->getValueForText (type));
    auto* slopeParameter = state.getParameter ("fSl");
    slopeParameter->setValue (slopeParameter->getValueForText (slope));
    for (auto [id, value] : { std::pair { "cut", cutoff }, { "fRes", resonance }, { "fTra", 0.0f },
                              { "fEAm", 0.0f }, { "fDr", 0.0f }, { "o1Le", -40.0f } })
        ASSERT_TRUE (vardextools::setReal (processor, id, value)) << id;
}

/** Magnitude spectrum (Blackman-Harris window) of the held part of a low note (MIDI 15,
    about 19.4 Hz, so its harmonics cover 20 Hz .. 20 kHz) rendered from the state. */
std::vector<float> renderSpectrum (VardexAudioProcessor& processor, const juce::String& name, double rate)
{
    juce::MemoryBlock blob;
    processor.getStateInformation (blob);
    const auto folder = vardextest::makeTemporaryFolder ("filterdisplay");
    const auto stateFile = folder.getChildFile (name + juce::String ((int) rate) + ".bin");
    stateFile.replaceWithData (blob.getData(), blob.getSize());
    const auto out = stateFile.withFileExtension (".wav");

    juce::String output;
    const int status = vardextest::runProcess ({ VARDEX_RENDER_PATH, "--plugin", VARDEX_VST3_PATH, "--state-in",
                                                 stateFile.getFullPathName(), "--notes", "15", "--seconds", "5",
                                                 "--sample-rate", juce::String (rate), "--out", out.getFullPathName() },
                                               output);
    EXPECT_EQ (status, 0) << output;

    std::unique_ptr<juce::AudioFormatReader> reader (vardextest::openWav (out));
    if (reader == nullptr)
        return {};
    const int start = (int) (0.6 * rate);   // past the attack; the note is held to 3.75 s
    juce::AudioBuffer<float> buffer (1, fftSize);
    reader->read (&buffer, 0, fftSize, start, true, false);

    std::vector<float> data (2 * fftSize, 0.0f);
    const double twoPi = 2.0 * juce::MathConstants<double>::pi;
    for (int i = 0; i < fftSize; ++i)
    {
        const double p = twoPi * i / (fftSize - 1);
        const double window = 0.35875 - 0.48829 * std::cos (p) + 0.14128 * std::cos (2 * p) - 0.01168 * std::cos (3 * p);
        data[(size_t) i] = (float) (buffer.getSample (0, i) * window);
    }
    juce::dsp::FFT fft (fftOrder);
    fft.performFrequencyOnlyForwardTransform (data.data());
    data.resize (fftSize / 2);
    return data;
}

/** The largest bin within radius bins of hz, and its frequency refined between its neighbours. */
std::pair<int, double> peakNear (const std::vector<float>& spectrum, double hz, int radius, double rate)
{
    const double binHz = rate / fftSize;
    const int centre = (int) std::lround (hz / binHz);
    int best = juce::jlimit (1, (int) spectrum.size() - 2, centre);
    for (int b = centre - radius; b <= centre + radius; ++b)
        if (b > 0 && b + 1 < (int) spectrum.size() && spectrum[(size_t) b] > spectrum[(size_t) best])
            best = b;
    const double a = spectrum[(size_t) best - 1], m = spectrum[(size_t) best], c = spectrum[(size_t) best + 1];
    const double shift = (a - 2 * m + c) < 0.0 ? juce::jlimit (-0.5, 0.5, 0.5 * (a - c) / (a - 2 * m + c)) : 0.0;
    return { best, (best + shift) * binHz };
}
struct Case { const char* type; const char* slope; float cutoff, resonance; };

/** Renders the filter-off note and each case at the rate, and holds the display's curve
    for each case to the measured gain of every harmonic within 1 dB. */
void compareWithRenders (double rate, const std::vector<Case>& cases)
{
    VardexAudioProcessor plain;
    setUp (plain, "Off", "12", 1000.0f, 0.1f);
    const auto reference = renderSpectrum (plain, "off", rate);
    ASSERT_EQ (reference.size(), (size_t) fftSize / 2);

    // The harmonics of the reference: the fundamental between 15 and 25 Hz, then each
    // harmonic's peak (about 50 bins apart) near k times the fundamental as measured so far.
    const double binHz = rate / fftSize;
    double f0 = peakNear (reference, 20.0, (int) (5.0 / binHz), rate).second;
    ASSERT_GT (f0, 15.0);
    ASSERT_LT (f0, 25.0);
    const double loudest = *std::max_element (reference.begin(), reference.end());
    struct Harmonic { int bin; double hz; };
    std::vector<Harmonic> harmonics;
    for (int k = 1; k * f0 <= 20000.0; ++k)
    {
        const auto [bin, hz] = peakNear (reference, k * f0, 15, rate);
        if (reference[(size_t) bin] < loudest * 1.0e-4)
            continue;
        harmonics.push_back ({ bin, hz });
        f0 = hz / k;
    }
    ASSERT_GT (harmonics.size(), (size_t) 900);

    for (const auto& c : cases)
    {
        const juce::String what = juce::String (c.type) + " " + c.slope + " dB at " + juce::String (c.cutoff)
                                  + " Hz, resonance " + juce::String (c.resonance) + ", " + juce::String (rate) + " Hz";
        VardexAudioProcessor processor;
        setUp (processor, c.type, c.slope, c.cutoff, c.resonance);

        // The display as the main screen binds it to filter 1, at the render's rate.
        auto& state = processor.getPluginState();
        VAStateFilterDisplay display;
        const char* ids[] = { "cut", "fRes", "fTyp", "fSl" };
        for (auto* id : ids)
            state.addParameterListener (id, &display);
        display.setSampleRateSource ([rate] { return rate; });
        const auto settings = display.getEffectiveSettings();
        for (auto* id : ids)
            state.removeParameterListener (id, &display);

        const auto filtered = renderSpectrum (processor, juce::String (c.type).removeCharacters (" ") + c.slope, rate);
        ASSERT_EQ (filtered.size(), reference.size()) << what;

        int compared = 0;
        double worst = 0.0, worstHz = 0.0;
        for (const auto& h : harmonics)
        {
            const double predicted = calvet::VoiceFilterResponse::magnitudeDb (settings, h.hz);
            // Deep in a stop band the harmonic sinks under the window's leakage; the box
            // shows 30 dB of cut, so 40 dB is compared.
            if (predicted < -40.0)
                continue;
            const double measured = 20.0 * std::log10 (filtered[(size_t) h.bin] / reference[(size_t) h.bin]);
            if (std::abs (measured - predicted) > std::abs (worst))
            {
                worst = measured - predicted;
                worstHz = h.hz;
            }
            ++compared;
        }
        EXPECT_GT (compared, 100) << what;
        EXPECT_LT (std::abs (worst), 1.0) << what << ": " << worst << " dB off at " << worstHz << " Hz";
    }
}
} // namespace

TEST (FilterDisplayRender, CurveMatchesTheVst3WithinOneDecibelForEveryType)
{
    vardextest::installFactoryContent();
    compareWithRenders (48000.0, {
        { "Off", "12", 1000.0f, 0.1f },
        { "Lowpass", "12", 1000.0f, 0.1f },       { "Lowpass", "24", 2000.0f, 0.7f },
        { "Highpass", "12", 500.0f, 0.5f },       { "Highpass", "24", 3000.0f, 0.1f },
        { "Bandpass", "12", 1000.0f, 0.8f },      { "Bandpass", "24", 4000.0f, 0.4f },
        { "Notch", "12", 1500.0f, 0.3f },         { "Notch", "24", 800.0f, 0.6f },
        { "Analog Lowpass", "12", 1000.0f, 0.3f }, { "Analog Lowpass", "24", 3000.0f, 0.7f },
        { "Analog Highpass", "12", 400.0f, 0.2f }, { "Analog Highpass", "24", 2000.0f, 0.6f },
    });
}

// Near the top of the range the prewarp and the ladder's pole depend on the rate: the
// display follows the processor's.
TEST (FilterDisplayRender, HighCutoffsMatchAtAnotherSampleRate)
{
    vardextest::installFactoryContent();
    compareWithRenders (44100.0, {
        { "Lowpass", "24", 12000.0f, 0.9f },
        { "Highpass", "12", 10000.0f, 0.8f },
        { "Analog Lowpass", "12", 9000.0f, 0.5f },
    });
}

} // namespace FilterDisplayRenderTests
