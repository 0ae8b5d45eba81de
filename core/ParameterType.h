#pragma once

#include "core/BPMAndTimeSignature.h"
#include <juce_audio_basics/juce_audio_basics.h>

namespace calvet
{

class QuixAudioParameter;

/** A replaceable mapping owned by one parameter: turns the parameter's normalised value
    into its real value and its text, and typed text back into a normalised value. A
    parameter built on a type keeps the range 0..1. */
class ParameterType
{
public:
    virtual ~ParameterType() = default;

    /** Text and real value of the owner's current value. */
    juce::String getText() const;
    float getRealValue() const;

    /** Text and real value of any normalised value. */
    virtual juce::String getTextFor (float normalisedValue) const = 0;
    virtual float getRealValueFor (float normalisedValue) const = 0;
    /** The normalised value (0..1) for text in display units. */
    virtual float getNormalisedForText (const juce::String& text) const = 0;

    /** Called by the owner before it drops the type. */
    virtual void detach() {}

    float defaultValue = 0.0f;
    juce::NormalisableRange<float> range { 0.0f, 1.0f };
    QuixAudioParameter* owner = nullptr;
};

/** A linear range from min to max, snapped to step when step is above 0. */
class RangeParameterType : public ParameterType
{
public:
    RangeParameterType (float min, float max, float step, float normalisedDefault);

    juce::String getTextFor (float) const override;
    float getRealValueFor (float) const override;
    float getNormalisedForText (const juce::String&) const override;

    const float min, max, step;
};

/** A logarithmic frequency range in Hz. */
class FrequencyParameterType : public ParameterType
{
public:
    /** A default of -1 leaves the normalised default at 0. */
    FrequencyParameterType (float defaultHz, float minHz, float maxHz);

    juce::String getTextFor (float) const override;
    float getRealValueFor (float) const override;
    float getNormalisedForText (const juce::String&) const override;

    const double logMinimum, logMaximum;
};

/** A note length from a table of 33 (8 dotted bars to 1/256 bar), whose real value is
    the rate in Hz of one cycle per note length at the tempo record's current tempo.
    Mode 1 uses the whole table, mode 0 the entries "1/1D" to "1/64"; any other mode
    reads as 0 and the empty text. Follows the tempo: a tempo change resends the
    owner's real value to its callbacks. */
class BeatFractionParameterType : public ParameterType,
                                  private BPMAndTimeSignature::Listener
{
public:
    /** A default of -1 leaves the normalised default at 0. */
    BeatFractionParameterType (int mode, BPMAndTimeSignature* tempo, float normalisedDefault);
    ~BeatFractionParameterType() override;

    juce::String getTextFor (float) const override;
    float getRealValueFor (float) const override;
    float getNormalisedForText (const juce::String&) const override;
    void detach() override;

    /** The table index that a normalised value selects (may be outside 0..32). */
    int getIndexFor (float normalisedValue) const;

    static constexpr int numLengths = 33;
    static const double lengths[numLengths];
    static const char* const names[numLengths];

private:
    void tempoChanged (double bpm, int numerator, int denominator) override;

    BPMAndTimeSignature* tempo;
    const int mode;
    bool listening = false;
};

} // namespace calvet
