#include "engine/wavetable/MultiWaveTableOscillator.h"
#include "engine/wavetable/FastNoteToFrequency.h"
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <immintrin.h>

using namespace vardexsimd;

namespace
{
    inline float valueAt (const float* values, int n) noexcept
    {
        return values != nullptr ? values[n] : 0.0f;
    }

    constexpr float unisonGainTable[MultiWaveTableOscillator::maxVoices + 1] = {
        1.0f, 1.0f, 0.52f, 0.40f, 0.32f, 0.28f, 0.24f, 0.20f, 0.18f,
        0.16f, 0.16f, 0.15f, 0.14f, 0.13f, 0.12f, 0.11f, 0.10f
    };

    // Detune modulation and stereo modulation spread per position within a half.
    alignas (32) constexpr float detuneSpread[8] = { -0.5f, 0.5f, -1.0f, 1.0f, -0.125f, 0.125f, -0.25f, 0.25f };
    alignas (32) constexpr float stereoSpread[8] = { -0.25f, 0.25f, -0.5f, 0.5f, -0.125f, 0.125f, -0.25f, 0.25f };

    // Two neighbouring samples of each of two lanes: [first[0], first[1], second[0], second[1]].
    inline __m128 loadPairs (const float* first, const float* second) noexcept
    {
        const __m128 low = _mm_castpd_ps (_mm_load_sd (reinterpret_cast<const double*> (first)));
        return _mm_loadh_pi (low, reinterpret_cast<const __m64*> (second));
    }
}

MultiWaveTableOscillator::MultiWaveTableOscillator()
    : detuneArray (defaultDetune), noteOffsetArray (defaultNoteOffset), phaseArray (defaultPhase),
      panArray (defaultPan), wavePositionArray (defaultWavePosition), levelArray (defaultLevel)
{
    std::fill (std::begin (defaultPan), std::end (defaultPan), 0.5f);
    std::fill (std::begin (defaultLevel), std::end (defaultLevel), 1.0f);
    framePointers.ensureStorageAllocated (300);
    setWideVectorsEnabled (true);
}

MultiWaveTableOscillator::~MultiWaveTableOscillator()
{
    if (wavetable != nullptr)
        wavetable->removeListener (this);
}

float MultiWaveTableOscillator::getUnisonGain (int count) noexcept
{
    return unisonGainTable[juce::jlimit (1, maxVoices, count)];
}

void MultiWaveTableOscillator::setUnisonArrays (float* detune, float* noteOffset, float* phase, float* pan,
                                                float* wavePosition, float* level)
{
    detuneArray = detune != nullptr ? detune : defaultDetune;
    noteOffsetArray = noteOffset != nullptr ? noteOffset : defaultNoteOffset;
    phaseArray = phase != nullptr ? phase : defaultPhase;
    panArray = pan != nullptr ? pan : defaultPan;
    wavePositionArray = wavePosition != nullptr ? wavePosition : defaultWavePosition;
    levelArray = level != nullptr ? level : defaultLevel;
}

void MultiWaveTableOscillator::attachWavetable (calvet::MultiBandlimitedWavetable* table)
{
    if (wavetable != nullptr && wavetable != table)
        wavetable->removeListener (this);

    {
        const juce::ScopedLock sl (framesLock);
        wavetable = table;
    }
    refreshFrames();

    // Registered outside framesLock: the table holds its listener lock while it calls us.
    if (table != nullptr)
        table->addListener (this);
}

void MultiWaveTableOscillator::wavetableChanged (calvet::Wavetable* table)
{
    if (table == wavetable)
        refreshFrames();
}

void MultiWaveTableOscillator::wavetableFramesChanged (calvet::Wavetable* table)
{
    if (table == wavetable)
        refreshFrames();
}

void MultiWaveTableOscillator::refreshFrames()
{
    const juce::ScopedLock sl (framesLock);
    if (wavetable == nullptr)
    {
        frameCount = 0;
        lastFrame = -1.0f;
        return;
    }

    wavetable->getFramePointers (framePointers);
    frameCount = wavetable->getNumFrames();
    tableLength = wavetable->getLength();
    tableStride = (float) tableLength + 1.0f;
    lastFrame = (float) frameCount - 1.0f;
}

void MultiWaveTableOscillator::setNumVoices (int n)
{
    voiceCount = juce::jlimit (1, maxVoices, n);
    for (int k = 0; k < maxVoices; ++k)
        voiceEnabled[k] = k < voiceCount ? 1.0f : 0.0f;
}

void MultiWaveTableOscillator::setDetune (double x)
{
    const float a = (float) x, b = (float) (x / 2.0);
    const float pattern[maxVoices] = { a, -a, a / 2, -a / 2, a / 4, -a / 4, a / 8, -a / 8,
                                       -b / 8, b / 8, -b / 4, b / 4, -b / 2, b / 2, -b, b };
    std::copy (std::begin (pattern), std::end (pattern), detuneArray);
}

void MultiWaveTableOscillator::setStereoSpread (float x)
{
    const float h = x / 2.0f;
    const float pattern[maxVoices] = {
        0.5f + h, 0.5f - h, 0.5f + 0.75f * h, 0.5f - 0.75f * h,
        0.5f + 0.5625f * h, 0.5f - 0.5625f * h, 0.5f + 0.421875f * h, 0.5f - 0.421875f * h,
        0.5f + h, 0.5f - h, 0.5f + h / 2, 0.5f - h / 2, 0.5f + h / 4, 0.5f - h / 4, 0.5f + h / 8, 0.5f - h / 8
    };
    std::copy (std::begin (pattern), std::end (pattern), panArray);
}

void MultiWaveTableOscillator::setPhase (double x)
{
    for (int k = 0; k < maxVoices; ++k)
    {
        phaseArray[k] = (float) x;
        phases[k] = (float) x;
    }
}

void MultiWaveTableOscillator::resetPhases()
{
    std::copy (phaseArray, phaseArray + maxVoices, phases);
}

void MultiWaveTableOscillator::setSampleRate (double rate)
{
    if (rate > 0.0)
    {
        sampleRate = (float) rate;
        inverseSampleRate = (float) (1.0 / rate);
    }
}

float MultiWaveTableOscillator::renderHalf (int firstVoice, float& left, float& right) noexcept
{
    if (frameCount <= 0)
        return 0.0f;

    if (wideVectors)
        return renderHalfWide (firstVoice, left, right);

    const __m128 one = _mm_set1_ps (1.0f), zero = _mm_setzero_ps(), half = _mm_set1_ps (0.5f);
    const __m128 base = _mm_set1_ps (baseNote);
    const __m128 lastFrameV = _mm_set1_ps (lastFrame);
    const __m128 strideV = _mm_set1_ps (tableStride);
    const __m128 maxIndex = _mm_set1_ps (47.0f * tableStride + (float) (tableLength - 1));
    const __m128 cycleLength = _mm_set1_ps ((float) (tableLength - 1));
    const bool stereo = voiceCount >= 2;
    // One step stays below a whole cycle and the offset within a few cycles, so a single
    // wrap keeps both phases bounded whatever the pitch or the modulation.
    const __m128 maxStep = _mm_set1_ps (0.99999994f);
    const __m128 offset = _mm_set1_ps (juce::jlimit (-4.0f, 4.0f, phaseOffset));
    float* const* frames = framePointers.getRawDataPointer();

    __m128 sumLeft = zero, sumRight = zero;
    float firstSample = 0.0f;

    for (int group = 0; group < 2; ++group)
    {
        const int v = firstVoice + 4 * group;
        const __m128 noteOffset = _mm_loadu_ps (noteOffsetArray + v);

        if (keepIncrements == 0)
        {
            const __m128 note = _mm_add_ps (_mm_add_ps (_mm_add_ps (base, noteOffset), _mm_loadu_ps (detuneArray + v)),
                                            _mm_mul_ps (_mm_set1_ps (detuneModulation), _mm_load_ps (detuneSpread + 4 * group)));
            _mm_store_ps (increments + v, fastNoteToFrequency (note));
        }

        const __m128 step = _mm_min_ps (_mm_mul_ps (_mm_load_ps (increments + v), _mm_set1_ps (inverseSampleRate)), maxStep);
        __m128 phase = _mm_add_ps (_mm_load_ps (phases + v), step);
        phase = _mm_sub_ps (phase, _mm_and_ps (_mm_cmpgt_ps (phase, one), one));
        _mm_store_ps (phases + v, phase);

        __m128 readPhase = _mm_add_ps (phase, offset);
        readPhase = _mm_sub_ps (readPhase, _mm_and_ps (_mm_cmpge_ps (readPhase, one), one));
        const __m128 position = _mm_mul_ps (readPhase, cycleLength);
        const __m128 sampleIndex = floorSmall4 (position);
        const __m128 frac = _mm_sub_ps (position, sampleIndex);

        // The table follows the note and its offset; the detune does not take part.
        const __m128 table = truncatePositive4 (_mm_mul_ps (half, clamp4 (_mm_sub_ps (_mm_add_ps (base, noteOffset), _mm_set1_ps (24.0f)),
                                                               zero, _mm_set1_ps (95.0f))));
        const __m128 index = clamp4 (_mm_add_ps (_mm_mul_ps (strideV, table), sampleIndex), zero, maxIndex);

        const __m128 framePosition = clamp4 (_mm_add_ps (_mm_mul_ps (_mm_loadu_ps (wavePositionArray + v), lastFrameV),
                                                         _mm_set1_ps (wavePositionModulation)),
                                             zero, lastFrameV);
        const __m128 frame0 = truncatePositive4 (framePosition);
        const __m128 frame1 = _mm_min_ps (_mm_add_ps (frame0, one), lastFrameV);
        const __m128 frameFrac = _mm_sub_ps (framePosition, frame0);

        alignas (16) int n[4], f0[4], f1[4];
        _mm_store_si128 ((__m128i*) n, _mm_cvttps_epi32 (index));
        _mm_store_si128 ((__m128i*) f0, _mm_cvttps_epi32 (frame0));
        _mm_store_si128 ((__m128i*) f1, _mm_cvttps_epi32 (frame1));

        const float* A0 = frames[f0[0]] + n[0];
        const float* A1 = frames[f0[1]] + n[1];
        const float* A2 = frames[f0[2]] + n[2];
        const float* A3 = frames[f0[3]] + n[3];
        const float* B0 = frames[f1[0]] + n[0];
        const float* B1 = frames[f1[1]] + n[1];
        const float* B2 = frames[f1[2]] + n[2];
        const float* B3 = frames[f1[3]] + n[3];
        const __m128 pairsA01 = loadPairs (A0, A1), pairsA23 = loadPairs (A2, A3);
        const __m128 pairsB01 = loadPairs (B0, B1), pairsB23 = loadPairs (B2, B3);
        const __m128 a0 = _mm_shuffle_ps (pairsA01, pairsA23, _MM_SHUFFLE (2, 0, 2, 0));
        const __m128 a1 = _mm_shuffle_ps (pairsA01, pairsA23, _MM_SHUFFLE (3, 1, 3, 1));
        const __m128 b0 = _mm_shuffle_ps (pairsB01, pairsB23, _MM_SHUFFLE (2, 0, 2, 0));
        const __m128 b1 = _mm_shuffle_ps (pairsB01, pairsB23, _MM_SHUFFLE (3, 1, 3, 1));

        const __m128 oneMinusFrac = _mm_sub_ps (one, frac);
        const __m128 fromA = _mm_add_ps (_mm_mul_ps (a0, oneMinusFrac), _mm_mul_ps (a1, frac));
        const __m128 fromB = _mm_add_ps (_mm_mul_ps (b0, oneMinusFrac), _mm_mul_ps (b1, frac));
        const __m128 sample = _mm_mul_ps (_mm_add_ps (_mm_mul_ps (fromA, _mm_sub_ps (one, frameFrac)), _mm_mul_ps (fromB, frameFrac)),
                                          _mm_load_ps (voiceEnabled + v));

        if (group == 0)
            firstSample = _mm_cvtss_f32 (sample);

        const __m128 level = _mm_max_ps (_mm_add_ps (_mm_loadu_ps (levelArray + v), _mm_set1_ps (levelModulation)), zero);
        const __m128 out = _mm_mul_ps (sample, level);

        if (stereo)
        {
            const __m128 pan = _mm_add_ps (_mm_loadu_ps (panArray + v),
                                           _mm_mul_ps (_mm_set1_ps (stereoModulation), _mm_load_ps (stereoSpread + 4 * group)));
            const __m128 twiceOut = _mm_add_ps (out, out); // 2 min (.., 0.5) out, exactly
            sumLeft = _mm_add_ps (sumLeft, _mm_mul_ps (_mm_min_ps (_mm_sub_ps (one, pan), half), twiceOut));
            sumRight = _mm_add_ps (sumRight, _mm_mul_ps (_mm_min_ps (pan, half), twiceOut));
        }
        else
        {
            sumLeft = _mm_add_ps (sumLeft, out);
            sumRight = _mm_add_ps (sumRight, out);
        }
    }

    left += sum4 (sumLeft);
    right += sum4 (sumRight);
    return firstSample;
}

