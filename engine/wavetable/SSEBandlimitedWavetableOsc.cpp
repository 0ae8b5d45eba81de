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

/** What one sample needs in registers; render() loads it for one sample, renderBlock()
    keeps it for the whole span. */
struct SSEBandlimitedWavetableOsc::Lanes
{
    explicit Lanes (const SSEBandlimitedWavetableOsc& osc) noexcept
        : note (_mm_load_ps (osc.notes)),
          increment (_mm_load_ps (osc.increments)),
          phase (_mm_load_ps (osc.phases)),
          output (_mm_load_ps (osc.outputs)),
          table (floor4 (_mm_mul_ps (_mm_set1_ps (0.5f), clamp4 (_mm_sub_ps (note, _mm_set1_ps (12.0f)),
                                                                  _mm_setzero_ps(), _mm_set1_ps (107.0f))))),
          limit (_mm_load_ps (osc.laneLimits)),
          bipolar (_mm_load_ps (osc.bipolar)),
          unipolarLanes (_mm_cmplt_ps (bipolar, _mm_set1_ps (1.0f))),
          bipolarLanes (_mm_cmpgt_ps (bipolar, _mm_setzero_ps())),
          levels (_mm_load_ps (osc.levels)),
          smoothing (_mm_load_ps (osc.smoothing)),
          tableBase (_mm_mul_ps (_mm_set1_ps (osc.tableStride), table)),
          inverseRate (_mm_set1_ps (osc.inverseSampleRate)),
          lastIndex (_mm_set1_ps ((float) (osc.tableLength - 1))),
          counter (osc.counter)
    {
        for (int lane = 0; lane < 4; ++lane)
            data[lane] = osc.waveData[lane];
    }

    void store (SSEBandlimitedWavetableOsc& osc) const noexcept
    {
        _mm_store_ps (osc.increments, increment);
        _mm_store_ps (osc.phases, phase);
        _mm_store_ps (osc.outputs, output);
        osc.counter = counter;
    }

    /** wrapPhaseAbove (x, 1) with a shorter path from x to the result, which is what
        bounds the speed of a span: at 1 and above the floor is the truncation below 2^23
        and x itself from there on. */
    static __m128 wrapPhase (__m128 x) noexcept
    {
        const __m128 truncated = _mm_cvtepi32_ps (_mm_cvttps_epi32 (x));
        const __m128 small = _mm_cmplt_ps (x, _mm_set1_ps (8388608.0f));
        const __m128 whole = _mm_or_ps (_mm_and_ps (small, truncated), _mm_andnot_ps (small, x));
        return _mm_sub_ps (x, _mm_and_ps (_mm_cmpge_ps (x, _mm_set1_ps (1.0f)), whole));
    }

    /** Whether every phase is below 1 and every step, with the current increments and
        with those the notes give, stays below a whole cycle: then a phase never reaches
        2, where dropping the whole cycles is subtracting 1. */
    bool stepsStayBelowOneCycle() const noexcept
    {
        const __m128 one = _mm_set1_ps (1.0f);
        const __m128 below = _mm_and_ps (_mm_and_ps (_mm_cmplt_ps (phase, one),
                                                     _mm_cmplt_ps (_mm_mul_ps (increment, inverseRate), one)),
                                         _mm_cmplt_ps (_mm_mul_ps (fastNoteToFrequency (note), inverseRate), one));
        return _mm_movemask_ps (below) == 0xf;
    }

