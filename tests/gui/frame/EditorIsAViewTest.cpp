// The editor is a view: building it, opening each of its pages, its timers, and a patch
// restored while it is open never change the patch. For every factory preset and a few
// patches at the edges of what a state can hold, the state saved with no editor (A) equals
// the state saved after the editor was built, every page opened and the editor closed (B),
// and the state saved after the patch was restored again into an open editor, through the
// browser and as a host restores it (C), byte for byte but for two named exceptions.
#include <gtest/gtest.h>
#include "core/FloatArrayParameter.h"
#include "core/MultiFloatArrayParameter.h"
#include "core/PluginState.h"
#include "core/QuixAudioParameter.h"
#include "core/VardexAudioProcessor.h"
#include "engine/modulation/EnvelopeStages.h"
#include "engine/modulation/ModulationMatrixState.h"
#include "engine/wavetable/MultiBandlimitedWavetable.h"
#include "support/DrawnWaves.h"
#include "support/EditorPages.h"
#include "support/TestEnvironment.h"

namespace EditorIsAViewTests
{
namespace
{
bool wavesLoading (VardexAudioProcessor& processor)
{
    for (auto* id : { "o1Tab", "o2Tab" })
        if (auto* table = dynamic_cast<calvet::MultiBandlimitedWavetable*> (processor.getPluginState().getWavetable (id)))
            if (table->isLoading())
                return true;
    return false;
}

/** Lets what a load started in the background (table loads, the screen's refreshes) finish. */
void settle (VardexAudioProcessor& processor)
{
    const auto end = juce::Time::getMillisecondCounter() + 60000u;
    do
        vardextest::pumpMessages (20);
    while (wavesLoading (processor) && juce::Time::getMillisecondCounter() < end);
    ASSERT_FALSE (wavesLoading (processor)) << "the patch's tables never finished loading";
    vardextest::pumpMessages (100);
}

/** The state as the host saves it, less what the window and the wave editors fill in
    (vardextest::withoutViewFields). */
std::unique_ptr<juce::XmlElement> savedState (VardexAudioProcessor& processor)
{
    juce::MemoryBlock blob;
    processor.getStateInformation (blob);
    return vardextest::withoutViewFields (vardextest::stateOfBlob (blob));
}

juce::String text (const juce::XmlElement& xml)
{
    return xml.toString (juce::XmlElement::TextFormat().singleLine().withoutHeader());
}

/** What differs between two saved states, attribute by attribute and child by child. */
juce::String differences (const juce::XmlElement& expected, const juce::XmlElement& actual)
{
    juce::StringArray lines;
    for (int i = 0; i < expected.getNumAttributes(); ++i)
    {
        const auto name = expected.getAttributeName (i);
        const auto a = expected.getAttributeValue (i);
        if (! actual.hasAttribute (name))
            lines.add (name + ": \"" + a.substring (0, 80) + "\" is gone");
        else if (actual.getStringAttribute (name) != a)
            lines.add (name + ": \"" + a.substring (0, 80) + "\" became \"" + actual.getStringAttribute (name).substring (0, 80) + "\"");
    }
    for (int i = 0; i < actual.getNumAttributes(); ++i)
        if (! expected.hasAttribute (actual.getAttributeName (i)))
            lines.add (actual.getAttributeName (i) + ": new");

    for (auto* child : expected.getChildIterator())
    {
        auto* other = actual.getChildByName (child->getTagName());
        if (other == nullptr)
            lines.add ("<" + child->getTagName() + "> is gone");
        else if (! child->isEquivalentTo (other, false))
            lines.add ("<" + child->getTagName() + ">: " + differences (*child, *other).replace ("\n", "; "));
    }
    for (auto* child : actual.getChildIterator())
        if (expected.getChildByName (child->getTagName()) == nullptr)
            lines.add ("<" + child->getTagName() + "> is new");
    return lines.joinIntoString ("\n");
}

void expectSameState (const juce::XmlElement& expected, const juce::XmlElement& actual, const juce::String& when)
{
    const auto a = text (expected), b = text (actual);
    EXPECT_TRUE (a == b) << when << ":\n" << differences (expected, actual);
}

//==============================================================================
// Patches at the edges of what a state holds, written as preset files.

using Shaper = std::function<void (VardexAudioProcessor&)>;

void everyParameterAt (VardexAudioProcessor& processor, float normalised)
{
    for (auto* parameter : processor.getPluginState().getParameters())
        parameter->setValue (normalised);
}

void everyEnvelopeStageAt (VardexAudioProcessor& processor, float seconds)
{
    for (auto* id : { "maEn", "mEn1", "mEn2", "mEn3", "mEn4" })
        if (auto* shape = processor.getPluginState().getEnvelopeStages (id))
        {
            for (int i = 1; i < shape->getNumPoints(); ++i)
                shape->setTime (i, seconds);
            shape->sendChangeMessage();
        }
}

void everyMatrixRowRouted (VardexAudioProcessor& processor)
{
    auto& state = processor.getPluginState();
    auto& matrix = *state.getModulationMatrixState();
    const auto sources = matrix.getSourceNames();
    const auto destinations = matrix.getDestinationNames();
    for (int row = 0; row < 80; ++row)
    {
        const int source = 1 + row % (sources.size() - 1);
        const int destination = 1 + (row * 7) % (destinations.size() - 1);
        matrix.setRow (row, source, destination, sources[source], destinations[destination]);
        matrix.setRowEnabled (row, true);
        if (row < 48)
        {
            if (auto* amount = state.getParameter ("r" + juce::String (row + 1) + "Am"))
                amount->setValue (row % 2 == 0 ? 0.85f : 0.2f);
        }
        else if (auto* r = matrix.getRow (row))
        {
            r->setAmount (row % 2 == 0 ? 0.7f : -0.4f);
        }
    }
}

struct EdgePatch
{
    const char* name;
    Shaper shape;
};

const EdgePatch edgePatches[] = {
    { "Every Parameter At Minimum", [] (VardexAudioProcessor& p) { everyParameterAt (p, 0.0f); } },
    { "Every Parameter At Maximum", [] (VardexAudioProcessor& p) { everyParameterAt (p, 1.0f); } },
    { "Envelope Stages At 8 s", [] (VardexAudioProcessor& p) { everyEnvelopeStageAt (p, 8.0f); } },
    { "Every Wave Drawn", [] (VardexAudioProcessor& p) { vardextest::drawEveryWave (p); } },
    { "Every Matrix Row Routed", [] (VardexAudioProcessor& p) { everyMatrixRowRouted (p); } },
};

/** Every factory preset, then the edge patches written as presets of their own. */
juce::Array<juce::File> patchFiles()
{
    const auto content = vardextest::installFactoryContent();
    juce::Array<juce::File> files;
    for (const auto& entry : juce::RangedDirectoryIterator (content.getChildFile ("Expansions/Factory/Presets"), true,
                                                           "*.vardexPreset"))
        files.add (entry.getFile());
    files.sort();

    const auto folder = vardextest::makeTemporaryFolder ("edge-patches").getChildFile ("EDGE");
    folder.createDirectory();
    for (const auto& patch : edgePatches)
    {
        VardexAudioProcessor processor;
        processor.setNonRealtime (true);
        patch.shape (processor);
        const auto file = folder.getChildFile (juce::String (patch.name) + ".vardexPreset");
        EXPECT_TRUE (processor.getPluginState().savePresetFile (file)) << patch.name;
        files.add (file);
    }
    return files;
}
} // namespace

TEST (EditorIsAView, NoPageOpeningOrRestoreWithTheEditorOpenChangesAnyPatch)
{
    const auto files = patchFiles();
    ASSERT_GE (files.size(), 24 + (int) std::size (edgePatches));

    for (const auto& file : files)
    {
        SCOPED_TRACE (file.getFileNameWithoutExtension());

        // A: the patch as loaded with no editor.
        VardexAudioProcessor processor;
        ASSERT_TRUE (processor.getPluginState().loadPresetFile (file));
        settle (processor);
        const auto a = savedState (processor);
        ASSERT_NE (a, nullptr);
        juce::MemoryBlock blobA;
        processor.getStateInformation (blobA);

        // B: the editor built, every page opened, the editor closed.
        {
            std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditorIfNeeded());
            auto* ui = vardextest::mainScreenOf (editor.get());
            ASSERT_NE (ui, nullptr);
            settle (processor);
            auto afterBuild = savedState (processor);
            expectSameState (*a, *afterBuild, "after building the editor");

            vardextest::openEveryPage (*ui);
            settle (processor);
        }
        settle (processor);
        expectSameState (*a, *savedState (processor), "after opening every page and closing the editor");

        // C: restored into an open editor, in a fresh instance and over itself.
        VardexAudioProcessor fresh;
        std::unique_ptr<juce::AudioProcessorEditor> editor (fresh.createEditorIfNeeded());
        auto* ui = vardextest::mainScreenOf (editor.get());
        ASSERT_NE (ui, nullptr);
        settle (fresh);
        ui->presetSelected (file);
        settle (fresh);
        expectSameState (*a, *savedState (fresh), "after the browser's load with the editor open");

        fresh.setStateInformation (blobA.getData(), (int) blobA.getSize());
        settle (fresh);
        expectSameState (*a, *savedState (fresh), "after a host restore with the editor open");

        vardextest::openEveryPage (*ui);
        settle (fresh);
        expectSameState (*a, *savedState (fresh), "after opening every page of the restored patch");
    }
}
} // namespace EditorIsAViewTests
