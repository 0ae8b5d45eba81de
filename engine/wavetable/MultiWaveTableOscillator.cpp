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

namespace
{
    /** What stays the same for the eight lanes of a half over a block. */
    struct WideHalf
    {
        __m256 noteOffset, detune, wavePosition, level, pan, enabled;
        __m256 lastFrame, tableStride, maxIndex, cycleLength;
        float* const* frames;
        bool stereo;
    };

    VARDEX_AVX2 inline WideHalf makeWideHalf (const float* noteOffset, const float* detune, const float* wavePosition,
                                              const float* level, const float* pan, const float* enabled,
                                              float lastFrame, float tableStride, int tableLength,
                                              float* const* frames, bool stereo) noexcept
    {
        return { _mm256_loadu_ps (noteOffset), _mm256_loadu_ps (detune), _mm256_loadu_ps (wavePosition),
                 _mm256_loadu_ps (level), _mm256_loadu_ps (pan), _mm256_loadu_ps (enabled),
                 _mm256_set1_ps (lastFrame), _mm256_set1_ps (tableStride),
                 _mm256_set1_ps (47.0f * tableStride + (float) (tableLength - 1)),
                 _mm256_set1_ps ((float) (tableLength - 1)), frames, stereo };
    }

    VARDEX_AVX2 inline __m256 increments8 (const WideHalf& h, float baseNote, float detuneModulation) noexcept
    {
        const __m256 note = _mm256_add_ps (_mm256_add_ps (_mm256_add_ps (_mm256_set1_ps (baseNote), h.noteOffset), h.detune),
                                           _mm256_mul_ps (_mm256_set1_ps (detuneModulation), _mm256_load_ps (detuneSpread)));
        return noteToFrequency8 (note);
    }

    /** The running phases one sample on; a step stays below a whole cycle. */
    VARDEX_AVX2 inline __m256 advance8 (__m256 phase, __m256 increments, __m256 inverseSampleRate) noexcept
    {
        const __m256 one = _mm256_set1_ps (1.0f);
        const __m256 step = _mm256_min_ps (_mm256_mul_ps (increments, inverseSampleRate), _mm256_set1_ps (0.99999994f));
        phase = _mm256_add_ps (phase, step);
        return _mm256_sub_ps (phase, _mm256_and_ps (_mm256_cmp_ps (phase, one, _CMP_GT_OQ), one));
    }

    /** Where each lane's band-limited table starts: it follows the note and the lane's
        offset; the detune does not take part. */
    VARDEX_AVX2 inline __m256 tableStart8 (const WideHalf& h, float baseNote) noexcept
    {
        const __m256 note = _mm256_sub_ps (_mm256_add_ps (_mm256_set1_ps (baseNote), h.noteOffset), _mm256_set1_ps (24.0f));
        const __m256 table = truncate8 (_mm256_mul_ps (_mm256_set1_ps (0.5f), clamp8 (note, _mm256_setzero_ps(), _mm256_set1_ps (95.0f))));
        return _mm256_mul_ps (h.tableStride, table);
    }

    /** The two frames each lane morphs between. */
    struct FramePair
    {
        const float* first[8];
        const float* second[8];
        __m256i firstIndex, secondIndex;
        __m256 fraction;
    };

    VARDEX_AVX2 inline void fetchFramePointers (const WideHalf& h, FramePair& pair) noexcept
    {
        alignas (32) int f0[8], f1[8];
        _mm256_store_si256 ((__m256i*) f0, pair.firstIndex);
        _mm256_store_si256 ((__m256i*) f1, pair.secondIndex);
        for (int lane = 0; lane < 8; ++lane)
        {
            pair.first[lane] = h.frames[f0[lane]];
            pair.second[lane] = h.frames[f1[lane]];
        }
    }