    /** Advances one sample; the new outputs are in output. With shortWrap (only where
        stepsStayBelowOneCycle) the wrap subtracts 1, the same value with a shorter path
        from one sample's phase to the next. */
    template <bool shortWrap = false>
    void step() noexcept
    {
        const __m128 one = _mm_set1_ps (1.0f), zero = _mm_setzero_ps();

        if (counter == 0)
            increment = fastNoteToFrequency (note);
        counter = counter + 1 > 8 ? 0 : counter + 1;

        if constexpr (shortWrap)
        {
            const __m128 x = _mm_add_ps (phase, _mm_mul_ps (increment, inverseRate));
            const __m128 wrapped = _mm_sub_ps (x, one);
            const __m128 above = _mm_cmpge_ps (x, one);
            phase = _mm_or_ps (_mm_and_ps (above, wrapped), _mm_andnot_ps (above, x));
        }
        else
        {
            phase = wrapPhase (_mm_add_ps (phase, _mm_mul_ps (increment, inverseRate)));
        }

        // Phases are never negative (they start at 0..1 and only grow before the wrap), so
        // the position's floor is its truncation.
        const __m128 position = _mm_mul_ps (phase, lastIndex);
        const __m128 sampleIndex = truncatePositive4 (position);
        const __m128 frac = _mm_sub_ps (position, sampleIndex);
        const __m128 index = clamp4 (_mm_add_ps (tableBase, sampleIndex), zero, limit);
        const __m128 nextIndex = _mm_min_ps (_mm_add_ps (index, one), limit);

        // Each lane's two neighbouring samples come in one 64-bit load (the limit keeps
        // index + 1 inside the lane's storage); a lane held at its limit reads its first
        // sample twice.
        alignas (16) int i0[4];
        _mm_store_si128 ((__m128i*) i0, _mm_cvttps_epi32 (index));
        const auto pair = [this, &i0] (int lane)
        {
            return _mm_castpd_ps (_mm_load_sd (reinterpret_cast<const double*> (data[lane] + i0[lane])));
        };
        const __m128 pairs01 = _mm_movelh_ps (pair (0), pair (1));
        const __m128 pairs23 = _mm_movelh_ps (pair (2), pair (3));
        const __m128 w0 = _mm_shuffle_ps (pairs01, pairs23, _MM_SHUFFLE (2, 0, 2, 0));
        const __m128 following = _mm_shuffle_ps (pairs01, pairs23, _MM_SHUFFLE (3, 1, 3, 1));
        const __m128 held = _mm_cmpeq_ps (nextIndex, index);
        const __m128 w1 = _mm_or_ps (_mm_and_ps (held, w0), _mm_andnot_ps (held, following));
        const __m128 w = _mm_add_ps (_mm_mul_ps (w0, _mm_sub_ps (one, frac)), _mm_mul_ps (w1, frac));

        const __m128 unipolarPart = _mm_and_ps (unipolarLanes, _mm_mul_ps (_mm_add_ps (w, one), _mm_set1_ps (0.5f)));
        const __m128 bipolarPart = _mm_and_ps (bipolarLanes, w);
        const __m128 shaped = _mm_add_ps (unipolarPart, bipolarPart);

        output = _mm_add_ps (_mm_mul_ps (_mm_mul_ps (levels, shaped), smoothing),
                             _mm_mul_ps (output, _mm_sub_ps (one, smoothing)));
    }

    __m128 note, increment, phase, output, table, limit, bipolar, unipolarLanes, bipolarLanes, levels, smoothing, tableBase, inverseRate, lastIndex;
    int counter;
    const float* data[4];
};

void SSEBandlimitedWavetableOsc::render (float& lfo1, float& lfo2, float& lfo3, float& lfo4) noexcept
{
    Lanes lanes (*this);
    lanes.step();
    lanes.store (*this);

    lfo1 = outputs[0];
    lfo2 = outputs[1];
    lfo3 = outputs[2];
    lfo4 = outputs[3];
}

void SSEBandlimitedWavetableOsc::renderBlock (float* const* out, int start, int end) noexcept
{
    if (end <= start)
        return;

    Lanes lanes (*this);
    if (lanes.stepsStayBelowOneCycle())
        renderLanes<true> (lanes, out, start, end);
    else
        renderLanes<false> (lanes, out, start, end);
    lanes.store (*this);
}

template <bool shortWrap>
void SSEBandlimitedWavetableOsc::renderLanes (Lanes& lanes, float* const* out, int start, int end) noexcept
{
    int n = start;

    // Four samples at a time, turned from one vector per sample into one per LFO.
    for (; n + 4 <= end; n += 4)
    {
        lanes.template step<shortWrap>();
        __m128 a = lanes.output;
        lanes.template step<shortWrap>();
        __m128 b = lanes.output;
        lanes.template step<shortWrap>();
        __m128 c = lanes.output;
        lanes.template step<shortWrap>();
        __m128 d = lanes.output;
        _MM_TRANSPOSE4_PS (a, b, c, d);
        _mm_storeu_ps (out[0] + n, a);
        _mm_storeu_ps (out[1] + n, b);
        _mm_storeu_ps (out[2] + n, c);
        _mm_storeu_ps (out[3] + n, d);
    }

    for (; n < end; ++n)
    {
        lanes.template step<shortWrap>();
        alignas (16) float lane[4];
        _mm_store_ps (lane, lanes.output);
        for (int l = 0; l < 4; ++l)
            out[l][n] = lane[l];
    }
}
