/*
 * Produces an envelope one sample per call with the recursion output = coefficient * output +
 * base, whose coefficient and base belong to the current stage. The setters turn seconds into
 * these pairs ahead of time, so getNextSample needs no exp or log. Because output carries over
 * between stages, a gate change bends the curve from the present level. A new sample rate
 * recomputes the stages from the stored seconds.
 */
#include "engine/modulation/ADSR.h"

#include <cmath>

namespace calvet
{

ADSR::ADSR()
{
    setSampleRate (sampleRate);
}

float ADSR::coefficientFor (float lengthInSamples, float targetRatio) noexcept
{
    // The negated test lets NaN give 0 as well; with 0 a stage ends on its first sample.
    if (! (lengthInSamples > 0.0f))
        return 0.0f;

    // The distance to the target shrinks by this factor per sample, from 1 + ratio to ratio over
    // the given length. In the attack, 1.3 falls to 0.3 just as the output gets from 0 to 1.
    return std::exp (-std::log ((1.0f + targetRatio) / targetRatio) / lengthInSamples);
}

void ADSR::updateAttack() noexcept
{
    attackLength = attackSeconds * (float) sampleRate;
    attackCoefficient = coefficientFor (attackLength, targetRatioA);
    attackBase = (1.0f - attackCoefficient) * (1.0f + targetRatioA);
}

void ADSR::updateDecay() noexcept
{
    decayLength = decaySeconds * (float) sampleRate;
    decayCoefficient = coefficientFor (decayLength, targetRatioDR);
    decayBase = (sustainLevel - targetRatioDR) * (1.0f - decayCoefficient);
}

void ADSR::updateRelease() noexcept
{
    releaseLength = releaseSeconds * (float) sampleRate;
    releaseCoefficient = coefficientFor (releaseLength, targetRatioDR);
    releaseBase = -targetRatioDR * (1.0f - releaseCoefficient);
}

void ADSR::setSampleRate (double newSampleRate)
{
    if (! (newSampleRate > 0.0))
        return;

    sampleRate = newSampleRate;
    updateAttack();
    holdLength = holdSeconds * (float) sampleRate;
    updateDecay();
    updateRelease();
}

void ADSR::setAttack (float seconds)   { attackSeconds = juce::jmax (0.0f, seconds); updateAttack(); }
void ADSR::setDecay (float seconds)    { decaySeconds = juce::jmax (0.0f, seconds); updateDecay(); }
void ADSR::setRelease (float seconds)  { releaseSeconds = juce::jmax (0.0f, seconds); updateRelease(); }

void ADSR::setHold (float seconds)
{
    holdSeconds = juce::jmax (0.0f, seconds);
    holdLength = holdSeconds * (float) sampleRate;
}

void ADSR::setSustainLevel (float level)
{
    sustainLevel = level;
    // The coefficient does not depend on the level, so no exp is needed.
    decayBase = (sustainLevel - targetRatioDR) * (1.0f - decayCoefficient);
}

float ADSR::getNextSample()
{
    switch (state)
    {
        case attack:
            output = attackCoefficient * output + attackBase;
            if (output >= 1.0f)
            {
                output = 1.0f;
                state = hold;
            }
            break;

        case hold:
            // With length 0 the first call already leaves, so hold lasts one sample.
            holdCounter += 1.0f;
            if (holdCounter > holdLength)
                state = decay;
            break;

        case decay:
            holdCounter = 0.0f;
            output = decayCoefficient * output + decayBase;
            if (output <= sustainLevel)
            {
                output = sustainLevel;
                state = sustain;
            }
            break;

        case release:
            output = releaseCoefficient * output + releaseBase;
            if (output <= 0.0f)
            {
                output = 0.0f;
                state = idle;
            }
            break;

        case sustain:
        case idle:
        default:
            break;
    }

    lastOutput = output;
    stateChanged = state != previousState;
    previousState = state;
    return output;
}

} // namespace calvet
