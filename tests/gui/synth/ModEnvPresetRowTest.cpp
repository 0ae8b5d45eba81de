// The modulation-envelope pages' preset row, served by the bottom tab set against a content
// tree of its own: the menu of every pack's ".modEnv" files, "<" and ">", and "Save".
#include <gtest/gtest.h>
#include "gui/synth/BottomTabbedScreen.h"
#include "core/ParameterIDs.h"
#include "core/PluginState.h"
#include "core/VardexAudioProcessor.h"
#include "support/FakeMenuRunner.h"
#include "support/TestEnvironment.h"
#include "gui/frame/VardexLookAndFeel.h"
#include "gui/frame/MainUI.h"

namespace ModEnvPresetRowTests
{

namespace
{
/** A preset whose middle point sits at peak. */
juce::String presetText (float peak)
{
    return R"(<mEn1 LoopStart="0" LoopEnd="-1" SustainOn="0" Polarity="0" Mode="0" Grid="0" Trigger="0" PresetName="x")"
           R"( times="0,0.5,1" amps="0,)" + juce::String (peak) + R"(,0" curveTypes="0,0,0" curves="0.5,0.5,0.5" Source="3"/>)";
}

struct ContentTree
{
    ContentTree()
    {
        auto add = [this] (const juce::String& path, float peak)
        {
            auto file = expansions.getChildFile (path);
            file.getParentDirectory().createDirectory();
            file.replaceWithText (presetText (peak));
        };
        // Packs sort by path ignoring case; files the same way inside each pack.
        add ("Alpha/Mod Env/b.modEnv", 0.2f);
        add ("Alpha/Mod Env/A.modEnv", 0.1f);
        add ("beta/Mod Env/One.modEnv", 0.3f);
        expansions.getChildFile ("beta/Mod Env/notes.txt").replaceWithText ("not a preset");
        add ("FAVORITES/Mod Env/Fav.modEnv", 0.9f);
        expansions.getChildFile ("NoModEnv/Presets").createDirectory();
        add ("Zeta/Mod Env/Z.modEnv", 0.4f);
    }

    juce::File root = vardextest::makeTemporaryFolder ("modenv-presets");
    juce::File expansions = root.getChildFile ("Expansions");
};

struct OpenTabs
{
    OpenTabs()
    {
        state.setPresetLocation (tree.expansions, "vardexPreset");
        tabs.setupTabs (&state, nullptr);
    }

    calvet::ModulationEnvelopeComponent& editor (int k) { return tabs.getModEnvPage (k)->envelopeEditor; }
    float peak (int k) { return editor (k).getEnvelope()->getAmp (1); }

    /** Clicks envelope k's preset button and picks item itemId (0 dismisses). */
    juce::Array<calvet::MenuRunner::ItemInfo> choose (int k, int itemId)
    {
        calvet::FakeMenuRunner menus;
        menus.nextChoice = itemId;
        calvet::MenuRunner::ScopedOverride useFake (menus);
        editor (k).getPresetButton().triggerClick();
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
        return menus.lastItems();
    }

