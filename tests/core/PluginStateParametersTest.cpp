/*
 * Exercises the parameter side of the plug-in state on a processor that registers only what each
 * test needs. Parameters enter through addParameter, which fixes both their host index and the key
 * they are found by. From there the tests follow a value outwards, to callbacks in real units, to
 * listeners and into XML, and back in through loadFromXml, where missing, damaged, out-of-range
 * and unversioned values are handled. The MIDI learn request is checked as state that the context
 * menu fills in.
 */
#include "core/QuixAudioProcessor.h"
#include "core/TypedParameters.h"
#include <gtest/gtest.h>

using namespace calvet;

namespace
{
struct TestProcessor : QuixAudioProcessor
{
    void prepareToPlay (double, int) override {}
    void releaseResources() override {}
    // Overriding the float version alone would hide the base class's other overload, so the using
    // line brings it back into scope.
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
    using juce::AudioProcessor::processBlock;
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    void stateLoaded() override {}
};
} // namespace

TEST (PluginStateParameters, RegistrationOrderIsHostOrderAndLookupIsExact)
{
    TestProcessor processor;
    auto& state = processor.getPluginState();
    // JUCE's processor owns the parameters it lists, so the test deletes none of them.
    auto* a = new QuixAudioParameter ("o2pit", "Osc2 Pitch", 0.0f, -48.0f, 48.0f, 1.0f, 1.0f);
    auto* b = new OnOffParameter ("vel", "Velocity", true);
    auto* duplicate = new OnOffParameter ("vel", "Second", false);
    state.addParameter (a);
    state.addParameter (b);
    state.addParameter (duplicate);

    ASSERT_EQ (processor.getParameters().size(), 3);
    EXPECT_EQ (processor.getParameters()[0], a);
    EXPECT_EQ (a->getParameterIndex(), 0);
    // The second "vel" still takes its place in the host's list, although a lookup by key cannot
    // reach it.
    EXPECT_EQ (duplicate->getParameterIndex(), 2);
    EXPECT_EQ (state.getParameter ("o2pit"), a);
    EXPECT_EQ (state.getParameter ("o2Pit"), nullptr);
    EXPECT_EQ (state.getParameter ("vel"), b); // first registered wins
    EXPECT_EQ (state.getParameter ("nothing"), nullptr);
}

TEST (PluginStateParameters, ValueCallbacksGetRealUnitsAndCanBeCleared)
{
    TestProcessor processor;
    auto& state = processor.getPluginState();
    state.addParameter (new QuixAudioParameter ("osPit", "Osc1 Pitch", 12.0f, -48.0f, 48.0f, 1.0f, 1.0f));

    std::vector<float> first, second;
    // The return value is the callback's position for that parameter, or -1 for an unknown key.
    // The last argument asks for an immediate call with the current value.
    EXPECT_EQ (state.addParameterCallback ("osPit", [&] (float v) { first.push_back (v); }, true), 0);
    EXPECT_EQ (state.addParameterCallback ("osPit", [&] (float v) { second.push_back (v); }, false), 1);
    EXPECT_EQ (state.addParameterCallback ("missing", [] (float) {}, true), -1);
    // The default 12 lies at (12 + 48) / 96 = 0.625 of the range; the callback must get 12, not
    // 0.625.
    EXPECT_EQ (first, (std::vector<float> { 12.0f }));
    EXPECT_TRUE (second.empty());

    // setValue takes the normalised value, so 1 reaches the callbacks as 48, the top of the range.
    processor.getParameters()[0]->setValue (1.0f);
    EXPECT_EQ (first.back(), 48.0f);
    EXPECT_EQ (second, (std::vector<float> { 48.0f }));

    state.clearParameterCallbacks ("osPit");
    processor.getParameters()[0]->setValue (0.0f);
    // Still just the 48: after the clear, the move to the bottom of the range is not passed on.
    EXPECT_EQ (second.size(), 1u);
}

TEST (PluginStateParameters, ListenersAndMidiLearnRequests)
{
    TestProcessor processor;
    auto& state = processor.getPluginState();
    auto* cutoff = new FrequencyParameter ("cut", "Cutoff", 18000.0f, 40.0f, 18000.0f);
    auto* volume = new DecibelsParameter ("vol", "Volume", -3.0f, -96.0f, 6.0f);
    state.addParameter (cutoff);
    state.addParameter (volume);

    struct Recorder : QuixAudioParameter::Listener
    {
        juce::StringArray told;
        void parameterChanged (QuixAudioParameter* p) override { told.add (p->getID()); }
    } recorder;
    state.addListenerToAllParameters (&recorder);
    // Adding the listener already tells it about each parameter, in the order of registration.
    EXPECT_EQ (recorder.told, (juce::StringArray { "cut", "vol" }));

    state.removeParameterListener ("cut", &recorder);
    cutoff->setValue (0.5f);
    // Sends out a waiting change notification at once, without a message loop. Without the flush,
    // the count below could stay at 2 even if the listener were still registered.
    cutoff->flushPendingUpdate();
    EXPECT_EQ (recorder.told.size(), 2);

    // Menu item 1 asks to learn, 2 to unlearn; any other item changes nothing.
    cutoff->notifyMenuItemSelected (cutoff->applyContextMenuChoice (QuixAudioParameter::midiLearnItem));
    EXPECT_TRUE (state.midiLearnRequest.learn.load());
    EXPECT_EQ (state.midiLearnRequest.parameter.load(), cutoff);

    // Item 5 is neither learn nor unlearn, so the earlier request for the cutoff must stand,
    // although the volume is passed in.
    state.parameterMenuItemSelected (volume, 5);
    EXPECT_EQ (state.midiLearnRequest.parameter.load(), cutoff);

    state.parameterMenuItemSelected (volume, QuixAudioParameter::midiUnlearnItem);
    EXPECT_TRUE (state.midiLearnRequest.unlearn.load());
    // The request holds one wish at a time: asking to unlearn withdraws the learn and replaces its
    // parameter.
    EXPECT_FALSE (state.midiLearnRequest.learn.load());
    EXPECT_EQ (state.midiLearnRequest.parameter.load(), volume);
}

