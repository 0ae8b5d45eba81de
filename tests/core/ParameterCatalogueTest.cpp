/*
 * Compares the processor's parameters with a catalogue of expected rows, once on a processor made
 * in the test and once through the VST3, listed by a separate program. A row's index is the
 * parameter's position in the host's list, so a change in the order of registration fails both
 * tests. The rest converts values to text and back, checks the destinations and state objects that
 * registration creates, and passes typed text to the separate program and reads the results from
 * the state it saves.
 */
#include "core/VardexAudioProcessor.h"
#include "core/TypedParameters.h"
#include "core/ParameterType.h"
#include "tests/core/ParameterCatalogueFixture.h"
#include "support/TestEnvironment.h"
#include <gtest/gtest.h>
#include <typeinfo>

using namespace calvet;

namespace
{
// The first matching cast decides, so a class derived from another one listed here has to be
// tested before it. The typeid comparison accepts the base class alone: a subclass without a line
// of its own gives "unknown" and fails its row instead of passing as "Quix". p must not be null,
// since typeid would then throw.
juce::String kindOf (QuixAudioParameter* p)
{
    if (dynamic_cast<OnOffParameter*> (p) != nullptr) return "OnOff";
    if (dynamic_cast<PercentParameter*> (p) != nullptr) return "Percent";
    if (dynamic_cast<DecibelsParameter*> (p) != nullptr) return "Decibels";
    if (dynamic_cast<MixParameter*> (p) != nullptr) return "Mix";
    if (dynamic_cast<StringListParameter*> (p) != nullptr) return "List";
    if (dynamic_cast<SecondsParameter*> (p) != nullptr) return "Seconds";
    if (dynamic_cast<MilliSecondsParameter*> (p) != nullptr) return "Ms";
    if (dynamic_cast<FrequencyParameter*> (p) != nullptr) return "Freq";
    if (typeid (*p) == typeid (QuixAudioParameter))
        return p->getParameterType() != nullptr ? "Typed" : "Quix";
    return "unknown";
}

// The tolerance grows with the expected value but never falls below 0.0001: an expected 20000 may
// be off by 2, an expected 0.5 by 0.0001.
bool near (float actual, float expected)
{
    return std::abs (actual - expected) <= 1.0e-4f * juce::jmax (1.0f, std::abs (expected));
}
} // namespace

TEST (ParameterCatalogue, EveryHostParameterMatchesTheCatalogue)
{
    VardexAudioProcessor processor;
    auto& params = processor.getParameters();
    // The count is written out, so adding a parameter means changing it here as well as in the
    // catalogue. The host's list may be longer than the state's, hence the lower bound on params.
    ASSERT_EQ (vardextest::parameterCatalogueSize, 325);
    ASSERT_EQ (processor.getPluginState().getParameters().size(), 325);
    ASSERT_GE (params.size(), 325);

    for (auto& row : vardextest::parameterCatalogue)
    {
        auto* p = dynamic_cast<QuixAudioParameter*> (params[row.index]);
        ASSERT_NE (p, nullptr) << row.index;
        const auto where = juce::String (row.index) + " " + row.id;
        EXPECT_EQ (p->getParameterIndex(), row.index) << where;
        EXPECT_EQ (p->getID(), juce::String (row.id)) << where;
        EXPECT_EQ (p->getName (1024), juce::String (row.name)) << where;
        EXPECT_EQ (kindOf (p), juce::String (row.kind)) << where;

        const auto& range = p->getRange();
        EXPECT_TRUE (near (range.start, row.start) && near (range.end, row.end)) << where << " range " << range.start << ".." << range.end;
        EXPECT_TRUE (near (range.interval, row.interval) && near (range.skew, row.skew)) << where << " interval/skew";

        // Rows of kind "Typed" give their default as the normalised value from 0 to 1, the others
        // in the parameter's own units, so those are converted first.
        const bool normalisedDefault = juce::String (row.kind) == "Typed";
        const float def = normalisedDefault ? p->getDefaultValue() : p->getRealValueFor (p->getDefaultValue());
        EXPECT_TRUE (near (def, row.defaultValue)) << where << " default " << def << " expected " << row.defaultValue;
        EXPECT_EQ (p->getText (p->getDefaultValue(), 1024), juce::String (row.defaultText)) << where;
    }
}

