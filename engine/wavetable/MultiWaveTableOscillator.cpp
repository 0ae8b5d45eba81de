#include "engine/wavetable/MultiWaveTableOscillator.h"
#include "engine/wavetable/FastNoteToFrequency.h"
#include <immintrin.h>

using namespace vardexsimd;

namespace
{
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
// The same arithmetic over all eight voices of a half in one eight-lane vector, for
// processors with AVX2. Lane for lane it performs the four-lane path's operations in the
// same order (no fused multiply-adds), so both paths give identical samples.
#define VARDEX_AVX2 __attribute__ ((target ("avx2")))

namespace
{
    VARDEX_AVX2 inline __m256 noteToFrequency8 (__m256 notes) noexcept
    {
        __m256 y = _mm256_add_ps (_mm256_mul_ps (_mm256_sub_ps (notes, _mm256_set1_ps (69.0f)), _mm256_set1_ps (0.083333336f)),
                                  _mm256_set1_ps (127.0f));
        y = _mm256_min_ps (_mm256_max_ps (y, _mm256_set1_ps (1.0f)), _mm256_set1_ps (200.0f));
        const __m256i k = _mm256_cvttps_epi32 (_mm256_sub_ps (y, _mm256_set1_ps (0.5f)));
        const __m256 r = _mm256_sub_ps (y, _mm256_cvtepi32_ps (k));
        __m256 p = _mm256_set1_ps (0.000217193f);
        p = _mm256_add_ps (_mm256_mul_ps (p, r), _mm256_set1_ps (0.001243999f));
        p = _mm256_add_ps (_mm256_mul_ps (p, r), _mm256_set1_ps (0.009678109f));
        p = _mm256_add_ps (_mm256_mul_ps (p, r), _mm256_set1_ps (0.055484165f));
        p = _mm256_add_ps (_mm256_mul_ps (p, r), _mm256_set1_ps (0.2402295f));
        p = _mm256_add_ps (_mm256_mul_ps (p, r), _mm256_set1_ps (0.69314706f));
        p = _mm256_add_ps (_mm256_mul_ps (p, r), _mm256_set1_ps (1.0f));
        const __m256 powerOfTwo = _mm256_castsi256_ps (_mm256_slli_epi32 (k, 23));
        return _mm256_mul_ps (_mm256_mul_ps (p, powerOfTwo), _mm256_set1_ps (440.0f));
    }

    VARDEX_AVX2 inline __m256 clamp8 (__m256 x, __m256 low, __m256 high) noexcept
    {
        return _mm256_min_ps (_mm256_max_ps (x, low), high);
    }

    VARDEX_AVX2 inline __m256 truncate8 (__m256 x) noexcept
    {
        return _mm256_cvtepi32_ps (_mm256_cvttps_epi32 (x));
    }

    VARDEX_AVX2 inline void deinterleavePairs8 (const float* const* p, __m256& firsts, __m256& seconds) noexcept
    {
        const __m256 lanes0145 = _mm256_insertf128_ps (_mm256_castps128_ps256 (loadPairs (p[0], p[1])), loadPairs (p[4], p[5]), 1);
        const __m256 lanes2367 = _mm256_insertf128_ps (_mm256_castps128_ps256 (loadPairs (p[2], p[3])), loadPairs (p[6], p[7]), 1);
        firsts = _mm256_shuffle_ps (lanes0145, lanes2367, _MM_SHUFFLE (2, 0, 2, 0));
        seconds = _mm256_shuffle_ps (lanes0145, lanes2367, _MM_SHUFFLE (3, 1, 3, 1));
    }

