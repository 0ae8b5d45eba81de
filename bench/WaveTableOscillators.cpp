// Throughput of the wavetable oscillators in unison-lane samples per second of one core,
// their speed relative to real time at 44.1 kHz, and the memory a band-limited frame holds.
#include <benchmark/benchmark.h>
#include "engine/wavetable/MultiWaveTableOscillator.h"
#include "engine/wavetable/SSEBandlimitedWavetableOsc.h"
#include <cmath>

namespace
{
std::vector<std::vector<float>> morphFrames (int count)
{
    std::vector<std::vector<float>> frames;
    for (int f = 0; f < count; ++f)
    {
        std::vector<float> cycle (2048);
        const double mix = (double) f / juce::jmax (1, count - 1);
        for (int i = 0; i < 2048; ++i)
        {
            const double p = i / 2048.0;
            cycle[(size_t) i] = (float) ((1.0 - mix) * std::sin (2.0 * juce::MathConstants<double>::pi * p) + mix * (2.0 * p - 1.0));
        }
        frames.push_back (std::move (cycle));
    }
    return frames;
}

calvet::MultiBandlimitedWavetable& sharedTable()
{
    static auto table = []
    {
        auto t = std::make_unique<calvet::MultiBandlimitedWavetable> ("o1Tab");
        t->setFromFrameArrays (morphFrames (64), false);
        return t;
    }();
    return *table;
}

/** Unison voices spread over the shared table's frames, detuned and spread in stereo. */
void setUpUnison (MultiWaveTableOscillator& osc, int voices)
{
    static float positions[16];
    for (int v = 0; v < 16; ++v)
        positions[v] = (float) v / 16.0f;
    osc.attachWavetable (&sharedTable());
    osc.setNumVoices (voices);
    osc.setDetune (0.3);
    osc.setStereoSpread (0.8f);
    osc.setUnisonArrays (nullptr, nullptr, nullptr, nullptr, positions, nullptr);
}

void reportLaneSamples (benchmark::State& state, int samplesPerIteration, int lanes)
{
    const double samples = (double) state.iterations() * samplesPerIteration;
    state.counters["lane_samples_per_s"] = benchmark::Counter (samples * lanes, benchmark::Counter::kIsRate);
    state.counters["x_realtime"] = benchmark::Counter (samples / 44100.0, benchmark::Counter::kIsRate);
}
}

static void MultiWaveTableOscillatorUnison (benchmark::State& state)
{
    const int voices = (int) state.range (0);
    MultiWaveTableOscillator osc;
    osc.setWideVectorsEnabled (state.range (1) != 0);
    state.SetLabel (osc.usesWideVectors() ? "8 lanes" : "4 lanes");
    setUpUnison (osc, voices);

    constexpr int blockSize = 512;
    float left[blockSize], right[blockSize];
    float morph = 0.0f;

    for (auto _ : state)
    {
        for (int i = 0; i < blockSize; ++i)
        {
            // The voice writes pitch and modulation before every sample; the frame position moves.
            osc.keepIncrements = 0;
            osc.baseNote = 57.0f + 0.001f * (float) i;
            osc.wavePositionModulation = morph;
            morph = morph > 40.0f ? 0.0f : morph + 0.01f;
            float l = 0.0f, r = 0.0f;
            osc.renderVoices1to8 (l, r);
            if (voices > 8)
                osc.renderVoices9to16 (l, r);
            left[i] = l;
            right[i] = r;
        }
        benchmark::DoNotOptimize (left);
        benchmark::DoNotOptimize (right);
    }

    reportLaneSamples (state, blockSize, voices);
}
BENCHMARK (MultiWaveTableOscillatorUnison)->ArgsProduct ({ { 1, 8, 16 }, { 0, 1 } });

// The same work through the block renderer, as the voice drives it: the inputs of a block
// are written first, then the oscillator renders the whole block. The second argument
// chooses whether the pitch moves every sample (so the increments are recomputed every
// sample) or holds still.
static void MultiWaveTableOscillatorBlock (benchmark::State& state)
{
    const int voices = (int) state.range (0);
    const bool gliding = state.range (1) != 0;
    MultiWaveTableOscillator osc;
    state.SetLabel ((juce::String (osc.usesWideVectors() ? "8 lanes" : "4 lanes") + (gliding ? ", moving pitch" : ", held pitch")).toStdString());
    setUpUnison (osc, voices);

    constexpr int blockSize = 512;
    float notes[blockSize], morphs[blockSize], left[blockSize], right[blockSize], first[blockSize];
    float morph = 0.0f;
    MultiWaveTableOscillator::BlockInputs inputs;
    inputs.baseNote = notes;
    inputs.wavePositionModulation = morphs;

    for (auto _ : state)
    {
        for (int i = 0; i < blockSize; ++i)
        {
            notes[i] = gliding ? 57.0f + 0.001f * (float) i : 57.0f;
            morphs[i] = morph;
            morph = morph > 40.0f ? 0.0f : morph + 0.01f;
            left[i] = right[i] = 0.0f;
        }
        osc.renderBlock (inputs, left, right, first, blockSize);
        benchmark::DoNotOptimize (left);
        benchmark::DoNotOptimize (right);
        benchmark::DoNotOptimize (first);
    }

    reportLaneSamples (state, blockSize, voices);
}
BENCHMARK (MultiWaveTableOscillatorBlock)->ArgsProduct ({ { 1, 4, 8, 16 }, { 1, 0 } });

