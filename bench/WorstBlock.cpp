// The worst audio block of the whole instrument, as a host drives it: the built VST3 is
// loaded in this process through JUCE's plug-in hosting (as vardex-render loads it), set
// up through its host parameters, and played at 48 kHz in 256-sample blocks on one core
// (core 0, or VARDEX_BENCH_CPU), as fast as the core allows.
//
// The patch: eight held notes, both oscillators at 16 unison voices with detune, both
// filters driven (the whole-instrument scenario 2), and both effect racks with every
// effect on (rack 1 fed by both filters with the convolution reverb, rack 2 likewise
// with the plate or the room). On top of the held chord a note storm: 16 note-ons in one
// block, their 16 note-offs one second later, four times in ten seconds.
//
// Each processBlock call is timed with the thread's CPU clock (CLOCK_THREAD_CPUTIME_ID);
// the first second is warm-up and left out. Reported as fractions of the block's
// real-time budget (256 / 48000 s = 5.33 ms): worstPercent, p99Percent, medianPercent,
// and worstAtSeconds (where the worst block sat), stormPercent (the slowest block that
// received a storm's note-ons or note-offs).
//
// Arg: polyphony (8, the scenario's own; 16, where the storm really starts 16 voices in
// one block). Second arg: rack 2's reverb, 1 = Plate, 2 = Room. VARDEX_BENCH_BLOCKS names a
// file to receive every block's time.
#include <benchmark/benchmark.h>
#include "tools/host/PluginHost.h"
#include "bench/BenchContent.h"
#include <algorithm>
#include <ctime>
#include <sched.h>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 256;
constexpr double budgetSeconds = blockSize / sampleRate;
constexpr double renderSeconds = 10.0, warmupSeconds = 1.0;
constexpr double stormStarts[] = { 1.5, 3.5, 5.5, 7.5 };
constexpr double stormLength = 1.0;

const int heldKeys[] = { 36, 43, 48, 52, 55, 59, 60, 64 };
const int stormKeys[] = { 62, 65, 67, 69, 71, 72, 74, 76, 77, 79, 81, 83, 84, 86, 88, 89 };

double threadCpuSeconds()
{
    timespec ts {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &ts);
    return (double) ts.tv_sec + (double) ts.tv_nsec * 1.0e-9;
}

void pinToBenchCore()
{
    const auto cpu = (size_t) juce::SystemStats::getEnvironmentVariable ("VARDEX_BENCH_CPU", "0").getIntValue();
    cpu_set_t set;
    CPU_ZERO (&set);
    CPU_SET (cpu, &set);
    sched_setaffinity (0, sizeof (set), &set);
}

/** Sets each parameter from its display text, as a host's text entry does, and checks
    that the plug-in shows that text back; returns the first that failed. */
juce::String setParameters (juce::AudioPluginInstance& plugin, const juce::StringPairArray& texts)
{
    juce::StringArray ids;
    vardexhost::readParameterIds (plugin, ids);
    auto& parameters = plugin.getParameters();
    for (auto& id : texts.getAllKeys())
    {
        const int index = ids.indexOf (id);
        if (index < 0 || index >= parameters.size())
            return "unknown parameter " + id;
        auto* parameter = parameters[index];
        parameter->setValueNotifyingHost (parameter->getValueForText (texts[id]));
        const auto shown = parameter->getCurrentValueAsText();
        if (! shown.startsWith (texts[id]))
            return id + " shows \"" + shown + "\", not \"" + texts[id] + "\"";
    }
    return {};
}

juce::StringPairArray patch (int polyphony, int rack2Reverb)
{
    juce::StringPairArray p;
    p.set ("nuVo", juce::String (polyphony));
    p.set ("o2On", "On");
    for (auto* id : { "o1Vo", "o2Vo" })
        p.set (id, "16");
    for (auto* id : { "o1De", "o2De" })
        p.set (id, "20");
    p.set ("fTyp", "Lowpass");
    p.set ("fSl", "24");
    p.set ("fTyp2", "Analog Lowpass");
    p.set ("fSl2", "24");
    p.set ("fDr", "50");
    p.set ("fDr2", "50");
    p.set ("spa2", "50/50");

    for (auto* rack : { "efRa", "efRa2" })
        for (auto* effect : { "reOn", "coOn", "phOn", "chOn", "dOff", "panOff", "trGOff", "eqOff", "mDisOff" })
            p.set (juce::String (rack) + effect, "On");
    p.set ("efRaverbAlgo", "Convolution");
    p.set ("efRa2verbAlgo", rack2Reverb == 2 ? "Room" : "Plate");
    p.set ("efRaeRr", "Filter 1 + 2");
    p.set ("efRa2eRr2", "Filter 1 + 2");
    return p;
}

juce::AudioPluginFormatManager& formats()
{
    static juce::AudioPluginFormatManager manager;
    if (manager.getNumFormats() == 0)
        manager.addDefaultFormats();
    return manager;
}