TEST (ParameterCatalogue, HostListsTheSameParametersThroughTheVst3)
{
    juce::String output;
    const int exitCode = vardextest::runProcess ({ VARDEX_RENDER_PATH, "--plugin", VARDEX_VST3_PATH, "--list-params" }, output);
    ASSERT_EQ (exitCode, 0) << output;

    auto lines = juce::StringArray::fromLines (output);
    // A line is looked up by its row's index, so a blank one in between would shift all that
    // follow.
    lines.removeEmptyStrings();
    ASSERT_EQ (lines.size(), vardextest::parameterCatalogueSize) << output;

    for (auto& row : vardextest::parameterCatalogue)
    {
        const auto expected = juce::String (row.index) + "\t" + row.id + "\t" + row.name + "\t" + row.defaultText;
        EXPECT_EQ (lines[row.index], expected);
    }
}

TEST (ParameterCatalogue, HostTextRoundTripsThroughEveryParameter)
{
    VardexAudioProcessor processor;
    // For each parameter, at its default and at a few other values, the text the host
    // shows reads back as a value that shows the same text.
    for (auto* p : processor.getPluginState().getParameters())
    {
        for (float v : { p->getDefaultValue(), 0.0f, 0.37f, 1.0f })
        {
            const auto text = p->getText (v, 1024);
            // The value read back need not equal v, because the text may be rounded. An empty text
            // and "-INF dB" are exempt from the comparison below, but what they read back as must
            // still lie in 0 to 1.
            const float back = p->getValueForText (text);
            EXPECT_GE (back, 0.0f);
            EXPECT_LE (back, 1.0f);
            if (text.isNotEmpty() && text != "-INF dB")
            {
                EXPECT_EQ (p->getText (back, 1024), text) << p->getID() << " at " << v;
            }
        }
    }
}

TEST (ParameterCatalogue, RegistrationPlacesTheStateObjectsAndDestinations)
{
    VardexAudioProcessor processor;
    auto& state = processor.getPluginState();

    struct DestinationCase { const char* id; int destination; };
    // Destinations count from 1, and 0 means that the parameter has none. The loop below ties this
    // to the modulation state: "envAtt" with 1 must have one, "o1Vo" with 0 must not.
    const DestinationCase destinations[] = {
        { "envAtt", 1 }, { "osPit", 5 }, { "o1Mor", 6 }, { "o2Mamt", 20 }, { "cut", 23 }, { "fEAm", 26 }, { "cut2", 34 },
        { "f2Rel", 43 }, { "suLe", 45 }, { "noFm", 50 }, { "mDr", 59 }, { "vol", 61 }, { "efRaverbPreDelay", 62 },
        { "efRaverbHighcut", 66 }, { "efRadSpeed", 83 }, { "efRadisDW", 93 }, { "efRa2verbPreDelay", 94 },
        { "efRa2dSpeed", 115 }, { "efRa2disDW", 125 }, { "o1Vo", 0 }, { "efRaverbAlgo", 0 }, { "r1Am", 0 }, { "mac1", 0 },
    };
    for (auto& c : destinations)
    {
        auto* p = state.getParameter (c.id);
        ASSERT_NE (p, nullptr) << c.id;
        EXPECT_EQ (p->getDestinationIndex(), c.destination) << c.id;
        EXPECT_EQ (p->getModulationState() != nullptr, c.destination > 0) << c.id;
    }

    const std::pair<const char*, int> arrays[] = { { "l1Edit", 2048 }, { "o1Oar", 16 }, { "o2Lar", 16 }, { "efRatrGarr", 16 }, { "efRa2trGarr", 16 } };
    for (auto& [id, length] : arrays)
    {
        auto* a = state.getFloatArrayParameter (id);
        ASSERT_NE (a, nullptr) << id;
        EXPECT_EQ (a->length, length) << id;
    }
    // The text is in hundredths, so a first piece of "71" means that the array starts at 0.71, and
    // "100" that it starts at 1.0.
    EXPECT_EQ (state.getFloatArrayParameter ("o1Lar")->toString().upToFirstOccurrenceOf (",", false, false), "71");
    EXPECT_EQ (state.getFloatArrayParameter ("efRa2trGarr")->toString().upToFirstOccurrenceOf (",", false, false), "100");

    const std::pair<const char*, const char*> strings[] = {
        { "exp", "Factory" }, { "pres", "Init" }, { "samNa", "---" }, { "exp8S", "---" }, { "o2Ed", "0" },
        { "efRa2vIRNa", "Cathedral" }, { "m3Na", "Macro 3" },
    };
    for (auto& [id, value] : strings)
        EXPECT_EQ (state.getStringParameter (id), juce::String (value)) << id;

    EXPECT_NE (state.getMultiFloatArrayParameter ("o2Ew"), nullptr);
    for (auto* id : { "ex1Sh", "ex8Sh", "maEn", "mEn4" })
        EXPECT_NE (state.getEnvelopeStages (id), nullptr) << id;
    for (auto* id : { "o1Tab", "o2Tab", "l1Wa", "l4Wa" })
        EXPECT_NE (state.getWavetable (id), nullptr) << id;
}