    bool cpuHasAvx2() noexcept
    {
        static const bool hasAvx2 = __builtin_cpu_supports ("avx2");
        return hasAvx2;
    }
}

VARDEX_AVX2 float MultiWaveTableOscillator::renderHalfWide (int v, float& left, float& right) noexcept
{
    const __m256 one = _mm256_set1_ps (1.0f), zero = _mm256_setzero_ps(), half = _mm256_set1_ps (0.5f);
    const __m256 base = _mm256_set1_ps (baseNote);
    const __m256 lastFrameV = _mm256_set1_ps (lastFrame);
    const __m256 noteOffset = _mm256_loadu_ps (noteOffsetArray + v);

    if (keepIncrements == 0)
    {
        const __m256 note = _mm256_add_ps (_mm256_add_ps (_mm256_add_ps (base, noteOffset), _mm256_loadu_ps (detuneArray + v)),
                                           _mm256_mul_ps (_mm256_set1_ps (detuneModulation), _mm256_load_ps (detuneSpread)));
        _mm256_storeu_ps (increments + v, noteToFrequency8 (note));
    }

    const __m256 step = _mm256_min_ps (_mm256_mul_ps (_mm256_loadu_ps (increments + v), _mm256_set1_ps (inverseSampleRate)),
                                       _mm256_set1_ps (0.99999994f));
    __m256 phase = _mm256_add_ps (_mm256_loadu_ps (phases + v), step);
    phase = _mm256_sub_ps (phase, _mm256_and_ps (_mm256_cmp_ps (phase, one, _CMP_GT_OQ), one));
    _mm256_storeu_ps (phases + v, phase);

    __m256 readPhase = _mm256_add_ps (phase, _mm256_set1_ps (juce::jlimit (-4.0f, 4.0f, phaseOffset)));
    readPhase = _mm256_sub_ps (readPhase, _mm256_and_ps (_mm256_cmp_ps (readPhase, one, _CMP_GE_OQ), one));
    const __m256 position = _mm256_mul_ps (readPhase, _mm256_set1_ps ((float) (tableLength - 1)));
    const __m256 truncated = truncate8 (position);
    const __m256 sampleIndex = _mm256_sub_ps (truncated, _mm256_and_ps (_mm256_cmp_ps (truncated, position, _CMP_GT_OQ), one));
    const __m256 frac = _mm256_sub_ps (position, sampleIndex);

    const __m256 table = truncate8 (_mm256_mul_ps (half, clamp8 (_mm256_sub_ps (_mm256_add_ps (base, noteOffset), _mm256_set1_ps (24.0f)),
                                                                 zero, _mm256_set1_ps (95.0f))));
    const __m256 index = clamp8 (_mm256_add_ps (_mm256_mul_ps (_mm256_set1_ps (tableStride), table), sampleIndex), zero,
                                 _mm256_set1_ps (47.0f * tableStride + (float) (tableLength - 1)));

    const __m256 framePosition = clamp8 (_mm256_add_ps (_mm256_mul_ps (_mm256_loadu_ps (wavePositionArray + v), lastFrameV),
                                                        _mm256_set1_ps (wavePositionModulation)),
                                         zero, lastFrameV);
    const __m256 frame0 = truncate8 (framePosition);
    const __m256 frame1 = _mm256_min_ps (_mm256_add_ps (frame0, one), lastFrameV);
    const __m256 frameFrac = _mm256_sub_ps (framePosition, frame0);

    alignas (32) int n[8], f0[8], f1[8];
    _mm256_store_si256 ((__m256i*) n, _mm256_cvttps_epi32 (index));
    _mm256_store_si256 ((__m256i*) f0, _mm256_cvttps_epi32 (frame0));
    _mm256_store_si256 ((__m256i*) f1, _mm256_cvttps_epi32 (frame1));

    float* const* frames = framePointers.getRawDataPointer();
    const float* A[8];
    const float* B[8];
    for (int lane = 0; lane < 8; ++lane)
    {
        A[lane] = frames[f0[lane]] + n[lane];
        B[lane] = frames[f1[lane]] + n[lane];
    }
    // Each lane reads two neighbouring samples: one 64-bit load per lane, then split the
    // pairs into the first and second samples (far fewer instructions than 32 scalar inserts).
    __m256 a0, a1, b0, b1;
    deinterleavePairs8 (A, a0, a1);
    deinterleavePairs8 (B, b0, b1);

    const __m256 oneMinusFrac = _mm256_sub_ps (one, frac);
    const __m256 fromA = _mm256_add_ps (_mm256_mul_ps (a0, oneMinusFrac), _mm256_mul_ps (a1, frac));
    const __m256 fromB = _mm256_add_ps (_mm256_mul_ps (b0, oneMinusFrac), _mm256_mul_ps (b1, frac));
    const __m256 sample = _mm256_mul_ps (_mm256_add_ps (_mm256_mul_ps (fromA, _mm256_sub_ps (one, frameFrac)), _mm256_mul_ps (fromB, frameFrac)),
                                         _mm256_loadu_ps (voiceEnabled + v));
    const float firstSample = _mm256_cvtss_f32 (sample);

    const __m256 level = _mm256_max_ps (_mm256_add_ps (_mm256_loadu_ps (levelArray + v), _mm256_set1_ps (levelModulation)), zero);
    const __m256 out = _mm256_mul_ps (sample, level);
    __m256 sumLeft = out, sumRight = out;

    if (voiceCount >= 2)
    {
        const __m256 pan = _mm256_add_ps (_mm256_loadu_ps (panArray + v),
                                          _mm256_mul_ps (_mm256_set1_ps (stereoModulation), _mm256_load_ps (stereoSpread)));
        const __m256 twiceOut = _mm256_add_ps (out, out);
        sumLeft = _mm256_mul_ps (_mm256_min_ps (_mm256_sub_ps (one, pan), half), twiceOut);
        sumRight = _mm256_mul_ps (_mm256_min_ps (pan, half), twiceOut);
    }

    // Voices k and k + 4 first, then the four sums pairwise: the order of the four-lane path.
    const __m128 l = _mm_add_ps (_mm256_castps256_ps128 (sumLeft), _mm256_extractf128_ps (sumLeft, 1));
    const __m128 r = _mm_add_ps (_mm256_castps256_ps128 (sumRight), _mm256_extractf128_ps (sumRight, 1));
    left += sum4 (l);
    right += sum4 (r);
    return firstSample;
}

void MultiWaveTableOscillator::setWideVectorsEnabled (bool shouldUseWideVectors) noexcept
{
    wideVectors = shouldUseWideVectors && cpuHasAvx2();
}