void WorstBlock (benchmark::State& state)
{
    juce::String error;
    auto plugin = vardexhost::loadPlugin (formats(), VARDEX_VST3_PATH, sampleRate, blockSize, error);
    if (plugin == nullptr)
    {
        state.SkipWithError (error.toRawUTF8());
        return;
    }
    plugin->setRateAndBufferSizeDetails (sampleRate, blockSize);
    plugin->setNonRealtime (false);
    plugin->prepareToPlay (sampleRate, blockSize);

    error = setParameters (*plugin, patch ((int) state.range (0), (int) state.range (1)));
    if (error.isNotEmpty())
    {
        state.SkipWithError (error.toRawUTF8());
        return;
    }
    // Whatever the settings posted to the message thread (a polyphony change, the
    // reverbs' switches) is done before playing, as between a host's edits and its play.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (300);
    plugin->prepareToPlay (sampleRate, blockSize);

    const int totalBlocks = (int) (renderSeconds * sampleRate / blockSize);
    const int warmupBlocks = (int) (warmupSeconds * sampleRate / blockSize);
    auto blockAt = [] (double seconds) { return (int) (seconds * sampleRate / blockSize); };

    std::vector<double> blockSeconds ((size_t) totalBlocks);
    std::vector<bool> stormBlock ((size_t) totalBlocks, false);
    for (double start : stormStarts)
    {
        stormBlock[(size_t) blockAt (start)] = true;
        stormBlock[(size_t) blockAt (start + stormLength)] = true;
    }

    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    midi.ensureSize (4096);
    float peak = 0.0f;

    pinToBenchCore();
    for (auto _ : state)
    {
        for (int b = 0; b < totalBlocks; ++b)
        {
            midi.clear();
            if (b == 0)
                for (int key : heldKeys)
                    midi.addEvent (juce::MidiMessage::noteOn (1, key, (juce::uint8) 100), 0);
            for (double start : stormStarts)
            {
                if (b == blockAt (start))
                    for (int i = 0; i < 16; ++i)
                        midi.addEvent (juce::MidiMessage::noteOn (1, stormKeys[i], (juce::uint8) 100), i * 7);
                if (b == blockAt (start + stormLength))
                    for (int i = 0; i < 16; ++i)
                        midi.addEvent (juce::MidiMessage::noteOff (1, stormKeys[i]), i * 7);
            }
            buffer.clear();

            const double before = threadCpuSeconds();
            plugin->processBlock (buffer, midi);
            blockSeconds[(size_t) b] = threadCpuSeconds() - before;

            peak = std::max (peak, buffer.getMagnitude (0, 0, blockSize));
        }
    }

    std::vector<double> measured (blockSeconds.begin() + warmupBlocks, blockSeconds.end());
    std::sort (measured.begin(), measured.end());
    auto percent = [] (double seconds) { return 100.0 * seconds / budgetSeconds; };
    auto percentile = [&] (double p) { return measured[(size_t) std::min ((double) measured.size() - 1.0, std::ceil (p * (double) measured.size()) - 1.0)]; };

    const auto worst = std::max_element (blockSeconds.begin() + warmupBlocks, blockSeconds.end());
    double storm = 0.0;
    for (int b = warmupBlocks; b < totalBlocks; ++b)
        if (stormBlock[(size_t) b])
            storm = std::max (storm, blockSeconds[(size_t) b]);

    state.counters["worstPercent"] = percent (*worst);
    state.counters["p99Percent"] = percent (percentile (0.99));
    state.counters["medianPercent"] = percent (percentile (0.5));
    state.counters["stormPercent"] = percent (storm);
    state.counters["worstAtSeconds"] = (double) (worst - blockSeconds.begin()) * blockSize / sampleRate;
    state.counters["peak"] = peak;
    plugin->releaseResources();

    // VARDEX_BENCH_BLOCKS names a file for every block's time (milliseconds, one a line),
    // to see where the slow blocks sit.
    const auto dump = juce::SystemStats::getEnvironmentVariable ("VARDEX_BENCH_BLOCKS", {});
    if (dump.isNotEmpty())
    {
        juce::String lines;
        for (double seconds : blockSeconds)
            lines << juce::String (seconds * 1000.0, 4) << "\n";
        juce::File (dump).replaceWithText (lines);
    }
}
} // namespace

int main (int argc, char** argv)
{
    // The Factory content (default wavetables, skins) in a home of its own, before the
    // plug-in looks for its content folder.
    const auto home = benchsupport::factoryContentHome ("vardex-bench-home");
    setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
    juce::ScopedJuceInitialiser_GUI juce;

    benchmark::RegisterBenchmark ("WorstBlock/scenario2_storm_racks", WorstBlock)->Args ({ 8, 1 })->Args ({ 8, 2 })->ArgNames ({ "polyphony", "rack2Reverb" })->Iterations (1)->Unit (benchmark::kSecond);
    benchmark::RegisterBenchmark ("WorstBlock/sixteen_voice_storm_racks", WorstBlock)->Args ({ 16, 1 })->ArgNames ({ "polyphony", "rack2Reverb" })->Iterations (1)->Unit (benchmark::kSecond);
    benchmark::Initialize (&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
