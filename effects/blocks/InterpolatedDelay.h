#pragma once

#include "effects/AudioComponent.h"
#include <vector>

namespace calvet
{

/** Circular delay line with a fractional delay in milliseconds, linear interpolation
    and an output gain in dB. The owner sizes it with setMaximumDelay (off the audio
    thread), then sets delayMs / gainDb and calls updateDelay(). Owners may read the
    buffer at further taps with readTap(), which interpolates exactly like the line. */
class InterpolatedDelay : public AudioComponent
{
public:
    InterpolatedDelay();

    float processSample (float input) override;

    void setMaximumDelay (double maximumMilliseconds);
    void updateDelay() noexcept;
    void setDelay (double milliseconds) noexcept { delayMs = milliseconds; updateDelay(); }

    /** The delayed value at the current positions, positions unchanged. */
    float getInterpolatedSample() const noexcept;

    /** A tap delaySamples behind the write position, interpolated like the line;
        read after the current sample has been written. */
    float readTap (float delaySamples) const noexcept;

    /** Writes one sample and advances, for owners that read their own taps. */
    void write (float input) noexcept { if (length > 0) advance (input); }

    /** Positions to 0, buffer zeroed, delay re-timed. */
    void clear() noexcept;

    int getLength() const noexcept { return length; }
    int getWritePosition() const noexcept { return writePosition; }
    int getReadPosition() const noexcept { return readPosition; }
    double getDelayInSamples() const noexcept { return delaySamples; }

    double delayMs = 0.0;
    float gainDb = 0.0f;

protected:
    void advance (float valueToWrite) noexcept;

    double delaySamples = 1.0;
    float gain = 1.0f, appliedGainDb = 0.0f;
    std::vector<float> buffer;
    int readPosition = 0, writePosition = 0, length = 0;
};

/** The same line used as a Schroeder allpass: feedback +g, feed-forward -g around the
    delay. The line's gain is not applied. */
class AllpassFilterDelay : public InterpolatedDelay
{
public:
    float processSample (float input) override;

    float coefficient = 0.0f;
};

} // namespace calvet
