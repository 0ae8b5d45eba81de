/*
 * Checks the EQ curve computed for display against the EQ that processes audio, and checks the
 * curve's frequency axis. The main test sends each set of band settings down two paths: straight
 * into EQResponse::responseDb, and through the callbacks the rack registers with DirectHost. The
 * rack's EQ then filters an impulse, whose spectrum measuredDb evaluates at the same frequencies,
 * and the two results must agree in dB. The rack has to be connected before the bands can be set,
 * because the settings travel through the callbacks stored by that call.
 */
#include "gui/effects/EQResponse.h"
#include "effects/VardexEffectRack.h"
#include <gtest/gtest.h>
#include <complex>
#include <map>

namespace
{
// Stands in for the plugin's parameter system: it keeps each callback under its parameter id, so
// that a test can set a value by calling it directly.
struct DirectHost : VardexEffectRack::ParameterHost
{
    void addParameterCallback (const juce::String& id, std::function<void (float)> callback) override
    {
        callbacks[id] = callback;
        // Registering calls back at once with 0, so a parameter holds 0 until the test sends it a
        // value.
        callback (0.0f);
    }
    float* getFloatArray (const juce::String&) override { return steps; }
    const juce::CriticalSection* getCallbackLock() override { return nullptr; }
    void suspendProcessing (bool) override {}
    std::map<juce::String, std::function<void (float)>> callbacks;
    float steps[16] {};
};

/** |H| in dB of the rack's EQ at hz, from its impulse response. */
std::vector<double> measuredDb (VardexEffectRack& rack, double rate, const std::vector<double>& frequencies)
{
    const int n = 1 << 17;
    std::vector<float> left ((size_t) n), right ((size_t) n);
    left[0] = right[0] = 1.0f;
    rack.eq->resetFilters();
    rack.eq->processStereo (left.data(), right.data(), n);

    std::vector<double> result;
    for (double hz : frequencies)
    {
        std::complex<double> sum;
        // One sample's phase turn at hz; multiplying w by it at each sample evaluates the Fourier
        // sum at any frequency, not just at FFT bins. At 12 kHz and a rate of 48 kHz it is a
        // quarter turn backwards.
        const auto step = std::polar (1.0, -juce::MathConstants<double>::twoPi * hz / rate);
        std::complex<double> w (1.0, 0.0);
        for (int i = 0; i < n; ++i, w *= step)
            sum += (double) left[(size_t) i] * w;
        result.push_back (20.0 * std::log10 (std::abs (sum)));
    }
    return result;
}
} // namespace

// The display's curve must be what the EQ does: each band type, alone and in series,
// against the impulse response of the rack's own EQ driven through its parameter arithmetic.
TEST (EQResponse, CurveMatchesTheRacksEqForEveryBandType)
{
    struct Setting { const char* name; EQResponse::Bands bands; double rate; };
    using B = EQResponse::Band;
    // A peak with 0 dB gain, which fills the unused slots so that the other bands alone shape the
    // response.
    const B flat { 2, 1000.0f, 0.1f, 0.0f };
    const Setting settings[] = {
        { "lowpass 2 kHz", { B { 0, 2000.0f, 0.3f, 0.0f }, flat, flat, flat }, 48000.0 },
        { "lowpass 300 Hz resonant", { B { 0, 300.0f, 0.9f, 0.0f }, flat, flat, flat }, 44100.0 },
        { "highpass 500 Hz", { flat, B { 1, 500.0f, 0.2f, 0.0f }, flat, flat }, 48000.0 },
        { "highpass 60 Hz narrow", { flat, flat, B { 1, 60.0f, 0.001f, 0.0f }, flat }, 96000.0 },
        { "peak +9 dB at 1 kHz", { flat, flat, flat, B { 2, 1000.0f, 0.5f, 9.0f } }, 48000.0 },
        { "peak -12 dB at 8 kHz wide", { B { 2, 8000.0f, 0.01f, -12.0f }, flat, flat, flat }, 44100.0 },
        { "four bands in series", { B { 1, 80.0f, 0.4f, 0.0f }, B { 2, 400.0f, 0.6f, -6.0f },
                                    B { 2, 3000.0f, 0.3f, 5.0f }, B { 0, 12000.0f, 0.2f, 0.0f } }, 48000.0 },
    };

    std::vector<double> frequencies;
    // Equal ratios spread the points evenly over a log axis: 61 of them, from 20 Hz to about 17.95
    // kHz, below half of the lowest rate used here.
    for (double hz = 20.0; hz <= 20000.0; hz *= 1.12)
        frequencies.push_back (hz);

    for (const auto& s : settings)
    {
        VardexEffectRack rack;
        DirectHost host;
        rack.connectParameters (host, "efRa");
        rack.prepare (s.rate, 512, 2);
        for (int b = 0; b < 4; ++b)
        {
            const auto prefix = "efRaeqB" + juce::String (b + 1);
            // EQResponse counts types from 0 but the parameter counts from 1, so a peak, type 2,
            // is sent as 3. An id the rack did not register makes at() throw.
            host.callbacks.at (prefix + "Ty") ((float) s.bands[(size_t) b].type + 1.0f);
            host.callbacks.at (prefix + "F") (s.bands[(size_t) b].frequencyHz);
            host.callbacks.at (prefix + "BW") (s.bands[(size_t) b].bandwidth);
            host.callbacks.at (prefix + "G") (s.bands[(size_t) b].gainDb);
        }

        const auto measured = measuredDb (rack, s.rate, frequencies);
        // Deep in a stop band the float filter's own rounding shows; the display's
        // +-12 dB window is held far tighter than the 0.5 dB allowed everywhere.
        for (size_t i = 0; i < frequencies.size(); ++i)
            EXPECT_NEAR (EQResponse::responseDb (s.bands, s.rate, frequencies[i]), measured[i], std::abs (measured[i]) <= 24.0 ? 0.1 : 0.5)
                << s.name << " at " << frequencies[i] << " Hz";
    }
}

TEST (EQResponse, AxisIsTheBandFrequencyParametersLogScale)
{
    EXPECT_NEAR (EQResponse::proportionOfHz (30.0), 0.0, 1e-12);
    EXPECT_NEAR (EQResponse::proportionOfHz (21000.0), 1.0, 1e-12);
    // Geometric mean sits in the middle.
    EXPECT_NEAR (EQResponse::proportionOfHz (std::sqrt (30.0 * 21000.0)), 0.5, 1e-12);
    for (double p : { 0.0, 0.2, 0.77, 1.0 })
        EXPECT_NEAR (EQResponse::proportionOfHz (EQResponse::hzAtProportion (p)), p, 1e-12);

    const EQResponse::Bands bands { EQResponse::Band { 2, 1000.0f, 0.5f, 6.0f }, {}, {}, {} };
    const auto curve = EQResponse::curveDb (bands, 48000.0, 101);
    ASSERT_EQ (curve.size(), 101);
    // With 101 points, index 50 lies at 50 / 100 = 0.5 of the axis.
    EXPECT_NEAR (curve[50], EQResponse::responseDb (bands, 48000.0, EQResponse::hzAtProportion (0.5)), 1e-4);
    EXPECT_TRUE (EQResponse::curveDb (bands, 48000.0, 0).isEmpty());
}
