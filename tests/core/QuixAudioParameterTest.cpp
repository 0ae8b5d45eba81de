/*
 * Checks the plug-in's parameters through four surfaces: stored value, text, callbacks and
 * listeners, and bound controls with their menu. A parameter stores a normalised 0..1 value, and
 * its range or its type object turns that into real units, which value callbacks receive during
 * setValue. Listeners and controls hear later, when the pending update is flushed or the message
 * thread takes it, so many tests call flushPendingUpdate before they look. The threaded tests rely
 * on that split: they set values or swap types on one thread while another reads, edits the
 * callback list or holds the render lock.
 */
#include "core/TypedParameters.h"
#include "core/ParameterType.h"
#include <gtest/gtest.h>
#include <atomic>
#include <thread>

using namespace calvet;

namespace
{
// With the default interval and skew the range is linear and has no steps, so expected values can
// be worked out by hand: 0.75 over -10..10 is -10 + 0.75 * 20 = 5.
std::unique_ptr<QuixAudioParameter> plain (float def, float start, float end, float interval = 0.0f, float skew = 1.0f)
{
    return std::make_unique<QuixAudioParameter> ("p", "P", def, start, end, interval, skew);
}
} // namespace

// Runs one parameter through a table of steps. The steps build on each other: storedAfter and
// callsAfter describe the state left by the whole sequence so far, so a row can't be moved or
// removed without recounting the rows below it.
TEST (QuixAudioParameter, SetValueClampsIgnoresRepeatsAndRespectsTheLock)
{
    auto p = plain (0.0f, -10.0f, 10.0f);
    std::vector<float> seen;
    p->addValueCallback ([&] (float v) { seen.push_back (v); });

    // callsAfter is a running total, not the number of calls made by this step.
    struct Step { float set; bool lock; float storedAfter; size_t callsAfter; };
    // The default of 0 real units sits at 0.5, so the first 0.75 is a real change and makes a
    // callback. The last row is unlocked, which shows that NaN is dropped for its own sake and not
    // because of the lock from the row before.
    const Step steps[] = {
        { 0.75f, false, 0.75f, 1 },
        { 0.75f, false, 0.75f, 1 },      // same value: no callback
        { 1.5f, false, 1.0f, 2 },        // clamped to 1
        { -0.2f, false, 0.0f, 3 },       // clamped to 0
        { 0.5f, true, 0.0f, 3 },         // locked: nothing at all
        { std::nanf (""), false, 0.0f, 3 },
    };
    for (auto& s : steps)
    {
        // The lock is set on each pass, before the value, so the row after the locked one is
        // unlocked again.
        p->setLocked (s.lock);
        p->setValue (s.set);
        EXPECT_FLOAT_EQ (p->getValue(), s.storedAfter);
        EXPECT_EQ (seen.size(), s.callsAfter);
    }
    // Callbacks receive real units.
    EXPECT_FLOAT_EQ (seen[0], 5.0f);
    // 1.5 was clamped to 1 before the conversion, so the callback hears the top of the range, 10,
    // and not the 20 that an unclamped 1.5 would give.
    EXPECT_FLOAT_EQ (seen[1], 10.0f);
    EXPECT_FLOAT_EQ (seen[2], -10.0f);
}

// The stored value stays at 0 while getText is asked about other positions. Code that formats the
// stored value instead of the argument would answer "0.00" or "Off" here.
TEST (QuixAudioParameter, TextDescribesTheValueAskedAboutNotTheCurrentOne)
{
    auto p = plain (0.0f, 0.0f, 100.0f);
    p->setValue (0.0f);
    EXPECT_EQ (p->getText (0.25f, 100), "25.00");
    EXPECT_EQ (p->getText (1.0f, 100), "100.00");
    EXPECT_EQ (p->getCurrentText(), "0.00");

    OnOffParameter sw ("s", "S", false);
    EXPECT_EQ (sw.getText (1.0f, 100), "On");
    EXPECT_EQ (sw.getCurrentText(), "Off");
}

// Halves go to the even neighbour: 2.5 gives 2 and 3.5 gives 4. The halves in the table are exact
// in binary, so they are true ties, while 2.4999 and 2.5001 show that a value just off the tie
// goes to the nearer integer.
TEST (QuixAudioParameter, NearestIntegerTiesGoToEven)
{
    const std::pair<double, int> cases[] = { { 2.5, 2 }, { 3.5, 4 }, { -2.5, -2 }, { 0.5, 0 }, { 1.5, 2 }, { 2.4999, 2 }, { 2.5001, 3 } };
    for (auto& [v, expected] : cases)
        EXPECT_EQ (QuixAudioParameter::nearestInteger (v), expected) << v;
}

namespace
{
// One row of the text table. It holds a factory instead of a parameter, so a fresh one is built
// for each row and no state carries over to the next.
struct TextCase
{
    const char* what;
    std::function<std::unique_ptr<QuixAudioParameter>()> make;
    bool realValue; // value below is real (through the range) or normalised
    float value;
    const char* text;
};

// getText takes a normalised position, so a row written in real units goes through the parameter's
// own range first. For a skewed or logarithmic range this keeps the table free of hand-computed
// positions.
float normalisedOf (QuixAudioParameter& p, const TextCase& c)
{
    return c.realValue ? p.getRange().convertTo0to1 (c.value) : c.value;
}
} // namespace