//==============================================================================
// The same arithmetic on processors with AVX2, written once over a lane type: eight lanes
// (all voices of a half in one vector) or four (a half with at most four voices playing,
// where the other four lanes would only add zeros). Lane for lane it performs the
// four-lane path's operations in the same order (no fused multiply-adds), so every path
// gives the same samples.
#define VARDEX_AVX2 __attribute__ ((target ("avx2")))
#define VARDEX_AVX2_INLINE __attribute__ ((target ("avx2"), always_inline)) inline

namespace
{
    struct Lanes8
    {
        using V = __m256;
        using I = __m256i;
        static constexpr int count = 8;

        VARDEX_AVX2 static V set (float x) noexcept { return _mm256_set1_ps (x); }
        VARDEX_AVX2 static V zero() noexcept { return _mm256_setzero_ps(); }
        VARDEX_AVX2 static V load (const float* p) noexcept { return _mm256_loadu_ps (p); }
        VARDEX_AVX2 static void store (float* p, V x) noexcept { _mm256_storeu_ps (p, x); }
        VARDEX_AVX2 static V add (V a, V b) noexcept { return _mm256_add_ps (a, b); }
        VARDEX_AVX2 static V sub (V a, V b) noexcept { return _mm256_sub_ps (a, b); }
        VARDEX_AVX2 static V mul (V a, V b) noexcept { return _mm256_mul_ps (a, b); }
        VARDEX_AVX2 static V min (V a, V b) noexcept { return _mm256_min_ps (a, b); }
        VARDEX_AVX2 static V max (V a, V b) noexcept { return _mm256_max_ps (a, b); }
        VARDEX_AVX2 static V bitAnd (V a, V b) noexcept { return _mm256_and_ps (a, b); }
        VARDEX_AVX2 static V select (V mask, V ifSet, V ifClear) noexcept { return _mm256_blendv_ps (ifClear, ifSet, mask); }
        VARDEX_AVX2 static V greater (V a, V b) noexcept { return _mm256_cmp_ps (a, b, _CMP_GT_OQ); }
        VARDEX_AVX2 static V greaterOrEqual (V a, V b) noexcept { return _mm256_cmp_ps (a, b, _CMP_GE_OQ); }
        VARDEX_AVX2 static I toInt (V x) noexcept { return _mm256_cvttps_epi32 (x); }
        VARDEX_AVX2 static I addInt (I a, I b) noexcept { return _mm256_add_epi32 (a, b); }
        VARDEX_AVX2 static V toFloat (I x) noexcept { return _mm256_cvtepi32_ps (x); }
        VARDEX_AVX2 static V powerOfTwo (I biasedExponent) noexcept { return _mm256_castsi256_ps (_mm256_slli_epi32 (biasedExponent, 23)); }
        VARDEX_AVX2 static void storeInt (int* p, I x) noexcept { _mm256_store_si256 ((__m256i*) p, x); }
        VARDEX_AVX2 static bool same (I a, I b) noexcept { return _mm256_movemask_epi8 (_mm256_cmpeq_epi32 (a, b)) == -1; }
        VARDEX_AVX2 static float lane0 (V x) noexcept { return _mm256_cvtss_f32 (x); }
        VARDEX_AVX2 static bool anyNonZero (V x) noexcept { return _mm256_movemask_ps (_mm256_cmp_ps (x, zero(), _CMP_NEQ_UQ)) != 0; }

        /** Each lane's two neighbouring samples: one 64-bit load per lane, then the pairs split
            into first and second samples (far fewer instructions than scalar inserts). */
        VARDEX_AVX2 static void loadPairs (const float* const* p, V& firsts, V& seconds) noexcept
        {
            const __m256 lanes0145 = _mm256_insertf128_ps (_mm256_castps128_ps256 (::loadPairs (p[0], p[1])), ::loadPairs (p[4], p[5]), 1);
            const __m256 lanes2367 = _mm256_insertf128_ps (_mm256_castps128_ps256 (::loadPairs (p[2], p[3])), ::loadPairs (p[6], p[7]), 1);
            firsts = _mm256_shuffle_ps (lanes0145, lanes2367, _MM_SHUFFLE (2, 0, 2, 0));
            seconds = _mm256_shuffle_ps (lanes0145, lanes2367, _MM_SHUFFLE (3, 1, 3, 1));
        }

        /** loadPairs from one frame at each lane's index. */
        VARDEX_AVX2 static void loadPairsAt (const float* frame, const int* indices, V& firsts, V& seconds) noexcept
        {
            // The indices are read back from where they were stored: the loads have ports to
            // spare, while taking each lane out of the vector register (what the compiler
            // would do otherwise) occupies the vector units the arithmetic needs.
            const volatile int* n = indices;
            const __m256 lanes0145 = _mm256_insertf128_ps (_mm256_castps128_ps256 (::loadPairs (frame + n[0], frame + n[1])),
                                                           ::loadPairs (frame + n[4], frame + n[5]), 1);
            const __m256 lanes2367 = _mm256_insertf128_ps (_mm256_castps128_ps256 (::loadPairs (frame + n[2], frame + n[3])),
                                                           ::loadPairs (frame + n[6], frame + n[7]), 1);
            firsts = _mm256_shuffle_ps (lanes0145, lanes2367, _MM_SHUFFLE (2, 0, 2, 0));
            seconds = _mm256_shuffle_ps (lanes0145, lanes2367, _MM_SHUFFLE (3, 1, 3, 1));
        }

        /** Sum of the lanes: voices k and k + 4 first, then the four sums pairwise. */
        VARDEX_AVX2 static __m128 pairUp (const float* lanes) noexcept { return _mm_add_ps (_mm_load_ps (lanes), _mm_load_ps (lanes + 4)); }
        VARDEX_AVX2 static float sum (V x) noexcept { return sum4 (_mm_add_ps (_mm256_castps256_ps128 (x), _mm256_extractf128_ps (x, 1))); }
    };

    struct Lanes4
    {
        using V = __m128;
        using I = __m128i;
        static constexpr int count = 4;

