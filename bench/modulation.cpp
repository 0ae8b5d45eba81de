// Costs of the modulation path per rendered span: the router's span and per-sample
// passes with many routed rows, and the envelope players and expression sources.
#include <benchmark/benchmark.h>
#include "engine/modulation/ADSR.h"
#include "engine/modulation/ExpressionSource.h"
#include "engine/modulation/ModulationEnvelope.h"
#include "engine/modulation/ModulationMatrix.h"
#include "engine/modulation/ModulationNames.h"
#include "engine/modulation/MultiStageEnvelope.h"

#include <vector>

namespace
{
constexpr int spanLength = 128;

// A router with its sources and a chosen number of routed rows. `state` is declared before
// `router` because the router is constructed from it, and `table` points into `sources`, so those
// vectors must not be resized once the constructor has filled them.
struct RoutedMatrix
{
    explicit RoutedMatrix (int rows)
        : state (calvet::createModulationSourceNameList(), calvet::createModulationDestinationNameList()),
          router (state)
    {
        // Each source is a constant signal of its own level: source 0 is silent, source 20 holds
        // 0.2.
        for (int s = 0; s < 21; ++s)
        {
            sources[s].assign (calvet::ModulationMatrix::bufferSize, 0.01f * (float) s);
            table[s] = sources[s].data();
        }
        router.setSourceBuffers (table);

        // Index 0 is never used on either side. Row 0 routes source 1 to destination 1, row 1
        // source 2 to destination 8, and row 20 source 1 again, to destination 16. As 7 and 125
        // share no factor, even 80 rows all have different destinations.
        for (int row = 0; row < rows; ++row)
        {
            const int source = 1 + row % 20;
            const int destination = 1 + (row * 7) % 125;
            state.setRow (row, source, destination, state.getSourceNames()[source], state.getDestinationNames()[destination]);
        }
    }

    calvet::ModulationMatrixState state;
    calvet::ModulationMatrix router;
    std::vector<float> sources[21];
    const float* table[21] {};
};
}

static void VoiceRoutesPerSpan (benchmark::State& s)
{
    RoutedMatrix m ((int) s.range (0));
    for (auto _ : s)
    {
        m.router.clearDestinations (spanLength, 0);
        for (int i = 0; i < spanLength; ++i)
            m.router.applyRoutesAtSample (i);
        m.router.applyVoiceRoutes (spanLength, 0);
        benchmark::ClobberMemory();
    }
    // Items are samples, not routes, so the rates for 4, 16 and 80 rows compare directly as cost
    // per sample.
    s.SetItemsProcessed (s.iterations() * spanLength);
}
BENCHMARK (VoiceRoutesPerSpan)->Arg (4)->Arg (16)->Arg (80);

static void EnvelopePlayers (benchmark::State& s)
{
    // The models are declared before the players that are given pointers to them, so they are
    // destroyed after them.
    calvet::EnvelopeStages mainModel ("maEn", calvet::EnvelopeStages::mainEnvelopeShape, false);
    calvet::EnvelopeStages modModel ("mEn1", calvet::EnvelopeStages::modulationEnvelopeShape, false);
    modModel.setMode (calvet::EnvelopeStages::loop);
    calvet::MultiStageEnvelope main;
    main.setModel (&mainModel);
    calvet::ModulationEnvelope modulation;
    modulation.setModel (&modModel);
    modulation.isUsed = true;
    calvet::ADSR adsr;
    // Triggered once, outside the timed loop: each span carries on where the last one ended, and
    // no note-off follows.
    main.requestTrigger();
    modulation.requestTrigger();
    adsr.noteOn();

    float sink = 0;
    for (auto _ : s)
    {
        modulation.renderIntoBuffer (spanLength, 0);
        // The modulation envelope renders its span in one call, while these two are asked sample
        // by sample. Their sum goes into `sink` so that the calls can't be optimised away.
        for (int i = 0; i < spanLength; ++i)
            sink += main.getNextSample() + adsr.getNextSample();
        benchmark::DoNotOptimize (sink);
    }
    s.SetItemsProcessed (s.iterations() * spanLength);
}
BENCHMARK (EnvelopePlayers);

static void ExpressionSources (benchmark::State& s)
{
    calvet::EnvelopeStages curve ("ex1Sh", calvet::EnvelopeStages::expressionShape, true);
    curve.source = calvet::ExpressionSource::pressure;
    calvet::ExpressionSource source;
    source.setCurve (&curve);
    source.setSampleRate (48000.0);

    float input = 0.0f;
    for (auto _ : s)
    {
        // The input changes once per span, rising in steps of 0.1 and returning to 0 after it has
        // passed 0.9, so the source always has a new value to follow.
        input = input > 0.9f ? 0.0f : input + 0.1f;
        source.setInput (input, true);
        for (int i = 0; i < spanLength; ++i)
            source.getBuffer()[i] = source.getNextValue();
        benchmark::ClobberMemory();
    }
    s.SetItemsProcessed (s.iterations() * spanLength);
}
BENCHMARK (ExpressionSources);

BENCHMARK_MAIN();