TEST (TypedParameters, TextsInTheirOwnUnits)
{
    const juce::StringArray reverbTypes { "Plate", "Room", "Convolution" };
    // Some rows pin a choice that is easy to break. Mix 0.125 is 12.5 percent, which rounds to 12,
    // leaving 88. The middle of 40..180000 Hz is the geometric mean, sqrt (40 * 180000) = 2683.28.
    // List values count from 1, so 0 and 4 of three items give an empty text. Time units are
    // picked before rounding: 0.9996 s is still below one second, so it reads "1000 ms" and not
    // "1.00 sec".
    const TextCase cases[] = {
        { "mix half", [] { return std::make_unique<MixParameter> ("m", "M", 0.0f); }, false, 0.5f, "50/50" },
        { "mix tie to even", [] { return std::make_unique<MixParameter> ("m", "M", 0.0f); }, false, 0.125f, "88/12" },
        { "mix quarter", [] { return std::make_unique<MixParameter> ("m", "M", 0.0f); }, false, 0.25f, "75/25" },
        { "mix dry", [] { return std::make_unique<MixParameter> ("m", "M", 0.0f); }, false, 0.0f, "100/0" },
        { "frequency min", [] { return std::make_unique<FrequencyParameter> ("f", "F", 50.0f, 30.0f, 21000.0f); }, false, 0.0f, "30.00 hz" },
        { "frequency max", [] { return std::make_unique<FrequencyParameter> ("f", "F", 50.0f, 30.0f, 21000.0f); }, false, 1.0f, "21000.00 hz" },
        { "filter 1 cutoff max", [] { return std::make_unique<FrequencyParameter> ("f", "F", 18000.0f, 40.0f, 18000.0f); }, false, 1.0f, "18000.00 hz" },
        { "filter 2 cutoff max", [] { return std::make_unique<FrequencyParameter> ("f", "F", 180000.0f, 40.0f, 180000.0f); }, false, 1.0f, "180000.00 hz" },
        { "filter 2 cutoff min", [] { return std::make_unique<FrequencyParameter> ("f", "F", 180000.0f, 40.0f, 180000.0f); }, false, 0.0f, "40.00 hz" },
        { "filter 2 cutoff middle", [] { return std::make_unique<FrequencyParameter> ("f", "F", 180000.0f, 40.0f, 180000.0f); }, false, 0.5f, "2683.28 hz" },
        { "dB floor", [] { return std::make_unique<DecibelsParameter> ("d", "D", -3.0f, -46.0f, 0.0f); }, true, -46.0f, "-INF dB" },
        { "dB above floor", [] { return std::make_unique<DecibelsParameter> ("d", "D", -3.0f, -46.0f, 0.0f); }, true, -45.5f, "-45.50 dB" },
        { "dB zero", [] { return std::make_unique<DecibelsParameter> ("d", "D", -3.0f, -46.0f, 0.0f); }, true, 0.0f, "+0.00 dB" },
        { "dB a hair under zero", [] { return std::make_unique<DecibelsParameter> ("d", "D", 0.0f, -96.0f, 6.0f); }, true, -1.0e-6f, "+0.00 dB" },
        { "dB rounds to a hundredth below zero", [] { return std::make_unique<DecibelsParameter> ("d", "D", 0.0f, -96.0f, 6.0f); }, true, -0.006f, "-0.01 dB" },
        { "dB high floor", [] { return std::make_unique<DecibelsParameter> ("d", "D", 1.0f, -24.0f, 24.0f); }, true, -24.0f, "-24.00 dB" },
        { "on", [] { return std::make_unique<OnOffParameter> ("o", "O", false); }, false, 0.3f, "On" },
        { "off", [] { return std::make_unique<OnOffParameter> ("o", "O", true); }, false, 0.0f, "Off" },
        { "list first", [=] { return std::make_unique<StringListParameter> ("l", "L", 1.0f, reverbTypes, 10); }, true, 1.0f, "Plate" },
        { "list third", [=] { return std::make_unique<StringListParameter> ("l", "L", 1.0f, reverbTypes, 10); }, true, 3.0f, "Convolution" },
        { "list zero", [=] { return std::make_unique<StringListParameter> ("l", "L", 1.0f, reverbTypes, 10); }, true, 0.0f, "" },
        { "list beyond", [=] { return std::make_unique<StringListParameter> ("l", "L", 1.0f, reverbTypes, 10); }, true, 4.0f, "" },
        { "list two items max -1 top", [] { return std::make_unique<StringListParameter> ("l", "L", 1.0f, juce::StringArray { "Soft", "Hard" }, -1); }, false, 1.0f, "Soft" },
        { "list two items max -1 bottom", [] { return std::make_unique<StringListParameter> ("l", "L", 1.0f, juce::StringArray { "Soft", "Hard" }, -1); }, false, 0.0f, "" },
        { "percent of position", [] { return std::make_unique<PercentParameter> ("p", "P", 0.1f, 0.001f, 0.99f, 0.001f); }, true, 0.1f, "10.0%" },
        { "percent half", [] { return std::make_unique<PercentParameter> ("p", "P", 0.5f); }, false, 0.5f, "50.0%" },
        { "seconds just below 1", [] { return std::make_unique<SecondsParameter> ("s", "S", 0.0f, 0.0f, 8.0f); }, true, 0.9996f, "1000 ms" },
        { "seconds 1.25", [] { return std::make_unique<SecondsParameter> ("s", "S", 0.0f, 0.0f, 8.0f); }, true, 1.25f, "1.25 sec" },
        { "seconds half", [] { return std::make_unique<SecondsParameter> ("s", "S", 0.0f, 0.0f, 8.0f); }, true, 0.5f, "500 ms" },
        { "ms just below 1000", [] { return std::make_unique<MilliSecondsParameter> ("t", "T", 0.0f, 0.0f, 2000.0f); }, true, 999.96f, "1000.0 ms" },
        { "ms 1500", [] { return std::make_unique<MilliSecondsParameter> ("t", "T", 0.0f, 0.0f, 2000.0f); }, true, 1500.0f, "1.50 sec" },
        { "ms 8", [] { return std::make_unique<MilliSecondsParameter> ("t", "T", 0.0f, 0.0f, 2000.0f); }, true, 8.0f, "8.0 ms" },
    };

    for (auto& c : cases)
    {
        auto p = c.make();
        EXPECT_EQ (p->getText (normalisedOf (*p, c), 100), juce::String (c.text)) << c.what;
    }
}

