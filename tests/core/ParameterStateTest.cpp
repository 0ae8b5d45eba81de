/*
 * Saves and loads the state of a whole VardexAudioProcessor and compares the parameter values
 * before and after. Each test first moves values away from what a load would give, so that a load
 * which did nothing, or only half its work, shows up. Input arrives by three routes: host blobs
 * through setStateInformation, preset files through loadPresetFile, and XML elements through
 * loadFromXml. Besides the plain round trip, the tests cover damaged blobs, wrong roots, invalid
 * effect orders and array texts with too many entries.
 */
#include "core/VardexAudioProcessor.h"
#include "support/TestEnvironment.h"
#include <gtest/gtest.h>

namespace ParameterStateTests
{

using namespace calvet;

namespace
{
// Values come in host order, so two results can be compared index by index, and == on the vectors
// demands exactly equal floats.
std::vector<float> valuesOf (VardexAudioProcessor& p)
{
    std::vector<float> values;
    for (auto* parameter : p.getPluginState().getParameters())
        values.push_back (parameter->getValue());
    return values;
}

/** A distinct value per host index, away from every default. */
float patternValue (int index)
{
    // The remainder runs from 0 to 96, so the result stays within 0..1: index 0 gives 11/96, index
    // 1 gives 48/96 = 0.5, index 3 gives 122 % 97 = 25, so 25/96. As 37 and 97 share no factor, 97
    // indices in a row all differ; index 97 starts again at 11/96.
    return (float) ((index * 37 + 11) % 97) / 96.0f;
}
} // namespace

TEST (ParameterState, EveryParameterSurvivesSaveAndRestoreByteForByte)
{
    VardexAudioProcessor original;
    auto& params = original.getPluginState().getParameters();
    for (int i = 0; i < params.size(); ++i)
        params[i]->setValue (patternValue (i));
    // Read back from the parameters instead of taken from patternValue, so the comparison holds
    // even where a parameter adjusts the value it is given.
    const auto saved = valuesOf (original);

    juce::MemoryBlock blob;
    original.getStateInformation (blob);

    VardexAudioProcessor restored;
    restored.setStateInformation (blob.getData(), (int) blob.getSize());
    const auto loaded = valuesOf (restored);
    // Stops the test on a mismatch, because the loop indexes loaded by the size of saved.
    ASSERT_EQ (loaded.size(), saved.size());
    for (size_t i = 0; i < saved.size(); ++i)
        EXPECT_EQ (loaded[i], saved[i]) << i << " " << params[(int) i]->getID();

    juce::MemoryBlock again;
    restored.getStateInformation (again);
    // Saving the restored instance must give the same bytes, so attribute order and number
    // formatting have to be stable and not just the values.
    EXPECT_TRUE (again == blob);
}

TEST (ParameterState, DamagedBlobsLeaveEveryParameterAsItWas)
{
    VardexAudioProcessor processor;
    auto& params = processor.getPluginState().getParameters();
    for (int i = 0; i < params.size(); ++i)
        params[i]->setValue (patternValue (i));
    const auto before = valuesOf (processor);

    juce::MemoryBlock good;
    processor.getStateInformation (good);

    // The fixed seed makes the noise the same on every run, so a failure can be repeated.
    juce::Random random (1234);
    juce::MemoryBlock noise (4096);
    for (size_t i = 0; i < noise.getSize(); ++i)
        noise[i] = (char) random.nextInt (256);

    // The blob's start is intact but half of its content is gone, so checking the header alone
    // would not reject it.
    juce::MemoryBlock truncated (good.getData(), good.getSize() / 2);
    juce::MemoryBlock wrongRoot;
    // A well-formed blob in JUCE's binary format; only its root tag is wrong.
    juce::AudioProcessor::copyXmlToBinary (juce::XmlElement ("SomethingElse"), wrongRoot);
    // The text would be a fitting document, but it lacks the binary header that a host blob starts
    // with.
    const char plainText[] = "<PluginState vol=\"0\"/>";

    const std::pair<const char*, juce::MemoryBlock> cases[] = {
        { "random bytes", noise },
        { "truncated", truncated },
        { "other root", wrongRoot },
        { "not binary XML", juce::MemoryBlock (plainText, sizeof (plainText)) },
        { "eight bytes", juce::MemoryBlock (good.getData(), 8) },
    };
    // The cases share one processor, so a change made by any blob would also show in the cases
    // after it.
    for (auto& [what, data] : cases)
    {
        processor.setStateInformation (data.getData(), (int) data.getSize());
        EXPECT_EQ (valuesOf (processor), before) << what;
    }

    // The instance still works: a good blob loads.
    params[0]->setValue (params[0]->getValue() > 0.5f ? 0.0f : 1.0f);
    // Parameter 0 has just been moved to the far end; without that, a load that did nothing would
    // still match.
    processor.setStateInformation (good.getData(), (int) good.getSize());
    EXPECT_EQ (valuesOf (processor), before);
}

TEST (ParameterState, PresetsWithTheWrongRootOrOddAttributesLoadSafely)
{
    VardexAudioProcessor processor;
    auto& state = processor.getPluginState();
    auto data = vardextest::makeTemporaryFolder ("preset-data");
    state.setDataFolder (data);
    auto* volume = state.getParameter ("vol");
    auto* cutoff = state.getParameter ("cut");
    volume->setValue (0.25f);
    cutoff->setValue (0.5f);
    const auto presetName = state.getPresetName();

    // Wrong root: nothing loads, the load fails and the reason is kept.
    auto bank = data.getChildFile ("Bank");
    bank.createDirectory();
    auto wrongRoot = bank.getChildFile ("Wrong.vardexPreset");
    wrongRoot.replaceWithText ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<Preset PresetVersion=\"1\" vol=\"1\" cut=\"0\"/>\r\n");
    // The file holds vol 1 and cut 0, unlike the 0.25 and 0.5 set above, so values taken from it
    // in spite of the wrong root would be noticed.
    EXPECT_FALSE (state.loadPresetFile (wrongRoot));
    EXPECT_EQ (volume->getValue(), 0.25f);
    EXPECT_EQ (state.getPresetName(), presetName);
    EXPECT_TRUE (data.getChildFile ("Preset Debug.txt").loadFileAsString().contains ("Preset"));