        VARDEX_AVX2 static V set (float x) noexcept { return _mm_set1_ps (x); }
        VARDEX_AVX2 static V zero() noexcept { return _mm_setzero_ps(); }
        VARDEX_AVX2 static V load (const float* p) noexcept { return _mm_loadu_ps (p); }
        VARDEX_AVX2 static void store (float* p, V x) noexcept { _mm_storeu_ps (p, x); }
        VARDEX_AVX2 static V add (V a, V b) noexcept { return _mm_add_ps (a, b); }
        VARDEX_AVX2 static V sub (V a, V b) noexcept { return _mm_sub_ps (a, b); }
        VARDEX_AVX2 static V mul (V a, V b) noexcept { return _mm_mul_ps (a, b); }
        VARDEX_AVX2 static V min (V a, V b) noexcept { return _mm_min_ps (a, b); }
        VARDEX_AVX2 static V max (V a, V b) noexcept { return _mm_max_ps (a, b); }
        VARDEX_AVX2 static V bitAnd (V a, V b) noexcept { return _mm_and_ps (a, b); }
        VARDEX_AVX2 static V select (V mask, V ifSet, V ifClear) noexcept { return _mm_blendv_ps (ifClear, ifSet, mask); }
        VARDEX_AVX2 static V greater (V a, V b) noexcept { return _mm_cmpgt_ps (a, b); }
        VARDEX_AVX2 static V greaterOrEqual (V a, V b) noexcept { return _mm_cmpge_ps (a, b); }
        VARDEX_AVX2 static I toInt (V x) noexcept { return _mm_cvttps_epi32 (x); }
        VARDEX_AVX2 static I addInt (I a, I b) noexcept { return _mm_add_epi32 (a, b); }
        VARDEX_AVX2 static V toFloat (I x) noexcept { return _mm_cvtepi32_ps (x); }
        VARDEX_AVX2 static V powerOfTwo (I biasedExponent) noexcept { return _mm_castsi128_ps (_mm_slli_epi32 (biasedExponent, 23)); }
        VARDEX_AVX2 static void storeInt (int* p, I x) noexcept { _mm_store_si128 ((__m128i*) p, x); }
        VARDEX_AVX2 static bool same (I a, I b) noexcept { return _mm_movemask_epi8 (_mm_cmpeq_epi32 (a, b)) == 0xffff; }
        VARDEX_AVX2 static float lane0 (V x) noexcept { return _mm_cvtss_f32 (x); }
        VARDEX_AVX2 static bool anyNonZero (V x) noexcept { return _mm_movemask_ps (_mm_cmpneq_ps (x, zero())) != 0; }

        VARDEX_AVX2 static void loadPairs (const float* const* p, V& firsts, V& seconds) noexcept
        {
            const __m128 lanes01 = ::loadPairs (p[0], p[1]), lanes23 = ::loadPairs (p[2], p[3]);
            firsts = _mm_shuffle_ps (lanes01, lanes23, _MM_SHUFFLE (2, 0, 2, 0));
            seconds = _mm_shuffle_ps (lanes01, lanes23, _MM_SHUFFLE (3, 1, 3, 1));
        }

        VARDEX_AVX2 static void loadPairsAt (const float* frame, const int* n, V& firsts, V& seconds) noexcept
        {
            const __m128 lanes01 = ::loadPairs (frame + n[0], frame + n[1]), lanes23 = ::loadPairs (frame + n[2], frame + n[3]);
            firsts = _mm_shuffle_ps (lanes01, lanes23, _MM_SHUFFLE (2, 0, 2, 0));
            seconds = _mm_shuffle_ps (lanes01, lanes23, _MM_SHUFFLE (3, 1, 3, 1));
        }

        VARDEX_AVX2 static __m128 pairUp (const float* lanes) noexcept { return _mm_load_ps (lanes); }
        VARDEX_AVX2 static float sum (V x) noexcept { return sum4 (x); }
    };

    template <typename L>
    VARDEX_AVX2 inline typename L::V clampLanes (typename L::V x, typename L::V low, typename L::V high) noexcept
    {
        return L::min (L::max (x, low), high);
    }

    template <typename L>
    VARDEX_AVX2 inline typename L::V truncateLanes (typename L::V x) noexcept
    {
        return L::toFloat (L::toInt (x));
    }

    /** fastNoteToFrequency over the lanes. */
    template <typename L>
    VARDEX_AVX2 inline typename L::V noteToFrequency (typename L::V notes) noexcept
    {
        using V = typename L::V;
        V y = L::add (L::mul (L::sub (notes, L::set (69.0f)), L::set (0.083333336f)), L::set (127.0f));
        y = L::min (L::max (y, L::set (1.0f)), L::set (200.0f));
        const auto k = L::toInt (L::sub (y, L::set (0.5f)));
        const V r = L::sub (y, L::toFloat (k));
        V p = L::set (0.000217193f);
        p = L::add (L::mul (p, r), L::set (0.001243999f));
        p = L::add (L::mul (p, r), L::set (0.009678109f));
        p = L::add (L::mul (p, r), L::set (0.055484165f));
        p = L::add (L::mul (p, r), L::set (0.2402295f));
        p = L::add (L::mul (p, r), L::set (0.69314706f));
        p = L::add (L::mul (p, r), L::set (1.0f));
        return L::mul (L::mul (p, L::powerOfTwo (k)), L::set (440.0f));
    }

    /** What stays the same for the lanes of a half over a block. */
    template <typename L>
    struct Half
    {
        using V = typename L::V;
        V noteOffset, detune, wavePosition, level, pan, enabled;
        V lastFrame, tableStride, maxIndex, cycleLength;
        float* const* frames;
        bool stereo;
    };

    template <typename L>
    VARDEX_AVX2 inline Half<L> makeHalf (const float* noteOffset, const float* detune, const float* wavePosition,
                                         const float* level, const float* pan, const float* enabled,
                                         float lastFrame, float tableStride, int tableLength,
                                         float* const* frames, bool stereo) noexcept
    {
        return { L::load (noteOffset), L::load (detune), L::load (wavePosition), L::load (level), L::load (pan), L::load (enabled),
                 L::set (lastFrame), L::set (tableStride), L::set (47.0f * tableStride + (float) (tableLength - 1)),
                 L::set ((float) (tableLength - 1)), frames, stereo };
    }

    /** The lanes' increments: the note plus each lane's offset and detune, plus the detune
        modulation spread over the lanes. */
    template <typename L>
    VARDEX_AVX2 inline typename L::V incrementsFor (float baseNote, typename L::V noteOffset, typename L::V detune,
                                                    float detuneModulation, typename L::V spread) noexcept
    {
        const auto note = L::add (L::add (L::add (L::set (baseNote), noteOffset), detune), L::mul (L::set (detuneModulation), spread));
        return noteToFrequency<L> (note);
    }

    template <typename L>
    VARDEX_AVX2 inline typename L::V computeIncrements (const Half<L>& h, float baseNote, float detuneModulation) noexcept
    {
        return incrementsFor<L> (baseNote, h.noteOffset, h.detune, detuneModulation, L::load (detuneSpread));
    }

    /** The running phases one sample on; a step stays below a whole cycle. */
    template <typename L>
    VARDEX_AVX2 inline typename L::V phaseStep (typename L::V increments, typename L::V inverseSampleRate) noexcept
    {
        return L::min (L::mul (increments, inverseSampleRate), L::set (0.99999994f));
    }

    template <typename L>
    VARDEX_AVX2 inline typename L::V advanceBy (typename L::V phase, typename L::V step) noexcept
    {
        // Subtracting 1 or nothing, chosen after both are computed: a shorter chain from one
        // sample's phase to the next than masking the 1 before subtracting it.
        const auto one = L::set (1.0f);
        phase = L::add (phase, step);
        return L::select (L::greater (phase, one), L::sub (phase, one), phase);
    }

    template <typename L>
    VARDEX_AVX2 inline typename L::V advance (typename L::V phase, typename L::V increments, typename L::V inverseSampleRate) noexcept
    {
        return advanceBy<L> (phase, phaseStep<L> (increments, inverseSampleRate));
    }

    /** Where each lane's band-limited table starts: it follows the note and the lane's
        offset; the detune does not take part. */
    template <typename L>
    VARDEX_AVX2 inline typename L::V tableStart (const Half<L>& h, float baseNote) noexcept
    {
        const auto note = L::sub (L::add (L::set (baseNote), h.noteOffset), L::set (24.0f));
        const auto table = truncateLanes<L> (L::mul (L::set (0.5f), clampLanes<L> (note, L::zero(), L::set (95.0f))));
        return L::mul (h.tableStride, table);
    }

    /** The two frames each lane morphs between. */
    template <typename L>
    struct FramePair
    {
        const float* first[8];
        const float* second[8];
        typename L::I firstIndex, secondIndex;
        typename L::V fraction;
    };

    /** Chooses the frames for a frame-position modulation. With refetchAlways false the
        storage pointers are looked up again only when a lane moved to another frame. */
    template <typename L>
    VARDEX_AVX2 inline void selectFrames (const Half<L>& h, float wavePositionModulation, FramePair<L>& pair, bool refetchAlways) noexcept
    {
        const auto framePosition = clampLanes<L> (L::add (L::mul (h.wavePosition, h.lastFrame), L::set (wavePositionModulation)),
                                                  L::zero(), h.lastFrame);
        const auto frame0 = truncateLanes<L> (framePosition);
        const auto frame1 = L::min (L::add (frame0, L::set (1.0f)), h.lastFrame);
        pair.fraction = L::sub (framePosition, frame0);

        const auto firstIndex = L::toInt (frame0);
        const auto secondIndex = L::toInt (frame1);
        if (refetchAlways || ! L::same (firstIndex, pair.firstIndex) || ! L::same (secondIndex, pair.secondIndex))
        {
            pair.firstIndex = firstIndex;
            pair.secondIndex = secondIndex;
            alignas (32) int f0[8], f1[8];
            L::storeInt (f0, firstIndex);
            L::storeInt (f1, secondIndex);
            for (int lane = 0; lane < L::count; ++lane)
            {
                pair.first[lane] = h.frames[f0[lane]];
                pair.second[lane] = h.frames[f1[lane]];
            }
        }
    }

    /** Where each lane reads at the given running phases: the index of the first of its two
        neighbouring samples (from the table start of its frame) and the fraction between them. */
    template <typename L>
    VARDEX_AVX2 inline void readPositions (const Half<L>& h, typename L::V tableStartIndex, typename L::V phase, float phaseOffset,
                                           int* indices, typename L::V& frac) noexcept
    {
        using V = typename L::V;
        const V one = L::set (1.0f);
        V readPhase = L::add (phase, L::set (juce::jlimit (-4.0f, 4.0f, phaseOffset)));
        readPhase = L::sub (readPhase, L::bitAnd (L::greaterOrEqual (readPhase, one), one));
        const V position = L::mul (readPhase, h.cycleLength);
        const V truncated = truncateLanes<L> (position);
        const V sampleIndex = L::sub (truncated, L::bitAnd (L::greater (truncated, position), one));
        frac = L::sub (position, sampleIndex);
        const V index = clampLanes<L> (L::add (tableStartIndex, sampleIndex), L::zero(), h.maxIndex);
        L::storeInt (indices, L::toInt (index));
    }