TEST (TypedParameters, HostTextMapsBackThroughTheRange)
{
    const juce::StringArray reverbTypes { "Plate", "Room", "Convolution" };
    struct Case { const char* what; std::function<std::unique_ptr<QuixAudioParameter>()> make; const char* text; float real; };
    // "400" exceeds the range and ends at 48. "abc" gives real 0, which is the middle of -48..48
    // and not its bottom. "-INF dB" comes back as the floor, -46. A list accepts an item's name or
    // its number counted from 1, so "Room" is 2.
    const Case cases[] = {
        { "plain real units", [] { return std::make_unique<QuixAudioParameter> ("p", "P", 0.0f, -48.0f, 48.0f, 1.0f, 1.0f); }, "12", 12.0f },
        { "plain clamps", [] { return std::make_unique<QuixAudioParameter> ("p", "P", 0.0f, -48.0f, 48.0f, 1.0f, 1.0f); }, "400", 48.0f },
        { "plain no number", [] { return std::make_unique<QuixAudioParameter> ("p", "P", 0.0f, -48.0f, 48.0f, 1.0f, 1.0f); }, "abc", 0.0f },
        { "dB", [] { return std::make_unique<DecibelsParameter> ("d", "D", -3.0f, -46.0f, 0.0f); }, "-6.00 dB", -6.0f },
        { "dB -INF", [] { return std::make_unique<DecibelsParameter> ("d", "D", -3.0f, -46.0f, 0.0f); }, "-INF dB", -46.0f },
        { "dB plus", [] { return std::make_unique<DecibelsParameter> ("d", "D", 1.0f, -24.0f, 24.0f); }, "+1.00 dB", 1.0f },
        { "hz", [] { return std::make_unique<FrequencyParameter> ("f", "F", 50.0f, 30.0f, 21000.0f); }, "440.00 hz", 440.0f },
        { "seconds in ms", [] { return std::make_unique<SecondsParameter> ("s", "S", 0.0f, 0.0f, 8.0f); }, "500 ms", 0.5f },
        { "seconds in sec", [] { return std::make_unique<SecondsParameter> ("s", "S", 0.0f, 0.0f, 8.0f); }, "1.25 sec", 1.25f },
        { "ms in sec", [] { return std::make_unique<MilliSecondsParameter> ("t", "T", 0.0f, 0.0f, 2000.0f); }, "1.50 sec", 1500.0f },
        { "ms in ms", [] { return std::make_unique<MilliSecondsParameter> ("t", "T", 0.0f, 0.0f, 2000.0f); }, "8.0 ms", 8.0f },
        { "list by name", [=] { return std::make_unique<StringListParameter> ("l", "L", 1.0f, reverbTypes, 10); }, "Room", 2.0f },
        { "list by number", [=] { return std::make_unique<StringListParameter> ("l", "L", 1.0f, reverbTypes, 10); }, "3", 3.0f },
        { "on", [] { return std::make_unique<OnOffParameter> ("o", "O", false); }, "On", 1.0f },
        { "off", [] { return std::make_unique<OnOffParameter> ("o", "O", true); }, "Off", 0.0f },
    };
    for (auto& c : cases)
    {
        auto p = c.make();
        // The result is normalised, so it must lie in 0..1 even for text beyond the range; the
        // real value is compared afterwards.
        const float v = p->getValueForText (c.text);
        EXPECT_GE (v, 0.0f) << c.what;
        EXPECT_LE (v, 1.0f) << c.what;
        // The tolerance has a relative and a fixed part. At 1500 it allows 0.1501, which covers
        // float rounding in the round trip, and at 0 the fixed 0.0001 remains, where a purely
        // relative one would demand equality.
        EXPECT_NEAR (p->getRealValueFor (v), c.real, std::abs (c.real) * 1.0e-4f + 1.0e-4f) << c.what;
    }

    // Percent and mix texts describe the normalised position.
    PercentParameter percent ("p", "P", 1.0f, 1.0f, 4.0f);
    // The range 1..4 is chosen so that position and real value differ: "50.0%" must give position
    // 0.5, not a real value of 0.5 or 50.
    EXPECT_NEAR (percent.getValueForText ("50.0%"), 0.5f, 1.0e-6f);
    MixParameter mix ("m", "M", 0.0f);
    // The second number of the pair is the one that sets the position: 25 out of 100 gives 0.25.
    EXPECT_NEAR (mix.getValueForText ("75/25"), 0.25f, 1.0e-6f);
}