TEST (PluginStateParameters, EveryParameterSurvivesTheStateAndBadValuesFallBack)
{
    TestProcessor processor;
    auto& state = processor.getPluginState();
    // Writes version 1 into the XML, which keeps the values out of the legacy conversion when they
    // are loaded.
    state.presetVersionToWrite = 1;
    state.addParameter (new QuixAudioParameter ("a", "A", 0.25f, 0.0f, 1.0f, 0.0f, 1.0f));
    state.addParameter (new SecondsParameter ("b", "B", 0.2f, 0.0f, 8.0f));
    state.addParameter (new StringListParameter ("c", "C", 2.0f, { "x", "y", "z" }, 24));

    auto* a = state.getParameter ("a");
    auto* b = state.getParameter ("b");
    auto* c = state.getParameter ("c");
    a->setValue (0.123456789f);
    b->setValue (0.9f);
    c->setValue (1.0f);

    auto xml = state.createXml();
    // Parameters sit between "PresetVersion" and the first string value, in host order.
    const int first = [&] { for (int i = 0; i < xml->getNumAttributes(); ++i) if (xml->getAttributeName (i) == "PresetVersion") return i + 1; return -1; }();
    // first is -1 if "PresetVersion" was not written; the attribute lookups below would then mean
    // nothing.
    ASSERT_GT (first, 0);
    EXPECT_EQ (xml->getAttributeName (first), "a");
    EXPECT_EQ (xml->getAttributeName (first + 2), "c");

    TestProcessor restored;
    auto& other = restored.getPluginState();
    // Loading fills registered parameters and creates none, so the second instance needs the same
    // keys before loadFromXml.
    other.addParameter (new QuixAudioParameter ("a", "A", 0.25f, 0.0f, 1.0f, 0.0f, 1.0f));
    other.addParameter (new SecondsParameter ("b", "B", 0.2f, 0.0f, 8.0f));
    other.addParameter (new StringListParameter ("c", "C", 2.0f, { "x", "y", "z" }, 24));
    other.loadFromXml (*xml);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ (restored.getParameters()[i]->getValue(), processor.getParameters()[i]->getValue()) << i;

    // Missing attributes fall back to the default; damaged ones to the default too;
    // out-of-range ones are clamped.
    juce::XmlElement damaged ("PluginState");
    damaged.setAttribute ("PresetVersion", 1);
    // "nan" can be read as a float that no clamp would bring into range, so it has to be caught
    // separately and replaced by the default.
    damaged.setAttribute ("b", "nan");
    damaged.setAttribute ("c", 7.5);
    other.loadFromXml (damaged);
    // "a" still held the value from the first load, so the default shows that a missing attribute
    // resets a parameter.
    EXPECT_EQ (other.getParameter ("a")->getValue(), other.getParameter ("a")->getDefaultValue());
    EXPECT_EQ (other.getParameter ("b")->getValue(), other.getParameter ("b")->getDefaultValue());
    // 7.5 is a number, only too large, so it becomes 1 and not the default.
    EXPECT_EQ (other.getParameter ("c")->getValue(), 1.0f);
}

TEST (PluginStateParameters, OnlyUnversionedStatesPassThroughTheLegacyConversion)
{
    struct LegacyProcessor : TestProcessor
    {
        int conversions = 0;
        // Halving makes a converted value easy to tell from an untouched one, and the counter
        // shows how often the state asked.
        float updateLegacyParameterValue (const juce::String&, float value) override { ++conversions; return value * 0.5f; }
    } processor;

    auto& state = processor.getPluginState();
    state.addParameter (new QuixAudioParameter ("a", "A", 0.0f, 0.0f, 1.0f, 0.0f, 1.0f));

    struct Case { const char* version; float expected; int conversions; };
    // Version "1" keeps 0.8 and never calls the conversion. Version "0" and a missing version
    // count as the same: one call, and 0.8 becomes 0.4.
    const Case cases[] = { { "1", 0.8f, 0 }, { "0", 0.4f, 1 }, { nullptr, 0.4f, 1 } };
    for (auto& c : cases)
    {
        // Counter and value start afresh, so a result left by the previous case cannot pass for
        // this one.
        processor.conversions = 0;
        state.getParameter ("a")->setValue (0.0f);
        juce::XmlElement xml ("PluginState");
        if (c.version != nullptr)
            xml.setAttribute ("PresetVersion", c.version);
        xml.setAttribute ("a", 0.8);
        state.loadFromXml (xml);
        EXPECT_FLOAT_EQ (state.getParameter ("a")->getValue(), c.expected) << (c.version ? c.version : "none");
        EXPECT_EQ (processor.conversions, c.conversions);
    }
}