TEST (ParameterCatalogue, HostTypedTextReachesTheParameterInItsOwnUnits)
{
    struct Case { const char* id; const char* text; const char* shownAfter; };
    const Case cases[] = {
        { "vol", "-6.00 dB", "-6.00 dB" },
        { "efRa2dSpeed", "10.00 hz", "10.00 hz" },
        { "sqSp", "1/16", "1/16" },
        { "fTyp", "Highpass", "Highpass" },
        { "efRadSyn", "On", "On" },
        { "envRel", "500 ms", "500 ms" },
        { "efRacatta", "1.50 sec", "" }, // above the range: clamped to 300 ms
    };

    auto folder = vardextest::makeTemporaryFolder ("host-text");
    auto stateFile = folder.getChildFile ("state.bin");
    // The program is given one --param argument per case, such as "vol=-6.00 dB", and writes its
    // state to a file after a very short run. All cases share that one run, so each id may appear
    // only once in the table.
    juce::StringArray args { VARDEX_RENDER_PATH, "--plugin", VARDEX_VST3_PATH, "--seconds", "0.01", "--state-out", stateFile.getFullPathName() };
    for (auto& c : cases)
        args.addArray ({ "--param", juce::String (c.id) + "=" + c.text });

    juce::String output;
    ASSERT_EQ (vardextest::runProcess (args, output), 0) << output;

    juce::MemoryBlock blob;
    ASSERT_TRUE (stateFile.loadFileAsData (blob));
    auto xml = juce::AudioProcessor::getXmlFromBinary (blob.getData(), (int) blob.getSize());
    ASSERT_NE (xml, nullptr);

    VardexAudioProcessor reference;
    for (auto& c : cases)
    {
        auto* p = reference.getPluginState().getParameter (c.id);
        ASSERT_NE (p, nullptr) << c.id;
        // The state stores the normalised value under the parameter's id. The fallback of -1 lies
        // outside 0 to 1, so an attribute that is absent fails the comparison instead of passing
        // as a real value.
        const float hostValue = (float) xml->getDoubleAttribute (c.id, -1.0);
        EXPECT_NEAR (hostValue, p->getValueForText (c.text), 1.0e-6f) << c.id;
        // An empty shownAfter marks the clamped case: 1.50 sec is 1500 ms against a top of 300 ms,
        // so the stored value must be exactly 1.
        if (juce::String (c.shownAfter).isNotEmpty())
            EXPECT_EQ (p->getText (hostValue, 1024), juce::String (c.shownAfter)) << c.id;
        else
            EXPECT_EQ (hostValue, 1.0f) << c.id;
    }
}