// The default is passed in Hz but stored as a logarithmic position, so it has to pass through the
// same mapping as the text for the two to agree.
TEST (TypedParameters, FrequencyDefaultIsOnTheLogScale)
{
    FrequencyParameter f ("f", "F", 50.0f, 30.0f, 21000.0f);
    // For 50 Hz in 30..21000 this is (1.69897 - 1.47712) / (4.32222 - 1.47712), about 0.078. A
    // linear scale would put it near 0.001.
    const double expected = (std::log10 (50.0) - std::log10 (30.0)) / (std::log10 (21000.0) - std::log10 (30.0));
    EXPECT_NEAR (f.getDefaultValue(), expected, 1.0e-5);
    EXPECT_EQ (f.getCurrentText(), "50.00 hz");

    // A frequency parameter reads the Hz it was given as its default, at either end of its
    // range as well as inside it (the two filter cutoffs start at their maximum).
    struct Case { float defaultHz, minHz, maxHz; float normalised; const char* text; };
    // The normalised column follows the same formula: 0.2 in 0.1..2 is log (2) / log (20) =
    // 0.23138. Where the default equals an end of the range the position must come out as 0 or 1,
    // and the text must still show that end to the hundredth.
    const Case cases[] = {
        { 18000.0f, 40.0f, 18000.0f, 1.0f, "18000.00 hz" },
        { 180000.0f, 40.0f, 180000.0f, 1.0f, "180000.00 hz" },
        { 40.0f, 40.0f, 180000.0f, 0.0f, "40.00 hz" },
        { 1000.0f, 30.0f, 21000.0f, 0.53526f, "1000.00 hz" },
        { 0.2f, 0.1f, 2.0f, 0.23138f, "0.20 hz" },
    };
    for (const auto& c : cases)
    {
        FrequencyParameter p ("f", "F", c.defaultHz, c.minHz, c.maxHz);
        EXPECT_NEAR (p.getDefaultValue(), c.normalised, 1.0e-5f) << c.text;
        EXPECT_EQ (p.getCurrentText(), c.text);
    }
}

//==============================================================================
TEST (ParameterTypes, RangeAndFrequencyTypes)
{
    // The type object is handed to the parameter, which takes charge of it, so the test never
    // deletes it.
    auto* range = new RangeParameterType (-2.0f, 2.0f, 0.01f, 1.0f);
    QuixAudioParameter wheel ("w", "W", range);
    EXPECT_FLOAT_EQ (wheel.getDefaultValue(), 1.0f);
    // 0.50126 tests the 0.01 step: -2 + 4 * 0.50126 = 0.00504, just past the halfway point between
    // 0.00 and 0.01, so it snaps up to 0.01.
    const std::pair<float, float> rangeCases[] = { { 0.5f, 0.0f }, { 1.0f, 2.0f }, { 0.0f, -2.0f }, { 0.50126f, 0.01f } };
    for (auto& [v, real] : rangeCases)
        EXPECT_NEAR (wheel.getRealValueFor (v), real, 1.0e-5f) << v;
    EXPECT_EQ (wheel.getText (0.75f, 100), "1.00");

    QuixAudioParameter speed ("d", "D", new FrequencyParameterType (4.0f, 0.25f, 60.0f));
    // The position of 4 Hz in 0.25..60: 4 / 0.25 = 16 and 60 / 0.25 = 240, so log (16) / log
    // (240), about 0.506.
    EXPECT_NEAR (speed.getDefaultValue(), std::log (16.0) / std::log (240.0), 1.0e-5);
    EXPECT_EQ (speed.getCurrentText(), "4.00 hz");
    EXPECT_NEAR (speed.getRealValueFor (speed.getValueForText ("10.00 hz")), 10.0f, 1.0e-3f);

    // A default of -1 lies outside 0.25..60 and has no logarithm; the parameter must then start at
    // position 0 instead of at NaN or a negative value.
    QuixAudioParameter noDefault ("n", "N", new FrequencyParameterType (-1.0f, 0.25f, 60.0f));
    EXPECT_EQ (noDefault.getDefaultValue(), 0.0f);
}

// Modes 0 and 1 select different lists of note lengths, so the same position 0.4 reads "1/4" in
// one and "1/2" in the other. Mode 2 has no names and a rate of 0.
TEST (ParameterTypes, BeatFractionsNamesRatesAndModes)
{
    BPMAndTimeSignature tempo;
    struct Case { int mode; float v; const char* name; float hzAt120; };
    // A fresh tempo object counts as 120 BPM in 4/4: a beat lasts 0.5 s and a whole note 0.5 * 4 =
    // 2 s. The rate is 1 / (2 * fraction), so "1/4" gives 2 Hz, and the dotted "8/1D", 8 * 1.5 =
    // 12 whole notes, gives 1/24 Hz. Positions 0.4 and 0.42 fall on the same entry.
    const Case cases[] = {
        { 1, 0.0f, "8/1D", (float) (1.0 / (0.5 * 4.0 * 12.0)) },
        { 1, 1.0f, "1/256", (float) (1.0 / (0.5 * 4.0 * 0.00390625)) },
        { 1, 0.4f, "1/2", 1.0f },
        { 0, 0.0f, "1/1D", (float) (1.0 / (0.5 * 4.0 * 1.5)) },
        { 0, 1.0f, "1/64", 32.0f },
        { 0, 0.4f, "1/4", 2.0f },
        { 0, 0.42f, "1/4", 2.0f },
        { 2, 0.4f, "", 0.0f },
    };
    for (auto& c : cases)
    {
        QuixAudioParameter p ("b", "B", new BeatFractionParameterType (c.mode, &tempo, 0.0f));
        EXPECT_EQ (p.getText (c.v, 100), juce::String (c.name)) << c.mode << " " << c.v;
        EXPECT_NEAR (p.getRealValueFor (c.v), c.hzAt120, 1.0e-4f) << c.mode << " " << c.v;
        if (c.mode != 2)
        {
            // Compares names and not positions, because several positions share one name: 0.42
            // reads "1/4", and the text may lead back to another position that also reads "1/4".
            EXPECT_EQ (p.getText (p.getValueForText (c.name), 100), juce::String (c.name));
        }
    }
}

