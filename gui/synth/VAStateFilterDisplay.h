#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
#include "core/QuixAudioParameter.h"
#include "engine/filters/VoiceFilterResponse.h"
#include <atomic>
#include <functional>
#include <vector>

/** The response curve of one voice filter inside its panel, and an XY pad over it: a drag
    moves the cutoff (across) and the resonance (up and down).

    The curve is the filter's own magnitude response in decibels, one value per pixel
    column on a log frequency axis from 20 Hz to 20 kHz, computed from the voice filter's
    coefficient code (VoiceFilterResponse) for the type, slope, cutoff and resonance at
    the processor's sample rate, with the live cutoff and resonance modulation added.
    0 dB sits at mid-height and the box spans plus and minus rangeDb; "Off" and an unknown
    type draw the flat 0 dB line.

    The main screen registers it as listener of the filter's parameters and points the
    modulation values at the published cutoff and resonance modulation. */
class VAStateFilterDisplay : public juce::Component,
                             public calvet::QuixAudioParameter::Listener,
                             public juce::Timer
{
public:
    VAStateFilterDisplay();
    ~VAStateFilterDisplay() override;

    /** Decibels from the middle of the box to its top and bottom edge. */
    static constexpr float rangeDb = 30.0f;
    static constexpr double lowHz = 20.0, highHz = 20000.0;
    static constexpr float minCutoffHz = 40.0f, maxCutoffHz = 18000.0f;
    /** Hertz added per unit of published cutoff modulation. */
    static constexpr float cutoffModulationHz = 15000.0f;

    /** The y of a level in decibels in a box of the given height, kept where the 3-pixel
        stroke stays visible at the top and below the bottom edge otherwise. */
    static float yForDecibels (float decibels, float height) noexcept;

    // Set by the main screen; null until then.
    calvet::QuixAudioParameter* cutoffParameter = nullptr;
    calvet::QuixAudioParameter* resonanceParameter = nullptr;
    /** Published by the audio thread every block; read with relaxed loads. */
    const std::atomic<float>* cutoffModulation = nullptr;
    const std::atomic<float>* resonanceModulation = nullptr;
    /** Optional: any published value whose change should redraw the curve. */
    const float* thirdValue = nullptr;

    /** Where the sample rate comes from (the processor's); 44.1 kHz without one. Polled
        by the timer, so a new rate redraws the curve. */
    void setSampleRateSource (std::function<double()> source);

    /** Cutoff in hertz; returns its position (log10 hz - log10 20) / 3. */
    float setCutoff (float hz);
    void setResonance (float r) { resonance = r; dirty = true; }
    /** -1 before the first type is known, 0 "Off", 1 "Lowpass" .. 6 "Analog Highpass". */
    void setKind (int newKind) { kind = newKind; dirty = true; }
    /** 0 for 12 dB per octave, 1 for 24. */
    void setSlope (int newSlope) { slope = newSlope; dirty = true; }
    /** Kept for the panel; the curve is the knob's cutoff, without a note to track. */
    void setKeyTracking (float k) { keyTracking = k; }

    int getKind() const noexcept { return kind; }
    int getSlope() const noexcept { return slope; }
    float getCutoff() const noexcept { return cutoffHz; }
    float getResonance() const noexcept { return resonance; }
    float getCutoffPosition() const noexcept { return cutoffPosition; }
    float getKeyTracking() const noexcept { return keyTracking; }
    double getSampleRate() const noexcept { return sampleRate; }

    /** The cutoff and resonance the curve is drawn for: the knobs plus the published
        modulation, limited to 40 Hz .. 18 kHz and 0.01 .. 1. */
    float getEffectiveCutoff() const noexcept;
    float getEffectiveResonance() const noexcept;
    /** The settings the curve is computed from. */
    calvet::VoiceFilterResponse::Settings getEffectiveSettings() const noexcept;

    /** Recomputes the per-column decibels for the current width without painting. */
    void updateResponse();
    /** The decibels of the last computed curve, one per pixel column. */
    const float* getResponse() const noexcept { return response.data(); }
    int getResponseSize() const noexcept { return responseSize; }
    /** How many values the array holds room for (set on resize). */
    size_t getResponseCapacity() const noexcept { return response.capacity(); }

    bool isHovering() const noexcept { return hovering; }

    void parameterChanged (calvet::QuixAudioParameter*) override;
    void paint (juce::Graphics&) override;
    void resized() override;
    void mouseMove (const juce::MouseEvent&) override;
    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void timerCallback() override;
    /** The timer's rule without the repaint: true when the curve must be redrawn (a
        published modulation differs from the one drawn, something changed, the sample
        rate or the third value moved). */
    bool advanceTimer();

private:
    static float readPublished (const std::atomic<float>* value) noexcept;
    void nudge (calvet::QuixAudioParameter*, float delta, bool& gestureOpen);
    void endGestures();

    std::vector<float> response;
    int responseSize = 0;
    bool dirty = true, hovering = false, buttonDown = false;
    bool cutoffGesture = false, resonanceGesture = false;
    int hoverX = 0, hoverY = 0, dragX = 0, dragY = 0;
    float lastThirdValue = 0.0f;
    float resonance = 0.1f, cutoffHz = 20.0f;
    float shownCutoffModulation = 0.0f, shownResonanceModulation = 0.0f;
    juce::Path path;
    int kind = -1, slope = 0;
    float cutoffPosition = 1.0f;
    float keyTracking = 0.0f;
    double sampleRate = 44100.0;
    std::function<double()> sampleRateSource;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VAStateFilterDisplay)
};
