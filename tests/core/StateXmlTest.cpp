/*
 * Checks that plugin state written as XML comes back unchanged, through a preset file and through
 * the host's binary state. Two helpers flatten an element into lists of attribute names and child
 * tags, so order can be tested by comparing indexes. The round-trip tests change values in one
 * processor, save, then load into a second one and compare whole outputs as well as chosen values.
 * Many checks sit behind null or presence tests, so a kind of value that is not registered is
 * passed over.
 */
#include <gtest/gtest.h>
#include "core/VardexAudioProcessor.h"
#include "effects/EffectRackOrder.h"
#include "support/TestEnvironment.h"

using calvet::PluginState;

namespace
{
// Names come back in the element's own order, so a position in this list is the position in the
// saved XML.
juce::StringArray attributeNames (const juce::XmlElement& xml)
{
    juce::StringArray names;
    for (int i = 0; i < xml.getNumAttributes(); ++i)
        names.add (xml.getAttributeName (i));
    return names;
}

juce::StringArray childTags (const juce::XmlElement& xml)
{
    juce::StringArray tags;
    for (auto* child : xml.getChildIterator())
        tags.add (child->getTagName());
    return tags;
}
}

TEST (StateXml, ElementHoldsEveryKindInItsOrder)
{
    VardexAudioProcessor processor;
    auto xml = processor.getPluginState().createXml();
    const auto names = attributeNames (*xml);

    EXPECT_EQ (names[0], "preset");
    EXPECT_EQ (names[1], "bank");
    EXPECT_EQ (names[2], "PresetVersion");
    EXPECT_EQ (xml->getIntAttribute ("PresetVersion"), 1);

    // Parameters, then string values, effect orders, waves and float arrays.
    const auto& parameters = processor.getPluginState().getParameters();
    if (! parameters.isEmpty())
    {
        // Index 3 is the first slot after preset, bank and PresetVersion.
        EXPECT_EQ (names[3], parameters.getFirst()->getID());
        EXPECT_LT (names.indexOf (parameters.getLast()->getID()), names.indexOf ("UIWidth"));
    }
    const int uiWidth = names.indexOf ("UIWidth");
    // indexOf gives -1 for a missing name, so this also stops the test before uiWidth + 1 is used
    // as an index.
    ASSERT_GE (uiWidth, 3);
    EXPECT_EQ (names[uiWidth + 1], "UIHeight");
    if (names.contains ("efRa"))
    {
        EXPECT_LT (uiWidth, names.indexOf ("efRa"));
        EXPECT_EQ (names.indexOf ("efRa") + 1, names.indexOf ("efRa2"));
        EXPECT_EQ (xml->getStringAttribute ("efRa"), "0,1,2,3,4,5,6,7,8");
    }
    if (names.contains ("o1Tab") && names.contains ("l1Edit"))
    {
        EXPECT_LT (names.indexOf ("efRa2"), names.indexOf ("o1Tab"));
        EXPECT_LT (names.indexOf ("o1Tab"), names.indexOf ("l1Edit"));
    }

    // Envelope shapes first, then the matrix, the note grid and the multi arrays.
    const auto tags = childTags (*xml);
    const int matrix = tags.indexOf ("Matrix");
    const int grid = tags.indexOf ("SeqPreset");
    ASSERT_GE (grid, 0);
    if (matrix >= 0)
    {
        EXPECT_EQ (matrix + 1, grid);
        // This passes only if maEn exists and precedes the matrix. If it were absent, its index
        // would be -1, making the left side false and the right side true.
        EXPECT_EQ (tags.indexOf ("maEn") >= 0, tags.indexOf ("maEn") < matrix);
    }
    if (tags.contains ("o1Ew"))
    {
        EXPECT_GT (tags.indexOf ("o1Ew"), grid);
    }
}