// A tempo change alters the real rate although the normalised value stays put, so the repeat check
// in setValue can't be what decides here: the callbacks must run once with the new rate.
TEST (ParameterTypes, TempoChangeResendsTheRateOnce)
{
    // The tempo is declared before the parameter and so outlives it, since the parameter's type
    // keeps a pointer to it. The other tempo tests use the same order.
    BPMAndTimeSignature tempo;
    QuixAudioParameter rate ("r", "R", new BeatFractionParameterType (0, &tempo, 0.4f));
    std::vector<float> seen;
    rate.addValueCallback ([&] (float hz) { seen.push_back (hz); });

    EXPECT_TRUE (tempo.updateFromHost (60.0, 4, 4));
    // updateFromHost takes in the new tempo and returns true for a change; callbacks have run by
    // the time this announcement returns. At 60 BPM a quarter note lasts one second, hence the 1
    // Hz below.
    tempo.announcePendingChange();
    ASSERT_EQ (seen.size(), 1u);
    EXPECT_NEAR (seen[0], 1.0f, 1.0e-5f); // "1/4" at 60 BPM
    EXPECT_FLOAT_EQ (rate.getValue(), 0.4f);
}

TEST (ParameterTypes, ReplacedTypeIsRetiredAndStopsFollowingTheTempo)
{
    BPMAndTimeSignature tempo;
    QuixAudioParameter rate ("r", "R", new BeatFractionParameterType (1, &tempo, 0.4f));
    int calls = 0;
    rate.addValueCallback ([&] (float) { ++calls; });

    // The new type answers at once, as the text on the next line shows, while the old one is kept
    // until the flush because another thread could still be reading through it.
    rate.setParameterType (new FrequencyParameterType (2.0f, 0.04f, 120.0f));
    EXPECT_EQ (rate.getText (0.0f, 100), "0.04 hz");
    rate.flushPendingUpdate(); // the message thread retires the old type

    tempo.updateFromHost (90.0, 4, 4);
    tempo.announcePendingChange();
    // The counter has run since before the switch, so zero also shows that replacing the type
    // doesn't itself call the value callbacks.
    EXPECT_EQ (calls, 0);

    // Switching back and forth from another thread while this one reads stays sound.
    std::atomic<bool> stop { false };
    // Reads through whatever type is current, as fast as it can, to overlap with the switches in
    // the loop below.
    std::thread reader ([&] {
        while (! stop.load())
            (void) rate.getText (0.5f, 100).length();
    });
    for (int i = 0; i < 2000; ++i)
    {
        // The two types alternate so that each switch changes how the text is made. The null tempo
        // is enough because this part only asks for texts.
        if (i % 2 == 0)
            rate.setParameterType (new BeatFractionParameterType (1, nullptr, 0.4f));
        else
            rate.setParameterType (new FrequencyParameterType (2.0f, 0.04f, 120.0f));
        // Every 64 switches the replaced types are retired. The reader is joined first, so it
        // can't be inside a type when the flush lets go of it. The stop flag must be cleared
        // before the new reader starts, or that thread could leave its loop at once.
        if (i % 64 == 0)
        {
            stop.store (true);
            reader.join();
            rate.flushPendingUpdate();
            stop.store (false);
            reader = std::thread ([&] {
                while (! stop.load())
                    (void) rate.getText (0.5f, 100).length();
            });
        }
    }
    stop.store (true);
    reader.join();
    rate.flushPendingUpdate();
}

// One thread keeps running the callbacks while this one adds eight and clears them, 300 times
// over. The list must stay usable for both, and after the last clear no callback may remain
// reachable.
TEST (QuixAudioParameter, CallbackListCanChangeWhileAnotherThreadRunsIt)
{
    QuixAudioParameter p ("p", "P", 0.0f, 0.0f, 1.0f, 0.0f, 1.0f);
    std::atomic<int> calls { 0 };
    std::atomic<bool> stop { false };

    std::thread automation ([&] {
        float v = 0.0f;
        while (! stop.load())
        {
            // Alternates 0.9 and 0.1 because a repeated value makes no callback, which would leave
            // the list unused by this thread.
            v = v > 0.5f ? 0.1f : 0.9f;
            p.setValue (v);
        }
    });

    for (int round = 0; round < 300; ++round)
    {
        for (int i = 0; i < 8; ++i)
            p.addValueCallback ([&] (float) { calls.fetch_add (1); });
        p.clearValueCallbacks();
    }
    stop.store (true);
    // The join comes before the checks, so no late callback can change the count between reading
    // it and comparing it.
    automation.join();

    EXPECT_EQ (p.getNumValueCallbacks(), 0);
    const int before = calls.load();
    // 0.3 differs from 0, 0.1 and 0.9, the values the parameter can hold here, so this is a real
    // change and would raise the count if a callback were left.
    p.setValue (0.3f);
    EXPECT_EQ (calls.load(), before);
}

