#include "effects/blocks/InterpolatedDelay.h"
#include <cmath>

namespace calvet
{

InterpolatedDelay::InterpolatedDelay()
{
    updateDelay();
}

void InterpolatedDelay::setMaximumDelay (double maximumMilliseconds)
{
    const int newLength = 10 + (int) (sampleRate * 0.001 * maximumMilliseconds);
    if (newLength == length)
        return;

    buffer.assign ((size_t) newLength, 0.0f);
    length = newLength;
    readPosition = 0;
    writePosition = 0;
}

void InterpolatedDelay::updateDelay() noexcept
{
    // Modulated lines call this every sample: the power only runs when the gain changed.
    if (gainDb != appliedGainDb)
    {
        gain = std::pow (10.0f, 0.05f * gainDb);
        appliedGainDb = gainDb;
    }
    delaySamples = sampleRate * 0.001 * delayMs;

    // A line never reads further back than it holds: keep one sample of headroom for
    // the interpolation partner, whatever an owner asks for.
    if (length > 0 && delaySamples > (double) (length - 2))
        delaySamples = (double) (length - 2);

    readPosition = writePosition - (int) delaySamples;
    if (readPosition < 0)
        readPosition += length;
}

float InterpolatedDelay::getInterpolatedSample() const noexcept
{
    if (length <= 0)
        return 0.0f;

    const float f = (float) (delaySamples - (double) (int) delaySamples);
    const int previous = readPosition == 0 ? length - 1 : readPosition - 1;
    return f * buffer[(size_t) previous] + (1.0f - f) * buffer[(size_t) readPosition];
}

float InterpolatedDelay::readTap (float delayInSamples) const noexcept
{
    if (length <= 0)
        return 0.0f;

    const int whole = (int) delayInSamples;
    const float f = delayInSamples - (float) whole;
    int position = writePosition - whole;
    if (position < 0)
        position += length;
    const int previous = position == 0 ? length - 1 : position - 1;
    return f * buffer[(size_t) previous] + (1.0f - f) * buffer[(size_t) position];
}

void InterpolatedDelay::advance (float valueToWrite) noexcept
{
    buffer[(size_t) writePosition] = valueToWrite;
    if (++writePosition >= length)
        writePosition = 0;
    if (++readPosition >= length)
        readPosition = 0;
}

float InterpolatedDelay::processSample (float input)
{
    if (delaySamples <= 0.0 || length <= 0)
        return input * gain;

    float y;
    if (delaySamples < 1.0)
    {
        // Below one sample the read position sits on the write position, which holds
        // the oldest sample of the buffer: blend the current input with the previous
        // one instead.
        const float f = (float) delaySamples;
        const int previous = writePosition == 0 ? length - 1 : writePosition - 1;
        y = f * buffer[(size_t) previous] + (1.0f - f) * input;
    }
    else
    {
        y = getInterpolatedSample();
    }

    advance (input);
    return y * gain;
}

void InterpolatedDelay::clear() noexcept
{
    readPosition = 0;
    writePosition = 0;
    std::fill (buffer.begin(), buffer.end(), 0.0f);
    updateDelay();
}

float AllpassFilterDelay::processSample (float input)
{
    if (length <= 0)
        return input;

    const float d = getInterpolatedSample();
    const float v = input + coefficient * d;
    advance (v);
    return d - coefficient * v;
}

} // namespace calvet
