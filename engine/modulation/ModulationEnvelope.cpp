/*
 * Plays a point model as a chain of segments. getNextSample first takes up a pending trigger or
 * release, then evaluates the segment at the current position, and at its end moves to the next
 * stage, which setUpStage loads. renderIntoBuffer computes the inside of a segment in a tight loop
 * and leaves events and segment ends to getNextSample, so both must advance position, counter and
 * output alike. A new envelope counts as finished and repeats its output until it is triggered or
 * restarted.
 */
#include "engine/modulation/ModulationEnvelope.h"
#include "core/BPMAndTimeSignature.h"

#include <algorithm>
#include <cmath>

namespace calvet
{

ModulationEnvelope::ModulationEnvelope (const BPMAndTimeSignature* tempoRecord)
    : tempo (tempoRecord)
{
}

double ModulationEnvelope::computeSamplesPerUnit() const noexcept
{
    double bpm = tempo != nullptr ? tempo->getBpm() : 120.0;
    int denominator = tempo != nullptr ? tempo->getDenominator() : 4;

    // Never divide by a tempo the host did not really give.
    if (! (bpm > 0.0) || ! std::isfinite (bpm))
        bpm = 120.0;

    if (denominator <= 0)
        denominator = 4;

    // With denominator 4, 120 beats per minute and 44100 Hz, one unit is 4 * 0.5 s * 44100 = 88200
    // samples.
    return denominator * 60.0 * (1.0 / bpm) * sampleRate;
}

void ModulationEnvelope::setSampleRate (double newSampleRate)
{
    if (! (newSampleRate > 0.0))
        return;

    // Taken before sampleRate is overwritten, as it needs both rates.
    const double ratio = newSampleRate / sampleRate;
    sampleRate = newSampleRate;

    if (model != nullptr)
        model->sampleRate = newSampleRate;

    // A finished envelope needs no rescaling, because its next start computes all lengths afresh.
    if (! finished)
    {
        rawLength *= ratio;
        length = juce::jmax (rawLength, 2.0);
        reciprocalLength = (float) (1.0 / length);
        // Scaled with the length, so the playing point stays at the same place of the curve: 1000
        // of 4000 samples becomes 2000 of 8000 when the rate doubles.
        position = (int) (position * ratio);
        samplesPerUnit *= ratio;
        counter *= ratio;
        savedCounter *= ratio;
    }
}

void ModulationEnvelope::setUpStage (int s) noexcept
{
    samplesPerUnit = computeSamplesPerUnit();

    if (model == nullptr)
    {
        // Without a model the segment is flat at the present output.
        segmentStart = target = output;
        rawLength = 0.0;
    }
    else
    {
        const int last = model->getLastPointIndex();
        segmentStart = model->startFromPointLevel ? model->getAmp (juce::jmax (s, 0)) : output;
        int end = juce::jmin (s + 1, last);
        target = model->getAmp (end);
        // A point's time is the length of the segment that leads to it, not a position from the
        // start.
        rawLength = (double) model->getTime (end) * samplesPerUnit;

        // The skip also moves the stage member, so after this call it can be one more than the
        // stage asked for. A second empty segment in a row is not skipped and plays at the minimum
        // length set below.
        if (rawLength == 0.0)
        {
            // A segment without length is skipped, once.
            stage = s = s + 1;
            segmentStart = model->getAmp (s);
            end = juce::jmin (s + 1, last);
            target = model->getAmp (end);
            rawLength = (double) model->getTime (end) * samplesPerUnit;
        }

        curve = model->getCurve (s);
        loopStart = model->getLoopStart();
        loopEnd = model->getLoopEnd();
    }

    k = EnvelopeStages::curveConstant (curve);
    // At least two samples, which keeps the reciprocal finite. rawLength stays unclamped so that
    // setSampleRate can rescale the true length.
    length = juce::jmax (rawLength, 2.0);
    reciprocalLength = (float) (1.0 / length);
    // The whole rise over the segment, not a step per sample; the shape value scales it.
    step = target - segmentStart;
}

float ModulationEnvelope::mapped() const noexcept
{
    switch (model != nullptr ? model->polarity.load (std::memory_order_relaxed) : 0)
    {
        case EnvelopeStages::negative: return output - 1.0f;
        case EnvelopeStages::bipolar:  return 2.0f * output - 1.0f;
        default:                       return output;
    }
}

void ModulationEnvelope::restartFromCurrentOutput() noexcept
{
    stage = 0;
    position = 0;
    finished = false;
    setUpStage (0);
    // setUpStage may have chosen the first point's level; going back to the output avoids a jump,
    // and the step has to be worked out again from there.
    segmentStart = output;
    step = target - segmentStart;

    if (model != nullptr && writesDisplayState)
    {
        model->currentStage = 0;
        model->playheadPosition = 0.0f;
        model->currentValue = output;
    }
}

void ModulationEnvelope::markStopped() noexcept
{
    stage = -1;

    if (model != nullptr && writesDisplayState)
        model->currentStage = -1;
}

float ModulationEnvelope::getNextSample()
{
    const bool display = model != nullptr && writesDisplayState;

    // The two request methods clear each other's flag, so the newest request wins. Both are
    // handled before the finished test, or a finished envelope could not start again.
    if (triggerRequested)
    {
        triggerRequested = false;
        counter = 0.0;
        stage = 0;
        position = 0;
        finished = false;
        released = false;
        setUpStage (0);

        if (display)
            model->currentStage = 0;
    }
    else if (releaseRequested && model != nullptr && model->releaseEnabled)
    {
        // Release goes straight to the loop end from whichever stage is playing, and the segment
        // after that point follows.
        stage = model->getLoopEnd();
        releaseRequested = false;
        released = true;
        setUpStage (stage);
        // Has to come after setUpStage, which refreshes samplesPerUnit from the tempo.
        counter = (double) model->getTimeToLoopStart() * samplesPerUnit;
        position = 0;

        if (display)
            model->currentStage = stage;
    }

    if (finished || model == nullptr)
        return mapped();

    counter += 1.0;

    if (display)
        model->playheadPosition = (float) (position / samplesPerUnit);

    // Holding keeps the position at 0, so the segment after the loop end plays from its beginning
    // once a release comes.
    if (stage == loopEnd && model->holdAtLoopEnd && ! released)
    {
        output = model->getAmp (loopEnd);
        position = 0;
        counter = (double) model->getTimeToLoopStart() * samplesPerUnit;

        if (display)
            model->playheadPosition = 0.0f;

        return mapped();
    }

    // The position runs from 0 to just below the length: a length of 4 reads the shape at 0, 0.25,
    // 0.5 and 0.75, and the target itself is left to the next segment.
    output = segmentStart + step * EnvelopeStages::shapeAt ((float) position * reciprocalLength, k);

    // A fractional length rounds up: 2.5 plays positions 0, 1 and 2.
    if (++position >= length)
    {
        ++stage;

        if (display)
        {
            model->currentStage = stage;
            model->playheadPosition = 0.0f;
        }

        if (stage == loopStart)
            savedCounter = counter;

        const int last = model->getLastPointIndex();

        // Only a released envelope ends here; the loop test below must still see a loop end that
        // is also the last point.
        if (stage >= last && released)
        {
            finished = true;
            counter = 0.0;
            stage = 0;
            position = 0;

            if (display)
            {
                model->playheadPosition = 0.0f;
                model->currentValue = 0.0f;
                model->currentStage = -1;
            }

            return mapped();
        }

        // With a loop from 1 to 3, stages run 0, 1, 2, 1, 2 until release. The output is set to
        // the loop start's level first, because setUpStage may start the segment from it.
        if (model->sustainOn && ! released && stage == loopEnd)
        {
            stage = loopStart;
            counter = savedCounter;
            output = model->getAmp (loopStart);

            if (display)
            {
                model->currentValue = output;
                model->currentStage = loopStart;
                model->playheadPosition = 0.0f;
            }
        }

        if (stage < last)
        {
            setUpStage (stage);
            position = 0;
        }
        else
        {
            // Past the last point there is nothing to read: hold the last value.
            finished = true;

            if (display)
            {
                model->playheadPosition = 0.0f;
                model->currentStage = -1;
            }
        }
    }

    return mapped();
}

void ModulationEnvelope::renderIntoBuffer (int end, int start) noexcept
{
    start = juce::jmax (start, 0);
    end = juce::jmin (end, (int) bufferSize);

    if (! isUsed.load (std::memory_order_relaxed) || start >= end)
        return;

    for (int i = start; i < end;)
    {
        // Finished, or holding at the loop end: every further sample of the span is the
        // same, and playing one more changes nothing that the next would not repeat.
        const bool pending = triggerRequested || (releaseRequested && model != nullptr && model->releaseEnabled);
        if (! pending && (finished || model == nullptr || (stage == loopEnd && model->holdAtLoopEnd && ! released)))
        {
            // The argument is evaluated once, so the envelope plays a single sample for the whole
            // rest of the span.
            std::fill (buffer + i, buffer + end, getNextSample());
            break;
        }

        const int run = juce::jmin (end - i, samplesInsideSegment());
        // Zero means an event is pending or this sample ends the segment, and both need the full
        // logic of getNextSample.
        if (run <= 0)
        {
            buffer[i++] = getNextSample();
            continue;
        }

        // Samples that stay inside the running segment: what getNextSample does for each,
        // with the segment's constants read once.
        const int polarity = model->polarity.load (std::memory_order_relaxed);
        const float scale = polarity == EnvelopeStages::bipolar ? 2.0f : 1.0f;
        const float shift = polarity == EnvelopeStages::positive ? 0.0f : -1.0f;
        // A polarity outside the three known values passes unchanged, as in mapped().
        const bool plain = polarity != EnvelopeStages::negative && polarity != EnvelopeStages::bipolar;
        float* out = buffer + i;
        for (int j = 0; j < run; ++j)
        {
            const float x = (float) (position + j) * reciprocalLength;
            const float value = segmentStart + step * EnvelopeStages::shapeAt (x, k);
            out[j] = plain ? value : scale * value + shift;
        }

        // The buffer holds mapped values, but output must stay unmapped, since the next segment
        // may start from it.
        output = segmentStart + step * EnvelopeStages::shapeAt ((float) (position + run - 1) * reciprocalLength, k);
        // Added one at a time to round as the single-sample path does, since the counter can be
        // fractional.
        for (int j = 0; j < run; ++j)
            counter += 1.0;
        // The playhead shows the last sample played, so it is written before the position moves
        // on.
        if (model != nullptr && writesDisplayState)
            model->playheadPosition = (float) ((position + run - 1) / samplesPerUnit);
        position += run;
        i += run;
    }
}

int ModulationEnvelope::samplesInsideSegment() const noexcept
{
    // Only the plain step of a running segment, and not the sample that ends it.
    if (model == nullptr || finished || triggerRequested || (releaseRequested && model->releaseEnabled)
        || (stage == loopEnd && model->holdAtLoopEnd && ! released))
        return 0;

    // A sample at position p keeps the segment running while p + 1 < length.
    const double last = std::ceil (length - 1.0) - 1.0;
    // A length of 4 at position 0 gives 3, leaving position 3 to getNextSample; a length of 2.5
    // gives 2. The cap keeps the conversion to int in range.
    return last >= (double) position ? (int) juce::jmin (last - (double) position + 1.0, 65536.0) : 0;
}

} // namespace calvet
