/*
 * Checks that XML text cut short is not taken for a whole document, first on the bare function and
 * then on a preset file. JUCE's parser accepts some truncated texts, so closesRootElement looks at
 * the text again together with the parsed tree. The preset test saves a real file, cuts it at
 * several places and expects each load to fail without touching the current sound.
 */
#include "core/XmlDocumentEnd.h"
#include "core/VardexAudioProcessor.h"
#include "core/XmlText.h"
#include "support/TestEnvironment.h"
#include <gtest/gtest.h>

using namespace calvet;

TEST (XmlDocumentEnd, OnlyDocumentsThatCloseTheirRootCount)
{
    struct Case { const char* text; bool closed; };
    const Case cases[] = {
        { "<PluginState a=\"1\"><Child b=\"2\"/></PluginState>", true },
        { "<?xml version=\"1.0\"?>\r\n<PluginState a=\"1\">\r\n  <Child/>\r\n</PluginState>\r\n\r\n", true },
        { "<PluginState a=\"1\"/>", true },
        { "<PluginState a=\"1\"><Child/></pluginstate >", true },       // JUCE's parser ignores the case
        { "<PluginState><Child/></PluginState><!-- saved by hand -->  ", true },
        { "<PluginState a=\"1\" b=\"2\"", false },                       // cut after an attribute
        { "<PluginState a=\"1\"><Child b=\"2\"/>", false },              // cut after a child
        { "<PluginState a=\"1\"><Child b=\"2\"></Child>", false },
        { "<PluginState a=\"1\"><Child b=\"2\"/></Plugin", false },      // cut inside the close
        { "<PluginState><Child/></PluginState><!-- cut", false },
    };

    // Proves that the extra check is needed: if the parser refused this text, the matching row
    // below would take the else branch and closesRootElement would not be exercised by it.
    ASSERT_NE (parseXmlText ("<PluginState a=\"1\" b=\"2\""), nullptr) << "the cut JUCE's parser takes for whole";

    for (const auto& c : cases)
    {
        // JUCE's parser refuses some cuts itself; what it accepts must close its root.
        if (auto xml = parseXmlText (c.text))
            EXPECT_EQ (closesRootElement (c.text, *xml), c.closed) << c.text;
        else
            EXPECT_FALSE (c.closed) << c.text;
    }
}

TEST (XmlDocumentEnd, APresetCutShortIsRefusedAndTheSoundStays)
{
    const auto content = vardextest::makeTemporaryFolder ("cut-preset");
    const auto bank = content.getChildFile ("Expansions/Factory/Presets/PAD");
    ASSERT_TRUE (bank.createDirectory());
    const auto whole = bank.getChildFile ("Whole.vardexPreset");

    VardexAudioProcessor processor;
    auto& state = processor.getPluginState();
    state.setDataFolder (content);
    auto* parameter = state.getParameters()[0];
    // The file is saved with 0.25 and the loop sets 0.75 before each load, so a damaged file that
    // is applied even partly shows up in this parameter.
    parameter->setValue (0.25f);
    ASSERT_TRUE (state.savePresetFile (whole));
    const auto text = whole.loadFileAsString();
    ASSERT_TRUE (state.loadPresetFile (whole)) << "the project's own file loads";

    // Cut after the first parameter's attribute, and after the first child element.
    const auto afterAttribute = text.indexOf (parameter->getID() + "=\"");
    // indexOf returns -1 when nothing is found, which would make the cut positions below
    // meaningless.
    ASSERT_GT (afterAttribute, 0);
    // Skips the ID and the two characters =" to reach the value, then finds its closing quote and
    // steps past it. For a 3-letter ID at 20 the search starts at 25; a 4-character value puts the
    // quote at 29 and the cut at 30.
    const auto attributeEnd = text.indexOf (afterAttribute + parameter->getID().length() + 2, "\"") + 1;
    const auto afterChild = text.indexOf ("/>") + 2;
    // A failed search gives -1 + 2 = 1, so the bound of 2 catches it.
    ASSERT_GT (afterChild, 2);

    // The last two cuts are near the end: one drops just the final ">", the other the whole
    // closing tag.
    for (auto cut : { attributeEnd, afterChild, text.trimEnd().length() - 1, text.lastIndexOf ("</") })
    {
        parameter->setValue (0.75f);
        const auto name = state.getPresetName();
        const auto damaged = bank.getChildFile ("Cut.vardexPreset");
        ASSERT_TRUE (damaged.replaceWithText (text.substring (0, cut)));
        // Removed before each load so that text found in it afterwards was written by this attempt
        // and not by an earlier cut.
        content.getChildFile ("Preset Debug.txt").deleteFile();

        EXPECT_FALSE (state.loadPresetFile (damaged)) << cut;
        EXPECT_EQ (parameter->getValue(), 0.75f) << "the current sound stays";
        EXPECT_EQ (state.getPresetName(), name);
        // JUCE's parser refuses some cuts itself; the others are refused for not closing.
        EXPECT_TRUE (content.getChildFile ("Preset Debug.txt").loadFileAsString().isNotEmpty()) << cut;
    }
}
