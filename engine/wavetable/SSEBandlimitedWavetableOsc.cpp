#include "engine/wavetable/SSEBandlimitedWavetableOsc.h"
#include "engine/wavetable/FastNoteToFrequency.h"

using namespace vardexsimd;

namespace
{
    // Read by lanes whose wave is not attached yet (the read index is held at 0 then).
    alignas (16) const float silence[4] {};
}

SSEBandlimitedWavetableOsc::SSEBandlimitedWavetableOsc()
{
    for (auto& data : waveData)
        data = silence;
}

SSEBandlimitedWavetableOsc::~SSEBandlimitedWavetableOsc()
{
    for (int lane = 0; lane < 4; ++lane)
        if (waves[lane] != nullptr && std::find (waves, waves + lane, waves[lane]) == waves + lane)
            waves[lane]->removeListener (this);
}

void SSEBandlimitedWavetableOsc::attachWave1 (calvet::Wavetable* wave) { attach (0, wave); }
void SSEBandlimitedWavetableOsc::attachWave2 (calvet::Wavetable* wave) { attach (1, wave); }
void SSEBandlimitedWavetableOsc::attachWave3 (calvet::Wavetable* wave) { attach (2, wave); }
void SSEBandlimitedWavetableOsc::attachWave4 (calvet::Wavetable* wave) { attach (3, wave); }

void SSEBandlimitedWavetableOsc::attach (int lane, calvet::Wavetable* wave)
{
    if (waves[lane] != nullptr && waves[lane] != wave
        && std::count (waves, waves + 4, waves[lane]) == 1)
        waves[lane]->removeListener (this);

    waves[lane] = wave;
    waveData[lane] = wave != nullptr ? wave->getData() : silence;
    if (wave != nullptr)
    {
        wave->addListener (this);
        if (lane == 0)
        {
            tableLength = wave->getLength();
            tableStride = (float) tableLength + 1.0f;
        }
    }
    updateLimits();
}

void SSEBandlimitedWavetableOsc::updateLimits()
{
    // 54 tables of reach, but never past a lane's own storage: a wave built with fewer
    // tables, or no wave at all, cannot be read beyond its end.
    readLimit = 54 * tableLength;
    for (int lane = 0; lane < 4; ++lane)
    {
        int limit = 0;
        if (auto* wave = waves[lane])
        {
            int storageFloats = wave->getLength() + 4;
            if (auto* band = dynamic_cast<calvet::BandlimitedWavetable*> (wave))
                storageFloats = (int) (band->getStorageBytes() / sizeof (float));
            limit = juce::jlimit (0, readLimit, storageFloats - 2);
        }
        laneLimits[lane] = (float) limit;
    }
}

void SSEBandlimitedWavetableOsc::setSampleRate (double rate)
{
    if (rate > 0.0)
    {
        sampleRate = (float) rate;
        inverseSampleRate = (float) (1.0 / rate);
    }
}

void SSEBandlimitedWavetableOsc::render (float& lfo1, float& lfo2, float& lfo3, float& lfo4) noexcept
{
    const __m128 one = _mm_set1_ps (1.0f), zero = _mm_setzero_ps();
    const __m128 noteV = _mm_load_ps (notes);

    if (counter == 0)
        _mm_store_ps (increments, fastNoteToFrequency (noteV));
    counter = counter + 1 > 8 ? 0 : counter + 1;

    __m128 phase = _mm_add_ps (_mm_load_ps (phases), _mm_mul_ps (_mm_load_ps (increments), _mm_set1_ps (inverseSampleRate)));
    phase = wrapPhaseAbove (phase, one);
    _mm_store_ps (phases, phase);

    const __m128 table = floor4 (_mm_mul_ps (_mm_set1_ps (0.5f),
                                             clamp4 (_mm_sub_ps (noteV, _mm_set1_ps (12.0f)), zero, _mm_set1_ps (107.0f))));
    const __m128 position = _mm_mul_ps (phase, _mm_set1_ps ((float) (tableLength - 1)));
    const __m128 sampleIndex = floor4 (position);
    const __m128 frac = _mm_sub_ps (position, sampleIndex);
    const __m128 limit = _mm_load_ps (laneLimits);
    const __m128 index = clamp4 (_mm_add_ps (_mm_mul_ps (_mm_set1_ps (tableStride), table), sampleIndex), zero, limit);
    const __m128 nextIndex = _mm_min_ps (_mm_add_ps (index, one), limit);

    // Each lane's two neighbouring samples come in one 64-bit load (the limit keeps index + 1
    // inside the lane's storage); a lane held at its limit reads its first sample twice.
    alignas (16) int i0[4];
    _mm_store_si128 ((__m128i*) i0, _mm_cvttps_epi32 (index));
    const auto pair = [this, &i0] (int lane)
    {
        return _mm_castpd_ps (_mm_load_sd (reinterpret_cast<const double*> (waveData[lane] + i0[lane])));
    };
    const __m128 pairs01 = _mm_movelh_ps (pair (0), pair (1));
    const __m128 pairs23 = _mm_movelh_ps (pair (2), pair (3));
    const __m128 w0 = _mm_shuffle_ps (pairs01, pairs23, _MM_SHUFFLE (2, 0, 2, 0));
    const __m128 following = _mm_shuffle_ps (pairs01, pairs23, _MM_SHUFFLE (3, 1, 3, 1));
    const __m128 held = _mm_cmpeq_ps (nextIndex, index);
    const __m128 w1 = _mm_or_ps (_mm_and_ps (held, w0), _mm_andnot_ps (held, following));
    const __m128 w = _mm_add_ps (_mm_mul_ps (w0, _mm_sub_ps (one, frac)), _mm_mul_ps (w1, frac));

    const __m128 bipolarV = _mm_load_ps (bipolar);
    const __m128 unipolarPart = _mm_and_ps (_mm_cmplt_ps (bipolarV, one), _mm_mul_ps (_mm_add_ps (w, one), _mm_set1_ps (0.5f)));
    const __m128 bipolarPart = _mm_and_ps (_mm_cmpgt_ps (bipolarV, zero), w);
    const __m128 shaped = _mm_add_ps (unipolarPart, bipolarPart);

    const __m128 k = _mm_load_ps (smoothing);
    const __m128 out = _mm_add_ps (_mm_mul_ps (_mm_mul_ps (_mm_load_ps (levels), shaped), k),
                                   _mm_mul_ps (_mm_load_ps (outputs), _mm_sub_ps (one, k)));
    _mm_store_ps (outputs, out);

    lfo1 = outputs[0];
    lfo2 = outputs[1];
    lfo3 = outputs[2];
    lfo4 = outputs[3];
}