    /** Chooses the frames for a frame-position modulation. With refetchAlways false the
        storage pointers are looked up again only when a lane moved to another frame. */
    VARDEX_AVX2 inline void selectFrames8 (const WideHalf& h, float wavePositionModulation, FramePair& pair, bool refetchAlways) noexcept
    {
        const __m256 framePosition = clamp8 (_mm256_add_ps (_mm256_mul_ps (h.wavePosition, h.lastFrame),
                                                            _mm256_set1_ps (wavePositionModulation)),
                                             _mm256_setzero_ps(), h.lastFrame);
        const __m256 frame0 = truncate8 (framePosition);
        const __m256 frame1 = _mm256_min_ps (_mm256_add_ps (frame0, _mm256_set1_ps (1.0f)), h.lastFrame);
        pair.fraction = _mm256_sub_ps (framePosition, frame0);

        const __m256i firstIndex = _mm256_cvttps_epi32 (frame0);
        const __m256i secondIndex = _mm256_cvttps_epi32 (frame1);
        const __m256i same = _mm256_and_si256 (_mm256_cmpeq_epi32 (firstIndex, pair.firstIndex),
                                               _mm256_cmpeq_epi32 (secondIndex, pair.secondIndex));
        if (refetchAlways || _mm256_movemask_epi8 (same) != -1)
        {
            pair.firstIndex = firstIndex;
            pair.secondIndex = secondIndex;
            fetchFramePointers (h, pair);
        }
    }

    /** One sample of the eight lanes at the given running phases, before level and voice
        switch are applied: the frames' neighbouring samples interpolated, then morphed. */
    VARDEX_AVX2 inline __m256 readFrames8 (const WideHalf& h, const FramePair& frames, __m256 tableStart,
                                           __m256 phase, float phaseOffset) noexcept
    {
        const __m256 one = _mm256_set1_ps (1.0f);
        __m256 readPhase = _mm256_add_ps (phase, _mm256_set1_ps (juce::jlimit (-4.0f, 4.0f, phaseOffset)));
        readPhase = _mm256_sub_ps (readPhase, _mm256_and_ps (_mm256_cmp_ps (readPhase, one, _CMP_GE_OQ), one));
        const __m256 position = _mm256_mul_ps (readPhase, h.cycleLength);
        const __m256 truncated = truncate8 (position);
        const __m256 sampleIndex = _mm256_sub_ps (truncated, _mm256_and_ps (_mm256_cmp_ps (truncated, position, _CMP_GT_OQ), one));
        const __m256 frac = _mm256_sub_ps (position, sampleIndex);
        const __m256 index = clamp8 (_mm256_add_ps (tableStart, sampleIndex), _mm256_setzero_ps(), h.maxIndex);

        alignas (32) int n[8];
        _mm256_store_si256 ((__m256i*) n, _mm256_cvttps_epi32 (index));
        const float* A[8];
        const float* B[8];
        for (int lane = 0; lane < 8; ++lane)
        {
            A[lane] = frames.first[lane] + n[lane];
            B[lane] = frames.second[lane] + n[lane];
        }
        // Each lane reads two neighbouring samples: one 64-bit load per lane, then split the
        // pairs into the first and second samples (far fewer instructions than 32 scalar inserts).
        __m256 a0, a1, b0, b1;
        deinterleavePairs8 (A, a0, a1);
        deinterleavePairs8 (B, b0, b1);

        const __m256 oneMinusFrac = _mm256_sub_ps (one, frac);
        const __m256 fromA = _mm256_add_ps (_mm256_mul_ps (a0, oneMinusFrac), _mm256_mul_ps (a1, frac));
        const __m256 fromB = _mm256_add_ps (_mm256_mul_ps (b0, oneMinusFrac), _mm256_mul_ps (b1, frac));
        return _mm256_mul_ps (_mm256_add_ps (_mm256_mul_ps (fromA, _mm256_sub_ps (one, frames.fraction)), _mm256_mul_ps (fromB, frames.fraction)),
                              h.enabled);
    }

