/*
 * Runs a four-stage ladder lowpass core with saturated feedback and mixes the input node and the
 * stage outputs into lowpass, highpass or bandpass responses. The setters turn cutoff, resonance
 * and drive into coefficients and smoother targets, while the audio code reads the current
 * smoothed values, which have to be in place before a sample is processed. The same arithmetic
 * exists for one channel, for a stereo pair and for up to eight ladders in vector lanes, and the
 * three must stay in step operation by operation. The small-signal magnitude is a linear model of
 * that recursion and changes no state.
 */
#include "engine/filters/VoiceLadderFilter.h"
#include "engine/filters/LaneColumns.h"
#include <cmath>
#include <algorithm>
#include <complex>

namespace calvet
{

// Every expression below is written in the order and precision of JUCE's ladder, so the
// two give the same samples.

VoiceLadderFilter::VoiceLadderFilter()
{
    // Maps the input range onto table positions: tableMin lands on index 0 and tableMax on
    // tablePoints - 1.
    tableScaler = (float) (tablePoints - 1) / (tableMax - tableMin);
    tableOffset = -tableMin * tableScaler;
    for (int i = 0; i < tablePoints; ++i)
    {
        const float x = juce::jmap ((float) i, 0.0f, (float) (tablePoints - 1), tableMin, tableMax);
        table[i] = std::tanh (juce::jlimit (tableMin, tableMax, x));
    }
    // One entry past the end, because the interpolation also reads the next entry when the input
    // sits at tableMax; repeating the last value keeps the result flat there.
    table[tablePoints] = table[tablePoints - 1];

    // The constructor of JUCE's ladder: a placeholder rate until prepared, no resonance,
    // drive 1.2, 12 dB lowpass.
    setSampleRate (1000.0f);
    setResonance (0.0f);
    setDrive (1.2f);
    // A mode other than the one requested next, so that switchMode does not return early and leave
    // the mix coefficients and comp unset.
    mode = Mode::LPF24;
    switchMode (Mode::LPF12);
}

void VoiceLadderFilter::prepareForVoice (double rate)
{
    sampleRate = rate;
    lastCutoff = -1.0f;
    setSampleRate ((float) rate);
    // Has to follow the rate change: reset jumps the smoothers to their targets, and the cutoff
    // target has just been recomputed for the new rate.
    reset();
}

void VoiceLadderFilter::setSampleRate (float rate) noexcept
{
    // The cutoff becomes a one-pole coefficient exp (-2 pi f / rate): 1000 Hz at 44100 Hz gives
    // exp (-0.1425), about 0.867.
    cutoffFreqScaler = (float) (-2.0 * juce::MathConstants<double>::pi) / rate;

    constexpr float smootherRampTimeSec = 0.05f;
    cutoffTransformSmoother.reset ((double) rate, (double) smootherRampTimeSec);
    scaledResonanceSmoother.reset ((double) rate, (double) smootherRampTimeSec);

    // The target depends on the scaler, so the stored cutoff is converted again; without this it
    // would keep the pole of the old rate.
    setCutoffFrequencyHz (cutoffFreqHz);
}

void VoiceLadderFilter::setCutoffFrequencyHz (float hz) noexcept
{
    cutoffFreqHz = hz;
    cutoffTransformSmoother.setTargetValue (std::exp (cutoffFreqHz * cutoffFreqScaler));
}

void VoiceLadderFilter::setResonance (float newResonance) noexcept
{
    resonance = newResonance;
    // Maps 0..1 onto 0.1..1, so some feedback remains with the resonance at 0; a resonance of 0.5
    // becomes 0.55.
    scaledResonanceSmoother.setTargetValue (juce::jmap (resonance, 0.1f, 1.0f));
}

void VoiceLadderFilter::setDrive (float newDrive) noexcept
{
    drive = newDrive;
    // The gain falls as the drive rises, to hold the level roughly steady: drive 1 gives about
    // 1.0, drive 2 about 0.49, so gain times drive stays near 1. The drive must be above zero, as
    // a negative power of 0 is infinite.
    gain = std::pow (drive, -2.642f) * 0.6103f + 0.3903f;
    // The feedback path gets a much weaker version of the same drive: a drive of 2 becomes 1.04
    // here, and a drive of 1 stays 1.
    drive2 = drive * 0.04f + 0.96f;
    gain2 = std::pow (drive2, -2.642f) * 0.6103f + 0.3903f;
}

void VoiceLadderFilter::switchMode (Mode newMode) noexcept
{
    // Asking for the current mode again keeps the running state, so repeated calls do not
    // interrupt the sound.
    if (newMode == mode)
        return;

    auto set = [this] (float a0, float a1, float a2, float a3, float a4, float compensation)
    {
        A[0] = a0; A[1] = a1; A[2] = a2; A[3] = a3; A[4] = a4;
        comp = compensation;
    };

    switch (newMode)
    {
        // Each stage has unity gain at 0 Hz, so a highpass needs weights that sum to zero: 1, -2,
        // 1 is (1 - S)^2 for a stage response S, and 1, -4, 6, -4, 1 is (1 - S)^4. The lowpass
        // modes tap the second or fourth stage directly, and the bandpass modes combine two
        // lowpass stages with one or two (1 - S) factors.
        case Mode::LPF12: set (0, 0, 1, 0, 0, 0.5f); break;
        case Mode::HPF12: set (1, -2, 1, 0, 0, 0.0f); break;
        case Mode::BPF12: set (0, 0, -1, 1, 0, 0.5f); break;
        case Mode::LPF24: set (0, 0, 0, 0, 1, 0.5f); break;
        case Mode::HPF24: set (1, -4, 6, -4, 1, 0.0f); break;
        case Mode::BPF24: set (0, 0, 1, -2, 1, 0.5f); break;
        // An unknown mode changes nothing: weights, mode and state all stay as they were.
        default: return;
    }

    constexpr float outputGain = 1.2f;
    for (auto& a : A)
        a *= outputGain;

    mode = newMode;
    // Clears the stage memory and also ends any ramp in progress, so a mode change starts from
    // silence at the target cutoff and resonance.
    reset();
}

void VoiceLadderFilter::reset() noexcept
{
    for (auto& stage : state)
        for (auto& s : stage)
            s = 0.0f;

    // Only the ramps are cut short; the targets themselves survive a reset.
    cutoffTransformSmoother.setCurrentAndTargetValue (cutoffTransformSmoother.getTargetValue());
    scaledResonanceSmoother.setCurrentAndTargetValue (scaledResonanceSmoother.getTargetValue());
}

float VoiceLadderFilter::saturate (float x) const noexcept
{
    // Limiting first keeps the index from 0 to tablePoints - 1, so truncation equals rounding down
    // and the read of entry i + 1 stays inside the table.
    const float index = tableScaler * juce::jlimit (tableMin, tableMax, x) + tableOffset;
    const auto i = juce::truncatePositiveToUnsignedInt (index);
    const float f = index - (float) i;
    return juce::jmap (f, table[i], table[i + 1]);
}

double VoiceLadderFilter::getSmallSignalMagnitude (double hz) const noexcept
{
    // processChannel with the saturations replaced by their slope at 0: the input term is
    // a = G x (1 + 4 r comp) - 4 r G2 e[n-1], each stage is (b0 + b1 z^-1) / (1 - a1 z^-1)
    // and the output mixes a and the four stage outputs with A.
    const double slope = (double) (saturate (1.0e-3f) - saturate (-1.0e-3f)) / 2.0e-3;
    const double inputGain = (double) gain * (double) drive * slope;
    const double feedbackGain = (double) gain2 * (double) drive2 * slope;
    // Targets are read instead of the current values, so the result does not depend on how far a
    // ramp has got.
    const double r = (double) scaledResonanceSmoother.getTargetValue();
    const double a1 = (double) cutoffTransformSmoother.getTargetValue();
    const double g = a1 * -1.0 + 1.0;
    // The two weights add up to 1, which makes the stage's gain at 0 Hz (b0 + b1) / (1 - a1) = 1;
    // their ratio of 0.3 places a zero at z = -0.3.
    const double b0 = g * 0.76923076923, b1 = g * 0.23076923076;

    constexpr double pi = 3.14159265358979323846;
    // Frequencies above half the sample rate read the value at half the rate.
    const double w = 2.0 * pi * std::clamp (hz / sampleRate, 0.0, 0.5);
    const std::complex<double> zInverse = std::polar (1.0, -w);
    const std::complex<double> stage = (b0 + b1 * zInverse) / (1.0 - a1 * zInverse);
    const std::complex<double> stage2 = stage * stage, stage4 = stage2 * stage2;

    // The loop equation solved for a. With both gains near 1, resonance 0 (r = 0.1) and comp 0.5,
    // the value at 0 Hz is 1.2 / 1.4 = 0.857; a lowpass weight of 1.2 then brings the output to
    // about 1.03.
    const std::complex<double> input = inputGain * (1.0 + 4.0 * r * (double) comp)
                                       / (1.0 + 4.0 * r * feedbackGain * zInverse * stage4);
    const std::complex<double> mix = (double) A[0] + (double) A[1] * stage + (double) A[2] * stage2
                                     + (double) A[3] * stage2 * stage + (double) A[4] * stage4;
    return std::abs (input * mix);
}

// Filters one sample of one channel with whatever smoothed values are currently stored; it does
// not advance the ramps.
float VoiceLadderFilter::processChannel (float inputValue, size_t channel) noexcept
{
    float s[5];
    // The mask folds the channel number onto 0 or 1. Entry 0 is the previous input of the first
    // stage, entries 1 to 4 are the previous outputs of the four stages.
    for (int k = 0; k < 5; ++k)
        s[k] = state[k][channel & 1];

    const auto a1 = cutoffTransformValue;
    const auto g = a1 * -1.0f + 1.0f;
    const auto b0 = g * 0.76923076923f;
    const auto b1 = g * 0.23076923076f;

    const auto dx = gain * saturate (drive * inputValue);
    // The feedback uses the last stage's output from the previous sample, so the loop needs no
    // solving. Subtracting dx * comp from it returns part of the input, which offsets the level
    // lost as the resonance rises.
    const auto a = dx + scaledResonanceValue * -4.0f * (gain2 * saturate (drive2 * s[4]) - dx * comp);

    // Each stage combines its previous input, its own previous output and its new input, which is
    // the result just computed by the stage before it.
    const auto b = b1 * s[0] + a1 * s[1] + b0 * a;
    const auto c = b1 * s[1] + a1 * s[2] + b0 * b;
    const auto d = b1 * s[2] + a1 * s[3] + b0 * c;
    const auto e = b1 * s[3] + a1 * s[4] + b0 * d;

    const float next[5] = { a, b, c, d, e };
    for (int k = 0; k < 5; ++k)
        state[k][channel & 1] = next[k];

    return a * A[0] + b * A[1] + c * A[2] + d * A[3] + e * A[4];
}

// The vector form of saturate, with the same limiting, truncation and interpolation per lane. The
// template flag only selects how the indices reach the integer registers, not the result.
template <bool indicesThroughMemory>
__attribute__ ((always_inline)) inline __m128 VoiceLadderFilter::saturateLanes (__m128 x) const noexcept
{
    // jlimit (min, max, x), then the table index; every lane is within the table.
    const __m128 limited = _mm_min_ps (_mm_max_ps (x, _mm_set1_ps (tableMin)), _mm_set1_ps (tableMax));
    // A NaN lane leaves the max as tableMin, its second operand, so its index is valid as well.
    const __m128 index = _mm_add_ps (_mm_mul_ps (_mm_set1_ps (tableScaler), limited), _mm_set1_ps (tableOffset));
    const __m128i whole = _mm_cvttps_epi32 (index);
    const __m128 frac = _mm_sub_ps (index, _mm_cvtepi32_ps (whole));
    // Through memory when several ladders are in flight: the vector units are the busy
    // ones then, while the load ports have room.
    alignas (16) int stored[4];
    if constexpr (indicesThroughMemory)
        _mm_store_si128 (reinterpret_cast<__m128i*> (stored), whole);
    const auto pair = [&] (int lane)
    {
        int i;
        // The volatile read makes the compiler perform a real load for each lane, where it could
        // otherwise take the index from the vector register.
        if constexpr (indicesThroughMemory)
            i = static_cast<const volatile int*> (stored)[lane];
        else
            i = _mm_cvtsi128_si32 (lane == 0 ? whole
                                 : lane == 1 ? _mm_shuffle_epi32 (whole, _MM_SHUFFLE (1, 1, 1, 1))
                                 : lane == 2 ? _mm_shuffle_epi32 (whole, _MM_SHUFFLE (2, 2, 2, 2))
                                             : _mm_shuffle_epi32 (whole, _MM_SHUFFLE (3, 3, 3, 3)));
        // One eight-byte load fetches entries i and i + 1 together, which is why the table needs
        // its extra last entry.
        return _mm_castpd_ps (_mm_load_sd (reinterpret_cast<const double*> (table + i)));
    };
    const __m128 pairs01 = _mm_movelh_ps (pair (0), pair (1));
    const __m128 pairs23 = _mm_movelh_ps (pair (2), pair (3));
    // Separates the loaded pairs: the even positions are the lower entries of lanes 0 to 3, the
    // odd positions their upper neighbours.
    const __m128 x0 = _mm_shuffle_ps (pairs01, pairs23, _MM_SHUFFLE (2, 0, 2, 0));
    const __m128 x1 = _mm_shuffle_ps (pairs01, pairs23, _MM_SHUFFLE (3, 1, 3, 1));
    return _mm_add_ps (x0, _mm_mul_ps (frac, _mm_sub_ps (x1, x0)));
}

// Depends on the cutoff alone, so both channels of a ladder can share one result per sample.
__attribute__ ((always_inline)) inline void VoiceLadderFilter::stageGains (__m128 a1, __m128& b0, __m128& b1) noexcept
{
    const __m128 g = _mm_add_ps (_mm_mul_ps (a1, _mm_set1_ps (-1.0f)), _mm_set1_ps (1.0f));
    b0 = _mm_mul_ps (g, _mm_set1_ps (0.76923076923f));
    b1 = _mm_mul_ps (g, _mm_set1_ps (0.23076923076f));
}

__attribute__ ((always_inline)) inline __m128 VoiceLadderFilter::runStages (__m128 dx, __m128 fed, __m128 feedbackScale, __m128 comp,
                                                                           __m128 a1, __m128 b0, __m128 b1, __m128* s,
                                                                           const __m128* A) noexcept
{
    // Grouped exactly as in processChannel. Regrouping these sums or products, or fusing them,
    // would change the rounding and with it the samples.
    const __m128 a = _mm_add_ps (dx, _mm_mul_ps (feedbackScale, _mm_sub_ps (fed, _mm_mul_ps (dx, comp))));
    auto stage = [&b0, &b1, &a1] (__m128 sa, __m128 sb, __m128 in)
    {
        return _mm_add_ps (_mm_add_ps (_mm_mul_ps (b1, sa), _mm_mul_ps (a1, sb)), _mm_mul_ps (b0, in));
    };
    const __m128 b = stage (s[0], s[1], a);
    const __m128 c = stage (s[1], s[2], b);
    const __m128 d = stage (s[2], s[3], c);
    const __m128 e = stage (s[3], s[4], d);
    // The old state is overwritten only after all four stages have read it, since each stage needs
    // its neighbour's previous value.
    s[0] = a; s[1] = b; s[2] = c; s[3] = d; s[4] = e;

    __m128 out = _mm_mul_ps (a, A[0]);
    out = _mm_add_ps (out, _mm_mul_ps (b, A[1]));
    out = _mm_add_ps (out, _mm_mul_ps (c, A[2]));
    out = _mm_add_ps (out, _mm_mul_ps (d, A[3]));
    return _mm_add_ps (out, _mm_mul_ps (e, A[4]));
}

__attribute__ ((always_inline)) inline void VoiceLadderFilter::processPairInline (float& left, float& right) noexcept
{
    // Lanes 0 and 1: the left and right channel. Both saturations of both channels (the
    // input's and the last stage's) are looked up together in lanes 0..3.
    __m128 s[5];
    // An aligned load of a whole row, so every state row must hold four floats on a 16-byte
    // boundary. Lanes 2 and 3 carry by-products that never reach the output.
    for (int k = 0; k < 5; ++k)
        s[k] = _mm_load_ps (state[k]);

    const __m128 a1 = _mm_set1_ps (cutoffTransformValue);
    __m128 b0, b1;
    stageGains (a1, b0, b1);

    const __m128 inputs = _mm_setr_ps (left, right, 0.0f, 0.0f);
    // The lanes become driven left input, driven right input, left feedback and right feedback;
    // the upper lanes of s[4] are dropped here.
    const __m128 toSaturate = _mm_movelh_ps (_mm_mul_ps (_mm_set1_ps (drive), inputs),
                                             _mm_mul_ps (_mm_set1_ps (drive2), s[4]));
    // The indices move to integer registers directly: the last stage's lookup is on the
    // path from one sample to the next, where a round trip through memory costs more.
    const __m128 saturated = saturateLanes<false> (toSaturate);

    const __m128 dx = _mm_mul_ps (_mm_set1_ps (gain), saturated);
    // Moves the two feedback results from lanes 2 and 3 down to lanes 0 and 1, in line with the
    // channels in dx.
    const __m128 fed = _mm_mul_ps (_mm_set1_ps (gain2), _mm_movehl_ps (saturated, saturated));
    const __m128 mix[5] { _mm_set1_ps (A[0]), _mm_set1_ps (A[1]), _mm_set1_ps (A[2]), _mm_set1_ps (A[3]), _mm_set1_ps (A[4]) };
    const __m128 out = runStages (dx, fed, _mm_mul_ps (_mm_set1_ps (scaledResonanceValue), _mm_set1_ps (-4.0f)),
                                  _mm_set1_ps (comp), a1, b0, b1, s, mix);

    for (int k = 0; k < 5; ++k)
        _mm_store_ps (state[k], s[k]);

    left = _mm_cvtss_f32 (out);
    right = _mm_cvtss_f32 (_mm_shuffle_ps (out, out, _MM_SHUFFLE (1, 1, 1, 1)));
}

// The pair counterpart of two processChannel calls; the smoothed cutoff and resonance must
// likewise be set beforehand.
void VoiceLadderFilter::processPair (float& left, float& right) noexcept
{
    processPairInline (left, right);
}

namespace
{
/** Four ladders side by side: lane j of every vector is ladder j, the left channel in one
    set of vectors and the right in another. Lane for lane it performs processPair's
    operations in the same order, so every ladder gives the samples it gives alone. */
struct LadderLanes
{
    // Kept per lane because ladders in one bank may differ in drive and mode.
    __m128 drive, drive2, gain, gain2, comp, A[5];
    __m128 left[5], right[5];
    float* span[2][4];   // the ladders' left and right spans, filtered in place
    const float* cutoffTransform[4];
    const float* resonance[4];
    // How many lanes, counted from lane 0, hold a ladder whose results are written back.
    int used = 0;
};

} // namespace


// Filters four ladders per bank, in three phases: gather the settings and state into lanes, run
// the samples, then scatter the state back. It needs at least one ladder in each bank.
template <int numBanks>
void VoiceLadderFilter::processLanes (VoiceLadderFilter* const* filters, float* const* left, float* const* right,
                                      const float* const* cutoffTransforms, const float* const* resonances,
                                      int numFilters, int count) noexcept
{
    // Every ladder has the same saturation table; lanes without a ladder of their own
    // repeat the first one's inputs and keep their results to themselves.
    const VoiceLadderFilter& shared = *filters[0];
    constexpr auto bankCount = (size_t) numBanks;
    LadderLanes banks[bankCount];

    for (int b = 0; b < numBanks; ++b)
    {
        auto& bank = banks[b];
        // Six ladders in two banks give 4 and then 2; lanes 2 and 3 of the second bank are padding
        // that copies ladder 0.
        bank.used = std::min (4, numFilters - 4 * b);
        alignas (16) float lanes[10][4];
        alignas (16) float stateLeft[5][4], stateRight[5][4];
        for (int j = 0; j < 4; ++j)
        {
            const int k = j < bank.used ? 4 * b + j : 0;
            const auto& f = *filters[k];
            lanes[0][j] = f.drive; lanes[1][j] = f.drive2; lanes[2][j] = f.gain; lanes[3][j] = f.gain2; lanes[4][j] = f.comp;
            for (int c = 0; c < 5; ++c)
            {
                lanes[5 + c][j] = f.A[c];
                stateLeft[c][j] = f.state[c][0];
                stateRight[c][j] = f.state[c][1];
            }
            bank.span[0][j] = left[k];
            bank.span[1][j] = right[k];
            bank.cutoffTransform[j] = cutoffTransforms[k];
            bank.resonance[j] = resonances[k];
        }
        bank.drive = _mm_load_ps (lanes[0]);
        bank.drive2 = _mm_load_ps (lanes[1]);
        bank.gain = _mm_load_ps (lanes[2]);
        bank.gain2 = _mm_load_ps (lanes[3]);
        bank.comp = _mm_load_ps (lanes[4]);
        for (int c = 0; c < 5; ++c)
        {
            bank.A[c] = _mm_load_ps (lanes[5 + c]);
            bank.left[c] = _mm_load_ps (stateLeft[c]);
            bank.right[c] = _mm_load_ps (stateRight[c]);
        }
    }

    // One sample of a bank, both channels: processPair's steps over the lanes.
    const auto step = [&shared] (LadderLanes& bank, __m128& inLeft, __m128& inRight, __m128 a1, __m128 r)
    {
        __m128 b0, b1;
        stageGains (a1, b0, b1);
        const __m128 feedbackScale = _mm_mul_ps (r, _mm_set1_ps (-4.0f));

        const auto channel = [&] (__m128* s, __m128& x)
        {
            const __m128 dx = _mm_mul_ps (bank.gain, shared.saturateLanes<true> (_mm_mul_ps (bank.drive, x)));
            // Reads the last stage's previous output, so it has to come before runStages replaces
            // the state.
            const __m128 fed = _mm_mul_ps (bank.gain2, shared.saturateLanes<true> (_mm_mul_ps (bank.drive2, s[4])));
            x = runStages (dx, fed, feedbackScale, bank.comp, a1, b0, b1, s, bank.A);
        };
        channel (bank.left, inLeft);
        channel (bank.right, inRight);
    };

    int i = 0;
    for (; i + 4 <= count; i += 4)
    {
        // Indexed by bank, then channel for x, then sample: each vector holds one sample of four
        // ladders.
        __m128 x[bankCount][2][4], a1[bankCount][4], r[bankCount][4];
        for (int b = 0; b < numBanks; ++b)
        {
            loadColumns (banks[b].span[0], i, x[b][0]);
            loadColumns (banks[b].span[1], i, x[b][1]);
            loadColumns (banks[b].cutoffTransform, i, a1[b]);
            loadColumns (banks[b].resonance, i, r[b]);
        }

        // The banks alternate within a sample. A bank must wait for its own previous sample but
        // not for the other bank, so their work can overlap in the processor.
        for (int k = 0; k < 4; ++k)
            for (int b = 0; b < numBanks; ++b)
                step (banks[b], x[b][0][k], x[b][1][k], a1[b][k], r[b][k]);

        for (int b = 0; b < numBanks; ++b)
        {
            // Only the lanes that hold a ladder are written back.
            for (int c = 0; c < 2; ++c)
            {
                auto* rows = x[b][c];
                // Turns four vectors of one sample each back into one row per ladder with four
                // consecutive samples, ready to store in its span.
                _MM_TRANSPOSE4_PS (rows[0], rows[1], rows[2], rows[3]);
                for (int j = 0; j < banks[b].used; ++j)
                    _mm_storeu_ps (banks[b].span[c][j] + i, rows[j]);
            }
        }
    }

    // The remainder one sample at a time: a count of 10 takes two blocks of four and then two
    // passes here.
    for (; i < count; ++i)
    {
        for (int b = 0; b < numBanks; ++b)
        {
            auto& bank = banks[b];
            auto column = [i] (const float* const* streams)
            {
                return _mm_setr_ps (streams[0][i], streams[1][i], streams[2][i], streams[3][i]);
            };
            // Both channels are gathered before anything is stored, since the spans are filtered
            // in place.
            __m128 inLeft = column (bank.span[0]), inRight = column (bank.span[1]);
            step (bank, inLeft, inRight, column (bank.cutoffTransform), column (bank.resonance));
            alignas (16) float outLeft[4], outRight[4];
            _mm_store_ps (outLeft, inLeft);
            _mm_store_ps (outRight, inRight);
            for (int j = 0; j < bank.used; ++j)
            {
                bank.span[0][j][i] = outLeft[j];
                bank.span[1][j][i] = outRight[j];
            }
        }
    }

    // Each ladder keeps its state and its last smoothed values, as processPair leaves them.
    for (int b = 0; b < numBanks; ++b)
    {
        auto& bank = banks[b];
        alignas (16) float stateLeft[5][4], stateRight[5][4];
        for (int c = 0; c < 5; ++c)
        {
            _mm_store_ps (stateLeft[c], bank.left[c]);
            _mm_store_ps (stateRight[c], bank.right[c]);
        }
        // Padding lanes are skipped, otherwise their copies would be written to ladders that do
        // not exist.
        for (int j = 0; j < bank.used; ++j)
        {
            auto& f = *filters[4 * b + j];
            for (int c = 0; c < 5; ++c)
            {
                f.state[c][0] = stateLeft[c][j];
                f.state[c][1] = stateRight[c][j];
            }
            // An empty block has no last value to keep, and count - 1 would index before the
            // streams.
            if (count > 0)
            {
                f.cutoffTransformValue = bank.cutoffTransform[j][count - 1];
                f.scaledResonanceValue = bank.resonance[j][count - 1];
            }
        }
    }
}

// Chooses the kernel by the number of ladders: one runs as a stereo pair, two to four fill one
// bank, more fill two. Each filter needs its own spans and streams of at least count values. Zero
// ladders, or more than maxFiltersTogether, leave the audio and the state untouched; two banks
// hold eight at most, which bounds that constant.
void VoiceLadderFilter::processTogether (VoiceLadderFilter* const* filters, float* const* left, float* const* right,
                                         const float* const* cutoffTransforms, const float* const* resonances,
                                         int numFilters, int count) noexcept
{
    if (numFilters == 1)
    {
        auto& filter = *filters[0];
        for (int i = 0; i < count; ++i)
        {
            // The streams replace the ladder's own smoothers here: the pair code reads these
            // members, so they are set before each sample, and the last ones remain afterwards.
            filter.cutoffTransformValue = cutoffTransforms[0][i];
            filter.scaledResonanceValue = resonances[0][i];
            filter.processPairInline (left[0][i], right[0][i]);
        }
    }
    else if (numFilters > 1 && numFilters <= 4)
    {
        processLanes<1> (filters, left, right, cutoffTransforms, resonances, numFilters, count);
    }
    else if (numFilters > 4 && numFilters <= maxFiltersTogether)
    {
        processLanes<2> (filters, left, right, cutoffTransforms, resonances, numFilters, count);
    }
}

} // namespace calvet
