// Speed of the partitioned convolver alone relative to real time at 48 kHz with
// 256-sample blocks: the built-in 6 s response, and a 30 s one whose tail runs on the
// background thread. "realtime" is seconds of audio per second of one core.
#include <benchmark/benchmark.h>
#include "effects/convolution/Convolver.h"
#include <random>
#include <vector>

namespace
{
constexpr double rate = 48000.0;
constexpr int blockSize = 256;

void run (benchmark::State& state, double seconds)
{
    std::mt19937 random (3);
    std::uniform_real_distribution<float> noise (-1.0f, 1.0f);
    std::vector<float> response ((size_t) (seconds * rate));
    for (size_t i = 0; i < response.size(); ++i)
        response[i] = noise (random) * std::exp (-6.9f * (float) i / (float) response.size()) * 0.01f;

    calvet::Convolver convolver;
    convolver.init (1024, 441000, response.data(), response.size());
    std::vector<float> block (blockSize);

    for (auto _ : state)
    {
        for (auto& x : block)
            x = noise (random);
        convolver.process (block.data(), block.data(), blockSize);
        benchmark::DoNotOptimize (block.data());
    }

    state.counters["realtime"] = benchmark::Counter ((double) state.iterations() * blockSize / rate, benchmark::Counter::kIsRate);
}
} // namespace

static void BM_Convolver6s (benchmark::State& s)  { run (s, 6.0); }
static void BM_Convolver30s (benchmark::State& s) { run (s, 30.0); }

BENCHMARK (BM_Convolver6s)->MinTime (2.0);
BENCHMARK (BM_Convolver30s)->MinTime (4.0);

BENCHMARK_MAIN();