    /** Each lane's contribution to the left and right sums: its sample at its level, panned
        when more than one voice plays. */
    VARDEX_AVX2 inline void pan8 (const WideHalf& h, __m256 sample, float levelModulation, float stereoModulation,
                                  __m256& left, __m256& right) noexcept
    {
        const __m256 one = _mm256_set1_ps (1.0f), half = _mm256_set1_ps (0.5f);
        const __m256 level = _mm256_max_ps (_mm256_add_ps (h.level, _mm256_set1_ps (levelModulation)), _mm256_setzero_ps());
        const __m256 out = _mm256_mul_ps (sample, level);
        left = right = out;

        if (h.stereo)
        {
            const __m256 pan = _mm256_add_ps (h.pan, _mm256_mul_ps (_mm256_set1_ps (stereoModulation), _mm256_load_ps (stereoSpread)));
            const __m256 twiceOut = _mm256_add_ps (out, out);
            left = _mm256_mul_ps (_mm256_min_ps (_mm256_sub_ps (one, pan), half), twiceOut);
            right = _mm256_mul_ps (_mm256_min_ps (pan, half), twiceOut);
        }
    }

    /** Sum of the eight lanes: voices k and k + 4 first, then the four sums pairwise, the
        order of the four-lane path. */
    VARDEX_AVX2 inline float sum8 (__m256 x) noexcept
    {
        return sum4 (_mm_add_ps (_mm256_castps256_ps128 (x), _mm256_extractf128_ps (x, 1)));
    }

    /** sum8 of four vectors at once, added to destination[0..3]. */
    VARDEX_AVX2 inline void addSums8 (const float (*lanes)[8], float* destination) noexcept
    {
        __m128 s0 = _mm_add_ps (_mm_load_ps (lanes[0]), _mm_load_ps (lanes[0] + 4));
        __m128 s1 = _mm_add_ps (_mm_load_ps (lanes[1]), _mm_load_ps (lanes[1] + 4));
        __m128 s2 = _mm_add_ps (_mm_load_ps (lanes[2]), _mm_load_ps (lanes[2] + 4));
        __m128 s3 = _mm_add_ps (_mm_load_ps (lanes[3]), _mm_load_ps (lanes[3] + 4));
        _MM_TRANSPOSE4_PS (s0, s1, s2, s3);
        const __m128 sums = _mm_add_ps (_mm_add_ps (s0, s1), _mm_add_ps (s2, s3));
        _mm_storeu_ps (destination, _mm_add_ps (_mm_loadu_ps (destination), sums));
    }

    inline float valueAt (const float* values, int n) noexcept
    {
        return values != nullptr ? values[n] : 0.0f;
    }
}

