#pragma once

#include "engine/modulation/EnvelopeStages.h"

namespace calvet
{

/** Turns one performance input (velocity, pressure, mod wheel, key position or an MPE
    dimension, 0..1) into a modulation signal through an expression curve's 256-entry
    lookup table, optionally ramping to each new value over 20 ms, and maps the result
    by the curve's polarity. A curve whose source type is 0 (off) gives 0. */
class ExpressionSource
{
public:
    static constexpr int bufferSize = 4096;
    static constexpr double rampSeconds = 0.02;

    enum InputType
    {
        off = 0, velocity = 1, pressure = 2, modWheel = 3, keyTracking = 4,
        mpeSlide = 5, mpeGlide = 6, mpeLift = 7, mpeStrike = 8, mpePress = 9
    };

    /** The name of each input type, indexed by it: what the expression page lists and what
        a patch stores beside its curve ("---" for off). */
    static const juce::StringArray& getInputNames();
    /** The stored name of a curve's input type: its entry of getInputNames, or "---" for a
        type that names no input (which nothing drives). */
    static juce::String getInputName (int inputType);

    void setCurve (EnvelopeStages* newCurve) noexcept { curve = newCurve; }
    EnvelopeStages* getCurve() const noexcept { return curve; }
    /** The input type the curve carries (0 without a curve). */
    int getInputType() const noexcept;

    /** Stores the rate and sets the ramp length to 20 ms; a running ramp jumps to its target. */
    void setSampleRate (double newSampleRate) noexcept;

    /** Looks the input (clamped to 0..1) up in the curve and starts a ramp towards it. */
    void setInput (float input, bool smooth) noexcept;
    float getNextValue() noexcept;
    /** count successive values of getNextValue into out. */
    void renderInto (float* out, int count) noexcept;

    /** renderInto the source's own buffer at start. A held value that the buffer already
        holds over the whole span is not written again (a voice renders its eight sources
        every span, mostly unchanged, and the writes cost more than the values). */
    void renderIntoBuffer (int start, int count) noexcept;

    float* getBuffer() noexcept { return buffer; }
    const float* getBuffer() const noexcept { return buffer; }

    float current = 0.0f;
    float target = 0.0f;
    int remaining = 0;
    float step = 0.0f;
    int rampLength = 0;
    bool smoothing = false;
    double sampleRate = 44100.0;

private:
    /** The ramp's samples into out (at most count); returns how many it wrote. */
    int renderRamp (float* out, int count) noexcept;

    float buffer[bufferSize] {};
    // buffer[heldFrom .. heldTo) all hold heldValue (bit for bit); empty when heldTo <= heldFrom.
    int heldFrom = 0, heldTo = 0;
    float heldValue = 0.0f;
    EnvelopeStages* curve = nullptr;
};

} // namespace calvet