    /** readPositions for a phase offset in 0..1: the read phase, wrapped once, stays within
        the cycle, so the position is never negative (truncating is the floor) and the index
        never leaves the lane's table (the clamp changes nothing). The same indices and
        fractions, with fewer steps. */
    template <typename L>
    VARDEX_AVX2 inline void readPositionsInCycle (const Half<L>& h, typename L::I tableStartIndex, typename L::V phase, float phaseOffset,
                                                  int* indices, typename L::V& frac) noexcept
    {
        using V = typename L::V;
        const V one = L::set (1.0f);
        V readPhase = L::add (phase, L::set (phaseOffset));
        readPhase = L::select (L::greaterOrEqual (readPhase, one), L::sub (readPhase, one), readPhase);
        const V position = L::mul (readPhase, h.cycleLength);
        const auto whole = L::toInt (position);
        frac = L::sub (position, L::toFloat (whole));
        L::storeInt (indices, L::addInt (whole, tableStartIndex));
    }

    /** Whether every value is zero (of either sign). */
    VARDEX_AVX2 inline bool allZero (const float* values, int count) noexcept
    {
        const __m256 zero = _mm256_setzero_ps();
        int k = 0;
        for (; k + 8 <= count; k += 8)
            if (_mm256_movemask_ps (_mm256_cmp_ps (_mm256_loadu_ps (values + k), zero, _CMP_NEQ_UQ)) != 0)
                return false;
        for (; k < count; ++k)
            if (values[k] != 0.0f)
                return false;
        return true;
    }

    /** Whether every value lies in 0..1 (1 excluded). */
    VARDEX_AVX2 inline bool withinUnit (const float* values, int count) noexcept
    {
        const __m256 zero = _mm256_setzero_ps(), one = _mm256_set1_ps (1.0f);
        int k = 0;
        for (; k + 8 <= count; k += 8)
        {
            const __m256 x = _mm256_loadu_ps (values + k);
            const __m256 inside = _mm256_and_ps (_mm256_cmp_ps (x, zero, _CMP_GE_OQ), _mm256_cmp_ps (x, one, _CMP_LT_OQ));
            if (_mm256_movemask_ps (inside) != 0xff)
                return false;
        }
        for (; k < count; ++k)
            if (! (values[k] >= 0.0f && values[k] < 1.0f))
                return false;
        return true;
    }

    /** The neighbouring samples interpolated. */
    template <typename L>
    VARDEX_AVX2 inline typename L::V interpolate (typename L::V first, typename L::V second, typename L::V frac) noexcept
    {
        return L::add (L::mul (first, L::sub (L::set (1.0f), frac)), L::mul (second, frac));
    }

    /** One sample of the lanes at the given running phases, before their level: the
        frames' neighbouring samples interpolated, then morphed, times the voice switch. */
    template <typename L>
    VARDEX_AVX2 inline typename L::V readFrames (const Half<L>& h, const FramePair<L>& frames, typename L::V tableStartIndex,
                                                 typename L::V phase, float phaseOffset) noexcept
    {
        using V = typename L::V;
        alignas (32) int n[8];
        V frac;
        readPositions (h, tableStartIndex, phase, phaseOffset, n, frac);
        const float* A[8];
        const float* B[8];
        for (int lane = 0; lane < L::count; ++lane)
        {
            A[lane] = frames.first[lane] + n[lane];
            B[lane] = frames.second[lane] + n[lane];
        }
        V a0, a1, b0, b1;
        L::loadPairs (A, a0, a1);
        L::loadPairs (B, b0, b1);

        const V fromA = interpolate<L> (a0, a1, frac);
        const V fromB = interpolate<L> (b0, b1, frac);
        return L::mul (interpolate<L> (fromA, fromB, frames.fraction), h.enabled);
    }

    /** readFrames where every lane reads the same pair of frames. Without a morph (every
        fraction between the frames 0, so the second frame's share is 0 and the first's
        exactly the sample) the second frame is not read; with every voice switched on the
        multiplication by 1 is left out. The samples equal readFrames'. */
    template <typename L, bool morph, bool allEnabled>
    VARDEX_AVX2 inline typename L::V readSharedFrames (const Half<L>& h, const float* firstFrame, const float* secondFrame,
                                                       typename L::V frameFraction, typename L::I tableStartIndex,
                                                       typename L::V phase, float phaseOffset) noexcept
    {
        using V = typename L::V;
        alignas (32) int n[8];
        V frac;
        readPositionsInCycle (h, tableStartIndex, phase, phaseOffset, n, frac);
        V a0, a1;
        L::loadPairsAt (firstFrame, n, a0, a1);
        V sample = interpolate<L> (a0, a1, frac);
        if constexpr (morph)
        {
            V b0, b1;
            L::loadPairsAt (secondFrame, n, b0, b1);
            sample = interpolate<L> (sample, interpolate<L> (b0, b1, frac), frameFraction);
        }
        else
        {
            juce::ignoreUnused (secondFrame, frameFraction);
        }
        return allEnabled ? sample : L::mul (sample, h.enabled);
    }

    /** Each lane's level and its left and right shares for one sample's modulation. */
    template <typename L>
    struct PanGains
    {
        typename L::V level, left, right;
    };

    template <typename L>
    VARDEX_AVX2 inline PanGains<L> panGains (const Half<L>& h, float levelModulation, float stereoModulation) noexcept
    {
        const auto half = L::set (0.5f);
        PanGains<L> g;
        g.level = L::max (L::add (h.level, L::set (levelModulation)), L::zero());
        const auto p = L::add (h.pan, L::mul (L::set (stereoModulation), L::load (stereoSpread)));
        g.left = L::min (L::sub (L::set (1.0f), p), half);
        g.right = L::min (p, half);
        return g;
    }

    /** Each lane's contribution to the left and right sums: its sample at its level, panned
        when more than one voice plays. */
    template <typename L>
    VARDEX_AVX2 inline void applyPan (const Half<L>& h, const PanGains<L>& g, typename L::V sample,
                                      typename L::V& left, typename L::V& right) noexcept
    {
        const auto out = L::mul (sample, g.level);
        left = right = out;

        if (h.stereo)
        {
            const auto twiceOut = L::add (out, out);
            left = L::mul (g.left, twiceOut);
            right = L::mul (g.right, twiceOut);
        }
    }

    template <typename L>
    VARDEX_AVX2 inline void pan (const Half<L>& h, typename L::V sample, float levelModulation, float stereoModulation,
                                 typename L::V& left, typename L::V& right) noexcept
    {
        applyPan (h, panGains (h, levelModulation, stereoModulation), sample, left, right);
    }

    /** Whether values[0..count) all equal values[0]. */
    VARDEX_AVX2 inline bool holdsStill (const float* values, int count) noexcept
    {
        const __m256 held = _mm256_set1_ps (values[0]);
        int k = 0;
        for (; k + 8 <= count; k += 8)
            if (_mm256_movemask_ps (_mm256_cmp_ps (_mm256_loadu_ps (values + k), held, _CMP_NEQ_UQ)) != 0)
                return false;
        for (; k < count; ++k)
            if (values[k] != values[0])
                return false;
        return true;
    }

    /** The per-chunk inputs of the table reads. */
    struct ReadChunk
    {
        const float (*phases)[8];
        const float* offsets;
        const float* levels;
        const float* stereo;
        float* first;
        float (*left)[8];
        float (*right)[8];
        int count;
        bool levelsHold, stereoHolds;
    };

    /** A chunk's table reads where note and frame position hold still and every lane reads
        the same pair of frames; with constantPan the level and stereo modulation hold still
        too, so the lanes' gains are taken once. */
    template <typename L, bool writeFirst, bool morph, bool allEnabled, bool constantPan>
    VARDEX_AVX2 void readSharedChunk (const Half<L>& h, const float* firstFrame, const float* secondFrame,
                                      typename L::V frameFraction, typename L::I tableStartIndex, const ReadChunk& c) noexcept
    {
        using V = typename L::V;
        const auto heldGains = panGains (h, c.levels[0], c.stereo[0]);
        for (int k = 0; k < c.count; ++k)
        {
            const V sample = readSharedFrames<L, morph, allEnabled> (h, firstFrame, secondFrame, frameFraction, tableStartIndex,
                                                                     L::load (c.phases[k]), c.offsets[k]);
            if (writeFirst)
                c.first[k] = L::lane0 (sample);

            V sumLeft, sumRight;
            applyPan (h, constantPan ? heldGains : panGains (h, c.levels[k], c.stereo[k]), sample, sumLeft, sumRight);
            L::store (c.left[k], sumLeft);
            L::store (c.right[k], sumRight);
        }
    }

    template <typename L, bool writeFirst, bool morph, bool allEnabled>
    VARDEX_AVX2 void readSharedChunk (const Half<L>& h, const float* firstFrame, const float* secondFrame,
                                      typename L::V frameFraction, typename L::I tableStartIndex, const ReadChunk& c) noexcept
    {
        if (c.levelsHold && c.stereoHolds)
            readSharedChunk<L, writeFirst, morph, allEnabled, true> (h, firstFrame, secondFrame, frameFraction, tableStartIndex, c);
        else
            readSharedChunk<L, writeFirst, morph, allEnabled, false> (h, firstFrame, secondFrame, frameFraction, tableStartIndex, c);
    }