// A held note without routed modulation, the usual case: every input holds still over the
// block and all lanes read one frame. The second argument gives the block a phase-offset
// input of zeros (what the second oscillator always has); the third sweeps the frame
// position the lanes share, as an LFO on the wavetable position does.
static void MultiWaveTableOscillatorHeld (benchmark::State& state)
{
    const int voices = (int) state.range (0);
    const bool withOffsets = state.range (1) != 0;
    const bool sweeping = state.range (2) != 0;
    MultiWaveTableOscillator osc;
    state.SetLabel ((juce::String (osc.usesWideVectors() ? "8 lanes" : "4 lanes") + (withOffsets ? ", offsets" : "")
                     + (sweeping ? ", sweeping" : "")).toStdString());
    osc.attachWavetable (&sharedTable());
    osc.setNumVoices (voices);
    osc.setDetune (0.3);
    osc.setStereoSpread (0.8f);
    osc.setSampleRate (48000.0);

    constexpr int blockSize = 256;
    float notes[blockSize], offsets[blockSize] {}, positions[blockSize], left[blockSize], right[blockSize], first[blockSize];
    std::fill (std::begin (notes), std::end (notes), 57.0f);
    MultiWaveTableOscillator::BlockInputs inputs;
    inputs.baseNote = notes;
    inputs.phaseOffset = withOffsets ? offsets : nullptr;
    inputs.wavePositionModulation = sweeping ? positions : nullptr;
    float sweep = 0.0f;

    for (auto _ : state)
    {
        for (auto& p : positions)
            p = sweep = sweep > 60.0f ? 0.0f : sweep + 0.01f;
        std::fill (std::begin (left), std::end (left), 0.0f);
        std::fill (std::begin (right), std::end (right), 0.0f);
        osc.renderBlock (inputs, left, right, first, blockSize);
        benchmark::DoNotOptimize (left);
        benchmark::DoNotOptimize (right);
        benchmark::DoNotOptimize (first);
    }

    reportLaneSamples (state, blockSize, voices);
}
BENCHMARK (MultiWaveTableOscillatorHeld)->ArgsProduct ({ { 8, 16 }, { 0, 1 }, { 0, 1 } });

static void FourLaneLfo (benchmark::State& state)
{
    std::vector<std::unique_ptr<calvet::BandlimitedWavetable>> waves;
    SSEBandlimitedWavetableOsc lfo;
    const auto frame = morphFrames (1)[0];
    for (int i = 0; i < 4; ++i)
    {
        waves.push_back (std::make_unique<calvet::BandlimitedWavetable> ("l1Wa", 4096, calvet::BandlimitedWavetable::lfoTableCount));
        waves.back()->setData (frame.data(), 2048);
        lfo.notes[i] = 10.0f * (float) i - 20.0f;
        lfo.smoothing[i] = 0.5f;
    }
    lfo.attachWave1 (waves[0].get());
    lfo.attachWave2 (waves[1].get());
    lfo.attachWave3 (waves[2].get());
    lfo.attachWave4 (waves[3].get());

    float out[4];
    for (auto _ : state)
    {
        for (int i = 0; i < 512; ++i)
            lfo.render (out[0], out[1], out[2], out[3]);
        benchmark::DoNotOptimize (out);
    }
    reportLaneSamples (state, 512, 4);
}
BENCHMARK (FourLaneLfo);

static void BandLimitOneFrame (benchmark::State& state)
{
    calvet::BandlimitedWavetable frame (4096, calvet::BandlimitedWavetable::numBandlimitedTables);
    const auto cycle = morphFrames (2)[1];
    for (auto _ : state)
        frame.setData (cycle.data(), 2048);

    calvet::MultiBandlimitedWavetable table ("o1Tab");
    table.setFromFrameArrays (morphFrames (256), false);
    state.counters["bytes_per_frame"] = (double) frame.getStorageBytes();
    state.counters["MB_256_frames"] = (double) table.getStorageBytes() / (1024.0 * 1024.0);
}
BENCHMARK (BandLimitOneFrame)->Unit (benchmark::kMillisecond)->Iterations (20);

BENCHMARK_MAIN();
