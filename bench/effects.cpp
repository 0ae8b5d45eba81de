// Speed of the rack effects relative to real time: each benchmark processes 256-sample
// stereo blocks at 48 kHz and reports "realtime", seconds of audio per second of one core.
#include <benchmark/benchmark.h>
#include "effects/VardexEffectRack.h"
#include "effects/reverb/AlgorithmicReverb.h"
#include "effects/reverb/ConvolutionReverb.h"
#include <map>
#include <random>

namespace
{
constexpr double rate = 48000.0;
constexpr int blockSize = 256;

// Stands in for the plug-in's parameter system. Registering a callback calls it at once with the
// value stored in `values` and doesn't keep it, so `values` must be filled before
// connectParameters; a later change would not reach the rack.
struct Host : VardexEffectRack::ParameterHost
{
    std::map<juce::String, float> values;
    float steps[16] { 1, 0.5f, 0, 1, 1, 0, 0.5f, 1, 1, 0.5f, 0, 1, 1, 0, 0.5f, 1 };
    void addParameterCallback (const juce::String& id, std::function<void (float)> callback) override
    {
        // An id missing from `values` is reported as 0, which is how the switches of effects that
        // a benchmark doesn't name stay at 0.
        const auto it = values.find (id);
        callback (it != values.end() ? it->second : 0.0f);
    }
    // Every id gets the same 16 steps. The pointer leads into this Host, so it holds only while
    // this object lives.
    float* getFloatArray (const juce::String&) override { return steps; }
    const juce::CriticalSection* getCallbackLock() override { return nullptr; }
    void suspendProcessing (bool) override {}
};

/** Musical settings for every effect, with only the named ones switched on. */
Host settings (std::initializer_list<const char*> enabled, float algorithm)
{
    Host host;
    auto& v = host.values;
    // The key is the prefix that runRack also gives to connectParameters, plus the switch's name:
    // "reOn" becomes "efRareOn". Names ending in "Off" are set to 1 as well, so "dOff" in the list
    // switches the delay on.
    for (auto* on : enabled)
        v[juce::String ("efRa") + on] = 1.0f;
    v["efRaverbAlgo"] = algorithm;
    v["efRaverbSize"] = 0.6f;  v["efRaverbMix"] = 0.4f;  v["efRaverbWidth"] = 0.7f;
    v["efRaverbDamp"] = 0.5f;  v["efRaverbHighcut"] = 0.6f;
    v["efRacratio"] = 4.0f;    v["efRacthres"] = -18.0f; v["efRacatta"] = 5.0f; v["efRacrele"] = 120.0f; v["efRacsatu"] = 0.5f;
    v["efRaphsp"] = 0.5f;      v["efRaphfb"] = 0.6f;     v["efRaphdp"] = 0.8f;
    v["efRacrat"] = 0.3f;      v["efRacdep"] = 8.0f;     v["efRacmix"] = 0.5f;
    v["efRadSpeed"] = 3.0f;    v["efRadFeed"] = 0.4f;    v["efRadMix"] = 0.3f;   v["efRadDamp"] = 0.3f;
    v["efRapnSp"] = 1.0f;      v["efRapnDEp"] = 0.6f;
    v["efRatrGsp"] = 4.0f;     v["efRatrGste"] = 16.0f;  v["efRatrGsmo"] = 0.5f;
    for (int b = 1; b <= 4; ++b)
    {
        // The four bands get 200, 800, 1800 and 3200 here.
        v["efRaeqB" + juce::String (b) + "F"] = 100.0f * (float) (b * b * 2);
        v["efRaeqB" + juce::String (b) + "Ty"] = 3.0f;
        v["efRaeqB" + juce::String (b) + "G"] = 3.0f;
        v["efRaeqB" + juce::String (b) + "BW"] = 0.3f;
    }
    v["efRadisTy"] = 3.0f;     v["efRadisAmt"] = 0.4f;   v["efRadisDW"] = 0.5f;
    return host;
}

void runRack (benchmark::State& state, std::initializer_list<const char*> enabled, float algorithm)
{
    VardexEffectRack rack;
    auto host = settings (enabled, algorithm);
    rack.connectParameters (host, "efRa");
    rack.prepare (rate, blockSize, 2);
    // The exact float comparison holds because the callers pass the literals 1.0f, 2.0f and 3.0f.
    // Only the convolution benchmarks pass 3.
    if (algorithm == 3.0f)
        rack.reverb->loadImpulseResponse ({});

    // The fixed seed gives every run the same noise from its first block, so the effects can be
    // compared on equal input.
    std::mt19937 random (1);
    std::uniform_real_distribution<float> noise (-0.5f, 0.5f);
    std::vector<float> left (blockSize), right (blockSize);

    for (auto _ : state)
    {
        // processStereo works in place, so the buffers are refilled for each block; otherwise an
        // effect would process its own output again and again. Drawing these 512 numbers is inside
        // the timed loop and counts in every figure.
        for (int i = 0; i < blockSize; ++i)
        {
            left[(size_t) i] = noise (random);
            right[(size_t) i] = noise (random);
        }
        rack.processStereo (left.data(), right.data(), blockSize);
        benchmark::DoNotOptimize (left.data());
    }

    // One iteration is 256 / 48000 s, about 5.33 ms of audio. If a block takes 53.3 microseconds
    // of CPU, the counter shows about 100.
    state.counters["realtime"] = benchmark::Counter ((double) state.iterations() * blockSize / rate, benchmark::Counter::kIsRate);
}
} // namespace