TEST (StateXml, PresetFileRestoresEveryKindOfValue)
{
    auto bank = vardextest::makeTemporaryFolder ("full").getChildFile ("PAD");
    ASSERT_TRUE (bank.createDirectory());
    const auto file = bank.getChildFile ("Everything.vardexPreset");

    // Declared outside the block so that the text outlives the first processor, which is destroyed
    // before the loading one is built.
    juce::String savedXml;
    {
        VardexAudioProcessor processor;
        auto& state = processor.getPluginState();
        state.setStringParameter ("UIWidth", "900");
        // Only four of the nine positions are given. The load check below expects the remaining
        // effects to follow in ascending order, giving 3,2,1,0,4,5,6,7,8.
        if (auto* order = state.getEffectRackOrder ("efRa2"))
            order->setFromString ("3,2,1,0");
        if (auto* array = state.getFloatArrayParameter ("o1Oar"))
            array->setFromString ("25,50,75");
        if (auto* shape = state.getEnvelopeStages ("mEn1"))
            shape->insertPoint (1, 0.25f, 0.5f);
        if (auto* matrix = state.getModulationMatrixState())
            matrix->setRow (5, 6, 60, matrix->getSourceNames()[6], matrix->getDestinationNames()[60]);
        if (auto* multi = state.getMultiFloatArrayParameter ("o1Ew"))
        {
            // The array's own XML is the starting point, so only the size and one entry differ
            // from what it would save itself. Size 2 is what the frame count is checked against
            // after the load.
            auto element = multi->createXml();
            element->setAttribute ("size", 2);
            element->setAttribute ("o1Ew1", "0.5,0.25");
            multi->loadFromXml (element.get());
        }
        const auto& parameters = state.getParameters();
        if (! parameters.isEmpty())
            parameters.getLast()->setValue (0.25f);
        state.noteGrid.addNote (2, 20, 0.5f, false);

        ASSERT_TRUE (state.savePresetFile (file));
        // Taken after the save, so that anything saving changes in the state is part of the text
        // compared later.
        savedXml = state.createXml()->toString();
    }

    VardexAudioProcessor loaded;
    auto& state = loaded.getPluginState();
    ASSERT_TRUE (state.loadPresetFile (file));
    EXPECT_EQ (state.getPresetName(), "Everything");
    // The bank is expected to be the name of the folder holding the file, and the preset name the
    // file name without its extension.
    EXPECT_EQ (state.getBankName(), "PAD");
    EXPECT_EQ (state.getStringParameter ("UIWidth"), "900");
    // The full text also covers the values with no check of their own below, such as the envelope
    // point, the o1Oar array and the last parameter.
    EXPECT_EQ (state.createXml()->toString(), savedXml);
    {
        const juce::ScopedLock sl (state.noteGrid.getLock());
        EXPECT_EQ (state.noteGrid.getNumNotes(), 1);
    }
    if (auto* order = state.getEffectRackOrder ("efRa2"))
    {
        EXPECT_EQ (order->toString(), "3,2,1,0,4,5,6,7,8");
    }
    if (auto* matrix = state.getModulationMatrixState())
    {
        EXPECT_EQ (matrix->getRow (5)->destinationIndex, 60);
    }
    if (auto* multi = state.getMultiFloatArrayParameter ("o1Ew"))
    {
        EXPECT_EQ (multi->getNumFrames(), 2);
    }
}

TEST (StateXml, StoredWavePathsStayInsideTheWaveFolder)
{
    VardexAudioProcessor processor;
    auto& state = processor.getPluginState();
    auto* wave = state.getWavetable ("l1Wa");
    if (wave == nullptr)
        GTEST_SKIP() << "no waves registered";

    // Starting from the state's own XML means that only the l1Wa path differs from a normal load.
    auto xml = state.createXml();
    const auto expansions = state.getDataFolder().getChildFile ("Expansions");

    struct Case { const char* stored; bool expectMissing; };
    const Case cases[] = {
        { "..\\..\\..\\outside.wav", true },
        { "../../../outside.wav", true },
        { "/etc/passwd", true },
    };
    expansions.getParentDirectory().getParentDirectory().getChildFile ("outside.wav").replaceWithText ("RIFF");

    for (auto& c : cases)
    {
        xml->setAttribute ("l1Wa", c.stored);
        state.loadFromXml (*xml);
        // wave was fetched once before the loop, so this relies on each load updating that same
        // object rather than replacing it.
        EXPECT_EQ (wave->isMissing(), c.expectMissing) << c.stored;
    }
}

TEST (StateXml, AmountParametersDriveTheirMatrixRowsSoRestoresMatchSaves)
{
    VardexAudioProcessor processor;
    auto& state = processor.getPluginState();
    auto* matrix = state.getModulationMatrixState();
    // Parameter ids count rows from 1 while getRow counts from 0, so r6Am belongs to row 5.
    auto* amount = state.getParameter ("r6Am");
    if (matrix == nullptr || amount == nullptr)
        GTEST_SKIP() << "no matrix yet";

    EXPECT_FLOAT_EQ (matrix->getRow (5)->getAmount(), amount->getRealValue());
    amount->setValue (0.25f); // host automation, normalised
    EXPECT_FLOAT_EQ (matrix->getRow (5)->getAmount(), amount->getRealValue());
    // The amount runs from -1 to 1 here, so the normalised 0.25 becomes -1 + 0.25 * 2 = -0.5.
    EXPECT_FLOAT_EQ (matrix->getRow (5)->getAmount(), -0.5f);

    juce::MemoryBlock saved, again;
    processor.getStateInformation (saved);
    VardexAudioProcessor restored;
    restored.setStateInformation (saved.getData(), (int) saved.getSize());
    restored.getStateInformation (again);
    // Comparing bytes catches a row amount and its parameter drifting apart anywhere in save,
    // restore and save again.
    EXPECT_TRUE (saved == again);
}