    ContentTree tree;
    VardexAudioProcessor processor;
    calvet::PluginState& state = processor.getPluginState();
    BottomTabbedScreen tabs;
};

juce::StringArray namesOf (const juce::Array<juce::File>& files)
{
    juce::StringArray names;
    for (const auto& f : files)
        names.add (f.getParentDirectory().getParentDirectory().getFileName() + "/" + f.getFileName());
    return names;
}
} // namespace

TEST (ModEnvPresetRow, MenuListsTheFilesOfEveryPackAndChoosingLoads)
{
    OpenTabs t;
    EXPECT_EQ (namesOf (t.tabs.getModEnvPresetFiles()),
               juce::StringArray ({ "Alpha/A.modEnv", "Alpha/b.modEnv", "beta/One.modEnv", "Zeta/Z.modEnv" }));

    const auto items = t.choose (0, 3);
    // One sub-menu per pack with files: no "FAVORITES", nothing for a pack without "Mod Env".
    juce::StringArray shown;
    for (const auto& item : items)
        shown.add (juce::String (item.depth) + ":" + item.text + ":" + juce::String (item.itemId));
    EXPECT_EQ (shown, juce::StringArray ({ "0:Alpha:0", "1:A:1", "1:b:2", "0:beta:0", "1:One:3", "0:Zeta:0", "1:Z:4" }));

    EXPECT_NEAR (t.peak (0), 0.3f, 1.0e-5f);
    EXPECT_EQ (t.editor (0).getPresetName(), "One");
    EXPECT_EQ (t.editor (0).getPresetButton().getButtonText(), "One");
    EXPECT_EQ (t.tabs.getModEnvPresetIndex (0), 2);
    EXPECT_EQ (t.tabs.getModEnvPresetIndex (1), 0); // each envelope keeps its own place

    // The next menu ticks the loaded preset; dismissing it changes nothing.
    for (const auto& item : t.choose (0, 0))
        EXPECT_EQ (item.isTicked, item.text == "One") << item.text;
    EXPECT_NEAR (t.peak (0), 0.3f, 1.0e-5f);

    // A file added since shows up the next time the menu opens.
    t.tree.expansions.getChildFile ("beta/Mod Env/Two.modEnv").replaceWithText (presetText (0.35f));
    t.choose (2, 4);
    EXPECT_NEAR (t.peak (2), 0.35f, 1.0e-5f);
    EXPECT_EQ (t.editor (2).getPresetName(), "Two");
}

TEST (ModEnvPresetRow, PreviousAndNextStepThroughTheListAndStopAtItsEnds)
{
    OpenTabs t;
    t.choose (1, 2); // "b", position 1
    struct Step { bool next; int index; const char* name; float peak; };
    const Step steps[] = {
        { true,  2, "One", 0.3f },
        { false, 1, "b",   0.2f },
        { false, 0, "A",   0.1f },
        { false, 0, "A",   0.1f }, // "<" at the first file does nothing
        { true,  1, "b",   0.2f },
        { true,  2, "One", 0.3f },
        { true,  3, "Z",   0.4f },
        { true,  3, "Z",   0.4f }, // ">" at the last file does nothing
    };
    for (const auto& s : steps)
    {
        (s.next ? t.editor (1).getNextButton() : t.editor (1).getPreviousButton()).triggerClick();
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
        SCOPED_TRACE (juce::String (s.next ? ">" : "<") + " to " + s.name);
        EXPECT_EQ (t.tabs.getModEnvPresetIndex (1), s.index);
        EXPECT_EQ (t.editor (1).getPresetName(), s.name);
        EXPECT_NEAR (t.peak (1), s.peak, 1.0e-5f);
    }
    EXPECT_EQ (t.tabs.getModEnvPresetIndex (0), 0);

    // A fresh envelope starts at position 0, so its first ">" loads the second file.
    t.editor (0).getNextButton().triggerClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
    EXPECT_EQ (t.editor (0).getPresetName(), "b");
}

TEST (ModEnvPresetRow, SaveWritesIntoTheCurrentPackAndLoadsBack)
{
    OpenTabs t;
    t.state.setStringParameter ("exp", "beta");
    t.choose (0, 4); // "Z": peak 0.4

    juce::File offeredFolder;
    t.tabs.chooseSaveFile = [&] (const juce::File& folder, std::function<void (const juce::File&)> onChosen)
    {
        offeredFolder = folder;
        onChosen (folder.getChildFile ("Wobble")); // typed without an extension
    };
    t.editor (0).getSaveButton().triggerClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (5);

    const auto saved = t.tree.expansions.getChildFile ("beta/Mod Env/Wobble.modEnv");
    EXPECT_EQ (offeredFolder, saved.getParentDirectory());
    ASSERT_TRUE (saved.existsAsFile());
    EXPECT_EQ (t.editor (0).getPresetName(), "Wobble");
    EXPECT_TRUE (t.tabs.getModEnvPresetFiles().contains (saved));
    EXPECT_EQ (t.tabs.getModEnvPresetFiles()[t.tabs.getModEnvPresetIndex (0)], saved);

    // Listed in the next menu, and it loads back into another envelope.
    const auto items = t.choose (2, 0);
    bool listed = false;
    int wobbleId = 0;
    for (const auto& item : items)
        if (item.text == "Wobble")
        {
            listed = true;
            wobbleId = item.itemId;
        }
    EXPECT_TRUE (listed);
    t.choose (2, wobbleId);
    EXPECT_NEAR (t.peak (2), 0.4f, 1.0e-5f);
    EXPECT_EQ (t.editor (2).getPresetName(), "Wobble");

    // A cancelled dialog writes nothing.
    const auto before = t.tabs.getModEnvPresetFiles().size();
    t.tabs.chooseSaveFile = [] (const juce::File&, std::function<void (const juce::File&)>) {};
    t.editor (1).getSaveButton().triggerClick();
    EXPECT_EQ (t.tabs.getModEnvPresetFiles().size(), before);
}

TEST (ModEnvPresetRow, DamagedFileKeepsTheShapeAndSteppingGoesOn)
{
    OpenTabs t;
    t.tree.expansions.getChildFile ("Alpha/Mod Env/A2.modEnv").replaceWithText ("<mEn1 times=\"0,nan\" amps=\"0,7\"/>");
    t.tree.expansions.getChildFile ("Alpha/Mod Env/A3.modEnv").replaceWithText ("\x01\x02 not xml at all");
    t.choose (0, 1); // "A"
    ASSERT_EQ (t.editor (0).getPresetName(), "A");

    for (const char* damaged : { "A2", "A3" })
    {
        t.editor (0).getNextButton().triggerClick();
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
        EXPECT_NEAR (t.peak (0), 0.1f, 1.0e-5f) << damaged;
        EXPECT_EQ (t.editor (0).getPresetName(), "A") << damaged;
        EXPECT_EQ (t.tabs.getModEnvPresetFiles()[t.tabs.getModEnvPresetIndex (0)].getFileNameWithoutExtension(), damaged);
    }
    t.editor (0).getNextButton().triggerClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
    EXPECT_EQ (t.editor (0).getPresetName(), "b");
    EXPECT_NEAR (t.peak (0), 0.2f, 1.0e-5f);
}

// Pack names come from the content folder and the saved state: nothing outside "Expansions"
// is listed, and a pack name that is not a plain folder inside it saves into "Factory".
TEST (ModEnvPresetRow, PacksAndNamesStayInsideTheContentFolder)
{
    OpenTabs t;
    const auto outside = t.tree.root.getChildFile ("Outside");
    outside.getChildFile ("Mod Env").createDirectory();
    outside.getChildFile ("Mod Env/Evil.modEnv").replaceWithText (presetText (0.5f));
    ASSERT_TRUE (outside.createSymbolicLink (t.tree.expansions.getChildFile ("Linked"), true));
    ASSERT_TRUE (outside.getChildFile ("Mod Env/Evil.modEnv")
                     .createSymbolicLink (t.tree.expansions.getChildFile ("Zeta/Mod Env/Link.modEnv"), true));
    // A link whose name holds a "\" is a link all the same.
    ASSERT_TRUE (outside.getChildFile ("Mod Env/Evil.modEnv")
                     .createSymbolicLink (t.tree.expansions.getChildFile ("Zeta/Mod Env/a\\Link.modEnv"), true));
    t.tabs.refreshModEnvPresetList();
    EXPECT_EQ (namesOf (t.tabs.getModEnvPresetFiles()),
               juce::StringArray ({ "Alpha/A.modEnv", "Alpha/b.modEnv", "beta/One.modEnv", "Zeta/Z.modEnv" }));

    t.tree.expansions.getChildFile ("Factory").createDirectory();
    for (const char* pack : { "../Outside", "/tmp", "Linked", "beta/../..", "", "Missing" })
    {
        t.state.setStringParameter ("exp", pack);
        EXPECT_EQ (t.tabs.modEnvSaveFolder(), t.tree.expansions.getChildFile ("Factory/Mod Env")) << pack;
    }
    t.state.setStringParameter ("exp", "Zeta");
    EXPECT_EQ (t.tabs.modEnvSaveFolder(), t.tree.expansions.getChildFile ("Zeta/Mod Env"));
}

// A restored patch brings its envelopes' presets: "<" and ">" of each envelope step on from
// the preset the restore brought and its menu ticks that one, as on a screen opened on the
// patch, not from the preset chosen before the restore.
TEST (ModEnvPresetRow, ARestoreMovesTheArrowsToTheRestoredPreset)
{
    OpenTabs t;
    MainUI screen (&t.state);
    auto& tabs = screen.bottomTabs;
    auto& editor = tabs.getModEnvPage (0)->envelopeEditor;
    tabs.applyModEnvPresetChoice (0, 4); // "Z"
    ASSERT_EQ (editor.getPresetName(), "Z");

    VardexAudioProcessor saved;
    saved.getPluginState().getEnvelopeStages ("mEn1")->presetName = "A";
    juce::MemoryBlock blob;
    saved.getStateInformation (blob);
    t.processor.setStateInformation (blob.getData(), (int) blob.getSize());
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);