    /** A chunk's table reads where the note holds still and every lane has the same frame
        position, so all lanes read one pair of frames, but the frame position modulation
        moves: the pair is chosen again wherever it moves. */
    template <typename L, bool writeFirst, bool allEnabled, bool constantPan>
    VARDEX_AVX2 void readMovingFramesChunk (const Half<L>& h, FramePair<L>& frames, float& framesFor, const float* positions,
                                            typename L::I tableStartIndex, const ReadChunk& c) noexcept
    {
        using V = typename L::V;
        const auto heldGains = panGains (h, c.levels[0], c.stereo[0]);
        for (int k = 0; k < c.count; ++k)
        {
            if (positions[k] != framesFor)
            {
                framesFor = positions[k];
                selectFrames (h, framesFor, frames, false);
            }

            const V sample = readSharedFrames<L, true, allEnabled> (h, frames.first[0], frames.second[0], frames.fraction,
                                                                    tableStartIndex, L::load (c.phases[k]), c.offsets[k]);
            if (writeFirst)
                c.first[k] = L::lane0 (sample);

            V sumLeft, sumRight;
            applyPan (h, constantPan ? heldGains : panGains (h, c.levels[k], c.stereo[k]), sample, sumLeft, sumRight);
            L::store (c.left[k], sumLeft);
            L::store (c.right[k], sumRight);
        }
    }

    template <typename L, bool writeFirst>
    VARDEX_AVX2 void readMovingFramesChunk (const Half<L>& h, FramePair<L>& frames, float& framesFor, const float* positions,
                                            typename L::I tableStartIndex, const ReadChunk& c, bool allEnabled) noexcept
    {
        const bool constantPan = c.levelsHold && c.stereoHolds;
        if (allEnabled && constantPan)
            readMovingFramesChunk<L, writeFirst, true, true> (h, frames, framesFor, positions, tableStartIndex, c);
        else if (allEnabled)
            readMovingFramesChunk<L, writeFirst, true, false> (h, frames, framesFor, positions, tableStartIndex, c);
        else if (constantPan)
            readMovingFramesChunk<L, writeFirst, false, true> (h, frames, framesFor, positions, tableStartIndex, c);
        else
            readMovingFramesChunk<L, writeFirst, false, false> (h, frames, framesFor, positions, tableStartIndex, c);
    }

    /** The lane sums of four samples (rows of stored lanes) at once, added to destination[0..3]. */
    template <typename L>
    VARDEX_AVX2 inline void addSums (const float (*lanes)[8], float* destination) noexcept
    {
        // Horizontal additions make each row's (lane 0 + lane 1) + (lane 2 + lane 3).
        const __m128 s0 = L::pairUp (lanes[0]), s1 = L::pairUp (lanes[1]), s2 = L::pairUp (lanes[2]), s3 = L::pairUp (lanes[3]);
        const __m128 sums = _mm_hadd_ps (_mm_hadd_ps (s0, s1), _mm_hadd_ps (s2, s3));
        _mm_storeu_ps (destination, _mm_add_ps (_mm_loadu_ps (destination), sums));
    }

    //==========================================================================
    // Spans where every input holds still (held notes without routed modulation, the usual
    // case): phases, table reads, panning and lane sums in one pass per sample, so nothing
    // but the read indices goes through memory. With two halves the voices are laid out
    // as x = voices 0-3 and 8-11, y = voices 4-7 and 12-15: one addition of x and y makes
    // each half's first lane-sum step (voice k plus voice k + 4) for both halves at once.
    // With one half x holds voices 0-7 in order. Lane for lane the arithmetic is the
    // chunked renderer's, so the samples are the same.

    /** Swaps between the halves' natural order [a | b] and the x/y layout (its own inverse). */
    VARDEX_AVX2 inline void swapQuarters (__m256 a, __m256 b, __m256& x, __m256& y) noexcept
    {
        x = _mm256_permute2f128_ps (a, b, 0x20);
        y = _mm256_permute2f128_ps (a, b, 0x31);
    }

    /** What stays the same over a held span for one vector of lanes. The table starts are
        kept as floats 2^23 above the index, whose bit patterns are then the index plus
        0x4b000000: adding a read position's whole part gives the index without a
        conversion, and the bias comes off the frame base instead. */
    struct HeldLanes
    {
        __m256 phase, step, start, fraction, level, gainLeft, gainRight;
        std::uintptr_t lowFirst, highFirst, lowSecond, highSecond;
    };

    /** The chunked renderer's chunk: its read path is chosen chunk by chunk from the span's start. */
    constexpr int renderChunk = 32;

    constexpr float indexBias = 8388608.0f;
    constexpr std::uintptr_t indexBiasBits = 0x4b000000u;

    inline std::uintptr_t biasedBase (const float* frame) noexcept
    {
        return reinterpret_cast<std::uintptr_t> (frame) - indexBiasBits * sizeof (float);
    }

    inline const float* at (std::uintptr_t base, std::uint32_t biasedIndex) noexcept
    {
        return reinterpret_cast<const float*> (base + (std::uintptr_t) biasedIndex * sizeof (float));
    }

    /** Each lane's two neighbouring samples, lanes 0-3 from one frame and 4-7 from another. */
    VARDEX_AVX2_INLINE void loadHeldPairs (std::uintptr_t low, std::uintptr_t high, const std::uint32_t* indices,
                                           __m256& firsts, __m256& seconds) noexcept
    {
        // Two indices a load: the loads are the busiest resource here, the integer units
        // have time to split the pairs.
        std::uint64_t n01, n23, n45, n67;
        std::memcpy (&n01, indices, 8);
        std::memcpy (&n23, indices + 2, 8);
        std::memcpy (&n45, indices + 4, 8);
        std::memcpy (&n67, indices + 6, 8);
        auto lowHalf = [] (std::uint64_t pair) { return (std::uint32_t) pair; };
        auto highHalf = [] (std::uint64_t pair) { return (std::uint32_t) (pair >> 32); };
        const __m256 lanes0145 = _mm256_insertf128_ps (_mm256_castps128_ps256 (::loadPairs (at (low, lowHalf (n01)), at (low, highHalf (n01)))),
                                                       ::loadPairs (at (high, lowHalf (n45)), at (high, highHalf (n45))), 1);
        const __m256 lanes2367 = _mm256_insertf128_ps (_mm256_castps128_ps256 (::loadPairs (at (low, lowHalf (n23)), at (low, highHalf (n23)))),
                                                       ::loadPairs (at (high, lowHalf (n67)), at (high, highHalf (n67))), 1);
        firsts = _mm256_shuffle_ps (lanes0145, lanes2367, _MM_SHUFFLE (2, 0, 2, 0));
        seconds = _mm256_shuffle_ps (lanes0145, lanes2367, _MM_SHUFFLE (3, 1, 3, 1));
    }

    /** The phase one step on and where the lanes read: the read phase (the phase plus the
        offset, wrapped once), split into the biased index (stored) and the fraction.
        Without an offset the read phase comes from the unwrapped phase directly: the phase
        starts within 0..1 and a step stays below 1, so the sum before the wrap lies in 0..2
        and is never -0, where adding a zero offset changes nothing. */
    template <bool withOffset>
    VARDEX_AVX2_INLINE __m256 heldPosition (HeldLanes& s, float offset, __m256 cycleLength, std::uint32_t* indices) noexcept
    {
        const __m256 one = _mm256_set1_ps (1.0f);
        const __m256 next = _mm256_add_ps (s.phase, s.step);
        const __m256 wrapped = _mm256_sub_ps (next, one);
        s.phase = _mm256_blendv_ps (next, wrapped, _mm256_cmp_ps (next, one, _CMP_GT_OQ));

        __m256 readPhase;
        if constexpr (withOffset)
        {
            readPhase = _mm256_add_ps (s.phase, _mm256_set1_ps (offset));
            readPhase = _mm256_blendv_ps (readPhase, _mm256_sub_ps (readPhase, one), _mm256_cmp_ps (readPhase, one, _CMP_GE_OQ));
        }
        else
        {
            juce::ignoreUnused (offset);
            readPhase = _mm256_blendv_ps (next, wrapped, _mm256_cmp_ps (next, one, _CMP_GE_OQ));
        }

        const __m256 position = _mm256_mul_ps (readPhase, cycleLength);
        const __m256 whole = _mm256_round_ps (position, _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC);
        _mm256_store_ps (reinterpret_cast<float*> (indices), _mm256_add_ps (whole, s.start));
        return _mm256_sub_ps (position, whole);
    }

    /** How the lanes choose their frames over a span: one frame, a fixed pair to morph
        between, or a pair chosen again every sample (a frame position modulation that moves
        while the lanes of each half share the position). */
    enum HeldFrames { oneFrame, fixedMorph, movingMorph };

    /** The lanes' sample at stored read positions: table reads, morph, level and pan. With
        moving frames the frames' bases (half A's and B's first frame, then their second)
        and the fraction between them come with the sample. */
    template <int frames, bool unitLevel>
    VARDEX_AVX2_INLINE __m256 heldRead (const HeldLanes& s, const std::uint32_t* indices, __m256 frac, const std::uintptr_t* bases,
                                        __m256 movingFraction, __m256& left, __m256& right) noexcept
    {
        const bool moving = frames == movingMorph;
        __m256 a0, a1;
        loadHeldPairs (moving ? bases[0] : s.lowFirst, moving ? bases[1] : s.highFirst, indices, a0, a1);
        __m256 sample = interpolate<Lanes8> (a0, a1, frac);
        if constexpr (frames != oneFrame)
        {
            __m256 b0, b1;
            loadHeldPairs (moving ? bases[2] : s.lowSecond, moving ? bases[3] : s.highSecond, indices, b0, b1);
            sample = interpolate<Lanes8> (sample, interpolate<Lanes8> (b0, b1, frac), moving ? movingFraction : s.fraction);
        }

        // The gains come doubled (see renderHeldSpan): the same products as gain * (out + out).
        const __m256 out = unitLevel ? sample : _mm256_mul_ps (sample, s.level);
        left = _mm256_mul_ps (s.gainLeft, out);
        right = _mm256_mul_ps (s.gainRight, out);
        return sample;
    }

    /** Each row's sum (its lanes 0 + 1, plus lanes 2 + 3) within each 128-bit half, four
        rows at once: horizontal additions pair the lanes in that order. */
    VARDEX_AVX2_INLINE __m256 sumRows (__m256 r0, __m256 r1, __m256 r2, __m256 r3) noexcept
    {
        return _mm256_hadd_ps (_mm256_hadd_ps (r0, r1), _mm256_hadd_ps (r2, r3));
    }

