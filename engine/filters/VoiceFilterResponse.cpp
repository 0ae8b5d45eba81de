/*
 * Works out the voice filter's decibel response by configuring real filter objects from the knob
 * settings and asking them for their gain. ConfiguredFilters holds both a state-variable stage and
 * a ladder, but sets up and reads just the one the type selects. A single query builds that object
 * for one frequency, while a curve builds it once and reads it at every point. The linear gain
 * passes through toDb last, so silence ends at a finite floor.
 */
#include "engine/filters/VoiceFilterResponse.h"
#include "engine/filters/StereoTptFilter.h"
#include "engine/filters/VoiceLadderFilter.h"
#include "engine/voice/FastPow2.h"
#include <algorithm>
#include <cmath>

namespace calvet
{

namespace
{
constexpr double floorDb = -200.0;

double toDb (double gain) noexcept
{
    // The threshold meets the floor without a step, since 20 log10 (1e-10) is -200. A gain of zero
    // or NaN fails the comparison and gives the floor.
    return gain > 1.0e-10 ? 20.0 * std::log10 (gain) : floorDb;
}

/** The filters set up as the voice sets them up for these settings (its slope, type,
    resonance and cutoff callbacks and the drive knob at 0). */
struct ConfiguredFilters
{
    explicit ConfiguredFilters (const VoiceFilterResponse::Settings& s) noexcept
        : type (s.type >= 0 && s.type <= 6 ? s.type : 0)
    {
        const int slope = std::clamp (s.slope, 0, 1);
        const double rate = s.sampleRate > 0.0 ? s.sampleRate : 44100.0;
        const float r = 0.99f * (float) std::clamp (s.resonance, 0.0, 1.0);
        const double cutoff = VoiceFilterResponse::voiceCutoffFor (s.cutoffHz);

        if (type >= 1 && type <= 4)
        {
            stage.setSampleRate (rate);
            stage.mode = type;
            stage.cascade = slope;
            // The cascade takes half the single stage's factor: full resonance gives 0.99 * 2.5 =
            // 2.475 there and 4.95 for one stage.
            stage.setResonanceFactor (r * (slope == 1 ? 2.5 : 5.0));
            stage.setCutoff (cutoff);
        }
        else if (type >= 5)
        {
            using Mode = VoiceLadderFilter::Mode;
            ladder.prepareForVoice (rate);
            ladder.setDrive (1.0f);
            ladder.switchMode (type == 5 ? (slope == 1 ? Mode::LPF24 : Mode::LPF12)
                                         : (slope == 1 ? Mode::HPF24 : Mode::HPF12));
            ladder.setResonance (std::clamp (r, 0.0f, 1.0f));
            ladder.setClampedCutoff ((float) cutoff);
            ladder.jumpToTargets();
        }
    }

    double magnitude (double hz) const noexcept
    {
        if (type >= 1 && type <= 4)
            return stage.getMagnitude (hz);
        if (type >= 5)
            return ladder.getSmallSignalMagnitude (hz);
        return 1.0;
    }

    int type;
    StereoTptFilter stage;
    VoiceLadderFilter ladder;
};
} // namespace

double VoiceFilterResponse::voiceCutoffFor (double knobHz) noexcept
{
    // The voice keeps the knob as a float note, adds key tracking and the envelope (both
    // 0 here) and converts back through fastPow2, limited to 20 Hz .. 20 kHz.
    const float note = (float) (12.0 * std::log2 ((double) std::max ((float) knobHz, 1.0e-3f)) - 36.3763);
    // A 440 Hz knob gives a note of about 69 and so an exponent near 0.
    return std::clamp (fastPow2 (((double) note - 69.0) / 12.0) * 440.0, 20.0, 20000.0);
}

double VoiceFilterResponse::magnitudeDb (const Settings& settings, double hz) noexcept
{
    return toDb (ConfiguredFilters (settings).magnitude (hz));
}

double VoiceFilterResponse::frequencyAt (int i, int count, double lowHz, double highHz) noexcept
{
    if (count <= 1)
        return lowHz;
    // Three points from 20 to 20000 Hz land on 20, about 632 and 20000; lowHz must be above zero
    // for the ratio to exist.
    return lowHz * std::pow (highHz / lowHz, (double) i / (double) (count - 1));
}

void VoiceFilterResponse::fillDb (const Settings& settings, float* decibels, int count, double lowHz, double highHz) noexcept
{
    const ConfiguredFilters filters (settings);
    for (int i = 0; i < count; ++i)
        decibels[i] = (float) toDb (filters.magnitude (frequencyAt (i, count, lowHz, highHz)));
}

} // namespace calvet
