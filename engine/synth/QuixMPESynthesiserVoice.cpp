/*
 * Prepares the ramps a voice plays from at each note start: velocity through a curve, glide
 * towards the new key, and the sum of shared and per-note bend. The synthesiser's settings are
 * read live through the pointers in links, and a null link counts as off or zero. Between note
 * starts the bend setters only give the bend ramp a new target.
 */
#include "engine/synth/QuixMPESynthesiserVoice.h"
#include <cmath>

namespace calvet
{

QuixMPESynthesiserVoice::QuixMPESynthesiserVoice() = default;
QuixMPESynthesiserVoice::~QuixMPESynthesiserVoice() = default;

void QuixMPESynthesiserVoice::setSharedBend (float semitones) noexcept
{
    lastBend = semitones;
    bendRamp.setTarget (lastBend + noteBend);
}

void QuixMPESynthesiserVoice::setNoteBend (float semitones) noexcept
{
    noteBend = semitones;
    bendRamp.setTarget (lastBend + noteBend);
}

void QuixMPESynthesiserVoice::prepareNoteStart() noexcept
{
    const auto& note = getCurrentlyPlayingNote();
    const double rate = currentSampleRate;

    const float v = (float) note.noteOnVelocity.as14BitInt() * 6.103888e-5f;
    const float curve = velocityCurve;
    // A curve of 0.5 makes this 1, so velocity passes unchanged; with 0.25, a velocity of 0.5
    // gives 0.5 / 2 = 0.25.
    const float denominator = v + (v - 1.0f) * (1.0f - 1.0f / curve);
    const float curved = denominator != 0.0f ? v / denominator : 0.0f;

    if (hardStopped && (! isMonoMode() || ! areKeysDown()))
    {
        velocityRamp.length = (int) std::floor (0.04 * rate);
        velocityRamp.setCurrentAndTarget (curved);
    }
    else
    {
        velocityRamp.setTarget (curved);
    }

    const float key = (float) note.initialNote;
    const bool glide = areKeysDown() || (links.glideAlways != nullptr && *links.glideAlways);
    float start = key;
    int glideLength = 0;

    if (glide)
    {
        // Mono glides on from the pitch the single voice is at (without its bend, which
        // carries over anyway); a voice that never sounded starts at its own key.
        if (isMonoMode())
            start = glideOutput >= 0.0f ? glideOutput : key;
        else
            start = (float) (links.previousNote != nullptr ? *links.previousNote : note.initialNote);
        const float time = links.portamentoTime != nullptr ? *links.portamentoTime : 0.0f;
        glideLength = (int) std::floor ((double) time * rate);
    }

    // From 48 to 60 in 0.5 s at 48000 Hz takes 24000 steps of 12 / 24000 = 0.0005 semitones.
    glideRamp.setCurrentAndTarget (start);
    glideRamp.length = glideLength;

    if (start != key)
    {
        glideRamp.target = key;
        if (glideLength > 0)
        {
            glideRamp.countdown = glideLength;
            glideRamp.step = (key - start) / (float) glideLength;
        }
        else
        {
            glideRamp.current = key;
        }
    }

    bendRamp.length = (int) std::floor (0.02 * rate);
    // A new note starts at the present bend instead of sliding to it.
    bendRamp.setCurrentAndTarget (lastBend + noteBend);
}

} // namespace calvet