    /** Each half's first lane-sum step: [voice k + voice k + 4 of half A | of half B]
        with two halves, [of half A | unused] with one. */
    template <int halves>
    VARDEX_AVX2_INLINE __m256 pairUpHeld (__m256 x, __m256 y) noexcept
    {
        if constexpr (halves == 2)
            return _mm256_add_ps (x, y);
        juce::ignoreUnused (y);
        return _mm256_castps128_ps256 (_mm_add_ps (_mm256_castps256_ps128 (x), _mm256_extractf128_ps (x, 1)));
    }

    /** The lane sums (already paired up) of four samples added to destination[0..3]: half A's, then half B's. */
    template <int halves>
    VARDEX_AVX2_INLINE void addHeldSums (__m256 r0, __m256 r1, __m256 r2, __m256 r3, float* destination) noexcept
    {
        const __m256 sums = sumRows (r0, r1, r2, r3);
        __m128 d = _mm_add_ps (_mm_loadu_ps (destination), _mm256_castps256_ps128 (sums));
        if constexpr (halves == 2)
            d = _mm_add_ps (d, _mm256_extractf128_ps (sums, 1));
        _mm_storeu_ps (destination, d);
    }

    template <int halves>
    VARDEX_AVX2_INLINE void addHeldSum (__m256 r, float& destination) noexcept
    {
        destination += sum4 (_mm256_castps256_ps128 (r));
        if constexpr (halves == 2)
            destination += sum4 (_mm256_extractf128_ps (r, 1));
    }

    /** The read positions of a few samples, then the reads: the phase chain (one
        dependency from sample to sample) and the index round trip through memory run ahead
        of the table reads, which then find their indices and fractions long written. */
    constexpr int heldChunk = 16;

    struct HeldPositions
    {
        alignas (32) std::uint32_t indices[heldChunk][2][8];
        alignas (32) float fractions[heldChunk][2][8];
        alignas (32) float frameFractions[heldChunk][8];
        std::uintptr_t frameBases[heldChunk][4];
    };

    /** A moving frame position: where each lane of x (and so of y) lands in the table
        before the modulation is added, and the table's frames. */
    struct MovingFrames
    {
        __m256 scaledPosition, lastFrame;
        float* const* frames;
        int lastFrameIndex;
        const float* modulation;
    };

    /** A detune modulation that moves (an envelope on the detune): the increments are
        recomputed wherever it differs from the sample before, from the lanes' note offsets,
        detunes and modulation spreads in the x and y layout. */
    struct DetuneSweep
    {
        const float* modulation;
        float note, previous;
        __m256 inverseRate;
        __m256 noteOffset[2], detune[2], spread[2], increments[2];
    };

    VARDEX_AVX2_INLINE __m256 sweptIncrements (const DetuneSweep& d, int vector, float detuneModulation) noexcept
    {
        return incrementsFor<Lanes8> (d.note, d.noteOffset[vector], d.detune[vector], detuneModulation, d.spread[vector]);
    }

    template <int halves, bool withOffsets, int frames>
    VARDEX_AVX2_INLINE void heldPositions (HeldLanes& x, HeldLanes& y, const float* offsets, const MovingFrames& moving,
                                           DetuneSweep& sweep, __m256 cycleLength, int start, int count, HeldPositions& p) noexcept
    {
        for (int k = 0; k < count; ++k)
        {
            if (sweep.modulation != nullptr && sweep.modulation[start + k] != sweep.previous)
            {
                sweep.previous = sweep.modulation[start + k];
                sweep.increments[0] = sweptIncrements (sweep, 0, sweep.previous);
                x.step = phaseStep<Lanes8> (sweep.increments[0], sweep.inverseRate);
                if constexpr (halves == 2)
                {
                    sweep.increments[1] = sweptIncrements (sweep, 1, sweep.previous);
                    y.step = phaseStep<Lanes8> (sweep.increments[1], sweep.inverseRate);
                }
            }

            const float offset = withOffsets ? offsets[start + k] : 0.0f;
            _mm256_store_ps (p.fractions[k][0], heldPosition<withOffsets> (x, offset, cycleLength, p.indices[k][0]));
            if constexpr (halves == 2)
                _mm256_store_ps (p.fractions[k][1], heldPosition<withOffsets> (y, offset, cycleLength, p.indices[k][1]));

            if constexpr (frames == movingMorph)
            {
                // The frame choice of every lane, as for a held position; the lanes of a
                // half share it, so its first lane (0 for half A, 4 for half B) tells the frames.
                const __m256 framePosition = clampLanes<Lanes8> (_mm256_add_ps (moving.scaledPosition, _mm256_set1_ps (moving.modulation[start + k])),
                                                                 _mm256_setzero_ps(), moving.lastFrame);
                const __m256i frame = _mm256_cvttps_epi32 (framePosition);
                _mm256_store_ps (p.frameFractions[k], _mm256_sub_ps (framePosition, _mm256_cvtepi32_ps (frame)));
                const int a = _mm256_cvtsi256_si32 (frame);
                const int b = _mm_cvtsi128_si32 (_mm256_extracti128_si256 (frame, 1));
                p.frameBases[k][0] = biasedBase (moving.frames[a]);
                p.frameBases[k][1] = biasedBase (moving.frames[b]);
                p.frameBases[k][2] = biasedBase (moving.frames[std::min (a + 1, moving.lastFrameIndex)]);
                p.frameBases[k][3] = biasedBase (moving.frames[std::min (b + 1, moving.lastFrameIndex)]);
            }
        }
    }

    /** One sample of every lane from stored positions: the first voice's sample and the paired-up sums. */
    template <int halves, int frames, bool unitLevel>
    VARDEX_AVX2_INLINE void heldStep (const HeldLanes& x, const HeldLanes& y, const HeldPositions& p, int k, float& first,
                                      __m256& pairedLeft, __m256& pairedRight) noexcept
    {
        const __m256 movingFraction = frames == movingMorph ? _mm256_load_ps (p.frameFractions[k]) : _mm256_setzero_ps();
        __m256 xLeft, xRight, yLeft = _mm256_setzero_ps(), yRight = _mm256_setzero_ps();
        const __m256 xSample = heldRead<frames, unitLevel> (x, p.indices[k][0], _mm256_load_ps (p.fractions[k][0]), p.frameBases[k],
                                                            movingFraction, xLeft, xRight);
        if constexpr (halves == 2)
            heldRead<frames, unitLevel> (y, p.indices[k][1], _mm256_load_ps (p.fractions[k][1]), p.frameBases[k], movingFraction,
                                         yLeft, yRight);
        first = _mm256_cvtss_f32 (xSample);
        pairedLeft = pairUpHeld<halves> (xLeft, yLeft);
        pairedRight = pairUpHeld<halves> (xRight, yRight);
    }

    template <int halves, int frames, bool withOffsets, bool unitLevel>
    VARDEX_AVX2 void renderHeldSpan (HeldLanes& xLanes, HeldLanes& yLanes, const float* offsets, const MovingFrames& moving,
                                     DetuneSweep& sweep, float* left, float* right, float* first, int numSamples,
                                     float cycleLengthValue) noexcept
    {
        // Working copies: the outputs written through float pointers could alias the
        // caller's, which would keep the phases and constants in memory.
        HeldLanes x = xLanes, y = yLanes;
        // Each lane's output is gain * (out + out). Doubling is exact in either factor, so
        // (gain + gain) * out rounds the same product and saves an addition a lane and sample.
        for (auto* lanes : { &x, &y })
        {
            lanes->gainLeft = _mm256_add_ps (lanes->gainLeft, lanes->gainLeft);
            lanes->gainRight = _mm256_add_ps (lanes->gainRight, lanes->gainRight);
        }
        const __m256 cycleLength = _mm256_set1_ps (cycleLengthValue);
        constexpr auto step = heldStep<halves, frames, unitLevel>;
        HeldPositions p;

        for (int chunkStart = 0; chunkStart < numSamples; chunkStart += heldChunk)
        {
            const int count = std::min (heldChunk, numSamples - chunkStart);
            heldPositions<halves, withOffsets, frames> (x, y, offsets, moving, sweep, cycleLength, chunkStart, count, p);
            float* const chunkLeft = left + chunkStart;
            float* const chunkRight = right + chunkStart;
            float* const chunkFirst = first + chunkStart;

            int k = 0;
            for (; k + 4 <= count; k += 4)
            {
                __m256 l0, l1, l2, l3, r0, r1, r2, r3;
                step (x, y, p, k, chunkFirst[k], l0, r0);
                step (x, y, p, k + 1, chunkFirst[k + 1], l1, r1);
                step (x, y, p, k + 2, chunkFirst[k + 2], l2, r2);
                step (x, y, p, k + 3, chunkFirst[k + 3], l3, r3);
                addHeldSums<halves> (l0, l1, l2, l3, chunkLeft + k);
                addHeldSums<halves> (r0, r1, r2, r3, chunkRight + k);
            }
            for (; k < count; ++k)
            {
                __m256 l, r;
                step (x, y, p, k, chunkFirst[k], l, r);
                addHeldSum<halves> (l, chunkLeft[k]);
                addHeldSum<halves> (r, chunkRight[k]);
            }
        }
        xLanes.phase = x.phase;
        yLanes.phase = y.phase;
    }

    template <int halves, int frames>
    VARDEX_AVX2 void renderHeldSpan (HeldLanes& x, HeldLanes& y, const float* offsets, bool unitLevel, const MovingFrames& moving,
                                     DetuneSweep& sweep, float* left, float* right, float* first, int numSamples, float cycleLength) noexcept
    {
        if (offsets != nullptr && unitLevel)
            renderHeldSpan<halves, frames, true, true> (x, y, offsets, moving, sweep, left, right, first, numSamples, cycleLength);
        else if (offsets != nullptr)
            renderHeldSpan<halves, frames, true, false> (x, y, offsets, moving, sweep, left, right, first, numSamples, cycleLength);
        else if (unitLevel)
            renderHeldSpan<halves, frames, false, true> (x, y, offsets, moving, sweep, left, right, first, numSamples, cycleLength);
        else
            renderHeldSpan<halves, frames, false, false> (x, y, offsets, moving, sweep, left, right, first, numSamples, cycleLength);
    }

