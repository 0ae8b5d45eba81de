#pragma once

#include "core/QuixAudioParameter.h"

namespace calvet
{

/** A dry/wet balance 0..1, shown as "dry/wet" percentages ("75/25"). */
class MixParameter : public QuixAudioParameter
{
public:
    MixParameter (const juce::String& id, const juce::String& name, float defaultValue);

protected:
    juce::String getTextFor (float) const override;
    float getNormalisedForText (const juce::String&) const override;
};

/** A frequency on a logarithmic scale from min to max Hz ("440.00 hz"). */
class FrequencyParameter : public QuixAudioParameter
{
public:
    FrequencyParameter (const juce::String& id, const juce::String& name, float defaultHz, float minHz, float maxHz);

    float getRealValueFor (float normalisedValue) const override;

protected:
    juce::String getTextFor (float) const override;
    float getNormalisedForText (const juce::String&) const override;

private:
    const double logMinimum, logMaximum;
};

/** A level in dB from min to max; values at or below the floor read "-INF dB". The
    floor is min when min is below -45 dB, else -95 dB. */
class DecibelsParameter : public QuixAudioParameter
{
public:
    DecibelsParameter (const juce::String& id, const juce::String& name, float defaultDb, float minDb, float maxDb);

protected:
    juce::String getTextFor (float) const override;
    float getNormalisedForText (const juce::String&) const override;

private:
    const float floor;
};

/** A switch: "On" for any value above 0, else "Off". */
class OnOffParameter : public QuixAudioParameter
{
public:
    OnOffParameter (const juce::String& id, const juce::String& name, bool defaultOn);

protected:
    juce::String getTextFor (float) const override;
    float getNormalisedForText (const juce::String&) const override;
};

/** A choice: value k (1-based) shows item k; 0 and values beyond the list show the
    empty text. The range is 0..max with step 1; a max of -1 means the item count - 1. */
class StringListParameter : public QuixAudioParameter
{
public:
    StringListParameter (const juce::String& id, const juce::String& name, float defaultItem,
                         const juce::StringArray& items, int max);

    void attachComboBox (juce::ComboBox*, bool withMenu) override;
    void attachSecondComboBox (juce::ComboBox*) override;
    const juce::StringArray& getItems() const noexcept { return items; }

protected:
    juce::String getTextFor (float) const override;
    float getNormalisedForText (const juce::String&) const override;

private:
    void fillComboBox (juce::ComboBox*);

    const juce::StringArray items;
};

/** A value from min to max shown as its normalised position in percent ("50.0%"). */
class PercentParameter : public QuixAudioParameter
{
public:
    PercentParameter (const juce::String& id, const juce::String& name, float defaultValue,
                      float min = 0.0f, float max = 1.0f, float interval = 0.0f, float skew = 1.0f);

protected:
    juce::String getTextFor (float) const override;
    float getNormalisedForText (const juce::String&) const override;
};

/** A time in seconds with skew 0.5: "1.25 sec" from 1 s up, else "500 ms". */
class SecondsParameter : public QuixAudioParameter
{
public:
    SecondsParameter (const juce::String& id, const juce::String& name, float defaultSeconds, float min, float max);

protected:
    juce::String getTextFor (float) const override;
    float getNormalisedForText (const juce::String&) const override;
};

/** A time in milliseconds with skew 0.5: "1.50 sec" from 1000 ms up, else "8.0 ms". */
class MilliSecondsParameter : public QuixAudioParameter
{
public:
    MilliSecondsParameter (const juce::String& id, const juce::String& name, float defaultMs, float min, float max,
                           float interval = 0.0f);

protected:
    juce::String getTextFor (float) const override;
    float getNormalisedForText (const juce::String&) const override;
};

} // namespace calvet
