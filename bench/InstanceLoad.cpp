// Constructing an instance, which restores the Init preset, with the Factory content
// installed: each iteration runs in a fresh process (so nothing is shared or cached yet),
// pinned to one core (core 0 unless VARDEX_BENCH_CPU names another). Reported: the time of
// the first instance, and of a second one in the same process (its wavetables shared).
#include "core/VardexAudioProcessor.h"
#include "bench/BenchContent.h"
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstring>

namespace
{
juce::File contentHome()
{
    static const juce::File home = benchsupport::factoryContentHome ("vardex-bench-load-home");
    return home;
}

double millisecondsToConstruct()
{
    const auto start = std::chrono::steady_clock::now();
    auto processor = std::make_unique<VardexAudioProcessor>();
    const auto end = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize (processor.get());
    return std::chrono::duration<double, std::milli> (end - start).count();
}

/** The child process: builds two instances one after the other and prints their times. */
int constructOnce()
{
    juce::ScopedJuceInitialiser_GUI juce;
    const double first = millisecondsToConstruct();
    const double second = millisecondsToConstruct();
    std::printf ("%f %f\n", first, second);
    return 0;
}

std::string selfPath;

void ConstructInstanceWithFactoryContent (benchmark::State& state)
{
    juce::StringArray args { "env", "HOME=" + contentHome().getFullPathName() };
    const auto cpu = juce::SystemStats::getEnvironmentVariable ("VARDEX_BENCH_CPU", "0");
    if (juce::File ("/usr/bin/taskset").existsAsFile())
        args.addArray (juce::StringArray { "taskset", "-c", cpu });
    args.add (selfPath);
    args.add ("--construct-once");

    double best = 1.0e9, worst = 0.0, second = 0.0;
    for (auto _ : state)
    {
        juce::String printed;
        if (vardextools::runProcess (args, printed, 60000, false) != 0)
        {
            state.SkipWithError (("the child process failed: " + printed).toRawUTF8());
            return;
        }
        const auto output = juce::StringArray::fromTokens (printed, " \n", "");
        const double first = output[0].getDoubleValue();
        if (first <= 0.0)
        {
            state.SkipWithError ("no time from the child process");
            return;
        }
        state.SetIterationTime (first / 1000.0);
        best = std::min (best, first);
        worst = std::max (worst, first);
        second = output[1].getDoubleValue();
    }
    state.counters["best_ms"] = best;
    state.counters["worst_ms"] = worst;
    state.counters["second_instance_ms"] = second;
}
} // namespace

int main (int argc, char** argv)
{
    if (argc > 1 && std::strcmp (argv[1], "--construct-once") == 0)
        return constructOnce();

    selfPath = juce::File::getSpecialLocation (juce::File::currentExecutableFile).getFullPathName().toStdString();
    juce::ScopedJuceInitialiser_GUI juce;
    benchmark::RegisterBenchmark ("ConstructInstanceWithFactoryContent", ConstructInstanceWithFactoryContent)
        ->Iterations (5)->UseManualTime()->Unit (benchmark::kMillisecond);
    benchmark::Initialize (&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