    template <int halves>
    VARDEX_AVX2 void renderHeldSpan (HeldLanes& x, HeldLanes& y, const float* offsets, bool unitLevel, HeldFrames frames,
                                     const MovingFrames& moving, DetuneSweep& sweep, float* left, float* right, float* first, int numSamples,
                                     float cycleLength) noexcept
    {
        if (frames == movingMorph)
            renderHeldSpan<halves, movingMorph> (x, y, offsets, unitLevel, moving, sweep, left, right, first, numSamples, cycleLength);
        else if (frames == fixedMorph)
            renderHeldSpan<halves, fixedMorph> (x, y, offsets, unitLevel, moving, sweep, left, right, first, numSamples, cycleLength);
        else
            renderHeldSpan<halves, oneFrame> (x, y, offsets, unitLevel, moving, sweep, left, right, first, numSamples, cycleLength);
    }

    bool cpuHasAvx2() noexcept
    {
        static const bool supported = __builtin_cpu_supports ("avx2");
        return supported;
    }
}

VARDEX_AVX2 float MultiWaveTableOscillator::renderHalfWide (int v, float& left, float& right) noexcept
{
    using L = Lanes8;
    const auto h = makeHalf<L> (noteOffsetArray + v, detuneArray + v, wavePositionArray + v, levelArray + v,
                                panArray + v, voiceEnabled + v, lastFrame, tableStride, tableLength,
                                framePointers.getRawDataPointer(), voiceCount >= 2);
    if (keepIncrements == 0)
        L::store (increments + v, computeIncrements (h, baseNote, detuneModulation));

    const auto phase = advance<L> (L::load (phases + v), L::load (increments + v), L::set (inverseSampleRate));
    L::store (phases + v, phase);

    FramePair<L> frames;
    selectFrames (h, wavePositionModulation, frames, true);
    const auto sample = readFrames (h, frames, tableStart (h, baseNote), phase, phaseOffset);
    L::V sumLeft, sumRight;
    pan (h, sample, levelModulation, stereoModulation, sumLeft, sumRight);
    left += L::sum (sumLeft);
    right += L::sum (sumRight);
    return L::lane0 (sample);
}

VARDEX_AVX2 bool MultiWaveTableOscillator::renderHeldBlock (const BlockInputs& in, float* left, float* right, float* first, int numSamples) noexcept
{
    // Five to eight voices in one half, thirteen to sixteen in two, where the chunked
    // renderer runs every half in eight lanes too (a half with at most four voices runs in
    // four lanes there, whose lane sums add differently). It multiplies a half's samples by
    // the voice switches (1 or 0) unless all are on, then by the levels; here the switches
    // are folded into the levels of the vector holding the switched-off lanes (y with two
    // halves), which gives the same products: a switch of 1 leaves both the sample and the
    // level as they are, one of 0 gives a zero of the same sign either way (or the same NaN).
    const int halves = voiceCount > 12 ? 2 : (voiceCount > 4 && voiceCount <= 8 ? 1 : 0);
    if (halves == 0)
        return false;

    auto holds = [numSamples] (const float* input) { return input == nullptr || holdsStill (input, numSamples); };
    if (! holdsStill (in.baseNote, numSamples)
        || ! holds (in.levelModulation) || ! holds (in.stereoModulation)
        || (in.phaseOffset != nullptr && ! withinUnit (in.phaseOffset, numSamples)))
        return false;

    // A frame position modulation that moves (an LFO sweeping the table) is followed sample
    // by sample, as the chunked renderer does in every chunk where it moves, while the lanes
    // of each half share their position: every chunk of the span must move.
    const bool positionMoves = ! holds (in.wavePositionModulation);
    if (positionMoves)
    {
        for (int chunkStart = 0; chunkStart < numSamples; chunkStart += renderChunk)
            if (holdsStill (in.wavePositionModulation + chunkStart, std::min (renderChunk, numSamples - chunkStart)))
                return false;
        for (int v = 0; v < 8 * halves; v += 8)
            if (! std::all_of (wavePositionArray + v, wavePositionArray + v + 8, [p = wavePositionArray[v]] (float q) { return q == p; }))
                return false;
    }

    const int lanes = 8 * halves;
    if (! std::all_of (phases, phases + lanes, [] (float p) { return p >= 0.0f && p <= 1.0f; }))
        return false;

    // The biased indices hold whole numbers exactly only below 2^23.
    if (48.0f * tableStride >= indexBias)
        return false;

    using L = Lanes8;
    const float note = in.baseNote[0];
    const float detune = valueAt (in.detuneModulation, 0);
    const float position = valueAt (in.wavePositionModulation, 0);
    const auto inverseRate = L::set (inverseSampleRate);

    // Per half, in the halves' natural lane order.
    __m256 phase[2], step[2], start[2], fraction[2], level[2], gainLeft[2], gainRight[2], scaledPosition[2], enabled[2];
    __m256 noteOffset[2] {}, detuneSetting[2] {}, spread[2] {}, increment[2] {};
    std::uintptr_t firstFrame[2] {}, secondFrame[2] {};
    bool morph[2] {};
    bool unitLevel = true;
    for (int half = 0; half < halves; ++half)
    {
        const int v = 8 * half;
        const auto h = makeHalf<L> (noteOffsetArray + v, detuneArray + v, wavePositionArray + v, levelArray + v,
                                    panArray + v, voiceEnabled + v, lastFrame, tableStride, tableLength,
                                    framePointers.getRawDataPointer(), true);
        FramePair<L> frames;
        selectFrames (h, position, frames, true);
        for (int lane = 1; lane < L::count && ! positionMoves; ++lane)
            if (frames.first[lane] != frames.first[0] || frames.second[lane] != frames.second[0])
                return false;
        scaledPosition[half] = L::mul (h.wavePosition, h.lastFrame);
        enabled[half] = h.enabled;

        firstFrame[half] = biasedBase (frames.first[0]);
        secondFrame[half] = biasedBase (frames.second[0]);
        fraction[half] = frames.fraction;
        morph[half] = L::anyNonZero (frames.fraction);
        start[half] = L::add (tableStart (h, note), L::set (indexBias));

        const auto gains = panGains (h, valueAt (in.levelModulation, 0), valueAt (in.stereoModulation, 0));
        level[half] = gains.level;
        gainLeft[half] = gains.left;
        gainRight[half] = gains.right;
        unitLevel = unitLevel && _mm256_movemask_ps (_mm256_cmp_ps (gains.level, L::set (1.0f), _CMP_NEQ_UQ)) == 0;

        increment[half] = computeIncrements (h, note, detune);
        step[half] = phaseStep<L> (increment[half], inverseRate);
        phase[half] = L::load (phases + v);
        noteOffset[half] = h.noteOffset;
        detuneSetting[half] = h.detune;
        spread[half] = L::load (detuneSpread);
    }

    // Switched-off voices go with the levels.
    unitLevel = unitLevel && (voiceCount == 8 || voiceCount == 16);

    // A half without a morph reads no second frame: both halves must agree. Moving frames
    // always morph.
    if (halves == 2 && morph[0] != morph[1] && ! positionMoves)
        return false;
    const HeldFrames frameChoice = positionMoves ? movingMorph : (morph[0] ? fixedMorph : oneFrame);
    MovingFrames moving { scaledPosition[0], L::set (lastFrame), framePointers.getRawDataPointer(), frameCount - 1,
                          in.wavePositionModulation };
    DetuneSweep sweep { holds (in.detuneModulation) ? nullptr : in.detuneModulation, note, detune, inverseRate,
                        { noteOffset[0], noteOffset[1] }, { detuneSetting[0], detuneSetting[1] }, { spread[0], spread[1] },
                        { increment[0], increment[1] } };

    const bool anyOffset = in.phaseOffset != nullptr && ! allZero (in.phaseOffset, numSamples);
    const float* offsets = anyOffset ? in.phaseOffset : nullptr;
    const float cycleLength = (float) (tableLength - 1);

    HeldLanes x, y;
    if (halves == 2)
    {
        swapQuarters (phase[0], phase[1], x.phase, y.phase);
        swapQuarters (step[0], step[1], x.step, y.step);
        swapQuarters (start[0], start[1], x.start, y.start);
        swapQuarters (fraction[0], fraction[1], x.fraction, y.fraction);
        swapQuarters (level[0], level[1], x.level, y.level);
        swapQuarters (gainLeft[0], gainLeft[1], x.gainLeft, y.gainLeft);
        swapQuarters (gainRight[0], gainRight[1], x.gainRight, y.gainRight);
        if (voiceCount < 16)
        {
            __m256 unusedX, yEnabled;
            swapQuarters (enabled[0], enabled[1], unusedX, yEnabled);
            y.level = _mm256_mul_ps (yEnabled, y.level);
        }
        x.lowFirst = y.lowFirst = firstFrame[0];
        x.highFirst = y.highFirst = firstFrame[1];
        x.lowSecond = y.lowSecond = secondFrame[0];
        x.highSecond = y.highSecond = secondFrame[1];

        __m256 unused;
        swapQuarters (scaledPosition[0], scaledPosition[1], moving.scaledPosition, unused);
        swapQuarters (noteOffset[0], noteOffset[1], sweep.noteOffset[0], sweep.noteOffset[1]);
        swapQuarters (detuneSetting[0], detuneSetting[1], sweep.detune[0], sweep.detune[1]);
        swapQuarters (spread[0], spread[1], sweep.spread[0], sweep.spread[1]);
        swapQuarters (increment[0], increment[1], sweep.increments[0], sweep.increments[1]);
        renderHeldSpan<2> (x, y, offsets, unitLevel, frameChoice, moving, sweep, left, right, first, numSamples, cycleLength);

        __m256 a, b;
        swapQuarters (x.phase, y.phase, a, b);
        L::store (phases, a);
        L::store (phases + 8, b);
        swapQuarters (sweep.increments[0], sweep.increments[1], a, b);
        L::store (increments, a);
        L::store (increments + 8, b);
    }
    else
    {
        const __m256 switchedLevel = voiceCount < 8 ? _mm256_mul_ps (enabled[0], level[0]) : level[0];
        x = { phase[0], step[0], start[0], fraction[0], switchedLevel, gainLeft[0], gainRight[0],
              firstFrame[0], firstFrame[0], secondFrame[0], secondFrame[0] };
        y = x;
        renderHeldSpan<1> (x, y, offsets, unitLevel, frameChoice, moving, sweep, left, right, first, numSamples, cycleLength);
        L::store (phases, x.phase);
        L::store (increments, sweep.increments[0]);
    }
    return true;
}