    // Missing attributes give defaults, unknown ones are ignored, values are clamped.
    auto odd = bank.getChildFile ("Odd.vardexPreset");
    odd.replaceWithText ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
                         "<PluginState PresetVersion=\"1\" vol=\"7.5\" noSuchParameter=\"0.3\" spa9=\"1\"/>\r\n");
    EXPECT_TRUE (state.loadPresetFile (odd));
    EXPECT_EQ (volume->getValue(), 1.0f);
    // The file has no "cut", so the 0.5 set earlier must give way to the default instead of
    // surviving the load.
    EXPECT_EQ (cutoff->getValue(), cutoff->getDefaultValue());
    // The names come from the file and its folder; the XML holds neither.
    EXPECT_EQ (state.getPresetName(), "Odd");
    EXPECT_EQ (state.getBankName(), "Bank");
}

TEST (ParameterState, SavedEffectOrdersMustBeAPermutationOfEveryEffect)
{
    VardexAudioProcessor processor;
    auto& state = processor.getPluginState();
    auto* order = state.getEffectRackOrder ("efRa2");
    ASSERT_NE (order, nullptr);

    struct Case { const char* text; const char* loaded; };
    const Case cases[] = {
        { "1,0,2,3,4,5,6,8,7", "1,0,2,3,4,5,6,8,7" },
        { "8,7,6,5,4,3,2,1,0", "8,7,6,5,4,3,2,1,0" },
        { "8,7", "0,1,2,3,4,5,6,7,8" },                    // short
        { "0,1,2,3,4,5,6,7,7", "0,1,2,3,4,5,6,7,8" },      // repeated
        { "0,1,2,3,4,5,6,7,9", "0,1,2,3,4,5,6,7,8" },      // unknown effect
        { "3,-1,0,1,2,4,5,6,7", "0,1,2,3,4,5,6,7,8" },
        { "0,1,2,3,4,5,6,7,8,4", "0,1,2,3,4,5,6,7,8" },    // too long
        { "x,1,2,3,4,5,6,7,8", "0,1,2,3,4,5,6,7,8" },
    };
    for (auto& c : cases)
    {
        // Every case starts from an order that no case expects, so both an accepted text and the
        // fall back to 0..8 must come from the load itself.
        order->setFromString ("5,4,3,2,1,0,8,7,6");
        juce::XmlElement xml ("PluginState");
        xml.setAttribute ("PresetVersion", 1);
        xml.setAttribute ("efRa2", c.text);
        state.loadFromXml (xml);
        EXPECT_EQ (order->toString(), juce::String (c.loaded)) << c.text;
    }
}

TEST (ParameterState, OverlongArrayTextsInAPresetStayInsideTheirArrays)
{
    VardexAudioProcessor processor;
    auto& state = processor.getPluginState();
    auto data = vardextest::makeTemporaryFolder ("overlong");
    state.setDataFolder (data);

    auto* unison = state.getFloatArrayParameter ("o1Oar");
    ASSERT_NE (unison, nullptr);
    // These four floats act as guards: a write past the last value would hit them first. The
    // array's storage must reach at least four floats beyond length.
    for (int i = 0; i < 4; ++i)
        unison->values[unison->length + i] = 7.0f; // the spare floats behind the values

    juce::StringArray pieces;
    for (int i = 0; i < 40; ++i)
        pieces.add ("25");

    juce::XmlElement preset ("PluginState");
    preset.setAttribute ("PresetVersion", 1);
    preset.setAttribute ("o1Oar", pieces.joinIntoString (","));
    auto file = data.getChildFile ("Bank").getChildFile ("Long.vardexPreset");
    file.getParentDirectory().createDirectory();
    ASSERT_TRUE (preset.writeTo (file));

    EXPECT_TRUE (state.loadPresetFile (file));
    // Each "25" in the text loads as 0.25, and the pieces beyond length are dropped.
    for (int i = 0; i < unison->length; ++i)
        EXPECT_FLOAT_EQ (unison->values[i], 0.25f) << i;
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ (unison->values[unison->length + i], 7.0f);
}

} // namespace ParameterStateTests