TEST (QuixAudioParameter, CallbacksWaitForTheBlockInProgressAndNeverOverlap)
{
    // The render lock stands for the processor's callback lock, which the host holds
    // around every block.
    juce::CriticalSection renderLock;
    auto p = plain (0.0f, 0.0f, 100.0f);
    // From here on setValue takes this lock around the callbacks. The lock belongs to the test and
    // is declared before the parameter, so it outlives it.
    p->setRenderLock (&renderLock);

    std::atomic<int> inside { 0 }, overlaps { 0 }, calls { 0 };
    std::atomic<float> lastHeard { -1.0f };
    p->addValueCallback ([&] (float v)
    {
        // fetch_add returns the count before the increment, so anything but 0 means another thread
        // is still inside the callback.
        if (inside.fetch_add (1) != 0)
            overlaps.fetch_add (1);
        lastHeard.store (v);
        calls.fetch_add (1);
        inside.fetch_sub (1);
    });

    // A value set on another thread during a block reaches the callback only after it.
    {
        std::atomic<bool> setterDone { false };
        // Declared outside the locked block so that the join happens after the lock is released.
        // Joining while holding it would deadlock, as the setter is waiting for that same lock.
        // The value must also come from another thread: juce::CriticalSection is re-entrant, so
        // this thread would pass straight through.
        std::thread setter;
        {
            const juce::ScopedLock block (renderLock);
            setter = std::thread ([&] { p->setValue (0.5f); setterDone.store (true); });
            // Gives the setter ample time to reach the lock, so that zero calls means it is
            // waiting rather than not yet started.
            juce::Thread::sleep (200);
            EXPECT_EQ (calls.load(), 0);
            EXPECT_FALSE (setterDone.load());
        }
        setter.join();
        EXPECT_EQ (calls.load(), 1);
        EXPECT_FLOAT_EQ (lastHeard.load(), 50.0f);
    }

    // Two threads automating at once (the host's audio and message threads): callbacks run
    // one at a time and the last one heard matches the stored value.
    std::atomic<bool> go { false };
    auto automate = [&] (int seed)
    {
        juce::Random random (seed);
        // Both threads spin here until go is set, so they start together and contend from the
        // first value on.
        while (! go.load())
            std::this_thread::yield();
        for (int i = 0; i < 20000; ++i)
            p->setValue (random.nextFloat());
    };
    std::thread a (automate, 1), b (automate, 2);
    go.store (true);
    a.join();
    b.join();
    EXPECT_EQ (overlaps.load(), 0);
    // This holds only if storing a value and calling back with it happen as one unit. Otherwise
    // one thread could store last while the other's callback ran last, and the audio side would
    // keep a value the parameter no longer has.
    EXPECT_FLOAT_EQ (lastHeard.load(), p->getRealValue());
}

// Listeners are told at once when added, but value changes reach them merged, through the pending
// update. The menu part checks that enabled states are worked out when the menu is built, and that
// a choice of 0 is not passed on.
TEST (QuixAudioParameter, ListenersAndAsynchronousUpdate)
{
    struct Recorder : QuixAudioParameter::Listener
    {
        int changes = 0;
        std::vector<int> items;
        void parameterChanged (QuixAudioParameter*) override { ++changes; }
        void parameterMenuItemSelected (QuixAudioParameter*, int item) override { items.push_back (item); }
    } listener;

    QuixAudioParameter p ("p", "P", 0.0f, 0.0f, 1.0f, 0.0f, 1.0f);
    p.addListener (&listener);
    p.addListener (&listener); // already there: told again, not added twice
    EXPECT_EQ (listener.changes, 2);

    p.setValue (0.2f);
    p.setValue (0.4f);
    p.flushPendingUpdate();
    // Also shows that the second addListener made no second entry, which would have brought the
    // count to 4.
    EXPECT_EQ (listener.changes, 3); // one update for both changes

    // The menu: Unlearn is greyed until a controller is learned.
    auto enabledOf = [] (const juce::PopupMenu& menu, int id)
    {
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
            if (it.getItem().itemID == id)
                return it.getItem().isEnabled;
        return false;
    };
    EXPECT_TRUE (enabledOf (p.buildContextMenu(), QuixAudioParameter::midiLearnItem));
    EXPECT_FALSE (enabledOf (p.buildContextMenu(), QuixAudioParameter::midiUnlearnItem));
    p.learnedController = 7;
    EXPECT_TRUE (enabledOf (p.buildContextMenu(), QuixAudioParameter::midiUnlearnItem));

    // 0 is what a JUCE popup returns when it is dismissed without a choice; listeners hear nothing
    // of it, so only 1 and 2 are recorded.
    for (int chosen : { 0, 1, 2 })
        p.notifyMenuItemSelected (p.applyContextMenuChoice (chosen));
    EXPECT_EQ (listener.items, (std::vector<int> { 1, 2 }));

    p.removeListener (&listener);
    p.setValue (0.9f);
    p.flushPendingUpdate();
    EXPECT_EQ (listener.changes, 3);
}