VARDEX_AVX2 float MultiWaveTableOscillator::renderHalfWide (int v, float& left, float& right) noexcept
{
    const auto h = makeWideHalf (noteOffsetArray + v, detuneArray + v, wavePositionArray + v, levelArray + v,
                                 panArray + v, voiceEnabled + v, lastFrame, tableStride, tableLength,
                                 framePointers.getRawDataPointer(), voiceCount >= 2);
    if (keepIncrements == 0)
        _mm256_storeu_ps (increments + v, increments8 (h, baseNote, detuneModulation));

    const __m256 phase = advance8 (_mm256_loadu_ps (phases + v), _mm256_loadu_ps (increments + v), _mm256_set1_ps (inverseSampleRate));
    _mm256_storeu_ps (phases + v, phase);

    FramePair frames;
    selectFrames8 (h, wavePositionModulation, frames, true);
    const __m256 sample = readFrames8 (h, frames, tableStart8 (h, baseNote), phase, phaseOffset);
    __m256 sumLeft, sumRight;
    pan8 (h, sample, levelModulation, stereoModulation, sumLeft, sumRight);
    left += sum8 (sumLeft);
    right += sum8 (sumRight);
    return _mm256_cvtss_f32 (sample);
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
        renderBlockWide (in, left, right, first, numSamples);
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

// The block in passes per half and chunk: first the running phases, whose only dependency
// from sample to sample is the phase itself; then the table reads, independent from sample
// to sample so the processor overlaps many of them (the table start and the frame choice
// are kept while note and frame position hold still); then the lane sums, four samples at
// a time. Lane for lane the arithmetic is that of renderHalfWide, so the samples are identical.
VARDEX_AVX2 void MultiWaveTableOscillator::renderBlockWide (const BlockInputs& in, float* left, float* right, float* first,
                                                            int numSamples) noexcept
{
    constexpr int chunkSize = 32;
    alignas (32) float chunkPhases[chunkSize][8];
    alignas (32) float chunkLeft[chunkSize][8];
    alignas (32) float chunkRight[chunkSize][8];
    const float zeros[chunkSize] {};
    const __m256 inverseRate = _mm256_set1_ps (inverseSampleRate);
    const int halves = voiceCount > 8 ? 2 : 1;

    for (int halfIndex = 0; halfIndex < halves; ++halfIndex)
    {
        const int v = 8 * halfIndex;
        const auto h = makeWideHalf (noteOffsetArray + v, detuneArray + v, wavePositionArray + v, levelArray + v,
                                     panArray + v, voiceEnabled + v, lastFrame, tableStride, tableLength,
                                     framePointers.getRawDataPointer(), voiceCount >= 2);
        __m256 phase = _mm256_loadu_ps (phases + v);
        __m256 inc = _mm256_loadu_ps (increments + v);
        float previousNote = 0.0f, previousDetune = 0.0f;

        FramePair frames;
        float framesFor = in.wavePositionModulation != nullptr ? in.wavePositionModulation[0] : 0.0f;
        selectFrames8 (h, framesFor, frames, true);
        float tableFor = in.baseNote[0];
        __m256 tableStart = tableStart8 (h, tableFor);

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
                    inc = increments8 (h, notes[k], detunes[k]);
                previousNote = notes[k];
                previousDetune = detunes[k];
                phase = advance8 (phase, inc, inverseRate);
                _mm256_store_ps (chunkPhases[k], phase);
            }

            for (int k = 0; k < count; ++k)
            {
                if (notes[k] != tableFor)
                {
                    tableFor = notes[k];
                    tableStart = tableStart8 (h, tableFor);
                }
                if (positions[k] != framesFor)
                {
                    framesFor = positions[k];
                    selectFrames8 (h, framesFor, frames, false);
                }

                const __m256 sample = readFrames8 (h, frames, tableStart, _mm256_load_ps (chunkPhases[k]), offsets[k]);
                if (halfIndex == 0)
                    first[chunkStart + k] = _mm256_cvtss_f32 (sample);

                __m256 sumLeft, sumRight;
                pan8 (h, sample, levels[k], stereo[k], sumLeft, sumRight);
                _mm256_store_ps (chunkLeft[k], sumLeft);
                _mm256_store_ps (chunkRight[k], sumRight);
            }

            int k = 0;
            for (; k + 4 <= count; k += 4)
            {
                addSums8 (chunkLeft + k, left + chunkStart + k);
                addSums8 (chunkRight + k, right + chunkStart + k);
            }
            for (; k < count; ++k)
            {
                left[chunkStart + k] += sum8 (_mm256_load_ps (chunkLeft[k]));
                right[chunkStart + k] += sum8 (_mm256_load_ps (chunkRight[k]));
            }
        }

        _mm256_storeu_ps (phases + v, phase);
        _mm256_storeu_ps (increments + v, inc);
    }
}

void MultiWaveTableOscillator::setWideVectorsEnabled (bool shouldUseWideVectors) noexcept
{
    wideVectors = shouldUseWideVectors && cpuHasAvx2();
}
