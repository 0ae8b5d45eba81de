/*
 * Converts between a parameter's normalised position, its real value and the text shown for it,
 * with one class for each style of display. Each class hands its range, interval and skew to
 * QuixAudioParameter, then overrides getTextFor for display and getNormalisedForText for typed
 * text; FrequencyParameter also replaces the mapping to real values. The two directions have to
 * mirror each other, or typing back a shown text would move the parameter.
 */
#include "core/TypedParameters.h"
#include <cmath>

namespace calvet
{

//==============================================================================
MixParameter::MixParameter (const juce::String& i, const juce::String& n, float d)
    : QuixAudioParameter (i, n, d, 0.0f, 1.0f, 0.0f, 1.0f) {}

juce::String MixParameter::getTextFor (float v) const
{
    // The dry part is taken from the rounded wet part, so the two add up to 100: 0.254 gives 25
    // wet and 75 dry, shown as "75/25". Rounding each on its own could miss 100.
    const int wet = nearestInteger (v * 100.0f);
    return juce::String (100 - wet) + "/" + juce::String (wet);
}

float MixParameter::getNormalisedForText (const juce::String& text) const
{
    // "dry/wet": the wet part decides; a single number is the wet percentage.
    const int slash = text.indexOfChar ('/');
    // "75/25" is read from behind the slash and gives 0.25; "40" alone gives 0.4.
    const double wet = slash >= 0 ? leadingNumber (text.substring (slash + 1)) : leadingNumber (text);
    return (float) (wet / 100.0);
}

//==============================================================================
FrequencyParameter::FrequencyParameter (const juce::String& i, const juce::String& n, float defaultHz, float minHz, float maxHz)
    : QuixAudioParameter (i, n, 0.0f, 0.0f, 1.0f, 0.0f, 1.0f),
      logMinimum (std::log10 ((double) minHz)), logMaximum (std::log10 ((double) maxHz))
{
    // The logarithms are taken in double: log10 of a float carries an error of up to half a
    // float step, which 10^x turns into 0.05 Hz at 180 kHz, so a cutoff at its maximum
    // would read "179999.95 hz". In double the ends come back as the Hz they were given.
    setDefaultValue ((float) ((std::log10 ((double) defaultHz) - logMinimum) / (logMaximum - logMinimum)));
}

float FrequencyParameter::getRealValueFor (float v) const
{
    // Interpolates the exponent, so equal steps of v multiply the frequency by equal factors. From
    // 20 to 20000 Hz, 0.5 gives 10^(1.301 + 1.5), about 632.46 Hz.
    return (float) std::pow (10.0, (logMaximum - logMinimum) * (double) v + logMinimum);
}

juce::String FrequencyParameter::getTextFor (float v) const
{
    return juce::String (getRealValueFor (v), 2) + " hz";
}

float FrequencyParameter::getNormalisedForText (const juce::String& text) const
{
    const double hz = leadingNumber (text);
    // Zero and negative numbers have no logarithm, so they go to the bottom of the range.
    if (hz <= 0.0)
        return 0.0f;
    // The inverse of getRealValueFor, and it must change together with it. From 20 to 20000 Hz,
    // "200" gives (2.301 - 1.301) / 3, about 0.333. A frequency outside the range gives a result
    // outside 0..1.
    return (float) ((std::log10 (hz) - logMinimum) / (logMaximum - logMinimum));
}

//==============================================================================
DecibelsParameter::DecibelsParameter (const juce::String& i, const juce::String& n, float d, float minDb, float maxDb)
    : QuixAudioParameter (i, n, d, minDb, maxDb, 0.0f, 1.0f),
      floor (minDb < -45.0f ? minDb : -95.0f) {}

juce::String DecibelsParameter::getTextFor (float v) const
{
    const float d = getRealValueFor (v);
    // The comparison is strict, so with a minimum of -60 a level of -60 reads "-INF dB" and -59.5
    // reads "-59.50 dB". With a minimum of -24 the floor is -95, so the lowest level still shows
    // as a number.
    if (d > floor)
    {
        // Rounded to what is shown first: a value a hair under zero (a saved 0 dB read back)
        // reads "+0.00 dB", never "-0.00 dB" (adding +0 turns -0 into +0).
        const float shown = std::round (d * 100.0f) / 100.0f + 0.0f;
        return (shown >= 0.0f ? "+" : "") + juce::String (shown, 2) + " dB";
    }
    return "-INF dB";
}

float DecibelsParameter::getNormalisedForText (const juce::String& text) const
{
    // This text holds no number to read, so it is caught first and sent to position 0. The unit is
    // optional and letter case does not matter.
    if (text.trim().startsWithIgnoreCase ("-INF"))
        return 0.0f;
    return realToNormalised ((float) leadingNumber (text));
}

//==============================================================================
OnOffParameter::OnOffParameter (const juce::String& i, const juce::String& n, bool defaultOn)
    : QuixAudioParameter (i, n, defaultOn ? 1.0f : 0.0f, 0.0f, 1.0f, 0.0f, 1.0f) {}

juce::String OnOffParameter::getTextFor (float v) const
{
    // There is no halfway threshold: a position of 0.3 already reads "On".
    return v != 0.0f ? "On" : "Off";
}

float OnOffParameter::getNormalisedForText (const juce::String& text) const
{
    const auto t = text.trim();
    if (t.equalsIgnoreCase ("On"))
        return 1.0f;
    if (t.equalsIgnoreCase ("Off"))
        return 0.0f;
    // Numbers are accepted as well: "1" and "0.5" switch on, "0" switches off.
    return leadingNumber (t) != 0.0 ? 1.0f : 0.0f;
}

//==============================================================================
StringListParameter::StringListParameter (const juce::String& i, const juce::String& n, float defaultItem,
                                          const juce::StringArray& itemList, int max)
    : QuixAudioParameter (i, n, defaultItem, 0.0f, (float) (max == -1 ? itemList.size() - 1 : max), 1.0f, 1.0f),
      items (itemList)
{
    // A list without an explicit maximum holds the values 0 .. size - 1.
    if (max == -1)
        comboItemIdOffset = 1;
}

juce::String StringListParameter::getTextFor (float v) const
{
    // Values count items from 1 and the list counts from 0, so value 3 shows items[2]. Value 0
    // becomes position -1, which the range check below turns into the empty text.
    const int position = nearestInteger (getRealValueFor (v) - 1.0f);
    return juce::isPositiveAndBelow (position, items.size()) ? items[position] : juce::String();
}

float StringListParameter::getNormalisedForText (const juce::String& text) const
{
    const auto t = text.trim();
    // Item names are tried before numbers, so an item called "8" is found by its name and not
    // taken as value 8. Case is ignored, and of two equal names the first wins.
    const int position = items.indexOf (t, true);
    if (position >= 0)
        return realToNormalised ((float) (position + 1));
    // Text that names no item is taken as the value itself, already counted from 1, so nothing is
    // added.
    return realToNormalised ((float) nearestInteger (leadingNumber (t)));
}

void StringListParameter::fillComboBox (juce::ComboBox* box)
{
    // Refilling the list is not a choice by the user, so neither this nor the setText below
    // notifies listeners.
    box->clear (juce::dontSendNotification);
    // Ids start at 1 because a ComboBox keeps 0 for "nothing selected".
    for (int i = 0; i < items.size(); ++i)
        box->addItem (items[i], i + 1);
    box->setText (getCurrentText(), juce::dontSendNotification);
}

void StringListParameter::attachComboBox (juce::ComboBox* box, bool withMenu)
{
    if (box == nullptr)
        return;
    // Filled first, so the base class receives a box that already holds its items.
    fillComboBox (box);
    QuixAudioParameter::attachComboBox (box, withMenu);
}

void StringListParameter::attachSecondComboBox (juce::ComboBox* box)
{
    if (box == nullptr)
        return;
    fillComboBox (box);
    QuixAudioParameter::attachSecondComboBox (box);
}

//==============================================================================
PercentParameter::PercentParameter (const juce::String& i, const juce::String& n, float d,
                                    float min, float max, float interval, float skew)
    : QuixAudioParameter (i, n, d, min, max, interval, skew) {}

juce::String PercentParameter::getTextFor (float v) const
{
    // The text shows the position in the range, whatever the range is.
    return juce::String (v * 100.0f, 1) + "%";
}

float PercentParameter::getNormalisedForText (const juce::String& text) const
{
    // The number is a position in the range and not a real value: "75%" gives 0.75 whatever the
    // minimum and maximum are.
    return (float) (leadingNumber (text) / 100.0);
}

//==============================================================================
SecondsParameter::SecondsParameter (const juce::String& i, const juce::String& n, float d, float min, float max)
    : QuixAudioParameter (i, n, d, min, max, 0.0f, 0.5f) {}

juce::String SecondsParameter::getTextFor (float v) const
{
    const float r = getRealValueFor (v);
    if (r >= 1.0f)
        return juce::String (r, 2) + " sec";
    // Below one second the text is in whole milliseconds, so 0.2504 s reads "250 ms".
    return juce::String (nearestInteger ((double) r * 1000.0)) + " ms";
}

float SecondsParameter::getNormalisedForText (const juce::String& text) const
{
    const double number = leadingNumber (text);
    // Seconds are the default unit: "250 ms" gives 0.25, while "1.5" and "1.5 sec" both give 1.5.
    const bool milliseconds = text.containsIgnoreCase ("ms");
    return realToNormalised ((float) (milliseconds ? number * 0.001 : number));
}

//==============================================================================
MilliSecondsParameter::MilliSecondsParameter (const juce::String& i, const juce::String& n, float d, float min, float max,
                                              float interval)
    : QuixAudioParameter (i, n, d, min, max, interval, 0.5f) {}

juce::String MilliSecondsParameter::getTextFor (float v) const
{
    const float r = getRealValueFor (v);
    // The switch to seconds only changes the text; the real value stays in milliseconds.
    if (r >= 1000.0f)
        return juce::String (r * 0.001f, 2) + " sec";
    return juce::String (r, 1) + " ms";
}

float MilliSecondsParameter::getNormalisedForText (const juce::String& text) const
{
    const double number = leadingNumber (text);
    // "ms" also contains an "s", so it has to be ruled out first. "1.5 sec" gives 1500, while "20
    // ms" and a plain "20" give 20.
    const bool seconds = ! text.containsIgnoreCase ("ms") && text.containsIgnoreCase ("s");
    return realToNormalised ((float) (seconds ? number * 1000.0 : number));
}

} // namespace calvet