    EXPECT_EQ (editor.getPresetName(), "A");
    EXPECT_EQ (tabs.getModEnvPresetIndex (0), 0);
    for (const auto& item : calvet::MenuRunner::menuItemsOf (tabs.buildModEnvPresetMenu (0)))
        EXPECT_EQ (item.isTicked, item.text == "A") << item.text;
    editor.getNextButton().triggerClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
    EXPECT_EQ (editor.getPresetName(), "b");
    EXPECT_NEAR (editor.getEnvelope()->getAmp (1), 0.2f, 1.0e-5f);
}

// The Trigger box shows the trigger the voices play, its parameter, and not the copy the
// envelope keeps in the shape: a restore that brings a shape whose copy differs leaves the
// box on the parameter. Choosing a preset file is the user's choice of its trigger too, which
// reaches the parameter as a gesture.
TEST (ModEnvPresetRow, TheTriggerBoxShowsTheTriggerThatPlays)
{
    OpenTabs t;
    auto* trigger = t.state.getParameter (ParameterIDs::m1Trig);
    auto& box = t.editor (0).getTriggerBox();
    trigger->setValueNotifyingHost (trigger->getValueForText ("First Note"));
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    ASSERT_EQ (box.getText(), "First Note");

    VardexAudioProcessor saved;
    saved.getPluginState().getParameter (ParameterIDs::m1Trig)->setValueNotifyingHost (trigger->getValueForText ("First Note"));
    saved.getPluginState().getEnvelopeStages ("mEn1")->trigger = 1; // "Every Note" in the shape
    juce::MemoryBlock blob;
    saved.getStateInformation (blob);
    t.processor.setStateInformation (blob.getData(), (int) blob.getSize());
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    EXPECT_EQ (box.getText(), "First Note");

    struct Gestures : juce::AudioProcessorListener
    {
        void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
        void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override { log.add ("begin " + juce::String (index)); }
        void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override { log.add ("end " + juce::String (index)); }
        juce::StringArray log;
    } gestures;
    t.processor.addListener (&gestures);
    t.tree.expansions.getChildFile ("Alpha/Mod Env/Every.modEnv")
        .replaceWithText (presetText (0.6f).replace ("Trigger=\"0\"", "Trigger=\"1\""));
    t.tabs.refreshModEnvPresetList();
    const int every = t.tabs.getModEnvPresetFiles().indexOf (t.tree.expansions.getChildFile ("Alpha/Mod Env/Every.modEnv"));
    ASSERT_GE (every, 0);
    t.tabs.applyModEnvPresetChoice (0, every + 1);
    t.processor.removeListener (&gestures);
    EXPECT_EQ (box.getText(), "Every Note");
    EXPECT_EQ (trigger->getCurrentValueAsText(), "Every Note");
    const auto index = juce::String (trigger->getParameterIndex());
    EXPECT_EQ (gestures.log.joinIntoString (", "), "begin " + index + ", end " + index);
}

