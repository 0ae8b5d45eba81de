// Loading multi-frame wavetables: the time a 256-frame ".wt" folder takes to load when no
// other table holds its frames, and the heap that ten tables of that folder take (the first
// and each further one; the band-limited frames are held once per process).
#include <benchmark/benchmark.h>
#include "engine/wavetable/MultiBandlimitedWavetable.h"
#include <juce_audio_formats/juce_audio_formats.h>
#include <malloc.h>
#include <cmath>

namespace
{
constexpr int frameCount = 256;

/** A temporary "Bench.wt" folder of 256 single-cycle files morphing from sine to saw. */
const juce::File& benchFolder()
{
    static const auto folder = []
    {
        auto root = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("vardex-bench", "");
        auto wt = root.getChildFile ("Bench.wt");
        wt.createDirectory();
        juce::WavAudioFormat wav;
        std::vector<float> cycle (2048);
        for (int f = 0; f < frameCount; ++f)
        {
            const double mix = f / (frameCount - 1.0);
            for (int i = 0; i < 2048; ++i)
            {
                const double p = i / 2048.0;
                cycle[(size_t) i] = (float) ((1.0 - mix) * std::sin (2.0 * juce::MathConstants<double>::pi * p) + mix * (2.0 * p - 1.0));
            }
            std::unique_ptr<juce::AudioFormatWriter> writer (
                wav.createWriterFor (new juce::FileOutputStream (wt.getChildFile (juce::String (f) + ".wav")), 44100.0, 1, 24, {}, 0));
            const float* channels[] = { cycle.data() };
            writer->writeFromFloatArrays (channels, 1, 2048);
        }
        return wt;
    }();
    return folder;
}

double heapMegabytes()
{
    const auto info = mallinfo2();
    return (double) (info.uordblks + info.hblkhd) / (1024.0 * 1024.0);
}

std::unique_ptr<calvet::MultiBandlimitedWavetable> loadTable()
{
    auto table = std::make_unique<calvet::MultiBandlimitedWavetable> ("o1Tab");
    table->setFolder (benchFolder().getParentDirectory().getFullPathName());
    table->loadFromFile (benchFolder(), false);
    return table;
}
}

static void Load256FrameWavetable (benchmark::State& state)
{
    benchFolder();
    for (auto _ : state)
    {
        auto table = loadTable();
        benchmark::DoNotOptimize (table->getFrame (frameCount - 1)->getData());
        state.PauseTiming();
        table.reset(); // the next load builds its frames again
        state.ResumeTiming();
    }
}
BENCHMARK (Load256FrameWavetable)->Unit (benchmark::kMillisecond)->Iterations (3)->UseRealTime();

static void TenTablesOfOneFolderMemory (benchmark::State& state)
{
    benchFolder();
    for (auto _ : state)
    {
        std::vector<std::unique_ptr<calvet::MultiBandlimitedWavetable>> tables;
        const double before = heapMegabytes();
        tables.push_back (loadTable());
        const double first = heapMegabytes();
        for (int i = 1; i < 10; ++i)
            tables.push_back (loadTable());
        const double all = heapMegabytes();
        state.counters["MB_first_table"] = first - before;
        state.counters["MB_each_further_table"] = (all - first) / 9.0;
    }
}
BENCHMARK (TenTablesOfOneFolderMemory)->Unit (benchmark::kMillisecond)->Iterations (1)->UseRealTime();

BENCHMARK_MAIN();
