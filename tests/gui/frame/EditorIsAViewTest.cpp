// The editor is a view: building it, opening each of its pages, its timers, and a patch
// restored while it is open never change the patch. For every factory preset and a few
// patches at the edges of what a state can hold, the state saved with no editor (A) equals
// the state saved after the editor was built, every page opened and the editor closed (B),
// and the state saved after the patch was restored again into an open editor, through the
// browser and as a host restores it (C), byte for byte but for two named exceptions.
//
// And it shows the model: after each restore of C, every page of the open editor shows what
// an editor built afresh on a second processor restored from A shows, control by control;
// so does an editor into which a host restores a patch of another sound pack.
#include <gtest/gtest.h>
#include "content/SampleLocation.h"
#include "content/library/Expansions.h"
#include "content/library/FindLibraryComponent.h"
#include "core/ParameterIDs.h"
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
#include "support/TableLoads.h"
#include "support/TestEnvironment.h"
#include <thread>

namespace EditorIsAViewTests
{
namespace
{
/** Lets what a load started in the background (table loads, the screen's refreshes) finish. */
void settle (VardexAudioProcessor& processor)
{
    const auto end = juce::Time::getMillisecondCounter() + 60000u;
    do
        vardextest::pumpMessages (20);
    while (vardextest::tablesLoading (processor) && juce::Time::getMillisecondCounter() < end);
    ASSERT_FALSE (vardextest::tablesLoading (processor)) << "the patch's tables never finished loading";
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
// What the editor shows

/** Controls whose look is no patch data, and so may differ between an editor that has been
    open for a while and one built just now. Matched against the control's path. Scroll
    positions, the window's size and what displays draw without a control of their own (wave
    pictures, envelope curves, play markers) are not recorded at all (vardextest::shownValueOf). */
struct NotPatchData
{
    const char* path;
    const char* reason;
};

const NotPatchData notPatchData[] = {
    { "/leftMeter#", "an output meter follows the sound, not the patch" },
    { "/rightMeter#", "an output meter follows the sound, not the patch" },
};

juce::String reasonNotCompared (const juce::String& path)
{
    for (const auto& entry : notPatchData)
        if (path.contains (entry.path))
            return entry.reason;
    return {};
}

/** Every page of the open editor against the same page of one built afresh on the same
    patch: a failure names the page, the control's path, and what each editor shows. */
void expectSamePages (const std::vector<vardextest::ShownPage>& fresh, const std::vector<vardextest::ShownPage>& restored,
                      const juce::String& when)
{
    ASSERT_EQ (fresh.size(), restored.size()) << when << ": the walk through the pages took another course";
    for (size_t p = 0; p < fresh.size(); ++p)
    {
        ASSERT_EQ (fresh[p].page, restored[p].page) << when;
        const auto& expected = fresh[p].controls;
        const auto& actual = restored[p].controls;

        juce::StringArray lines;
        for (const auto& [path, shown] : expected)
        {
            if (reasonNotCompared (path).isNotEmpty())
                continue;
            const auto other = actual.find (path);
            if (other == actual.end())
                lines.add (path + ": shows " + shown + " in a fresh editor, is not shown in the restored one");
            else if (other->second != shown)
                lines.add (path + ": fresh editor " + shown + ", restored editor " + other->second);
        }
        for (const auto& [path, shown] : actual)
            if (reasonNotCompared (path).isEmpty() && expected.find (path) == expected.end())
                lines.add (path + ": shows " + shown + " in the restored editor, is not shown in a fresh one");

        constexpr int shownAtMost = 25;
        const auto count = lines.size();
        lines.removeRange (shownAtMost, count);
        if (count > shownAtMost)
            lines.add ("... and " + juce::String (count - shownAtMost) + " more");
        EXPECT_EQ (count, 0) << when << ", page \"" << fresh[p].page << "\":\n" << lines.joinIntoString ("\n");
    }
}

/** An editor built afresh on a second processor restored from the blob. */
struct FreshEditor
{
    explicit FreshEditor (const juce::MemoryBlock& blob)
    {
        processor.setStateInformation (blob.getData(), (int) blob.getSize());
        settle (processor);
        editor.reset (processor.createEditorIfNeeded());
        ui = vardextest::mainScreenOf (editor.get());
        settle (processor);
    }

    VardexAudioProcessor processor;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
    MainUI* ui = nullptr;
};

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
    // Two names a load replaces and one it leaves as it was: all three look alike afterwards.
    { "Two Macros Renamed", [] (VardexAudioProcessor& p)
      {
          p.getPluginState().setStringParameter ("m1Na", "Growl");
          p.getPluginState().setStringParameter ("m2Na", "Bite");
      } },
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
/** Removes the Init presets a case put into a sound-pack root (and the category made for one). */
void removeInitPresets (const juce::File& packs)
{
    packs.getChildFile ("Init.vardexPreset").deleteFile();
    packs.getChildFile ("Factory/Presets/Halvern Sound").deleteRecursively();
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

        // C: restored into an open editor, in a fresh instance and over itself; after each
        // restore every page shows what an editor built on the restored patch shows. The
        // reference editor walks its pages as often as the restored one, so that both walks
        // start from the same pages left open.
        FreshEditor reference (blobA);
        ASSERT_NE (reference.ui, nullptr);
        const auto firstWalk = vardextest::shownPages (*reference.ui);
        const auto secondWalk = vardextest::shownPages (*reference.ui);

        VardexAudioProcessor fresh;
        std::unique_ptr<juce::AudioProcessorEditor> editor (fresh.createEditorIfNeeded());
        auto* ui = vardextest::mainScreenOf (editor.get());
        ASSERT_NE (ui, nullptr);
        settle (fresh);
        ui->presetSelected (file);
        settle (fresh);
        expectSameState (*a, *savedState (fresh), "after the browser's load with the editor open");
        expectSamePages (firstWalk, vardextest::shownPages (*ui), "after the browser's load with the editor open");
        settle (fresh);
        expectSameState (*a, *savedState (fresh), "after opening every page of the patch the browser loaded");

        fresh.setStateInformation (blobA.getData(), (int) blobA.getSize());
        settle (fresh);
        expectSameState (*a, *savedState (fresh), "after a host restore with the editor open");
        expectSamePages (secondWalk, vardextest::shownPages (*ui), "after a host restore with the editor open");
        settle (fresh);
        expectSameState (*a, *savedState (fresh), "after opening every page of the restored patch");
    }
}

// A host restores a patch of another sound pack while the editor shows this one (from a thread
// of its own, as some hosts do): the pack button, the sound-pack page, the browser and every
// other page show what an editor built on that patch shows, and a preset is saved into the
// pack the patch names. Factory presets are all in Factory, so a user pack is made here.
TEST (EditorIsAView, ARestoreAcrossSoundPacksShowsAndSavesIntoThePackItNames)
{
    const auto content = vardextest::installFactoryContent();
    const auto expansions = content.getChildFile ("Expansions");
    const auto userPack = expansions.getChildFile ("Own Sounds");
    ASSERT_TRUE (Expansions::makePackLayout (userPack));
    // Other tests of this run list the packs: the pack goes when the case ends.
    struct RemovePack { juce::File folder; ~RemovePack() { folder.deleteRecursively(); } } removePack { userPack };

    const auto factoryPreset = expansions.getChildFile ("Factory/Presets/PAD").findChildFiles (juce::File::findFiles, false,
                                                                                                "*.vardexPreset");
    ASSERT_FALSE (factoryPreset.isEmpty());
    const auto userPreset = userPack.getChildFile ("Presets/PAD/Glass Choir.vardexPreset");
    {
        VardexAudioProcessor maker;
        everyParameterAt (maker, 0.3f);
        ASSERT_TRUE (maker.getPluginState().savePresetFile (userPreset));
    }

    /** The state after the pack's tile was clicked and one of its presets loaded. */
    auto stateIn = [] (const juce::String& pack, const juce::File& preset)
    {
        VardexAudioProcessor processor;
        EXPECT_TRUE (processor.getPluginState().loadPresetFile (preset));
        processor.getPluginState().setStringParameter (ParameterIDs::exp, pack);
        settle (processor);
        juce::MemoryBlock blob;
        processor.getStateInformation (blob);
        return blob;
    };

    struct Case { const char* shownPack; const char* restoredPack; };
    const Case cases[] = { { "Factory", "Own Sounds" }, { "Own Sounds", "Factory" } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String ("from ") + c.shownPack + " to " + c.restoredPack);
        auto presetOf = [&] (const juce::String& pack) { return pack == "Factory" ? factoryPreset.getFirst() : userPreset; };
        const auto shown = stateIn (c.shownPack, presetOf (c.shownPack));
        const auto restored = stateIn (c.restoredPack, presetOf (c.restoredPack));

        FreshEditor open (shown);
        ASSERT_NE (open.ui, nullptr);
        ASSERT_EQ (open.ui->expansionButton.getButtonText(), c.shownPack);

        std::thread host ([&] { open.processor.setStateInformation (restored.getData(), (int) restored.getSize()); });
        host.join();
        settle (open.processor);

        FreshEditor reference (restored);
        ASSERT_NE (reference.ui, nullptr);
        EXPECT_EQ (open.ui->expansionButton.getButtonText(), c.restoredPack);
        auto* currentTile = open.ui->expansionsPage.getList().getContent().getCurrentTile();
        ASSERT_NE (currentTile, nullptr);
        EXPECT_EQ (currentTile->getName(), c.restoredPack);
        EXPECT_EQ (open.ui->presetSaveFolder(), expansions.getChildFile (c.restoredPack).getChildFile ("Presets/PAD"));
        expectSamePages (vardextest::shownPages (*reference.ui), vardextest::shownPages (*open.ui),
                         "after a host restore across sound packs");
        settle (open.processor);
        expectSameState (*savedState (reference.processor), *savedState (open.processor),
                         "after a host restore across sound packs and every page opened");
    }
}
// The sound packs moved away while a patch that plays their tables is restored (the settings
// stay): the editor, which would draw nothing, is covered by a page that says the packs are
// missing, and building it, opening every page and closing it change nothing. Once the packs
// are back, choosing their folder on the page keeps the patch as it was saved, loads its tables
// from them and uncovers the editor; an editor opened again, and a new instance, open whole.
// Both ways back: the packs put back in place, and a folder elsewhere that holds them.
TEST (EditorIsAView, WithTheSoundPacksGoneTheEditorSaysSoAndChoosingThemKeepsThePatch)
{
    const auto content = vardextest::installFactoryContent();
    const auto expansions = content.getChildFile ("Expansions");

    ASSERT_TRUE (expansions.getChildFile ("Factory/Presets").isDirectory()) << "the content tool installed nothing";

    // A factory preset whose first table is not the one a fresh instance plays: another
    // factory table, loaded at once.
    juce::File table;
    for (const auto& folder : SampleLocation::listWavetableFolders (expansions, expansions.getChildFile ("Factory/Wavetables")))
        if (folder.getFileNameWithoutExtension() != "Basic Analog")
            table = folder;
    ASSERT_TRUE (table.isDirectory());
    const auto tableName = table.getFileNameWithoutExtension();
    juce::MemoryBlock patch;
    {
        VardexAudioProcessor maker;
        const auto presets = expansions.getChildFile ("Factory/Presets/PAD").findChildFiles (juce::File::findFiles, false,
                                                                                            "*.vardexPreset");
        ASSERT_FALSE (presets.isEmpty());
        ASSERT_TRUE (maker.getPluginState().loadPresetFile (presets.getFirst()));
        settle (maker);
        maker.getPluginState().getWavetable ("o1Tab")->loadFromFile (table, false);
        ASSERT_EQ (maker.getPluginState().getWavetable ("o1Tab")->getDisplayName(), tableName);
        maker.getStateInformation (patch);
    }

    // Init presets where locating a content folder could load them: the patch stays all the same.
    const auto initPresets = [] (const juce::File& packs)
    {
        return juce::Array<juce::File> { packs.getChildFile ("Init.vardexPreset"),
                                         packs.getChildFile ("Factory/Presets/Halvern Sound/Init.vardexPreset") };
    };

    // What these cases change in the test run's own content folder is put back as found.
    const auto aside = content.getSiblingFile ("Expansions away");
    const auto elsewhere = vardextest::makeTemporaryFolder ("content elsewhere");
    const auto locationFile = FindLibraryComponent::dataLocationFile (content.getParentDirectory());
    struct PutBack
    {
        juce::File expansions, aside, elsewhere, locationFile;
        juce::String location = locationFile.existsAsFile() ? locationFile.loadFileAsString() : juce::String();
        ~PutBack()
        {
            removeInitPresets (elsewhere.getChildFile ("Expansions"));
            for (const auto& from : { aside, elsewhere.getChildFile ("Expansions") })
                if (from.isDirectory() && ! expansions.exists())
                    from.moveFileTo (expansions);
            location.isEmpty() ? (void) locationFile.deleteFile() : (void) locationFile.replaceWithText (location);
        }
    } putBack { expansions, aside, elsewhere, locationFile };
    ASSERT_TRUE (content.getChildFile ("Settings.txt").copyFileTo (elsewhere.getChildFile ("Settings.txt")));

    for (const auto& chosen : { content, elsewhere })
    {
        SCOPED_TRACE (chosen == content ? "the packs put back in place" : "a folder elsewhere that holds them");
        ASSERT_TRUE (expansions.moveFileTo (aside));

        VardexAudioProcessor processor;
        auto& state = processor.getPluginState();
        ASSERT_EQ (state.getDataFolder(), content);
        processor.setStateInformation (patch.getData(), (int) patch.getSize());
        settle (processor);
        ASSERT_TRUE (state.getWavetable ("o1Tab")->isMissing());
        const auto a = savedState (processor);
        expectSameState (*vardextest::withoutViewFields (vardextest::stateOfBlob (patch)), *a,
                         "restored while the packs are gone");

        {
            std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditorIfNeeded());
            auto* ui = vardextest::mainScreenOf (editor.get());
            ASSERT_NE (ui, nullptr);
            ASSERT_NE (ui->findLibraryPage, nullptr);
            EXPECT_EQ (ui->findLibraryPage->getReason(), FindLibraryComponent::Reason::soundPacksMissing);
            EXPECT_EQ (ui->findLibraryPage->getParentComponent(), ui);
            vardextest::openEveryPage (*ui);
            settle (processor);
        }
        settle (processor);
        expectSameState (*a, *savedState (processor), "after the editor was opened on the missing packs and closed");

        std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditorIfNeeded());
        auto* ui = vardextest::mainScreenOf (editor.get());
        ASSERT_NE (ui, nullptr);
        ASSERT_NE (ui->findLibraryPage, nullptr);
        ASSERT_EQ (ui->findLibraryPage->getParentComponent(), ui);
        vardextest::openEveryPage (*ui); // so that it leaves its pages where a reference's walk does
        settle (processor);

