/*
 * Produces an envelope one sample at a time by moving through the segments between the model's
 * points. setUpStage caches the start, step, length and curve of a segment, and getNextSample
 * shapes the output from them until the segment ends and the next is set up. Trigger and release
 * are flags that take effect at the next sample. While the sustain is held, holdSustainFor can
 * stand in for a whole run of samples.
 */
#include "engine/modulation/MultiStageEnvelope.h"

namespace calvet
{

MultiStageEnvelope::MultiStageEnvelope() = default;

void MultiStageEnvelope::setSampleRate (double newSampleRate)
{
    // Written as a negated test so that NaN is rejected along with zero and negative rates.
    if (! (newSampleRate > 0.0))
        return;

    const double ratio = newSampleRate / sampleRate;
    sampleRate = newSampleRate;

    if (model != nullptr)
        model->sampleRate = newSampleRate;

    if (! finished)
    {
        // Rescales the running segment so it keeps its progress in time: going from 44100 to
        // 88200, position 100 of 441 becomes 200 of 882. The unclamped rawLength is what gets
        // scaled; scaling the clamped length would stretch very short segments.
        rawLength *= ratio;
        length = juce::jmax (rawLength, 2.0);
        reciprocalLength = (float) (1.0 / length);
        position = (int) (position * ratio);
        samplesToSustain *= ratio;
        counter *= ratio;
    }
}

void MultiStageEnvelope::markStopped() noexcept
{
    stage = -1;

    if (model != nullptr && writesDisplayState)
        model->currentStage = -1;
}

void MultiStageEnvelope::setUpStage (int s) noexcept
{
    // Starting from the present output avoids a jump: a retrigger at 0.4 towards 1.0 gives a step
    // of 0.6.
    segmentStart = output;

    if (model == nullptr)
    {
        target = output;
        rawLength = 0.0;
    }
    else
    {
        const int last = model->getLastPointIndex();
        const double rate = sampleRate;
        const double maxLength = maxModulatedStageSeconds * rate;

        // Past the last point there is no further segment: hold the last point's level.
        target = model->getAmp (juce::jmin (s + 1, last));
        rawLength = s + 1 <= last ? (double) model->getTime (s + 1) * rate : 0.0;

        if (s == 0)
        {
            // Modulation counts in tens of seconds, so 0.1 adds one second. A negative amount may
            // take rawLength below zero, which the minimum length further down absorbs.
            rawLength = juce::jmin (rawLength + attackModulation * 10.0 * rate, maxLength);
        }
        else if (s == 2)
        {
            rawLength = juce::jmin (rawLength + decayModulation * 10.0 * rate, maxLength);
            // The same offset goes into sustainLevel, so when the loop starts at point 3 the decay
            // ends on the level that is then held.
            target = juce::jlimit (0.0f, 1.0f, target + sustainModulation);
        }
        else if (s == 3)
        {
            rawLength = juce::jmin (rawLength + releaseModulation * 10.0 * rate, maxLength);
        }

        curve = model->getCurve (s);
        loopStart = model->getLoopStart();
        loopEnd = model->getLoopEnd();
        sustainLevel = juce::jlimit (0.0f, 1.0f, model->getAmp (loopStart) + sustainModulation);
        samplesToSustain = (double) model->getTimeToLoopStart() * rate;

        if (writesDisplayState)
            model->currentStage = s;
    }

    k = EnvelopeStages::curveConstant (curve);
    // At least two samples, which keeps the reciprocal finite for empty segments.
    length = juce::jmax (rawLength, 2.0);
    step = target - segmentStart;
    reciprocalLength = (float) (1.0 / length);
}

// Returns true when the next numSamples samples would all equal sustainLevel, so the caller can
// fill them at once; on false nothing has changed and getNextSample must be used. The tests mirror
// its held branch and must change together with it.
bool MultiStageEnvelope::holdSustainFor (int numSamples) noexcept
{
    const bool noLoopEnd = model == nullptr || model->getLoopEnd() == -1;
    if (numSamples <= 0 || triggerRequested || (releaseRequested && releaseArmed) || finished
        || stage != loopStart || ! noLoopEnd || released)
        return false;

    // What getNextSample does on each held sample; none of it changes from one to the next.
    if (model != nullptr && writesDisplayState)
    {
        model->playheadPosition = (float) (position / sampleRate);
        model->sustaining = true;
    }
    counter = samplesToSustain;
    output = sustainLevel;
    return true;
}

float MultiStageEnvelope::getNextSample()
{
    // A trigger wins over a release pending on the same sample; the release flag is left set and
    // is looked at on the next call.
    if (triggerRequested)
    {
        if (model != nullptr)
            model->sustaining = false;

        counter = 0.0;
        stage = 0;
        position = 0;
        finished = false;
        released = false;
        triggerRequested = false;
        setUpStage (0);
    }
    else if (releaseRequested && releaseArmed)
    {
        if (model != nullptr)
            model->sustaining = false;

        // Jumps straight to the release segment from wherever the envelope is. With 5 points that
        // is stage 3, the one releaseModulation lengthens.
        stage = model != nullptr ? juce::jmax (0, model->getNumPoints() - 2) : 0;
        releaseRequested = false;
        released = true;
        setUpStage (stage);
        counter = samplesToSustain;
        position = 0;
    }

    if (model != nullptr && writesDisplayState)
        model->playheadPosition = (float) (position / sampleRate);

    if (! finished)
    {
        counter += 1.0;
        const float value = segmentStart + step * EnvelopeStages::shapeAt ((float) position * reciprocalLength, k);
        const bool noLoopEnd = model == nullptr || model->getLoopEnd() == -1;

        // Position is not advanced here, so the stage lasts until a release or a new trigger. With
        // a loop end set this branch is passed over and the segments keep running.
        if (stage == loopStart && noLoopEnd && ! released)
        {
            output = sustainLevel;
            counter = samplesToSustain;

            if (model != nullptr && writesDisplayState)
                model->sustaining = true;
        }
        else
        {
            output = value;

            // Position is a whole number and length need not be: a length of 2.5 takes three
            // samples.
            if (++position >= length)
            {
                ++stage;
                const int last = model != nullptr ? model->getLastPointIndex() : 0;

                if (stage >= last && released)
                {
                    finished = true;
                    counter = 0.0;
                    stage = 0;
                    position = 0;
                    // The end is forced to silence, whatever level the last point has.
                    output = 0.0f;

                    if (model != nullptr && writesDisplayState)
                        model->playheadPosition = 0.0f;
                }
                else
                {
                    // With a loop from 1 to 3, stages 1 and 2 alternate, since reaching 3 returns
                    // to 1.
                    if (model != nullptr && model->sustainOn && stage == loopEnd)
                        stage = loopStart;

                    // A held note that passes the last point stays there.
                    stage = juce::jmin (stage, last);
                    // Must follow the update of output, which setUpStage takes as the start of the
                    // new segment.
                    setUpStage (stage);
                    position = 0;
                }
            }
        }
    }

    return output;
}

} // namespace calvet
