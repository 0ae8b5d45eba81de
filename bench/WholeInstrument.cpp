// The whole instrument as a host runs it: vardex-render loads the built VST3 and plays
// held notes for 20 s at 48 kHz in 256-sample blocks, on one core. Each scenario's
// patch is made here through the plug-in's own state, then handed to the host tool.
// Reported: realTimeFactor = audio seconds per CPU second of the render loop, and the
// output peak (a silent render would measure nothing).
#include "core/VardexAudioProcessor.h"
#include "core/QuixAudioParameter.h"
#include "engine/modulation/ModulationMatrixState.h"
#include "engine/modulation/ModulationNames.h"
#include "bench/BenchContent.h"
#include <benchmark/benchmark.h>
#include "tools/common/ParameterByValue.h"

namespace
{
using vardextools::setReal;

void route (VardexAudioProcessor& p, int row, int source, int destination, float amount)
{
    auto& matrix = *p.getPluginState().getModulationMatrixState();
    matrix.setRow (row, source, destination, matrix.getSourceNames()[source], matrix.getDestinationNames()[destination]);
    matrix.setRowEnabled (row, true);
    setReal (p, "r" + juce::String (row + 1) + "Am", amount);
}

/** Where the scenario states are written: VARDEX_BENCH_STATE_DIR keeps them there after
    the run (to render them again, e.g. against another build), else a temporary file. */
juce::File stateFolder()
{
    const auto kept = juce::SystemStats::getEnvironmentVariable ("VARDEX_BENCH_STATE_DIR", {});
    return kept.isNotEmpty() ? juce::File (kept) : juce::File::getSpecialLocation (juce::File::tempDirectory);
}

/** Sixteen notes instead of eight: scenario 4 plays scenario 2's patch, scenario 5
    scenario 3's. */
bool sixteenNotes (int scenario) { return scenario >= 4; }

/** Scenario 1..5 as a state file. */
juce::File makeScenario (int scenario)
{
    VardexAudioProcessor p;
    setReal (p, "nuVo", sixteenNotes (scenario) ? 16.0f : 8.0f);
    for (auto* id : { "o1On", "o2On" })
        setReal (p, id, 1.0f);
    for (auto* id : { "o1Vo", "o2Vo" })
        setReal (p, id, 16.0f);
    for (auto* id : { "o1De", "o2De" })
        setReal (p, id, 0.2f);

    if (scenario == 1)
    {
        setReal (p, "fTyp", 1.0f);  // Off
        setReal (p, "fTyp2", 1.0f);
    }
    else
    {
        setReal (p, "fTyp", 2.0f);  // Lowpass
        setReal (p, "fSl", 2.0f);   // 24 dB
        setReal (p, "fTyp2", 6.0f); // Analog Lowpass
        setReal (p, "fSl2", 2.0f);
        setReal (p, "fDr", 0.5f);
        setReal (p, "fDr2", 0.5f);
        setReal (p, "spa2", 0.5f);
    }

    if (scenario == 3 || scenario == 5)
    {
        namespace S = calvet::ModulationSource;
        namespace D = calvet::ModulationDestination;
        route (p, 0, S::lfo1, D::filter1Cutoff, 0.3f);
        route (p, 1, S::lfo2, D::oscAWavetable, 0.5f);
        route (p, 2, S::modEnvelope1, D::oscADetune, 0.2f);
        route (p, 3, S::modEnvelope2, D::filter2Cutoff, 0.3f);
        setReal (p, "m1Trig", 2.0f); // every note: one envelope per voice
        setReal (p, "m2Trig", 2.0f);
    }

    juce::MemoryBlock state;
    p.getStateInformation (state);
    auto file = stateFolder().getChildFile ("vardex-bench-scenario-" + juce::String (scenario) + ".state");
    file.replaceWithData (state.getData(), state.getSize());
    return file;
}

juce::File contentHome()
{
    static const juce::File home = benchsupport::factoryContentHome ("vardex-bench-home");
    return home;
}

void runScenario (benchmark::State& state)
{
    const int scenario = (int) state.range (0);
    const auto stateFile = makeScenario (scenario);

    juce::StringArray notes;
    const int keys[] = { 36, 43, 48, 52, 55, 59, 60, 64, 67, 71, 72, 74, 76, 79, 83, 84 };
    for (int i = 0; i < (sixteenNotes (scenario) ? 16 : 8); ++i)
        notes.add (juce::String (keys[i]));

    juce::StringArray args { "env", "HOME=" + contentHome().getFullPathName() };
    // One core, core 0 unless VARDEX_BENCH_CPU names another (engineers share the machine).
    const auto cpu = juce::SystemStats::getEnvironmentVariable ("VARDEX_BENCH_CPU", "0");
    if (juce::File ("/usr/bin/taskset").existsAsFile())
        args.addArray (juce::StringArray { "taskset", "-c", cpu });
    args.add (VARDEX_RENDER_PATH);
    args.add ("--plugin");
    args.add (VARDEX_VST3_PATH);
    args.add ("--state-in");
    args.add (stateFile.getFullPathName());
    args.add ("--notes");
    args.add (notes.joinIntoString (","));
    args.addArray (juce::StringArray { "--seconds", "20", "--sample-rate", "48000", "--block", "256", "--json" });

    for (auto _ : state)
    {
        juce::String output;
        if (vardextools::runProcess (args, output, 600000, false) != 0)
        {
            state.SkipWithError (("vardex-render failed: " + output).toRawUTF8());
            return;
        }
        const auto json = juce::JSON::parse (output);
        const double cpuSeconds = json.getProperty ("cpuSeconds", 0.0);
        if (cpuSeconds <= 0.0)
        {
            state.SkipWithError (("no timing from vardex-render: " + output).toRawUTF8());
            return;
        }
        state.SetIterationTime (cpuSeconds);
        state.counters["realTimeFactor"] = 20.0 / cpuSeconds;
        state.counters["peak"] = (double) json.getProperty ("peakLeft", 0.0);
    }
    if (juce::SystemStats::getEnvironmentVariable ("VARDEX_BENCH_STATE_DIR", {}).isEmpty())
        stateFile.deleteFile();
}
} // namespace

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;
    benchmark::RegisterBenchmark ("WholeInstrument/1_unison_filters_off", runScenario)->Arg (1)->Iterations (1)->UseManualTime()->Unit (benchmark::kSecond);
    benchmark::RegisterBenchmark ("WholeInstrument/2_both_filters_driven", runScenario)->Arg (2)->Iterations (1)->UseManualTime()->Unit (benchmark::kSecond);
    benchmark::RegisterBenchmark ("WholeInstrument/3_lfos_and_envelopes_routed", runScenario)->Arg (3)->Iterations (1)->UseManualTime()->Unit (benchmark::kSecond);
    benchmark::RegisterBenchmark ("WholeInstrument/4_sixteen_notes", runScenario)->Arg (4)->Iterations (1)->UseManualTime()->Unit (benchmark::kSecond);
    benchmark::RegisterBenchmark ("WholeInstrument/5_sixteen_notes_routed", runScenario)->Arg (5)->Iterations (1)->UseManualTime()->Unit (benchmark::kSecond);
    benchmark::Initialize (&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
