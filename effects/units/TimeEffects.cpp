/*
 * Implements two effects built on delayed audio. The chorus writes its input to three delay lines
 * and mixes in taps whose distance two LFOs move. The delay runs two ring buffers in which the lap
 * length is the echo time, and feeds damped output back into them, straight or crossed between
 * channels. Both fetch their modulation pointers once per block, treat null as unmodulated and
 * apply the values sample by sample. Both also run their own setSampleRate() on construction, so
 * lengths and ramps are set before the first block.
 */
#include "effects/units/TimeEffects.h"
#include "effects/units/HostPosition.h"
#include <cmath>

namespace calvet
{

StereoChorus::StereoChorus()
{
    StereoChorus::setSampleRate (44100.0);
}

void StereoChorus::setSampleRate (double newSampleRate)
{
    AudioComponent::setSampleRate (newSampleRate);
    for (auto* line : { &leftLine, &rightLine, &centreLine })
    {
        line->setSampleRate (newSampleRate);
        line->setMaximumDelay (200.0);
        line->updateDelay();
    }
    // Ramps last 40 ms. In JUCE reset() also jumps to the target value, so a ramp under way ends
    // here.
    depth.reset (newSampleRate, 0.04);
    rate.reset (newSampleRate, 0.04);
    mix.reset (newSampleRate, 0.04);
    lfo1.setSampleRate (newSampleRate);
    lfo2.setSampleRate (newSampleRate);
}

void StereoChorus::clear() noexcept
{
    leftLine.clear();
    rightLine.clear();
    centreLine.clear();
    lfo1.restart();
    lfo2.restart();
}

void StereoChorus::processStereo (float* left, float* right, int numSamples)
{
    const float* preDelayMod = modulationFor (modulationBuffers, destinations[preDelayDestination]);
    const float* rateMod = modulationFor (modulationBuffers, destinations[rateDestination]);
    const float* depthMod = modulationFor (modulationBuffers, destinations[depthDestination]);
    const float* mixMod = modulationFor (modulationBuffers, destinations[mixDestination]);

    const float msToSamples = (float) (sampleRate * 0.001);

    for (int i = 0; i < numSamples; ++i)
    {
        float r = rate.getNextValue(), d = depth.getNextValue(), mx = mix.getNextValue(), p = preDelay;
        if (rateMod != nullptr)     r = juce::jlimit (0.1f, 2.0f, r + 2.0f * rateMod[i]);
        if (depthMod != nullptr)    d = juce::jlimit (1.0f, 100.0f, d + 100.0f * depthMod[i]);
        if (preDelayMod != nullptr) p = juce::jlimit (0.0f, 50.0f, p + 50.0f * preDelayMod[i]);
        if (mixMod != nullptr)      mx = juce::jlimit (0.0f, 1.0f, mx + mixMod[i]);

        // Every reading stays inside the 200 ms lines whatever the settings hold.
        d = juce::jlimit (0.0f, 100.0f, d);
        // The longest tap is therefore 100 + 50 + 1 = 151 ms.
        p = juce::jlimit (0.0f, 50.0f, p);

        const float inL = left[i], inR = right[i];
        const float centreIn = (inL + inR) * 0.5f;

        lfo1.setFrequency (r);
        lfo2.setFrequency (0.75 * r);
        const float a = lfo1.getNextSample();
        const float b = lfo2.getNextSample();

        // The two sides mirror each other around the same centre: with d = 10 and p = 5, a = 1
        // puts the left tap at 16 ms and the right at 6 ms, and a = -1 swaps them. The added 1 ms
        // keeps the taps behind the write position.
        const float tL = (0.5f + 0.5f * a) * d + p + 1.0f;
        const float tR = (0.5f - 0.5f * a) * d + p + 1.0f;
        const float tC = (b + 1.0f) * 0.5f * d + p + 1.0f;

        // Read before this sample is written, so a tap of q samples is the input of
        // q steps ago.
        const float readL = leftLine.readTap (tL * msToSamples);
        const float readR = rightLine.readTap (tR * msToSamples);
        const float readC = centreLine.readTap (tC * msToSamples);
        leftLine.write (inL);
        rightLine.write (inR);
        centreLine.write (centreIn);

        // The centre voice is shared by both outputs at 0.8 of a side voice's weight; the dry part
        // fades out linearly as mx rises.
        left[i] = (0.8f * readC + readL) * mx + (1.0f - mx) * inL;
        right[i] = (0.8f * readC + readR) * mx + (1.0f - mx) * inR;
    }
}

//==============================================================================
Delay::Delay()
    : rightBuffer ((size_t) bufferLength, 0.0f), leftBuffer ((size_t) bufferLength, 0.0f)
{
    // Replaces the header's initial lengths: the default speed of 2 Hz gives 22050 samples.
    Delay::setSampleRate (44100.0);
}

int Delay::lengthForSpeed (float hz) const noexcept
{
    // Written as a negation so that NaN, like zero and negative speeds, takes the longest length.
    if (! (hz > 0.0f))
        return bufferLength / 2;
    const float reciprocal = 1.0f / hz;
    const double samples = (double) reciprocal * sampleRate;
    // The inner limit comes before the cast because a tiny speed would overflow an int. The outer
    // one stops at half the buffer since ping-pong laps the right line over twice the length. At
    // 44100 Hz, 2 Hz gives 22050 and 0.4 Hz is held to 44100.
    return juce::jlimit (1, bufferLength / 2, (int) juce::jmin (samples, (double) bufferLength));
}

void Delay::setSampleRate (double newSampleRate)
{
    AudioComponent::setSampleRate (newSampleRate);
    setRampLength (mixRamp, (int) std::floor (newSampleRate * 0.03));
    // Keep the settings: the echo time in seconds and the mix stay as set.
    mixRamp.setCurrentAndTarget (mix);
    leftLength = rightLength = lengthForSpeed (speed);
}

void Delay::setSpeed (float hz) noexcept
{
    speed = hz;
    // Buffers and positions stay as they are; processStereo() wraps a position that the new length
    // leaves outside.
    leftLength = rightLength = lengthForSpeed (hz);
}

void Delay::clear() noexcept
{
    std::fill (leftBuffer.begin(), leftBuffer.end(), 0.0f);
    std::fill (rightBuffer.begin(), rightBuffer.end(), 0.0f);
    leftPosition = rightPosition = 0;
    leftDamping.state = rightDamping.state = 0.0f;
}

void Delay::processStereo (float* left, float* right, int numSamples)
{
    const float* speedMod = modulationFor (modulationBuffers, destinations[speedDestination]);
    const float* feedbackMod = modulationFor (modulationBuffers, destinations[feedbackDestination]);
    const float* dampingMod = modulationFor (modulationBuffers, destinations[dampingDestination]);
    const float* mixMod = modulationFor (modulationBuffers, destinations[mixDestination]);

    const bool pingPongMode = pingPong != 0.0f;
    // Modulation below overwrites these coefficients, so in this mode each block starts again from
    // the set damping.
    if (! pingPongMode)
        leftDamping.coefficient = rightDamping.coefficient = damping;

    float* lb = leftBuffer.data();
    float* rb = rightBuffer.data();

    for (int i = 0; i < numSamples; ++i)
    {
        float mx = mixRamp.getNextValue();
        float fL = leftFeedback, fR = rightFeedback;
        int dl = leftLength, dr = rightLength;

        if (speedMod != nullptr)
            // The modulated length holds for this sample only, so the set speed returns
            // as soon as the modulation ends.
            dl = dr = lengthForSpeed (juce::jlimit (0.4f, 60.0f, speedMod[i] + speed));
        if (feedbackMod != nullptr)
            fL = fR = juce::jlimit (0.0f, 1.0f, feedbackMod[i] + feedback);
        if (dampingMod != nullptr)
            leftDamping.coefficient = rightDamping.coefficient = juce::jlimit (0.0001f, 0.9999f, dampingMod[i] + damping);
        if (mixMod != nullptr)
            mx = juce::jlimit (0.0f, 1.0f, mx + mixMod[i]);

        // A shortened length can leave a position beyond it: wrap before reading.
        if (leftPosition >= dl)
            leftPosition = 0;
        // In ping-pong the right line laps in twice the time, which places its echoes between
        // those of the left.
        const int rightPeriod = pingPongMode ? 2 * dr : dr;
        if (rightPosition >= rightPeriod)
            rightPosition = 0;

        const float inL = left[i], inR = right[i];
        const float yL = lb[leftPosition];
        const float yR = rb[rightPosition];

        if (! pingPongMode)
        {
            left[i] = inL + mx * yL;
            right[i] = inR + mx * yR;
            // The feedback gain also scales the first echo: with feedback 0.5, mix 1 and damping
            // left aside, an impulse of 1 returns as 0.5, then 0.25. The mix acts on the output
            // only.
            lb[leftPosition] = leftDamping.process (inL + yL) * fL;
            rb[rightPosition] = rightDamping.process (inR + yR) * fR;
        }
        else
        {
            left[i] = inL + yL;
            right[i] = inR + yR;
            // The left line is fed from the right line's output, not its own. With feedback 0.5,
            // mix 1 and no damping, a left impulse of 1 sounds left at 0.5 after one length, right
            // at 0.25 after two and left at 0.125 after three. The mix scales what enters the
            // lines, so echoes already inside keep their level when it changes.
            lb[leftPosition] = leftDamping.process (mx * inL + yR) * fL;
            // Uses the left value just stored, so the left write has to come first.
            rb[rightPosition] = rightDamping.process (mx * inR + lb[leftPosition]) * fR;
        }

        if (++leftPosition >= dl)
            leftPosition = 0;
        if (++rightPosition >= rightPeriod)
            rightPosition = 0;
    }

    // A NaN or infinity would keep circulating through the feedback, so the lines and filters are
    // emptied. The test runs once per block, after the output is written.
    if (! std::isfinite (leftDamping.state) || ! std::isfinite (rightDamping.state))
        clear();
}

} // namespace calvet