        ASSERT_TRUE (aside.moveFileTo (chosen.getChildFile ("Expansions")));
        if (chosen != content)
        {
            VardexAudioProcessor init;
            everyParameterAt (init, 0.3f);
            for (const auto& file : initPresets (chosen.getChildFile ("Expansions")))
                ASSERT_TRUE (file.getParentDirectory().createDirectory() && init.getPluginState().savePresetFile (file));
        }
        ui->findLibraryPage->chooseFolder = [chosen] (std::function<void (const juce::File&)> done) { done (chosen); };
        ui->findLibraryPage->buttonClicked (&ui->findLibraryPage->getButton());
        settle (processor);

        EXPECT_EQ (state.getDataFolder(), chosen);
        EXPECT_EQ (ui->findLibraryPage->getParentComponent(), nullptr) << "the page still covers the editor";
        EXPECT_TRUE (ui->hasSkin());
        EXPECT_FALSE (state.getWavetable ("o1Tab")->isMissing());
        EXPECT_EQ (state.getWavetable ("o1Tab")->getDisplayName(), tableName);
        expectSameState (*a, *savedState (processor), "after the packs' folder was chosen");

        // Every page shows what the editor of a new instance on the same patch shows (it finds
        // the content where it was chosen), and that one is whole from the start.
        FreshEditor next (patch);
        EXPECT_EQ (next.processor.getPluginState().getDataFolder(), chosen);
        ASSERT_NE (next.ui, nullptr);
        EXPECT_EQ (next.ui->findLibraryPage, nullptr) << "a new instance";
        EXPECT_EQ (next.processor.getPluginState().getWavetable ("o1Tab")->getDisplayName(), tableName);
        // Both editors' walks start where a walk left their pages.
        vardextest::shownPages (*next.ui);
        expectSamePages (vardextest::shownPages (*next.ui), vardextest::shownPages (*ui), "after the packs' folder was chosen");
        settle (processor);
        expectSameState (*a, *savedState (processor), "after every page was opened");

        // Opened again, the editor is whole.
        editor.reset();
        editor.reset (processor.createEditorIfNeeded());
        ui = vardextest::mainScreenOf (editor.get());
        ASSERT_NE (ui, nullptr);
        EXPECT_EQ (ui->findLibraryPage, nullptr) << "an editor opened again";
        editor.reset();
        settle (processor);
        expectSameState (*a, *savedState (processor), "after the editor was opened again and closed");

        if (chosen != content)
        {
            removeInitPresets (chosen.getChildFile ("Expansions"));
            ASSERT_TRUE (chosen.getChildFile ("Expansions").moveFileTo (expansions));
        }
    }
}
} // namespace EditorIsAViewTests