void MultiWaveTableOscillator::renderBlock (const BlockInputs& in, float* left, float* right, float* first, int numSamples) noexcept
{
    if (numSamples <= 0 || in.baseNote == nullptr)
        return;

    if (frameCount <= 0)
    {
        std::fill (first, first + numSamples, 0.0f);
    }
    else if (wideVectors)
    {
        // A half with at most four voices playing runs in four lanes: the other four would
        // only add zeros to the sums.
        if (! renderHeldBlock (in, left, right, first, numSamples))
        {
            renderHalfBlock<true> (0, in, left, right, first, numSamples);
            if (voiceCount > 8)
                renderHalfBlock<false> (8, in, left, right, first, numSamples);
        }
    }
    else
    {
        for (int n = 0; n < numSamples; ++n)
        {
            keepIncrements = (n != 0 && in.baseNote[n] == baseNote && valueAt (in.detuneModulation, n) == detuneModulation) ? 1 : 0;
            baseNote = in.baseNote[n];
            detuneModulation = valueAt (in.detuneModulation, n);
            stereoModulation = valueAt (in.stereoModulation, n);
            levelModulation = valueAt (in.levelModulation, n);
            phaseOffset = valueAt (in.phaseOffset, n);
            wavePositionModulation = valueAt (in.wavePositionModulation, n);
            first[n] = renderHalf (0, left[n], right[n]);
            if (voiceCount > 8)
                renderHalf (8, left[n], right[n]);
        }
        return;
    }

    const int last = numSamples - 1;
    baseNote = in.baseNote[last];
    detuneModulation = valueAt (in.detuneModulation, last);
    stereoModulation = valueAt (in.stereoModulation, last);
    levelModulation = valueAt (in.levelModulation, last);
    phaseOffset = valueAt (in.phaseOffset, last);
    wavePositionModulation = valueAt (in.wavePositionModulation, last);
}

template <bool writeFirst>
void MultiWaveTableOscillator::renderHalfBlock (int v, const BlockInputs& in, float* left, float* right, float* first,
                                                int numSamples) noexcept
{
    if (voiceCount - v <= 4)
        renderLanesBlock<Lanes4, writeFirst> (v, in, left, right, first, numSamples);
    else
        renderLanesBlock<Lanes8, writeFirst> (v, in, left, right, first, numSamples);
}

// A half over a span in passes per chunk: first the running phases, whose only dependency
// from sample to sample is the phase itself; then the table reads, independent from sample
// to sample so the processor overlaps many of them (the table start and the frame choice
// are kept while note and frame position hold still); then the lane sums, four samples at
// a time.
template <typename L, bool writeFirst>
VARDEX_AVX2 void MultiWaveTableOscillator::renderLanesBlock (int v, const BlockInputs& in, float* left, float* right, float* first,
                                                             int numSamples) noexcept
{
    using V = typename L::V;
    constexpr int chunkSize = renderChunk;
    alignas (32) float chunkPhases[chunkSize][8];
    alignas (32) float chunkLeft[chunkSize][8];
    alignas (32) float chunkRight[chunkSize][8];
    const float zeros[chunkSize] {};

    const auto h = makeHalf<L> (noteOffsetArray + v, detuneArray + v, wavePositionArray + v, levelArray + v,
                                panArray + v, voiceEnabled + v, lastFrame, tableStride, tableLength,
                                framePointers.getRawDataPointer(), voiceCount >= 2);
    // The phases of all eight lanes run on, silent voices' too, so a voice that is switched
    // on later starts where it would have been.
    using All = Lanes8;
    const auto all = makeHalf<All> (noteOffsetArray + v, detuneArray + v, wavePositionArray + v, levelArray + v,
                                    panArray + v, voiceEnabled + v, lastFrame, tableStride, tableLength,
                                    framePointers.getRawDataPointer(), voiceCount >= 2);
    const auto inverseRate = All::set (inverseSampleRate);
    auto phase = All::load (phases + v);
    auto inc = All::load (increments + v);
    auto step = phaseStep<All> (inc, inverseRate);
    float previousNote = 0.0f, previousDetune = 0.0f;

    const bool allEnabled = std::all_of (voiceEnabled + v, voiceEnabled + v + L::count, [] (float e) { return e == 1.0f; });
    const bool positionsShared = std::all_of (wavePositionArray + v, wavePositionArray + v + L::count,
                                              [first = wavePositionArray[v]] (float p) { return p == first; });
    auto sharesFrames = [] (const FramePair<L>& pair)
    {
        for (int lane = 1; lane < L::count; ++lane)
            if (pair.first[lane] != pair.first[0] || pair.second[lane] != pair.second[0])
                return false;
        return true;
    };

    FramePair<L> frames;
    float framesFor = valueAt (in.wavePositionModulation, 0);
    selectFrames (h, framesFor, frames, true);
    float tableFor = in.baseNote[0];
    V tableStartIndex = tableStart (h, tableFor);

    for (int chunkStart = 0; chunkStart < numSamples; chunkStart += chunkSize)
    {
        const int count = std::min (chunkSize, numSamples - chunkStart);
        auto chunkOf = [chunkStart, &zeros] (const float* values) { return values != nullptr ? values + chunkStart : zeros; };
        const float* notes = in.baseNote + chunkStart;
        const float* detunes = chunkOf (in.detuneModulation);
        const float* offsets = chunkOf (in.phaseOffset);
        const float* positions = chunkOf (in.wavePositionModulation);
        const float* levels = chunkOf (in.levelModulation);
        const float* stereo = chunkOf (in.stereoModulation);

        for (int k = 0; k < count; ++k)
        {
            if ((chunkStart == 0 && k == 0) || notes[k] != previousNote || detunes[k] != previousDetune)
            {
                inc = computeIncrements (all, notes[k], detunes[k]);
                step = phaseStep<All> (inc, inverseRate);
            }
            previousNote = notes[k];
            previousDetune = detunes[k];
            phase = advanceBy<All> (phase, step);
            All::store (chunkPhases[k], phase);
        }

        if (notes[0] != tableFor)
        {
            tableFor = notes[0];
            tableStartIndex = tableStart (h, tableFor);
        }
        if (positions[0] != framesFor)
        {
            framesFor = positions[0];
            selectFrames (h, framesFor, frames, false);
        }

        auto holds = [count] (const float* input, const float* chunk) { return input == nullptr || holdsStill (chunk, count); };
        if (holdsStill (notes, count) && holds (in.wavePositionModulation, positions) && sharesFrames (frames)
            && (in.phaseOffset == nullptr || withinUnit (offsets, count)))
        {
            // The usual case: one pair of frames for the whole chunk, often without a morph,
            // read within the cycle.
            const ReadChunk c { chunkPhases, offsets, levels, stereo, first + chunkStart, chunkLeft, chunkRight, count,
                                holds (in.levelModulation, levels), holds (in.stereoModulation, stereo) };
            const bool morph = L::anyNonZero (frames.fraction);
            const float* a = frames.first[0];
            const float* b = frames.second[0];
            if (morph && allEnabled)
                readSharedChunk<L, writeFirst, true, true> (h, a, b, frames.fraction, L::toInt (tableStartIndex), c);
            else if (morph)
                readSharedChunk<L, writeFirst, true, false> (h, a, b, frames.fraction, L::toInt (tableStartIndex), c);
            else if (allEnabled)
                readSharedChunk<L, writeFirst, false, true> (h, a, b, frames.fraction, L::toInt (tableStartIndex), c);
            else
                readSharedChunk<L, writeFirst, false, false> (h, a, b, frames.fraction, L::toInt (tableStartIndex), c);
        }
        else if (positionsShared && holdsStill (notes, count) && (in.phaseOffset == nullptr || withinUnit (offsets, count)))
        {
            // A modulated frame position (an LFO sweeping the table) with the lanes in step.
            const ReadChunk c { chunkPhases, offsets, levels, stereo, first + chunkStart, chunkLeft, chunkRight, count,
                                holds (in.levelModulation, levels), holds (in.stereoModulation, stereo) };
            readMovingFramesChunk<L, writeFirst> (h, frames, framesFor, positions, L::toInt (tableStartIndex), c, allEnabled);
        }
        else
        {
            for (int k = 0; k < count; ++k)
            {
                if (notes[k] != tableFor)
                {
                    tableFor = notes[k];
                    tableStartIndex = tableStart (h, tableFor);
                }
                if (positions[k] != framesFor)
                {
                    framesFor = positions[k];
                    selectFrames (h, framesFor, frames, false);
                }

                const V sample = readFrames (h, frames, tableStartIndex, L::load (chunkPhases[k]), offsets[k]);
                if (writeFirst)
                    first[chunkStart + k] = L::lane0 (sample);

                V sumLeft, sumRight;
                pan (h, sample, levels[k], stereo[k], sumLeft, sumRight);
                L::store (chunkLeft[k], sumLeft);
                L::store (chunkRight[k], sumRight);
            }
        }

        int k = 0;
        for (; k + 4 <= count; k += 4)
        {
            addSums<L> (chunkLeft + k, left + chunkStart + k);
            addSums<L> (chunkRight + k, right + chunkStart + k);
        }
        for (; k < count; ++k)
        {
            left[chunkStart + k] += L::sum (L::load (chunkLeft[k]));
            right[chunkStart + k] += L::sum (L::load (chunkRight[k]));
        }
    }

    All::store (phases + v, phase);
    All::store (increments + v, inc);
}

void MultiWaveTableOscillator::setWideVectorsEnabled (bool shouldUseWideVectors) noexcept
{
    wideVectors = shouldUseWideVectors && cpuHasAvx2();
}
