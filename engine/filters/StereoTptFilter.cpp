/*
 * Filters stereo samples through one state-variable stage, or two in series, by several routes.
 * The process method handles one sample in scalar maths, a SpanRunner holds the states in two-lane
 * vectors until it is destroyed, and processHeldLanes runs up to eight stages of one kind in AVX
 * lanes once their cutoffs are set. These routes share coefficientsFor, tptStage and the stage's
 * stored states, so a stage may change route between spans but must not be driven by two at once.
 */
#include "engine/filters/StereoTptFilter.h"
#include "engine/filters/LaneColumns.h"
#include <algorithm>
#include <cmath>
#include <complex>
#include <emmintrin.h>
#include <immintrin.h>
#include <utility>

namespace calvet
{

// A zero or negative rate is ignored. The stored cutoff is normalised and is not rescaled here, so
// it moves in hertz until setCutoff is called again: m = 0.5 means 11025 Hz at 44100 but 12000 Hz
// at 48000.
void StereoTptFilter::setSampleRate (double newRate) noexcept
{
    if (newRate <= 0.0)
        return;

    sampleRate = newRate;
    twoOverSampleRate = 2.0 / newRate;
}

void StereoTptFilter::setNormalisedFrequency (double m) noexcept
{
    normalisedFrequency = std::clamp (m, 0.0, maxNormalisedFrequency);
}

void StereoTptFilter::setResonanceFactor (double k) noexcept
{
    // A damping of 0 would divide by zero; the smallest the voice uses is 0.0025.
    resonanceFactor = std::max (k, 1.0e-4);
    inverseResonance = 1.0 / resonanceFactor;
}

void StereoTptFilter::reset() noexcept
{
    for (auto& channel : states)
        for (auto& s : channel)
            s = 0.0;
}

double StereoTptFilter::processStage (double x, double& s1, double& s2, double g, double e, double h) const noexcept
{
    double y;
    tptStage (x, s1, s2, g, e, h, 1e-11, mode, y);
    return y;
}

void StereoTptFilter::process (float& left, float& right) noexcept
{
    if (mode < 1 || mode > 4)
        return;

    // With m = 0.5 and a damping of 1, g is about 1, so e = 2 and h = 1/3. An input of 1 on
    // cleared states then gives 1/3 as lowpass, highpass or bandpass, and 2/3 as notch.
    const auto [g, e, h] = coefficientsFor (normalisedFrequency, inverseResonance);

    double l = processStage (left, states[0][0], states[0][1], g, e, h);
    double r = processStage (right, states[1][0], states[1][1], g, e, h);

    // The second stage shares the coefficients but keeps its own states in slots 2 and 3, which
    // stand still while cascade is not 1.
    if (cascade == 1)
    {
        l = processStage (l, states[0][2], states[0][3], g, e, h);
        r = processStage (r, states[1][2], states[1][3], g, e, h);
    }

    left = (float) l;
    right = (float) r;
}

double StereoTptFilter::getMagnitude (double hz) const noexcept
{
    if (mode < 1 || mode > 4)
        return 1.0;

    // The stage is the bilinear transform of s^2 + s / k + 1 with the integrator gain g in
    // place of the prewarp, so at hz it answers like the analog prototype at
    // w = tan (pi hz / rate) / g (the tangent of the frequency axis is exact, only the
    // prewarp of the cutoff is the rational stand-in).
    constexpr double pi = 3.14159265358979323846;
    const double g = integratorGain (normalisedFrequency);
    // Holding hz under half the rate avoids the tangent's pole, and the floor under g avoids a
    // division by zero at a cutoff of 0. At the cutoff w = 1, so the denominator shrinks to i / k
    // and the lowpass gain equals the damping k.
    const double w = std::tan (pi * std::clamp (hz / sampleRate, 0.0, 0.4999)) / std::max (g, 1.0e-12);
    const std::complex<double> s (0.0, w);
    const std::complex<double> denominator = s * s + s * inverseResonance + 1.0;
    std::complex<double> h;
    switch (mode)
    {
        case 1: h = 1.0 / denominator; break;
        case 2: h = s * s / denominator; break;
        case 3: h = s / denominator; break;
        default: h = (s * s + 1.0) / denominator; break;
    }

    const double stage = std::abs (h);
    return cascade == 1 ? stage * stage : stage;
}

StereoTptFilter::SpanRunner::SpanRunner (StereoTptFilter& stageToRun) noexcept
    : stage (stageToRun),
      filtering (stageToRun.mode >= 1 && stageToRun.mode <= 4),
      cascaded (stageToRun.cascade == 1),
      stageMode (stageToRun.mode),
      m (stageToRun.normalisedFrequency)
{
    setCoefficients();
    // Left sits in lane 0 and right in lane 1, because _mm_set_pd takes the high lane first; the
    // destructor unpacks in this order.
    s1a = _mm_set_pd (stage.states[1][0], stage.states[0][0]);
    s2a = _mm_set_pd (stage.states[1][1], stage.states[0][1]);
    s1b = _mm_set_pd (stage.states[1][2], stage.states[0][2]);
    s2b = _mm_set_pd (stage.states[1][3], stage.states[0][3]);
}

// Hands the cutoff and states back to the stage, which keeps its old ones until now; a changed
// damping was already written during process. The stage must outlive the runner, and a second
// runner alive on the same stage would overwrite these results.
StereoTptFilter::SpanRunner::~SpanRunner()
{
    stage.normalisedFrequency = m;

    alignas (16) double lanes[2];
    const __m128d vectors[4] = { s1a, s2a, s1b, s2b };
    for (int slot = 0; slot < 4; ++slot)
    {
        _mm_store_pd (lanes, vectors[slot]);
        stage.states[0][slot] = lanes[0];
        stage.states[1][slot] = lanes[1];
    }
}

void StereoTptFilter::SpanRunner::setCoefficients() noexcept
{
    const auto c = coefficientsFor (m, stage.inverseResonance);
    g = _mm_set1_pd (c.g);
    e = _mm_set1_pd (c.e);
    h = _mm_set1_pd (c.h);
}

void StereoTptFilter::processSpan (float* left, float* right, const double* hz, const double* damping, int count) noexcept
{
    SpanRunner runner (*this);
    for (int i = 0; i < count; ++i)
        runner.process (left[i], right[i], hz[i], damping != nullptr ? damping + i : nullptr);
}

namespace
{
template <size_t... index>
void processStagesTogether (StereoTptFilter* const* stages, float* const* left, float* const* right,
                            const double* const* hz, const double* const* damping, int count,
                            std::index_sequence<index...>) noexcept
{
    // Each runner is built in place in the array, so its write-back happens once, after the loop.
    // The stages must be distinct, or their write-backs overwrite one another.
    StereoTptFilter::SpanRunner runners[] { StereoTptFilter::SpanRunner (*stages[index])... };
    for (int i = 0; i < count; ++i)
        (runners[index].process (left[index][i], right[index][i], hz[index][i],
                                 damping[index] != nullptr ? damping[index] + i : nullptr), ...);
}
template <size_t... index>
void processHeldStagesTogether (StereoTptFilter* const* stages, float* const* left, float* const* right,
                                const double* const* hz, int count, std::index_sequence<index...>) noexcept
{
    StereoTptFilter::SpanRunner runners[] { StereoTptFilter::SpanRunner (*stages[index])... };
    if (count <= 0)
        return;
    (runners[index].process (left[index][0], right[index][0], hz[index][0], nullptr), ...);
    for (int i = 1; i < count; ++i)
        (runners[index].processAtCurrentSettings (left[index][i], right[index][i]), ...);
}

/** run (std::make_index_sequence<count>()) for a stage count of 1..8, so the stages' runners
    are a fixed set the compiler keeps apart. */
template <typename Run>
void withStageCount (int count, Run&& run)
{
    switch (count)
    {
        case 1: run (std::make_index_sequence<1>()); break;
        case 2: run (std::make_index_sequence<2>()); break;
        case 3: run (std::make_index_sequence<3>()); break;
        case 4: run (std::make_index_sequence<4>()); break;
        case 5: run (std::make_index_sequence<5>()); break;
        case 6: run (std::make_index_sequence<6>()); break;
        case 7: run (std::make_index_sequence<7>()); break;
        case 8: run (std::make_index_sequence<8>()); break;
        // Other counts run nothing and leave the spans as they were.
        default: break;
    }
}

/** Four stages side by side, one a lane, the left channel in one set of vectors and the
    right in another; lane for lane the operations of SpanRunner's stage pair. */
struct StageLanes
{
    // Each lane has its own coefficients, so the four stages may differ in cutoff and damping,
    // though not in mode or cascade.
    __m256d g, e, h;
    __m256d state[2][4]; // [channel][s1a, s2a, s1b, s2b]
    const float* input[2][4];
    int used = 0;
};

// The target attribute enables AVX for this function whatever the build's baseline, so it may be
// reached only when hasAvx is true.
__attribute__ ((target ("avx"))) inline __m256d stageLanes (const StageLanes& b, __m256d x, __m256d& s1, __m256d& s2, int mode) noexcept
{
    __m256d y;
    tptStage (x, s1, s2, b.g, b.e, b.h, _mm256_set1_pd (1e-11), mode, y);
    return y;
}

/** One sample of a channel of the four stages (and of their cascaded twins). */
__attribute__ ((target ("avx"))) inline __m128 stepLanes (StageLanes& bank, int channel, __m128 x, int mode, bool cascaded) noexcept
{
    auto* s = bank.state[channel];
    __m256d y = stageLanes (bank, _mm256_cvtps_pd (x), s[0], s[1], mode);
    if (cascaded)
        y = stageLanes (bank, y, s[2], s[3], mode);
    return _mm256_cvtpd_ps (y);
}

const bool hasAvx = __builtin_cpu_supports ("avx");
} // namespace

// Runs the stages from sample start onwards at the cutoff and damping they already hold, in banks
// of four. The caller picks numBanks so that the last bank has at least one stage of its own: one
// bank for up to four stages, two for five to eight.
template <int numBanks>
__attribute__ ((target ("avx"))) void StereoTptFilter::processHeldLanes (StereoTptFilter* const* stages, float* const* left, float* const* right,
                                                                        int numStages, int start, int count) noexcept
{
    // Every stage has the same mode and cascade (the caller checks); lanes without a stage
    // of their own repeat the first one's input and keep their results to themselves.
    const int mode = stages[0]->mode;
    const bool cascaded = stages[0]->cascade == 1;
    constexpr auto bankCount = (size_t) numBanks;
    StageLanes banks[bankCount];
    for (int b = 0; b < numBanks; ++b)
    {
        auto& bank = banks[b];
        bank.used = std::min (4, numStages - 4 * b);
        alignas (32) double lanes[3][4];
        alignas (32) double states[2][4][4];
        for (int j = 0; j < 4; ++j)
        {
            // With six stages the second bank has used = 2: its lanes 0 and 1 take stages 4 and 5,
            // while lanes 2 and 3 fall back to stage 0.
            const int k = j < bank.used ? 4 * b + j : 0;
            const auto& stage = *stages[k];
            const auto coefficients = coefficientsFor (stage.normalisedFrequency, stage.inverseResonance);
            lanes[0][j] = coefficients.g;
            lanes[1][j] = coefficients.e;
            lanes[2][j] = coefficients.h;
            for (int c = 0; c < 2; ++c)
                for (int slot = 0; slot < 4; ++slot)
                    states[c][slot][j] = stage.states[c][slot];
            bank.input[0][j] = left[k];
            bank.input[1][j] = right[k];
        }
        bank.g = _mm256_load_pd (lanes[0]);
        bank.e = _mm256_load_pd (lanes[1]);
        bank.h = _mm256_load_pd (lanes[2]);
        for (int c = 0; c < 2; ++c)
            for (int slot = 0; slot < 4; ++slot)
                bank.state[c][slot] = _mm256_load_pd (states[c][slot]);
    }

    const int end = start + count;
    int i = start;
    // The transpose turns four samples of each stream into vectors of one instant each, and a
    // second one turns them back for storing. For start = 1 and count = 99, 24 rounds cover
    // samples 1 to 96 and leave 97 to 99 to the next loop.
    for (; i + 4 <= end; i += 4)
    {
        for (int b = 0; b < numBanks; ++b)
        {
            auto& bank = banks[b];
            for (int c = 0; c < 2; ++c)
            {
                __m128 rows[4];
                loadColumns (bank.input[c], i, rows);
                // The rows must go through in time order, since each step advances the states that
                // the next one reads.
                for (int k = 0; k < 4; ++k)
                    rows[k] = stepLanes (bank, c, rows[k], mode, cascaded);
                _MM_TRANSPOSE4_PS (rows[0], rows[1], rows[2], rows[3]);
                float* const* out = c == 0 ? left + 4 * b : right + 4 * b;
                for (int j = 0; j < bank.used; ++j)
                    _mm_storeu_ps (out[j] + i, rows[j]);
            }
        }
    }
    for (; i < end; ++i)
    {
        for (int b = 0; b < numBanks; ++b)
        {
            auto& bank = banks[b];
            for (int c = 0; c < 2; ++c)
            {
                const auto* in = bank.input[c];
                alignas (16) float out[4];
                _mm_store_ps (out, stepLanes (bank, c, _mm_setr_ps (in[0][i], in[1][i], in[2][i], in[3][i]), mode, cascaded));
                float* const* channel = c == 0 ? left + 4 * b : right + 4 * b;
                for (int j = 0; j < bank.used; ++j)
                    channel[j][i] = out[j];
            }
        }
    }

    for (int b = 0; b < numBanks; ++b)
    {
        auto& bank = banks[b];
        alignas (32) double states[2][4][4];
        for (int c = 0; c < 2; ++c)
            for (int slot = 0; slot < 4; ++slot)
                _mm256_store_pd (states[c][slot], bank.state[c][slot]);
        // Unused lanes are skipped: they have no entry of their own in stages, so writing them
        // back would index past numStages.
        for (int j = 0; j < bank.used; ++j)
            for (int c = 0; c < 2; ++c)
                for (int slot = 0; slot < 4; ++slot)
                    stages[4 * b + j]->states[c][slot] = states[c][slot][j];
    }
}

void StereoTptFilter::processHeldSpansTogether (StereoTptFilter* const* stages, float* const* left, float* const* right,
                                                const double* const* hz, int numStages, int count) noexcept
{
    if (count <= 0 || numStages <= 0 || numStages > maxStagesTogether)
        return;

    bool sameKind = hasAvx && numStages > 1;
    // The lanes share a single mode and cascade. A mode outside 1 to 4 must not take this path,
    // because tptStage would give it the notch output where a runner leaves the samples unchanged.
    for (int j = 0; j < numStages && sameKind; ++j)
        sameKind = stages[j]->mode == stages[0]->mode && stages[j]->cascade == stages[0]->cascade
                   && stages[j]->mode >= 1 && stages[j]->mode <= 4;

    if (sameKind)
    {
        // The first sample takes the settings (as a runner does), the rest run side by side.
        for (int j = 0; j < numStages; ++j)
        {
            // The runner ends with each pass of the loop, which puts the new cutoff and states
            // into the stage before processHeldLanes reads them.
            SpanRunner runner (*stages[j]);
            runner.process (left[j][0], right[j][0], hz[j][0], nullptr);
        }
        // A span of one sample leaves a count of 0 here, and the lanes then only load the states
        // and store them again.
        if (numStages <= 4)
            processHeldLanes<1> (stages, left, right, numStages, 1, count - 1);
        else
            processHeldLanes<2> (stages, left, right, numStages, 1, count - 1);
        return;
    }

    withStageCount (numStages, [&] (auto sequence) { processHeldStagesTogether (stages, left, right, hz, count, sequence); });
}

// The damping array itself must exist, since its entries are read for each stage; a null entry
// means that stage keeps its present damping.
void StereoTptFilter::processSpansTogether (StereoTptFilter* const* stages, float* const* left, float* const* right,
                                            const double* const* hz, const double* const* damping, int numStages, int count) noexcept
{
    withStageCount (numStages, [&] (auto sequence) { processStagesTogether (stages, left, right, hz, damping, count, sequence); });
}

} // namespace calvet