// The row's labels are drawn at 0.8 of the button height by the product's look-and-feel; each
// must fit its button (squeezed at most to JUCE's 0.7 minimum), never be cut to "S...".
TEST (ModEnvPresetRow, RowLabelsFitTheirButtons)
{
    VardexLookAndFeel lookAndFeel;
    ModEnvComponent page;
    page.setLookAndFeel (&lookAndFeel);
    page.setSize (1460, 300);
    auto& editor = page.envelopeEditor;
    for (auto* button : { &editor.getPresetButton(), &editor.getPreviousButton(), &editor.getNextButton(), &editor.getSaveButton() })
    {
        const auto font = lookAndFeel.getTextButtonFont (*button, button->getHeight());
        const int corner = juce::jmin (button->getWidth(), button->getHeight()) / 2;
        const int indent = juce::jmin (corner / 2 + 2, juce::roundToInt (0.7f * font.getHeight()));
        const float room = (float) (button->getWidth() - 2 * indent);
        EXPECT_LE (0.7f * font.getStringWidthFloat (button->getButtonText()), room) << button->getButtonText();
        EXPECT_LE (button->getRight(), editor.getWidth()) << button->getButtonText();
    }
    page.setLookAndFeel (nullptr);
}

} // namespace ModEnvPresetRowTests
