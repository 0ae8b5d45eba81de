// The LFO block renders a span at a time when its notes hold still; that must give the
// very samples (and leave the very state) that sample-by-sample rendering gives.
#include "engine/wavetable/SSEBandlimitedWavetableOsc.h"
#include "engine/wavetable/BandlimitedWavetable.h"
#include "engine/wavetable/FastNoteToFrequency.h"
#include "WaveFileFixtures.h"
#include <gtest/gtest.h>
#include <array>
#include <memory>
#include <vector>

using calvet::BandlimitedWavetable;

namespace
{
struct LfoPair
{
    LfoPair()
    {
        const auto saw = vardextest::sawCycle (4096);
        const auto sine = vardextest::sineCycle (4096);
        for (int i = 0; i < 4; ++i)
        {
            waves[i] = std::make_unique<BandlimitedWavetable> ("l1Wa", 4096, BandlimitedWavetable::lfoTableCount);
            waves[i]->setData ((i % 2 == 0 ? saw : sine).data(), 4096);
        }
        for (auto* lfo : { &a, &b })
        {
            lfo->attachWave1 (waves[0].get());
            lfo->attachWave2 (waves[1].get());
            lfo->attachWave3 (waves[2].get());
            lfo->attachWave4 (waves[3].get());
            lfo->setSampleRate (48000.0);
        }
    }

    std::unique_ptr<BandlimitedWavetable> waves[4];
    SSEBandlimitedWavetableOsc a, b;
};
} // namespace

TEST (LfoBlockRender, SpansGiveTheSamplesOfSampleBySampleRendering)
{
    // Slow and fast lanes, one in the silent slots, both polarities, partial smoothing; in
    // the second set one lane steps more than a whole cycle a sample (its phase passes 2).
    const float noteSets[2][4] = { { -20.0f, 40.5f, 117.0f, 88.25f }, { -20.0f, 40.5f, 240.0f, 88.25f } };
    for (const auto& notes : noteSets)
    {
        LfoPair pair;
        const float bipolar[4] = { 1.0f, 0.0f, 1.0f, 0.0f };
        const float smoothing[4] = { 1.0f, 0.3f, 0.05f, 1.0f };
        for (auto* lfo : { &pair.a, &pair.b })
            for (int i = 0; i < 4; ++i)
            {
                lfo->notes[i] = notes[i];
                lfo->bipolar[i] = bipolar[i];
                lfo->smoothing[i] = smoothing[i];
                lfo->levels[i] = 0.5f + 0.25f * (float) i;
                lfo->phases[i] = 0.1f * (float) i;
            }

        std::array<std::vector<float>, 4> block;
        for (auto& lane : block)
            lane.assign (4096, 0.0f);
        float* const outputs[4] = { block[0].data(), block[1].data(), block[2].data(), block[3].data() };

        // Spans of every remainder modulo 4 and modulo 9 (the rate update), notes moved between spans.
        int position = 0;
        for (int length : { 1, 2, 3, 4, 5, 7, 9, 13, 64, 127, 256, 1, 600 })
        {
            const int start = position % 3000;
            pair.b.renderBlock (outputs, start, start + length);
            for (int n = start; n < start + length; ++n)
            {
                float s[4];
                pair.a.render (s[0], s[1], s[2], s[3]);
                for (int i = 0; i < 4; ++i)
                    ASSERT_EQ (s[i], block[(size_t) i][(size_t) n]) << "span " << length << " lane " << i << " sample " << n;
            }
            for (auto* lfo : { &pair.a, &pair.b })
                lfo->notes[1] += 3.0f;
            position += length;
        }

        EXPECT_EQ (pair.a.counter, pair.b.counter);
        for (int i = 0; i < 4; ++i)
        {
            EXPECT_EQ (pair.a.phases[i], pair.b.phases[i]);
            EXPECT_EQ (pair.a.increments[i], pair.b.increments[i]);
            EXPECT_EQ (pair.a.outputs[i], pair.b.outputs[i]);
        }
    }
}

TEST (LfoBlockRender, PhasesWrapAsWholeCyclesAreDropped)
{
    // From very slow to far past the sample rate (where a step spans millions of cycles).
    LfoPair pair;
    const float notes[4] = { -50.0f, 69.0f, 300.0f, 900.0f };
    for (int i = 0; i < 4; ++i)
    {
        pair.a.notes[i] = notes[i];
        pair.a.phases[i] = 0.999f - 0.3f * (float) i;
    }

    for (int step = 0; step < 50; ++step)
    {
        alignas (16) float before[4];
        std::copy (pair.a.phases, pair.a.phases + 4, before);
        float s[4];
        pair.a.render (s[0], s[1], s[2], s[3]);

        alignas (16) float expected[4];
        const __m128 advanced = _mm_add_ps (_mm_load_ps (before), _mm_mul_ps (_mm_load_ps (pair.a.increments),
                                                                              _mm_set1_ps ((float) (1.0 / 48000.0))));
        _mm_store_ps (expected, vardexsimd::wrapPhaseAbove (advanced, _mm_set1_ps (1.0f)));
        for (int i = 0; i < 4; ++i)
        {
            ASSERT_EQ (expected[i], pair.a.phases[i]) << "lane " << i << " step " << step;
            ASSERT_TRUE (pair.a.phases[i] >= 0.0f && pair.a.phases[i] < 1.0f) << "lane " << i;
        }
    }
}