// Controls work in both directions and in real units: a combo box uses the list value, counted
// from 1, as its item id, and a slider shows the value in the parameter's range.
TEST (QuixAudioParameter, BoundControlsFollowAndDriveTheValue)
{
    const juce::StringArray items { "Off", "Lowpass", "Highpass" };
    StringListParameter type ("t", "Type", 2.0f, items, 24);
    juce::ComboBox box;
    type.attachComboBox (&box, true);
    EXPECT_EQ (box.getNumItems(), 3);
    EXPECT_EQ (box.getSelectedId(), 2);

    type.setValue (type.getRange().convertTo0to1 (3.0f));
    // The box follows through the pending update, so it would still show item 2 without this
    // flush.
    type.flushPendingUpdate();
    EXPECT_EQ (box.getSelectedId(), 3);

    // Synchronous notification makes the box report the choice before the call returns, so the
    // parameter can be read on the next line.
    box.setSelectedId (1, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (type.getRealValue(), 1.0f);

    QuixAudioParameter level ("l", "Level", 0.0f, -10.0f, 10.0f, 0.0f, 1.0f);
    juce::Slider slider;
    level.attachSlider (&slider);
    EXPECT_DOUBLE_EQ (slider.getValue(), 0.0);
    slider.setValue (5.0, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (level.getRealValue(), 5.0f);

    slider.setEnabled (false);
    // While the bound slider is disabled, the current text says so instead of giving the value.
    // Detaching removes that condition, and the untouched value 5 shows again.
    EXPECT_EQ (level.getCurrentText(), "Disabled");
    level.detachControls();
    EXPECT_EQ (level.getCurrentText(), "5.00");
}

TEST (QuixAudioParameter, ControlsDeletedWithoutDetachingAreForgotten)
{
    // A panel may be deleted before whoever bound its controls detaches them (a page shown
    // on its own, then the main screen closing): the parameter must not touch them again.
    const juce::StringArray items { "Off", "Lowpass", "Highpass" };
    StringListParameter type ("t", "Type", 2.0f, items, 24);
    QuixAudioParameter level ("l", "Level", 0.0f, -10.0f, 10.0f, 0.0f, 1.0f);
    {
        // These go out of scope while still attached. The parameters outlive them and must have
        // dropped their pointers by then.
        juce::Slider slider;
        juce::ToggleButton button;
        juce::ComboBox box;
        level.attachSlider (&slider);
        level.attachButton (&button);
        type.attachComboBox (&box, true);
    }
    EXPECT_EQ (level.getSlider(), nullptr);
    EXPECT_EQ (level.getButton(), nullptr);
    EXPECT_EQ (type.getComboBox(), nullptr);

    level.setValue (level.getRange().convertTo0to1 (3.0f));
    // Pushes a change through the path that would update the controls, which would touch deleted
    // objects if a pointer had been kept. The detach calls below must likewise cope with nothing
    // being bound.
    level.flushPendingUpdate();
    type.setValue (type.getRange().convertTo0to1 (1.0f));
    type.flushPendingUpdate();
    level.detachControls();
    type.detachControls();
    EXPECT_FLOAT_EQ (level.getRealValue(), 3.0f);
}

// A new range keeps the normalised value and reinterprets it: position 1 means 1 in -1..1, then 4
// in -4..4. Code that depends on the real value is therefore not told, unless a slider is bound,
// in which case one callback follows.
TEST (QuixAudioParameter, SetRangeRemapsWithoutCallbacksUnlessASliderIsBound)
{
    QuixAudioParameter amount ("a", "A", 1.0f, -1.0f, 1.0f, 0.0f, 1.0f);
    int calls = 0;
    amount.addValueCallback ([&] (float) { ++calls; });
    amount.setRange (-4.0f, 4.0f, 0.0f, 1.0f);
    EXPECT_FLOAT_EQ (amount.getRealValue(), 4.0f);
    EXPECT_EQ (calls, 0);

    juce::Slider slider;
    amount.attachSlider (&slider);
    amount.setRange (-2.0f, 2.0f, 0.0f, 1.0f);
    EXPECT_EQ (calls, 1);
    // The slider takes the new range as well as the value; position 1 of -2..2 is 2.
    EXPECT_DOUBLE_EQ (slider.getValue(), 2.0);
    amount.detachControls();
}

//==============================================================================
#include "engine/modulation/ModulationMatrixState.h"
#include "engine/modulation/ModulationNames.h"

namespace
{
// A copy of what a menu item shows, so the checks can outlive the temporary menu it came from.
// Depth 0 is the menu itself and 1 its submenus.
struct MenuEntry { juce::String text; int id; bool enabled, ticked, header, separator; int depth; };

// Walks the menu depth first: an item is listed before the contents of its submenu, and entries
// are appended, so callers clear the list before using it again.
void flatten (const juce::PopupMenu& menu, std::vector<MenuEntry>& out, int depth = 0)
{
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        auto& item = it.getItem();
        out.push_back ({ item.text, item.itemID, item.isEnabled, item.isTicked, item.isSectionHeader, item.isSeparator, depth });
        if (item.subMenu != nullptr)
            flatten (*item.subMenu, out, depth + 1);
    }
}

// Returns the first match or null. The depth keeps a submenu entry apart from a top-level one with
// the same text. The pointer leads into the vector and is invalid once that is cleared or grows.
const MenuEntry* findEntry (const std::vector<MenuEntry>& entries, const juce::String& text, int depth)
{
    for (auto& e : entries)
        if (e.text == text && e.depth == depth)
            return &e;
    return nullptr;
}
} // namespace

// Menu numbers are not fixed: 1 and 2 are the MIDI items, then come two numbers per existing
// route, then the sources to add. With n routes, source s has the number 3 + 2n + s - 1, so the
// menu is built again after routes are added or removed and before the next choice.
TEST (QuixAudioParameterMenu, ModulationRoutesOfTheDestination)
{
    ModulationMatrixState matrix (createModulationSourceNameList(), createModulationDestinationNameList());
    QuixAudioParameter cutoff ("cut", "Cutoff", 0.5f, 0.0f, 1.0f, 0.0f, 1.0f);
    const int destination = 23;
    cutoff.setModulationDestination (&matrix, destination);
    const auto& sources = matrix.getSourceNames();

    // No route: the add submenu starts at 3; removing is greyed.
    std::vector<MenuEntry> entries;
    flatten (cutoff.buildContextMenu(), entries);
    ASSERT_NE (findEntry (entries, "Add Modulation Source", 0), nullptr);
    EXPECT_FALSE (findEntry (entries, "Remove Modulation Source", 0)->enabled);
    EXPECT_FALSE (findEntry (entries, "Remove All Modulation Sources", 0)->enabled);
    EXPECT_EQ (findEntry (entries, sources[1], 1)->id, 3);

    // Add LFO 2 (source 7): its own rows 24..27 first.
    const int lfo2 = sources.indexOf ("LFO 2");
    // An assertion, because the rows and menu numbers that follow are worked out from 7: with no
    // route the choice is 3 + 7 - 1 = 9.
    ASSERT_EQ (lfo2, 7);
    EXPECT_EQ (cutoff.applyContextMenuChoice (3 + lfo2 - 1), 3 + lfo2 - 1);
    EXPECT_EQ (matrix.getRow (24)->destinationIndex, destination);

    // Fill the rest of LFO 2's block elsewhere, then the next route goes to row 36.
    for (int row = 25; row <= 27; ++row)
        matrix.setRow (row, lfo2, 5, sources[lfo2], "x");
    cutoff.buildContextMenu();
    const int addLfo2 = 3 + 2 + lfo2 - 1; // one route now: its pair takes 3 and 4
    EXPECT_EQ (cutoff.applyContextMenuChoice (addLfo2), addLfo2);
    EXPECT_EQ (matrix.getRow (36)->destinationIndex, destination);

    // Two routes: pairs 3/4 and 5/6, adding starts at 7.
    entries.clear();
    flatten (cutoff.buildContextMenu(), entries);
    EXPECT_EQ (findEntry (entries, sources[1], 1)->id, 7);
    EXPECT_TRUE (findEntry (entries, "Remove All Modulation Sources", 0)->enabled);

    // The first route owns 3 and 4, the second 5 and 6. Enabling or disabling leaves the number of
    // routes alone, so the next choice needs no new menu.
    cutoff.applyContextMenuChoice (4); // disable the first route (row 24)
    EXPECT_FALSE (matrix.getRow (24)->isEnabled());
    cutoff.applyContextMenuChoice (3);
    EXPECT_TRUE (matrix.getRow (24)->isEnabled());

    // Remove all: a modulator's own row keeps its source, a free row is cleared.
    entries.clear();
    flatten (cutoff.buildContextMenu(), entries);
    // This number moves with the routes too, so it is looked up in the menu instead of being
    // written out.
    const int removeAll = findEntry (entries, "Remove All Modulation Sources", 0)->id;
    EXPECT_EQ (cutoff.applyContextMenuChoice (removeAll), removeAll);
    EXPECT_EQ (matrix.getRow (24)->destinationIndex, 0);
    EXPECT_EQ (matrix.getRow (24)->sourceIndex, lfo2);
    EXPECT_EQ (matrix.getRow (36)->destinationIndex, 0);
    EXPECT_EQ (matrix.getRow (36)->sourceIndex, 0);

    // No free row: the choice is dropped.
    for (int row = 0; row < 48; ++row)
        matrix.setRow (row, 1, 5, sources[1], "x");
    cutoff.buildContextMenu();
    // The rows now lead to destination 5, so this parameter has no routes and adding starts at 3
    // again. The choice is a valid number, and the 0 returned means nothing was added and there is
    // nothing to report to listeners.
    EXPECT_EQ (cutoff.applyContextMenuChoice (3 + lfo2 - 1), 0);
}

#include "support/AllocationCounter.h"

// Setting values, running callbacks and switching to a ready-made type must not touch the heap on
// the audio thread. What does need it, creating the type and retiring the old one, is done before
// and after the counted part.
TEST (QuixAudioParameter, AudioThreadWorkAllocatesNothing)
{
    BPMAndTimeSignature tempo;
    QuixAudioParameter rate ("r", "R", new FrequencyParameterType (2.0f, 0.04f, 120.0f));
    float sink = 0.0f;
    for (int i = 0; i < 4; ++i)
        rate.addValueCallback ([&sink] (float v) { sink += v; });
    rate.setValue (0.1f);
    rate.flushPendingUpdate();

    // Created here because new allocates; the audio thread below is only handed the pointer.
    auto* synced = new BeatFractionParameterType (1, &tempo, 0.4f);
    // On a thread of its own, as the audio thread is (the message thread may post messages).
    int allocations = -1;
    std::thread audio ([&]
    {
        vardextest::AllocationCounter counter;
        // Successive values differ, even from 0.99 back to 0, so each pass goes through the
        // callbacks instead of stopping at the repeat check.
        for (int i = 0; i < 1000; ++i)
            rate.setValue ((float) (i % 100) / 100.0f);
        (void) rate.getRealValue();
        rate.setParameterType (synced); // a sync switch from a value callback
        rate.setValue (0.77f);
        // Read inside the thread, so the cost of starting and ending the thread stays out of the
        // count.
        allocations = counter.count();
    });
    audio.join();
    EXPECT_EQ (allocations, 0);
    rate.flushPendingUpdate();
    // The rates are positive, so a sum above 0 proves that callbacks ran and the zero count wasn't
    // reached by skipping them.
    EXPECT_GT (sink, 0.0f);
}

#include "core/PluginState.h"

// Host automation and MIDI learn set values on the audio thread: the update for the bound
// controls and listeners must not be posted from there (JUCE's message queue allocates), yet
// it still reaches the message thread, through the plug-in state's timer.
TEST (QuixAudioParameter, ValueSetOffTheMessageThreadReachesListenersThroughTheStateTimer)
{
    struct Recorder : QuixAudioParameter::Listener
    {
        // Atomic so that a call arriving on the wrong thread would still be counted properly and
        // show up in the comparison below.
        std::atomic<int> changes { 0 };
        void parameterChanged (QuixAudioParameter*) override { ++changes; }
    } listener;

    PluginState state (nullptr);
    QuixAudioParameter cutoff ("cut", "Cutoff", 0.0f, 0.0f, 1.0f, 0.0f, 1.0f);
    state.addParameter (&cutoff);
    cutoff.addListener (&listener);
    // Adding a listener already tells it once, so later checks count from here and not from 0.
    const int before = listener.changes;

    int allocations = -1;
    std::thread audio ([&]
    {
        vardextest::AllocationCounter counter;
        for (int i = 1; i <= 500; ++i)
            cutoff.setValue ((float) (i % 100) / 100.0f);
        allocations = counter.count();
    });
    audio.join();
    EXPECT_EQ (allocations, 0);
    EXPECT_EQ (listener.changes, before); // nothing ran on the audio thread

    // The message thread picks the update up within a few timer periods.
    for (int i = 0; i < 50 && listener.changes == before; ++i)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
    // The 500 changes arrive as a single update, since just one is pending however many values
    // were set.
    EXPECT_EQ (listener.changes, before + 1);

    // A flush (tests, the editor) takes it at once too.
    std::thread ([&] { cutoff.setValue (0.25f); }).join();
    cutoff.flushPendingUpdate();
    EXPECT_EQ (listener.changes, before + 2);
    cutoff.removeListener (&listener);
}