static void BM_ReverbPlate (benchmark::State& s)       { runRack (s, { "reOn" }, 1.0f); }
static void BM_ReverbRoom (benchmark::State& s)        { runRack (s, { "reOn" }, 2.0f); }
static void BM_ReverbConvolution (benchmark::State& s) { runRack (s, { "reOn" }, 3.0f); }
// The reverb's switch stays at 0 from here to BM_Distortion, so 1.0f merely fills the argument and
// keeps the impulse response from being loaded.
static void BM_Compressor (benchmark::State& s)        { runRack (s, { "coOn" }, 1.0f); }
static void BM_Phaser (benchmark::State& s)            { runRack (s, { "phOn" }, 1.0f); }
static void BM_Chorus (benchmark::State& s)            { runRack (s, { "chOn" }, 1.0f); }
static void BM_Delay (benchmark::State& s)             { runRack (s, { "dOff" }, 1.0f); }
static void BM_Panner (benchmark::State& s)            { runRack (s, { "panOff" }, 1.0f); }
static void BM_TranceGate (benchmark::State& s)        { runRack (s, { "trGOff" }, 1.0f); }
static void BM_EQ (benchmark::State& s)                { runRack (s, { "eqOff" }, 1.0f); }
static void BM_Distortion (benchmark::State& s)        { runRack (s, { "mDisOff" }, 1.0f); }
static void BM_FullRackPlate (benchmark::State& s)
{
    runRack (s, { "reOn", "coOn", "phOn", "chOn", "dOff", "panOff", "trGOff", "eqOff", "mDisOff" }, 1.0f);
}
// Uses the same nine switches as BM_FullRackPlate, so the two differ only in the reverb algorithm.
static void BM_FullRackConvolution (benchmark::State& s)
{
    runRack (s, { "reOn", "coOn", "phOn", "chOn", "dOff", "panOff", "trGOff", "eqOff", "mDisOff" }, 3.0f);
}

BENCHMARK (BM_ReverbPlate);
BENCHMARK (BM_ReverbRoom);
BENCHMARK (BM_ReverbConvolution);
BENCHMARK (BM_Compressor);
BENCHMARK (BM_Phaser);
BENCHMARK (BM_Chorus);
BENCHMARK (BM_Delay);
BENCHMARK (BM_Panner);
BENCHMARK (BM_TranceGate);
BENCHMARK (BM_EQ);
BENCHMARK (BM_Distortion);
BENCHMARK (BM_FullRackPlate);
BENCHMARK (BM_FullRackConvolution);

BENCHMARK_MAIN();
