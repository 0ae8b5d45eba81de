#include <gtest/gtest.h>
#include "gui/frame/MainUI.h"
#include "core/VardexAudioProcessor.h"
#include "core/ParameterIDs.h"
#include "content/SampleLocation.h"
#include "content/library/Expansions.h"
#include "content/library/FindLibraryComponent.h"
#include "effects/reverb/ConvolutionReverb.h"
#include "effects/reverb/MultiReverb.h"
#include "gui/frame/EditorImages.h"
#include "engine/wavetable/WaveFileFixtures.h"
#include "support/FakeMenuRunner.h"
#include "support/GuiTestHelpers.h"
#include "support/ReadFaults.h"
#include "support/SampleLoads.h"
#include "support/TestEnvironment.h"
#include <cstdlib>
#include <cstring>
#include <functional>
#include <thread>
#include <map>
#include <optional>
#include <algorithm>

namespace MainUIContentTests
{

namespace
{
void pumpMessages (int ms = 10)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (ms);
}

/** A content folder of its own: sound packs with presets and samples. */
struct ContentTree
{
    juce::File root = vardextest::makeTemporaryFolder ("content");
    juce::File expansions = root.getChildFile ("Expansions");

    ContentTree()
    {
        for (const auto* name : { "BASS/Deep", "BASS/Round", "PAD/Air" })
            writePreset ("Factory/Presets/" + juce::String (name));
        writePreset ("Other/Presets/LEAD/Saw");
        root.getChildFile ("Settings.txt").replaceWithText ("<Settings/>");
        writeWav (expansions.getChildFile ("Factory/Samples/kick.wav"), 0.5f);
    }

    void writePreset (const juce::String& relative)
    {
        VardexAudioProcessor source;
        const auto file = expansions.getChildFile (relative + ".vardexPreset");
        file.getParentDirectory().createDirectory();
        source.getPluginState().savePresetFile (file);
    }

    static void writeWav (const juce::File& file, float level)
    {
        file.getParentDirectory().createDirectory();
        juce::AudioBuffer<float> buffer (1, 441);
        for (int i = 0; i < 441; ++i)
            buffer.setSample (0, i, level * std::sin ((float) i * 0.1f));
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (new juce::FileOutputStream (file), 44100.0, 1, 16, {}, 0));
        writer->writeFromAudioSampleBuffer (buffer, 0, 441);
    }

    /** A wavetable folder <pack>/Wavetables/<relative> holding one 2048-sample frame. */
    void writeWavetable (const juce::String& pack, const juce::String& relative)
    {
        const auto folder = expansions.getChildFile (pack).getChildFile ("Wavetables").getChildFile (relative);
        vardextest::writeWave (folder.getChildFile (folder.getFileNameWithoutExtension() + " 1.wav"),
                               vardextest::sineCycle (2048, 1, 0.5f), 16);
    }
};

/** A processor whose state uses the content tree, and its open main screen. */
struct Screen
{
    explicit Screen (ContentTree& tree, const juce::String& pack = "Factory", const juce::String& bank = "BASS")
    {
        auto& state = processor.getPluginState();
        state.setDataFolder (tree.root);
        state.setPresetLocation (tree.expansions, "vardexPreset");
        state.setStringParameter (ParameterIDs::exp, pack);
        state.setBankName (bank);
        ui = std::make_unique<MainUI> (&state);
    }

    calvet::PluginState& state() { return processor.getPluginState(); }

    VardexAudioProcessor processor;
    std::unique_ptr<MainUI> ui;
};
/** A file shared by every test of this run, put back as it was found when this goes. */
struct KeptFile
{
    juce::File file;
    juce::String text = file.existsAsFile() ? file.loadFileAsString() : juce::String();
    ~KeptFile() { text.isEmpty() ? (void) file.deleteFile() : (void) file.replaceWithText (text); }
};
} // namespace

// "Next" and "previous" step through the category's presets like the browser's arrow
// keys, on into the neighbouring category at the ends, and load each preset.
TEST (MainUIContent, PresetButtonsStepThroughTheCategories)
{
    ContentTree tree;
    Screen screen (tree);
    auto& ui = *screen.ui;

    ui.presetBrowser->selectPreset ("Deep", true);
    EXPECT_EQ (screen.state().getPresetName(), "Deep");

    const juce::StringArray expected { "Round", "Air" };
    for (const auto& name : expected)
    {
        ui.nextPresetButton.triggerClick();
        pumpMessages();
        EXPECT_EQ (screen.state().getPresetName(), name);
        EXPECT_EQ (ui.presetCombo.getText(), name);
    }

    ui.previousPresetButton.triggerClick();
    pumpMessages();
    EXPECT_EQ (screen.state().getPresetName(), "Round");
}

// The preset box lists the browser's category; an item chosen from it (the press opens the
// menu) loads that item's preset, found by the item chosen and not by the box's text.
TEST (MainUIContent, ChoosingInThePresetBoxLoadsThatPreset)
{
    ContentTree tree;
    Screen screen (tree);
    auto& box = screen.ui->presetCombo;
    box.setSize (300, 40);
    ASSERT_EQ (box.getNumItems(), 2);
    ASSERT_EQ (box.getItemText (1), "Round");

    calvet::FakeMenuRunner menus;
    menus.nextChoice = box.getItemId (1);
    calvet::MenuRunner::ScopedOverride useFake (menus);
    box.mouseDown (vardextest::mouseAt (box, 10.0f, 10.0f));
    box.mouseUp (vardextest::mouseAt (box, 10.0f, 10.0f));
    pumpMessages (20);
    EXPECT_EQ (screen.state().getPresetName(), "Round");
    EXPECT_EQ (screen.state().getBankName(), "BASS");
    EXPECT_EQ (box.getText(), "Round");
}

// With no preset to step to (a new pack's four empty categories, a pack without any
// category), "next" and "previous" change nothing of the state: not the sound, not the
// preset's name (on the state and in the box), and not the bank, which a restore opens the
// browser at. Before, the name became ".vardexPreset", the name of the file the browser
// offered for an empty category, and then the bank moved on to the next empty category.
TEST (MainUIContent, PresetButtonsWithNothingToStepToChangeNothing)
{
    ContentTree tree;
    tree.writePreset ("Factory/Presets/ARP/Pulse");
    ASSERT_TRUE (Expansions::makePackLayout (tree.expansions.getChildFile ("New")));
    ASSERT_TRUE (tree.expansions.getChildFile ("Bare/Presets").createDirectory());

    struct Case { const char* pack; const char* category; const char* preset; };
    const Case cases[] = {
        { "New", "ARP", "Pulse" },  // a category the new pack lacks
        { "New", "BASS", "Deep" },  // one of its own (empty) categories
        { "Bare", "ARP", "Pulse" },
    };
    for (const auto& c : cases)
    {
        Screen screen (tree);
        auto& ui = *screen.ui;
        ui.presetBrowser->selectFolder (c.category, true);
        ui.presetBrowser->selectPreset (c.preset, true);
        ASSERT_EQ (screen.state().getPresetName(), c.preset);
        ASSERT_EQ (screen.state().getBankName(), c.category);
        ui.expansionClicked (c.pack);
        screen.state().getParameter (ParameterIDs::vol)->setValueNotifyingHost (0.3f); // the user's own touch
        const auto before = screen.state().createXml()->toString();

        for (auto* button : { &ui.nextPresetButton, &ui.nextPresetButton, &ui.previousPresetButton,
                              &ui.previousPresetButton, &ui.nextPresetButton })
        {
            button->triggerClick();
            pumpMessages();
            EXPECT_EQ (screen.state().createXml()->toString(), before) << c.pack << " " << c.category;
            EXPECT_EQ (screen.state().getBankName(), c.category) << c.pack;
            EXPECT_EQ (ui.presetCombo.getText(), c.preset) << c.pack;
        }
    }
}

// The browser's favourite star is the built-in picture until a skin brings its own, and
// stays the built-in one under a skin that has none.
TEST (MainUIContent, TheBrowserShowsTheBuiltInStarUnlessTheSkinHasOne)
{
    ContentTree tree;
    Screen screen (tree);
    const auto builtIn = EditorImages::favouriteStar();
    ASSERT_TRUE (builtIn.isValid());
    EXPECT_EQ (screen.ui->presetBrowser->getFavouriteImage(), builtIn) << "no skin installed";

    // A skin's pictures sit in a folder per density; the screen picks one by the display.
    const auto skin = tree.expansions.getChildFile ("Factory/Skins/Starry");
    for (auto* density : { "HD", "SD" })
        ASSERT_TRUE (skin.getChildFile (density).getChildFile ("Other Elements").createDirectory());
    screen.ui->loadSkinImages ("Factory\\Skins\\Starry");
    EXPECT_EQ (screen.ui->presetBrowser->getFavouriteImage(), builtIn) << "a skin without a star";

    juce::Image star (juce::Image::ARGB, 26, 24, true);
    juce::Graphics (star).fillAll (juce::Colours::gold);
    juce::PNGImageFormat png;
    for (auto* density : { "HD", "SD" })
    {
        juce::FileOutputStream out (skin.getChildFile (density).getChildFile ("Other Elements/Favorites Icon.png"));
        ASSERT_TRUE (png.writeImageToStream (star, out));
    }
    screen.ui->loadSkinImages ("Factory\\Skins\\Starry");
    const auto& shown = screen.ui->presetBrowser->getFavouriteImage();
    ASSERT_TRUE (shown.isValid());
    EXPECT_EQ (shown.getWidth(), 26);
    EXPECT_EQ (shown.getPixelAt (10, 10), juce::Colours::gold);
}

// A preset never moves the user to another sound pack.
TEST (MainUIContent, LoadingAPresetKeepsTheChosenPack)
{
    ContentTree tree;
    Screen screen (tree, "Other");
    screen.ui->presetSelected (tree.expansions.getChildFile ("Factory/Presets/PAD/Air.vardexPreset"));
    EXPECT_EQ (screen.state().getStringParameter (ParameterIDs::exp), "Other");
    EXPECT_EQ (screen.state().getPresetName(), "Air");
}

// "exp" comes from saved state: only the name of an existing pack folder is used as one;
// anything else is the Factory pack, which the pack button then shows, and every use of the
// current pack takes the same one: saves (presets, patterns, modulation envelopes), dropped
// samples, the browser, and a restored reverb that finds its response by name. The button's
// text is no data: what it says never decides where a preset goes.
TEST (MainUIContent, SavedPackNameIsCheckedBeforeItBecomesAPath)
{
    ContentTree tree;
    tree.writePreset ("Other/Presets/PAD/Glass"); // the browser selects only a category that exists
    // A response of one name in two packs, each its own sound.
    ContentTree::writeWav (tree.expansions.getChildFile ("Factory/Impulse Responses/Room.wav"), 0.5f);
    ContentTree::writeWav (tree.expansions.getChildFile ("Other/Impulse Responses/Room.wav"), -0.25f);
    auto responseOf = [&] (const juce::String& pack)
    {
        calvet::ConvolutionReverb reverb;
        reverb.prepare (48000.0, 512, 2);
        EXPECT_TRUE (reverb.loadImpulseResponse (tree.expansions.getChildFile (pack + "/Impulse Responses/Room.wav").getFullPathName()));
        return reverb.getPreparedImpulseResponse();
    };
    const std::map<juce::String, juce::AudioBuffer<float>> responses { { "Factory", responseOf ("Factory") }, { "Other", responseOf ("Other") } };

    struct Case { const char* pack; const char* expectedPack; };
    const Case cases[] = {
        { "Other", "Other" },
        { "Factory", "Factory" },
        { "../../outside", "Factory" },
        { "Other/Presets", "Factory" },
        { "/tmp", "Factory" },
        { "Missing", "Factory" },
        { "..", "Factory" },
        { "", "Factory" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String ("\"") + c.pack + "\"");
        Screen screen (tree, c.pack, "PAD");
        const auto pack = tree.expansions.getChildFile (c.expectedPack);
        auto& ui = *screen.ui;
        auto expectThePack = [&] (const juce::String& when)
        {
            EXPECT_EQ (ui.expansionButton.getButtonText(), c.expectedPack) << when;
            auto expectIn = [&] (const juce::File& folder, const char* name, const char* what)
            {
                EXPECT_EQ (folder.getFullPathName(), pack.getChildFile (name).getFullPathName()) << what << " " << when;
            };
            expectIn (ui.presetBrowser->getPresetRoot(), "Presets", "the browser");
            expectIn (ui.sequencerPage.sequencerFolderOfCurrentPack(), "Sequencer", "the sequencer's saves");
            expectIn (ui.bottomTabs.modEnvSaveFolder(), "Mod Env", "the modulation envelopes' saves");
            expectIn (ui.sampleCombo.dropFolder(), "Samples", "dropped samples");
        };
        expectThePack ("on opening");

        ui.expansionButton.setButtonText ("Other"); // a control's text, as if it lagged behind
        ui.presetBrowser->selectFolder ("BASS", false);
        EXPECT_EQ (ui.presetSaveFolder().getFullPathName(), pack.getChildFile ("Presets/PAD").getFullPathName());

        // A restore whose reverb names its response only (as older states do): the name is
        // looked up in the current pack.
        auto& processor = screen.processor;
        processor.prepareToPlay (48000.0, 512);
        auto xml = screen.state().createXml();
        xml->setAttribute (ParameterIDs::exp, c.pack);
        xml->setAttribute ("efRavIRNa", "Room");
        xml->setAttribute ("efRavIRLo", "");
        screen.state().loadFromXml (*xml);
        pumpMessages (50);
        expectThePack ("after a restore");
        auto* convolution = dynamic_cast<calvet::ConvolutionReverb*> (
            processor.getEffectRack (0).reverb->getAlgorithm (calvet::MultiReverb::convolution));
        ASSERT_NE (convolution, nullptr);
        const auto& held = convolution->getPreparedImpulseResponse();
        const auto& expected = responses.at (c.expectedPack);
        ASSERT_EQ (held.getNumSamples(), expected.getNumSamples());
        for (int ch = 0; ch < held.getNumChannels(); ++ch)
            EXPECT_EQ (std::memcmp (held.getReadPointer (ch), expected.getReadPointer (ch), sizeof (float) * (size_t) held.getNumSamples()), 0)
                << "rack 1 should hold " << c.expectedPack << "'s Room";
    }
}

// A restore into the open window reads the browser's preset list from its folder once: the
// window shows a load when the load says it is over, and what the restore or the browser's
// load shows at once needs no second showing (each a full folder scan).
TEST (MainUIContent, ARestoreReadsTheBrowsersListsOnce)
{
    ContentTree tree;
    Screen screen (tree, "Factory", "BASS");
    auto& ui = *screen.ui;
    pumpMessages (50);

    auto stateIn = [&] (const juce::String& bank, const juce::String& preset)
    {
        auto xml = screen.state().createXml();
        xml->setAttribute ("bank", bank);
        xml->setAttribute ("preset", preset);
        juce::MemoryBlock blob;
        juce::AudioProcessor::copyXmlToBinary (*xml, blob);
        return blob;
    };
    const auto pad = stateIn ("PAD", "Air");
    const auto bass = stateIn ("BASS", "Round");

    struct Case { const char* name; std::function<void()> load; const char* shownBank; };
    const Case cases[] = {
        { "a host restore on the message thread", [&] { screen.processor.setStateInformation (pad.getData(), (int) pad.getSize()); }, "PAD" },
        { "a host restore on a thread of its own", [&]
          {
              std::thread host ([&] { screen.processor.setStateInformation (bass.getData(), (int) bass.getSize()); });
              host.join();
          }, "BASS" },
        { "the browser's load from another category", [&] { ui.presetSelected (tree.expansions.getChildFile ("Factory/Presets/PAD/Air.vardexPreset")); }, "PAD" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const int before = ui.presetBrowser->getPresetListReads();
        c.load();
        pumpMessages (100);
        EXPECT_EQ (ui.presetBrowser->getPresetListReads() - before, 1);
        EXPECT_EQ (ui.presetBrowser->getCurrentFolder(), c.shownBank);
    }
}

// With no category of the pack as the state's bank (a new instance has no bank, or the
// saved bank is gone) a preset is saved in the pack's "Presets" folder, never in a "Presets"
// folder inside it that the browser would not list; the browser selects no category then.
TEST (MainUIContent, PresetSaveFolderWithAndWithoutACategory)
{
    ContentTree tree;
    struct Case { const char* bank; const char* expected; };
    const Case cases[] = {
        { "", "Factory/Presets" },
        { "Missing", "Factory/Presets" },
        { "BASS", "Factory/Presets/BASS" },
        { "PAD", "Factory/Presets/PAD" },
    };
    for (const auto& c : cases)
    {
        Screen screen (tree, "Factory", c.bank);
        EXPECT_EQ (screen.ui->presetBrowser->hasSelectedFolder(), juce::String (c.bank) == "BASS" || juce::String (c.bank) == "PAD")
            << c.bank;
        EXPECT_EQ (screen.ui->presetSaveFolder(), tree.expansions.getChildFile (c.expected)) << c.bank;
    }
}

// A preset saved where the Save's chooser opens is listed in the browser and in the preset
// box, and loads back from there, also after another preset and in a window opened afresh on
// the saved state, whatever the categories are called. With no category chosen (no bank, the
// "Init" preset's own folder, a bank the pack lacks) it lies in the "Presets" folder itself,
// listed under a first row of no category; a category that is itself called "Presets" is a
// row of its own beside it, and neither row shows the other's presets. The preset box is
// headed as the row reads: a category's whole name, dots and all.
TEST (MainUIContent, APresetSavedWithNoCategoryChosenIsListedAndLoadsBack)
{
    ContentTree tree;
    ASSERT_TRUE (tree.expansions.getChildFile ("Bare/Presets").createDirectory());
    for (const auto* name : { "BASS/Deep", "Keys.2/Rhodes", "Presets/Theirs" })
        tree.writePreset ("Clash/Presets/" + juce::String (name));

    struct Case
    {
        const char* pack;
        const char* bank;       // the state's bank when the window opens
        int chosenRow;          // a folder row clicked before the Save (-1: none)
        const char* savedIn;    // where the preset lands below <pack>/Presets, and the bank it names
        const char* folders;    // the folder column after the Save
        int savedRow;           // the folder row that lists it
        const char* listed;     // that row's presets
        int otherRow;           // another preset loaded in between (-1: none)
        const char* otherPreset;
    };
    const Case cases[] = {
        { "Factory", "", -1, "", "(No category), BASS, PAD", 0, "Mine", 1, "Deep" },
        { "Factory", "Expansions", -1, "", "(No category), BASS, PAD", 0, "Mine", 1, "Deep" }, // the "Init" preset's own folder
        { "Factory", "Missing", -1, "", "(No category), BASS, PAD", 0, "Mine", 1, "Deep" },
        { "Bare", "", -1, "", "(No category)", 0, "Mine", -1, "" },                            // a pack without categories
        // A category named as the "Presets" folder itself: the two rows are told apart.
        { "Clash", "", -1, "", "(No category), BASS, Keys.2, Presets", 0, "Mine", 3, "Theirs" },
        { "Clash", "Expansions", -1, "", "(No category), BASS, Keys.2, Presets", 0, "Mine", 3, "Theirs" },
        { "Clash", "Missing", -1, "", "(No category), BASS, Keys.2, Presets", 0, "Mine", 3, "Theirs" },
        { "Clash", "Presets", -1, "Presets", "BASS, Keys.2, Presets", 2, "Mine, Theirs", 0, "Deep" },
        // A category with a dot in its name, chosen by a click: the Save goes into it.
        { "Clash", "", 1, "Keys.2", "BASS, Keys.2, Presets", 1, "Mine, Rhodes", 2, "Theirs" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.pack) + " with the bank \"" + c.bank + "\", row " + juce::String (c.chosenRow) + " chosen");
        const juce::String savedIn (c.savedIn);
        const auto presets = tree.expansions.getChildFile (c.pack).getChildFile ("Presets");
        const auto saved = (savedIn.isEmpty() ? presets : presets.getChildFile (savedIn)).getChildFile ("Mine.vardexPreset");
        auto listed = juce::StringArray::fromTokens (c.listed, ",", {});
        listed.trim();
        juce::MemoryBlock blob;
        {
            Screen screen (tree, c.pack, c.bank);
            auto& ui = *screen.ui;
            auto& browser = *ui.presetBrowser;
            ui.setSize (1000, 600);
            ui.centreTabs.setCurrentTab (2);
            // Rows are clicked as the pointer does, by their place: two rows may show one name.
            auto clickRow = [&] (BrowserSection& column, int row)
            {
                auto* component = column.getRowComponent (row);
                ASSERT_NE (component, nullptr) << row;
                vardextest::pressAndRelease (*component);
                pumpMessages();
            };
            auto clickPreset = [&] (const juce::String& name) { clickRow (browser.getPresetColumn(), browser.getPresetNames().indexOf (name)); };
            auto expectShown = [&] (const juce::String& preset, const juce::String& bank, int row, const juce::StringArray& presetsListed)
            {
                EXPECT_EQ (vardextest::sectionHeadings (ui.presetCombo), juce::StringArray (bank.isEmpty() ? "(No category)" : bank));
                EXPECT_EQ (screen.state().getPresetName(), preset);
                EXPECT_EQ (screen.state().getBankName(), bank);
                EXPECT_EQ (browser.getFolderColumn().getSelectedRow(), row);
                EXPECT_EQ (browser.getPresetNames().joinIntoString (", "), presetsListed.joinIntoString (", "));
                EXPECT_EQ (browser.getPresetColumn().getSelectedRow(), presetsListed.indexOf (preset));
                EXPECT_EQ (ui.presetCombo.getText(), preset);
                ASSERT_EQ (ui.presetCombo.getNumItems(), presetsListed.size());
                for (int i = 0; i < presetsListed.size(); ++i)
                    EXPECT_EQ (ui.presetCombo.getItemText (i), presetsListed[i]);
            };

            if (c.chosenRow >= 0)
                clickRow (browser.getFolderColumn(), c.chosenRow);
            EXPECT_EQ (browser.hasSelectedFolder(), savedIn.isNotEmpty());
            // The user takes the chooser's folder and types a name.
            ui.savePresetInto = [&] (const juce::File& folder) { screen.state().savePresetFile (folder.getChildFile ("Mine.vardexPreset")); };
            vardextest::pressAndRelease (ui.savePresetButton);
            pumpMessages();

            ASSERT_TRUE (saved.existsAsFile());
            EXPECT_EQ (browser.getFolderNames().joinIntoString (", "), c.folders);
            EXPECT_EQ (browser.getSelectedFolder(), savedIn.isEmpty() ? juce::String ("Presets") : savedIn.upToLastOccurrenceOf (".", false, false));
            expectShown ("Mine", savedIn, c.savedRow, listed);

            // Away to another preset and back.
            if (c.otherRow >= 0)
            {
                clickRow (browser.getFolderColumn(), c.otherRow);
                clickPreset (c.otherPreset);
                ASSERT_EQ (screen.state().getPresetName(), c.otherPreset);
                EXPECT_EQ (browser.getFolderColumn().getSelectedRow(), c.otherRow);
                EXPECT_FALSE (browser.getPresetNames().contains ("Mine"));
            }
            screen.state().getParameter (ParameterIDs::vol)->setValueNotifyingHost (0.2f);
            clickRow (browser.getFolderColumn(), c.savedRow);
            clickPreset ("Mine");
            expectShown ("Mine", savedIn, c.savedRow, listed);
            EXPECT_NE (screen.state().getParameter (ParameterIDs::vol)->getValue(), 0.2f);

            // "Next" and "previous" leave its row and come back to it.
            for (auto* button : { &ui.nextPresetButton, &ui.previousPresetButton })
            {
                button->triggerClick();
                pumpMessages();
            }
            expectShown ("Mine", savedIn, c.savedRow, listed);
            screen.processor.getStateInformation (blob);
        }

        // A window opened afresh on the saved state shows the preset where it lies.
        VardexAudioProcessor reopened;
        auto& state = reopened.getPluginState();
        state.setDataFolder (tree.root);
        state.setPresetLocation (tree.expansions, "vardexPreset");
        reopened.setStateInformation (blob.getData(), (int) blob.getSize());
        MainUI ui (&state);
        EXPECT_EQ (ui.presetBrowser->getFolderColumn().getSelectedRow(), c.savedRow);
        EXPECT_EQ (ui.presetBrowser->getPresetNames().joinIntoString (", "), c.listed);
        EXPECT_EQ (ui.presetBrowser->getPresetColumn().getSelectedRow(), listed.indexOf ("Mine"));
        EXPECT_EQ (ui.presetCombo.getText(), "Mine");
        ASSERT_TRUE (saved.deleteFile());
    }
}

// A state names the bank of a preset lying in the "Presets" folder itself by the empty name;
// one saved when it was named by that folder's own name opens that folder still, unless a
// category has the name, which it then opens. Opening the window changes nothing of the
// state, and the Save goes where the browser shows.
TEST (MainUIContent, ABankNamedAfterThePresetsFolderOpensItUnlessACategoryHasThatName)
{
    ContentTree tree;
    tree.writePreset ("Factory/Presets/Loose");
    tree.writePreset ("Clash/Presets/Loose");
    tree.writePreset ("Clash/Presets/Presets/Theirs");

    struct Case { const char* pack; const char* bank; const char* folders; int row; const char* listed; const char* saveFolder; };
    const Case cases[] = {
        { "Factory", "", "(No category), BASS, PAD", 0, "Loose", "Factory/Presets" },
        { "Factory", "Presets", "(No category), BASS, PAD", 0, "Loose", "Factory/Presets" },
        { "Clash", "", "(No category), Presets", 0, "Loose", "Clash/Presets" },
        { "Clash", "Presets", "(No category), Presets", 1, "Theirs", "Clash/Presets/Presets" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.pack) + " with the bank \"" + c.bank + "\"");
        VardexAudioProcessor processor;
        auto& state = processor.getPluginState();
        state.setDataFolder (tree.root);
        state.setPresetLocation (tree.expansions, "vardexPreset");
        state.setStringParameter (ParameterIDs::exp, c.pack);
        state.setBankName (c.bank);
        const auto before = state.createXml()->toString();

        MainUI ui (&state);
        pumpMessages();
        EXPECT_EQ (state.createXml()->toString(), before);
        EXPECT_EQ (ui.presetBrowser->getFolderNames().joinIntoString (", "), c.folders);
        EXPECT_EQ (ui.presetBrowser->getFolderColumn().getSelectedRow(), c.row);
        EXPECT_EQ (ui.presetBrowser->getPresetNames().joinIntoString (", "), c.listed);
        EXPECT_EQ (ui.presetSaveFolder(), tree.expansions.getChildFile (c.saveFolder));
    }
}

TEST (MainUIContent, SampleMenuChoicesSwitchTheSampleSource)
{
    ContentTree tree;
    Screen screen (tree);
    auto& ui = *screen.ui;
    auto* sampleOn = screen.state().getParameter (ParameterIDs::noOn);

    ASSERT_EQ (ui.getSampleMenuPaths().size(), 1);
    ui.sampleCombo.setSelectedId (2, juce::sendNotificationSync);   // kick
    ASSERT_TRUE (vardextest::settleSampleLoads (screen.processor));
    EXPECT_EQ (sampleOn->getValue(), 1.0f);
    EXPECT_TRUE (ui.sampleOnButton.getToggleState());

    ui.sampleCombo.setSelectedId (1, juce::sendNotificationSync);   // "---"
    EXPECT_EQ (sampleOn->getValue(), 0.0f);
    EXPECT_EQ (screen.state().getStringParameter (ParameterIDs::samNa), "---");
}

// A dropped sample is copied into the pack, loaded and listed, and once it plays it is shown
// and switched on; a different sample of the same name stays as it was. A dropped file that
// does not load is listed, but the box, the state and the switch stay on the sample that plays.
TEST (MainUIContent, DroppedSampleIsCopiedLoadedAndListed)
{
    ContentTree tree;
    Screen screen (tree);
    auto& combo = screen.ui->sampleCombo;
    auto* sampleOn = screen.state().getParameter (ParameterIDs::noOn);
    const auto samples = tree.expansions.getChildFile ("Factory/Samples");
    juce::MemoryBlock before;
    samples.getChildFile ("kick.wav").loadFileAsData (before);

    const auto dropped = tree.root.getChildFile ("Desktop/kick.wav");
    ContentTree::writeWav (dropped, 0.9f);
    ASSERT_TRUE (combo.isInterestedInFileDrag ({ dropped.getFullPathName() }));
    combo.filesDropped ({ dropped.getFullPathName() }, 10, 10);
    ASSERT_TRUE (vardextest::settleSampleLoads (screen.processor));

    juce::MemoryBlock after;
    samples.getChildFile ("kick.wav").loadFileAsData (after);
    EXPECT_EQ (after, before);
    EXPECT_EQ (samples.getNumberOfChildFiles (juce::File::findFiles, "*.wav"), 2);
    EXPECT_EQ (sampleOn->getValue(), 1.0f);
    EXPECT_EQ (screen.ui->getSampleMenuPaths().size(), 2);
    const auto shown = combo.getText();
    EXPECT_NE (shown, "kick");
    EXPECT_EQ (shown, screen.state().getStringParameter (ParameterIDs::samNa));
    EXPECT_TRUE (screen.ui->getSampleMenuPaths().contains (samples.getChildFile (shown + ".wav").getFullPathName()));

    sampleOn->setValue (0.0f);
    const auto noise = tree.root.getChildFile ("Desktop/noise.wav");
    ASSERT_TRUE (noise.replaceWithText ("not a sound at all"));
    combo.filesDropped ({ noise.getFullPathName() }, 10, 10);
    ASSERT_TRUE (vardextest::settleSampleLoads (screen.processor));
    EXPECT_EQ (screen.ui->getSampleMenuPaths().size(), 3);
    EXPECT_EQ (combo.getText(), shown);
    EXPECT_EQ (screen.state().getStringParameter (ParameterIDs::samNa), shown);
    EXPECT_EQ (sampleOn->getValue(), 0.0f);
}

// A sample chosen in the menu that cannot be read to its end leaves the sample that plays in
// the box, ticked in the menu (as the box opens it, and rebuilt) and named in the saved state,
// and does not switch the sample on; the next choice that loads is shown, ticked and switched
// on once its load has ended.
TEST (MainUIContent, ASampleChoiceThatDoesNotLoadLeavesTheSampleThatPlaysShownAndTicked)
{
    ContentTree tree;
    const auto samples = tree.expansions.getChildFile ("Factory/Samples");
    ContentTree::writeWav (samples.getChildFile ("Tone Good.wav"), 0.5f);
    const auto drop = samples.getChildFile ("Tone Drop.wav");
    ContentTree::writeWav (drop, 0.7f);
    Screen screen (tree);
    auto& ui = *screen.ui;
    auto& state = screen.state();
    auto* sampleOn = state.getParameter (ParameterIDs::noOn);

    // The box's list as a click opens it: the item named is chosen (none: dismissed), and the
    // ticked items of the list it showed are returned.
    auto openList = [&] (const juce::String& name)
    {
        calvet::FakeMenuRunner menus;
        calvet::MenuRunner::ScopedOverride useFake (menus);
        menus.choose = [name] (const juce::PopupMenu& m) { return name.isEmpty() ? 0 : calvet::MenuRunner::findItemId (m, name); };
        ui.sampleCombo.showPopup();
        EXPECT_TRUE (vardextest::settleSampleLoads (screen.processor));
        juce::StringArray ticked;
        for (const auto& item : menus.lastItems())
            if (item.isTicked && item.itemId != 0)
                ticked.add (item.text);
        return ticked.joinIntoString (", ");
    };
    auto tickedWhenRebuilt = [&]
    {
        ui.buildSampleMenu();
        juce::StringArray ticked;
        for (const auto& item : calvet::MenuRunner::menuItemsOf (*ui.sampleCombo.getRootMenu()))
            if (item.isTicked && item.itemId != 0)
                ticked.add (item.text);
        return ticked.joinIntoString (", ");
    };

    openList ("Tone Good");
    ASSERT_EQ (state.getStringParameter (ParameterIDs::samNa), "Tone Good");
    ASSERT_EQ (ui.sampleCombo.getText(), "Tone Good");
    // Switched off since: a choice that does not load does not switch on the sample that plays.
    sampleOn->setValue (0.0f);
    juce::MemoryBlock before;
    screen.processor.getStateInformation (before);

    {
        vardextest::ReadFault fault (drop, vardextest::ReadFault::Kind::cut, 100);
        ASSERT_TRUE (fault.armed);
        openList ("Tone Drop");
    }
    EXPECT_EQ (ui.sampleCombo.getText(), "Tone Good");
    EXPECT_EQ (openList ({}), "Tone Good");
    EXPECT_EQ (tickedWhenRebuilt(), "Tone Good");
    EXPECT_EQ (ui.sampleCombo.getText(), "Tone Good");
    EXPECT_EQ (state.getStringParameter (ParameterIDs::samNa), "Tone Good");
    EXPECT_EQ (sampleOn->getValue(), 0.0f);
    EXPECT_FALSE (ui.sampleOnButton.getToggleState());
    juce::MemoryBlock after;
    screen.processor.getStateInformation (after);
    EXPECT_TRUE (before == after) << "the saved state changed";

    openList ("kick");
    EXPECT_EQ (ui.sampleCombo.getText(), "kick");
    EXPECT_EQ (openList ({}), "kick");
    EXPECT_EQ (state.getStringParameter (ParameterIDs::samNa), "kick");
    EXPECT_EQ (sampleOn->getValue(), 1.0f);
    EXPECT_TRUE (ui.sampleOnButton.getToggleState());
}

// A patch whose sample is gone (its pack not installed here, no copy to stand in) restored into
// the open window: the box shows the name the state keeps, as a window opened afresh on it
// does, and no sample plays, not the one played before; the windows write nothing, so a save
// gives the patch back as it was. Restored by a host on the message thread and on its own.
TEST (MainUIContent, ARestoredSampleThatIsGoneIsShownByItsKeptNameWhileNothingPlays)
{
    ContentTree tree;
    const auto good = tree.expansions.getChildFile ("Factory/Samples/Tone Good.wav");
    ContentTree::writeWav (good, 0.5f);
    Screen screen (tree);
    auto& state = screen.state();

    state.setStringParameter (ParameterIDs::sampLoc, "Gone\\Samples\\Lost Pad.wav");
    state.setStringParameter (ParameterIDs::samNa, "Lost Pad");
    juce::MemoryBlock patch;
    screen.processor.getStateInformation (patch);

    struct Case { const char* what; bool ownThread; };
    const Case cases[] = { { "a host restore on the message thread", false }, { "a host restore on a thread of its own", true } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        screen.processor.chooseSample (good.getFullPathName());
        ASSERT_TRUE (vardextest::settleSampleLoads (screen.processor));
        ASSERT_EQ (screen.ui->sampleCombo.getText(), "Tone Good");
        ASSERT_NE (screen.processor.getSampleSource().sample, nullptr);

        if (c.ownThread)
        {
            std::thread host ([&] { screen.processor.setStateInformation (patch.getData(), (int) patch.getSize()); });
            host.join();
        }
        else
        {
            screen.processor.setStateInformation (patch.getData(), (int) patch.getSize());
        }
        ASSERT_TRUE (vardextest::settleSampleLoads (screen.processor));
        pumpMessages (50);

        EXPECT_EQ (screen.ui->sampleCombo.getText(), "Lost Pad");
        EXPECT_EQ (screen.processor.getSampleSource().sample, nullptr);
        {
            MainUI fresh (&state);
            EXPECT_EQ (fresh.sampleCombo.getText(), "Lost Pad");
        }
        juce::MemoryBlock saved;
        screen.processor.getStateInformation (saved);
        EXPECT_TRUE (saved == patch) << "the saved state changed";
    }
}

// "Disable All Animations", saved in the content folder's settings, holds for every
// animated child of a screen opened afterwards, not only for those made before the
// settings page was set up.
TEST (MainUIContent, SavedAnimationSwitchHoldsForANewScreen)
{
    ContentTree tree;
    tree.root.getChildFile ("Settings.txt").replaceWithText ("<Settings DisableAnimations=\"1\"/>");
    Screen screen (tree);
    auto& ui = *screen.ui;

    EXPECT_TRUE (ui.settingsPage.getGeneralTab().animationsButton.getToggleState());
    for (auto* knob : { &ui.oscAPositionKnob, &ui.volumeKnob, ui.filter1Panel.knobs()[1] })
        EXPECT_FALSE (knob->isTimerRunning()) << knob->getName();
    EXPECT_FALSE (ui.ampEnvelopePanel->getDisplay().isAnimating());
    EXPECT_FALSE (ui.filter2Panel.display.isTimerRunning());
}

// A skin picture made for another density (the half-size one, which is what a screen that
// reports no scale gets) is stretched over the whole screen, not drawn into its top-left
// quarter with the rest left unpainted.
TEST (MainUIContent, AHalfSizeBackgroundCoversTheWholeScreen)
{
    ContentTree tree;
    juce::Image half (juce::Image::RGB, MainUI::designWidth / 2, MainUI::designHeight / 2, true);
    half.clear (half.getBounds(), juce::Colours::blue);
    for (auto* density : { "HD", "SD" })
    {
        const auto file = tree.expansions.getChildFile ("Factory/Skins/Half").getChildFile (density)
                              .getChildFile ("Background/Background.png");
        ASSERT_TRUE (file.getParentDirectory().createDirectory());
        juce::FileOutputStream out (file);
        ASSERT_TRUE (out.openedOk());
        juce::PNGImageFormat().writeImageToStream (half, out);
    }
    juce::ImageCache::releaseUnusedImages();

    Screen screen (tree);
    auto& ui = *screen.ui;
    ui.loadSkinImages ("Factory\\Skins\\Half");

    juce::Image canvas (juce::Image::RGB, MainUI::designWidth, MainUI::designHeight, true);
    canvas.clear (canvas.getBounds(), juce::Colours::red);
    {
        juce::Graphics g (canvas);
        ui.paint (g);
    }
    for (auto point : { juce::Point<int> (10, 10), juce::Point<int> (MainUI::designWidth - 10, MainUI::designHeight - 10),
                        juce::Point<int> (MainUI::designWidth - 10, 10), juce::Point<int> (10, MainUI::designHeight - 10) })
        EXPECT_EQ (canvas.getPixelAt (point.x, point.y).getBlue(), 255) << point.toString();
}

namespace
{
/** Waits until the wave's background load has named it name (false after two seconds). */
bool waitForWave (calvet::Wavetable& wave, const juce::String& name)
{
    for (int i = 0; i < 200 && wave.getDisplayName() != name; ++i)
        pumpMessages (10);
    return wave.getDisplayName() == name;
}
} // namespace

// Each oscillator's wavetable button opens the wavetable menu of the sound packs: a
// sub-menu per pack, category folders as nested sub-menus, the current table ticked
// (and the sub-menus on its way), brought into view, at the button; the chosen item
// loads that entry of the wavetable list into that oscillator only.
TEST (MainUIContent, WavetableButtonsOpenThePackMenuAndLoadTheChosenTable)
{
    ContentTree tree;
    tree.writeWavetable ("Factory", "Basic.wt");
    tree.writeWavetable ("Factory", "Pads/Warm.wt");
    tree.writeWavetable ("Factory", "Pads/Glass.wt");
    tree.writeWavetable ("Mine", "Lead.wt");
    Screen screen (tree);
    screen.state().setWavetableFolder (tree.expansions, "*.wt"); // as in an instance started with this content
    auto& ui = *screen.ui;
    auto& waveA = *screen.state().getWavetable ("o1Tab");
    auto& waveB = *screen.state().getWavetable ("o2Tab");
    const auto list = SampleLocation::findExpansionWavetables (tree.expansions);
    ASSERT_EQ (ui.wavetableFiles->size(), 4);

    calvet::FakeMenuRunner menus;
    calvet::MenuRunner::ScopedOverride useFake (menus);
    menus.choose = [] (const juce::PopupMenu& m) { return calvet::MenuRunner::findItemId (m, "Warm"); };
    ui.buttonClicked (&ui.oscAWavetableMenuButton);
    ASSERT_TRUE (waitForWave (waveA, "Warm"));
    EXPECT_EQ (ui.oscAWavetableIndex, list->indexOf (tree.expansions.getChildFile ("Factory/Wavetables/Pads/Warm.wt")));

    // Item n is entry n - 1 of the list; "Warm" and "Glass" sit in the "Pads" sub-menu.
    for (const auto& item : menus.lastItems())
        if (item.itemId > 0)
        {
            const auto& file = (*list)[item.itemId - 1];
            EXPECT_EQ (item.text, file.getFileNameWithoutExtension());
            EXPECT_EQ (item.depth, file.getParentDirectory().getFileName() == "Pads" ? 2 : 1) << item.text;
        }

    // Opened again: "Warm" and the way to it are ticked and it is the item brought into view.
    menus.choose = nullptr;
    menus.nextChoice = 0;
    ui.buttonClicked (&ui.oscAWavetableMenuButton);
    juce::StringArray ticked;
    int warmId = 0;
    for (const auto& item : menus.lastItems())
    {
        if (item.isTicked)
            ticked.add (item.text);
        if (item.text == "Warm")
            warmId = item.itemId;
    }
    EXPECT_EQ (ticked, (juce::StringArray { "Factory", "Pads", "Warm" }));
    EXPECT_EQ (menus.shownOptions.back().getItemThatMustBeVisible(), warmId);
    EXPECT_EQ (menus.shownOptions.back().getTargetComponent(), &ui.oscAWavetableMenuButton);
    pumpMessages (50);
    EXPECT_EQ (waveA.getDisplayName(), "Warm"); // dismissed: nothing changes
    EXPECT_EQ (ui.oscAWavetableIndex, list->indexOf (tree.expansions.getChildFile ("Factory/Wavetables/Pads/Warm.wt")));

    // Oscillator B has its own menu, at its own button, and leaves A alone.
    menus.choose = [] (const juce::PopupMenu& m) { return calvet::MenuRunner::findItemId (m, "Lead"); };
    ui.buttonClicked (&ui.oscBWavetableMenuButton);
    ASSERT_TRUE (waitForWave (waveB, "Lead"));
    EXPECT_EQ (menus.shownOptions.back().getTargetComponent(), &ui.oscBWavetableMenuButton);
    EXPECT_EQ (ui.oscBWavetableIndex, list->indexOf (tree.expansions.getChildFile ("Mine/Wavetables/Lead.wt")));
    EXPECT_EQ (waveA.getDisplayName(), "Warm");
}

// The wavetable menu lists the tables in natural order of their names, case ignored, and the
// step buttons go through them in the same order. A pack installed while the screen is open
// shows in the menu, and every item still loads the table it names.
TEST (MainUIContent, WavetableMenuAndStepButtonsGoInNaturalOrder)
{
    ContentTree tree;
    for (auto* table : { "Sync Sweep.wt", "bit Reduced.wt", "Harmonic Series.wt", "Vocal/Warm 10.wt", "Vocal/warm 9.wt" })
        tree.writeWavetable ("Factory", table);
    Screen screen (tree);
    screen.state().setWavetableFolder (tree.expansions, "*.wt");
    auto& ui = *screen.ui;
    auto& wave = *screen.state().getWavetable ("o1Tab");

    calvet::FakeMenuRunner menus;
    calvet::MenuRunner::ScopedOverride useFake (menus);
    menus.nextChoice = 0;
    ui.buttonClicked (&ui.oscAWavetableMenuButton);
    juce::StringArray items;
    for (const auto& item : menus.lastItems())
        if (item.itemId > 0)
            items.add (juce::String (item.itemId) + " " + item.text);
    EXPECT_EQ (items.joinIntoString (","), "1 bit Reduced,2 Harmonic Series,3 Sync Sweep,4 warm 9,5 Warm 10");

    // The buttons start at the first table of the list.
    for (auto* expected : { "Harmonic Series", "Sync Sweep", "warm 9", "Warm 10" })
    {
        ui.oscANextWavetableButton.triggerClick();
        EXPECT_TRUE (waitForWave (wave, expected)) << expected;
    }
    for (auto* expected : { "warm 9", "Sync Sweep", "Harmonic Series", "bit Reduced" })
    {
        ui.oscAPreviousWavetableButton.triggerClick();
        EXPECT_TRUE (waitForWave (wave, expected)) << expected;
    }

    // A pack whose tables come first in the list, installed after the screen opened.
    tree.writeWavetable ("Acid", "Zap.wt");
    for (auto* name : { "Warm 10", "Zap", "Sync Sweep" })
    {
        menus.choose = [name] (const juce::PopupMenu& m) { return calvet::MenuRunner::findItemId (m, name); };
        ui.buttonClicked (&ui.oscAWavetableMenuButton);
        EXPECT_TRUE (waitForWave (wave, name)) << name;
    }
    ui.oscANextWavetableButton.triggerClick(); // from where the menu left the oscillator
    EXPECT_TRUE (waitForWave (wave, "warm 9"));
}

// Locating the content folder on the finder page rebuilds the sample menu from it: every
// entry is listed once, not appended to the entries of the empty menu built before.
TEST (MainUIContent, LocatingTheContentListsEachSampleMenuEntryOnce)
{
    ContentTree tree;
    ContentTree::writeWav (tree.expansions.getChildFile ("Factory/Samples/Drums/snare.wav"), 0.5f);
    tree.writeWavetable ("Factory", "Found.wt");

    VardexAudioProcessor processor;
    auto& state = processor.getPluginState();
    // The data-location file belongs to every instance of this test run: put back as found.
    const KeptFile restore { FindLibraryComponent::dataLocationFile (state.getApplicationFolder()) };
    state.setProductName ("Vardex Missing Content"); // no such content folder: the finder page shows
    state.setPresetLocation (tree.root.getChildFile ("nowhere"), "vardexPreset");
    ASSERT_TRUE (state.isDataFolderMissing());
    MainUI ui (&state);
    ASSERT_NE (ui.findLibraryPage, nullptr);

    ui.findLibraryPage->chooseFolder = [&] (std::function<void (const juce::File&)> done) { done (tree.root); };
    ui.findLibraryPage->buttonClicked (&ui.findLibraryPage->getButton());
    ASSERT_EQ (state.getDataFolder(), tree.root);

    juce::StringArray entries;
    for (const auto& item : calvet::MenuRunner::menuItemsOf (*ui.sampleCombo.getRootMenu()))
        entries.add (juce::String (item.depth) + " " + item.text);
    EXPECT_EQ (entries, (juce::StringArray { "0 ---", "0 Factory", "1 Samples", "2 Drums", "3 snare", "2 kick",
                                             "0 GLOWMERE INSTRUMENTS" }));
    EXPECT_EQ (ui.getSampleMenuPaths(),
               (juce::StringArray { tree.expansions.getChildFile ("Factory/Samples/Drums/snare.wav").getFullPathName(),
                                    tree.expansions.getChildFile ("Factory/Samples/kick.wav").getFullPathName() }));

    // The located folder's wavetables are listed and load into the oscillator.
    ASSERT_EQ (ui.wavetableFiles->size(), 1);
    calvet::FakeMenuRunner menus;
    calvet::MenuRunner::ScopedOverride useFake (menus);
    menus.choose = [] (const juce::PopupMenu& m) { return calvet::MenuRunner::findItemId (m, "Found"); };
    ui.buttonClicked (&ui.oscAWavetableMenuButton);
    EXPECT_TRUE (waitForWave (*state.getWavetable ("o1Tab"), "Found")) << state.getWavetable ("o1Tab")->getDisplayName();
}

} // namespace MainUIContentTests

namespace MainUIContentTests
{
namespace
{
/** A skin of tiny pictures whose background's width marks which skin was drawn. */
void writeSkin (const juce::File& skinFolder, int mark)
{
    juce::PNGImageFormat png;
    for (auto* file : { "HD/Background/Background.png", "HD/Knobs/Big Knob Left.png", "Keyboard/Background.png" })
    {
        const auto target = skinFolder.getChildFile (file);
        target.getParentDirectory().createDirectory();
        juce::Image image (juce::Image::ARGB, mark, 3, true);
        juce::FileOutputStream out (target);
        ASSERT_TRUE (png.writeImageToStream (image, out)) << target.getFullPathName();
    }
}
} // namespace

// With no content folder, or one whose sound packs are gone (not installed yet, moved away)
// so that no skin is found, the screen would draw no knob, button or tab and say nothing:
// the finder page covers it and says which is missing. A skin left anywhere is drawn instead:
// a named skin that is gone falls back to the factory skin, else to another pack's.
TEST (MainUIContent, AScreenWithNothingToDrawIsCoveredByAPageThatSaysWhy)
{
    using Reason = FindLibraryComponent::Reason;
    struct Case
    {
        const char* what;
        std::function<void (ContentTree&)> make;
        bool contentFolder;
        std::optional<Reason> page;
        int background; // the width of the background drawn, when there is no page
    };
    const auto namingSkin = [] (ContentTree& tree, const char* skinPath)
    {
        tree.root.getChildFile ("Settings.txt")
            .replaceWithText ("<Settings SkinName=\"Gone\" SkinPath=\"" + juce::String (skinPath) + "\"/>");
    };
    const Case cases[] = {
        { "no content folder", [] (ContentTree&) {}, false, Reason::contentFolderMissing, 0 },
        { "the settings but no \"Expansions\"", [] (ContentTree& t) { t.expansions.deleteRecursively(); }, true,
          Reason::soundPacksMissing, 0 },
        { "sound packs without a skin", [] (ContentTree&) {}, true, Reason::skinsMissing, 0 },
        { "only a keyboard-only factory skin",
          [] (ContentTree& t) { t.expansions.getChildFile ("Factory/Skins/Light Skin/Keyboard").createDirectory(); }, true,
          Reason::skinsMissing, 0 },
        { "the factory skin", [] (ContentTree& t) { writeSkin (t.expansions.getChildFile ("Factory/Skins/01 Light"), 11); },
          true, std::nullopt, 11 },
        { "a named skin gone: the factory skin", [namingSkin] (ContentTree& t)
          {
              writeSkin (t.expansions.getChildFile ("Factory/Skins/01 Light"), 11);
              writeSkin (t.expansions.getChildFile ("Other/Skins/Blue"), 22);
              namingSkin (t, "Mine\\Skins\\Gone");
          }, true, std::nullopt, 11 },
        { "a named skin gone and no factory skin: the first of another pack's", [namingSkin] (ContentTree& t)
          {
              writeSkin (t.expansions.getChildFile ("Zeta/Skins/Blue"), 33);
              writeSkin (t.expansions.getChildFile ("Other/Skins/Red"), 22);
              writeSkin (t.expansions.getChildFile ("Other/Skins/Amber"), 21);
              namingSkin (t, "Mine\\Skins\\Gone");
          }, true, std::nullopt, 21 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        ContentTree tree;
        c.make (tree);
        VardexAudioProcessor processor;
        auto& state = processor.getPluginState();
        if (c.contentFolder)
        {
            state.setDataFolder (tree.root);
            state.setPresetLocation (tree.expansions, "vardexPreset");
        }
        else
        {
            state.setProductName ("Vardex Missing Content");
            state.setPresetLocation (tree.root.getChildFile ("nowhere"), "vardexPreset");
        }
        MainUI ui (&state);
        ui.setBounds (0, 0, MainUI::designWidth, MainUI::designHeight);
        ui.setVisible (true); // as in the editor: only a shown component is hit

        if (! c.page.has_value())
        {
            EXPECT_TRUE (ui.hasSkin());
            EXPECT_TRUE (ui.findLibraryPage == nullptr || ui.findLibraryPage->getParentComponent() == nullptr);
            EXPECT_EQ (ui.backgroundImage.isValid() ? ui.backgroundImage.getWidth() : 0, c.background);
            EXPECT_EQ (ui.getComponentAt (ui.volumeKnob.getBounds().getCentre()), &ui.volumeKnob);
            continue;
        }

        ASSERT_NE (ui.findLibraryPage, nullptr);
        auto& page = *ui.findLibraryPage;
        EXPECT_EQ (page.getReason(), *c.page);
        EXPECT_EQ (page.getParentComponent(), &ui);
        EXPECT_TRUE (page.isVisible());
        EXPECT_EQ (page.getBounds(), ui.getLocalBounds());
        // Nothing of the screen below can be reached: every control's centre is the page's.
        for (auto* control : std::initializer_list<juce::Component*> { &ui.volumeKnob, &ui.centreTabs, &ui.presetCombo,
                                                                       &ui.savePresetButton, &ui.bottomTabs })
        {
            auto* hit = ui.getComponentAt (control->getBounds().getCentre());
            EXPECT_TRUE (hit == &page || (hit != nullptr && page.isParentOf (hit))) << control->getName();
        }
        if (*c.page != Reason::contentFolderMissing)
        {
            const auto lines = page.getLines();
            EXPECT_TRUE (std::any_of (lines.begin(), lines.end(),
                                      [&] (const auto& l) { return l.text == tree.root.getFullPathName(); }))
                << "the page names the content folder it looked in";
        }

        // Painted, the screen shows the page: its dark ground where the knobs would be.
        const auto image = vardextest::paintToImage (ui);
        const auto centre = ui.volumeKnob.getBounds().getCentre();
        EXPECT_EQ (image.getPixelAt (centre.x, centre.y), juce::Colour (15, 15, 15));
    }
}
} // namespace MainUIContentTests

namespace MainUIContentTests
{
// A content folder located on the page uncovers the screen for good: a screen made again on the
// same instance does not ask for it again, and the sound-pack page lists the located packs and
// unzips into them. A located folder whose packs hold no skin leaves the page up, now saying
// that the skins are missing.
TEST (MainUIContent, ALocatedContentFolderUncoversTheScreenForGood)
{
    struct Case
    {
        const char* what;
        bool withSkin;
    };
    for (const auto& c : { Case { "packs with a skin", true }, Case { "packs without a skin", false } })
    {
        SCOPED_TRACE (c.what);
        ContentTree tree;
        if (c.withSkin)
            writeSkin (tree.expansions.getChildFile ("Factory/Skins/01 Light"), 11);

        VardexAudioProcessor processor;
        auto& state = processor.getPluginState();
        const KeptFile restore { FindLibraryComponent::dataLocationFile (state.getApplicationFolder()) };
        state.setProductName ("Vardex Missing Content");
        state.setPresetLocation (tree.root.getChildFile ("nowhere"), "vardexPreset");

        auto ui = std::make_unique<MainUI> (&state);
        ASSERT_NE (ui->findLibraryPage, nullptr);
        ASSERT_EQ (ui->findLibraryPage->getReason(), FindLibraryComponent::Reason::contentFolderMissing);
        EXPECT_EQ (ui->expansionsPage.getList().getContent().getNumTiles(), 0);
        ui->findLibraryPage->chooseFolder = [&] (std::function<void (const juce::File&)> done) { done (tree.root); };
        ui->findLibraryPage->buttonClicked (&ui->findLibraryPage->getButton());
        ASSERT_EQ (state.getDataFolder(), tree.root);

        EXPECT_EQ (ui->expansionsPage.getList().getContent().getNumTiles(), 2); // "Factory" and "Other"
        EXPECT_EQ (ui->expansionsPage.getList().getWorker().getExpansionsRoot(), tree.expansions);
        if (c.withSkin)
        {
            EXPECT_EQ (ui->findLibraryPage->getParentComponent(), nullptr);
        }
        else
        {
            EXPECT_EQ (ui->findLibraryPage->getParentComponent(), ui.get());
            EXPECT_EQ (ui->findLibraryPage->getReason(), FindLibraryComponent::Reason::skinsMissing);
        }

        ui = std::make_unique<MainUI> (&state);
        if (c.withSkin)
        {
            EXPECT_EQ (ui->findLibraryPage, nullptr) << "the located folder is asked for again";
        }
        else
        {
            ASSERT_NE (ui->findLibraryPage, nullptr);
            EXPECT_EQ (ui->findLibraryPage->getReason(), FindLibraryComponent::Reason::skinsMissing);
        }
    }
}
// The finder page never leads back to itself: where the content folder was there all along, a
// folder whose packs hold no skin (the one in use, or another) or that holds no packs would
// leave the editor just as bare, so it is refused with a message saying what it lacks and how
// to mend it; nothing is written or re-pointed and the patch stays. Once the Factory pack's
// skin is back, choosing the same folder uncovers the editor with the patch kept.
TEST (MainUIContent, AFolderThatWouldBringTheFinderPageBackIsRefusedSayingWhy)
{
    using Reason = FindLibraryComponent::Reason;
    ContentTree tree, elsewhere, withoutPacks;
    ASSERT_TRUE (withoutPacks.expansions.deleteRecursively() && withoutPacks.expansions.createDirectory());

    VardexAudioProcessor processor;
    auto& state = processor.getPluginState();
    const KeptFile restore { FindLibraryComponent::dataLocationFile (state.getApplicationFolder()) };
    const auto locationBefore = FindLibraryComponent::dataLocationFile (state.getApplicationFolder()).loadFileAsString();
    state.setDataFolder (tree.root);
    state.setPresetLocation (tree.expansions, "vardexPreset");
    state.getParameter (ParameterIDs::vol)->setValueNotifyingHost (0.3f);
    const auto patch = state.createXml()->toString();

    MainUI ui (&state);
    ui.setBounds (0, 0, MainUI::designWidth, MainUI::designHeight);
    ASSERT_NE (ui.findLibraryPage, nullptr);
    auto& page = *ui.findLibraryPage;
    ASSERT_EQ (page.getReason(), Reason::skinsMissing);
    juce::StringArray titles, messages;
    page.showAlert = [&] (const juce::String& title, const juce::String& message) { titles.add (title); messages.add (message); };
    const auto choose = [&page] (const juce::File& folder)
    {
        page.chooseFolder = [folder] (std::function<void (const juce::File&)> done) { done (folder); };
        vardextest::pressAndRelease (page.getButton());
    };

    struct Case { const char* what; juce::File folder; const char* lacks; };
    const Case cases[] = {
        { "the folder in use", tree.root, "the content folder in use, and its sound packs still hold no skin" },
        { "another folder without a skin", elsewhere.root, "Its sound packs hold no skin either" },
        { "a folder without sound packs", withoutPacks.root, "Its sound packs are missing too" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const int alertsBefore = messages.size();
        choose (c.folder);
        ASSERT_EQ (messages.size(), alertsBefore + 1);
        EXPECT_EQ (titles[alertsBefore], "Nothing would change");
        const auto path = c.folder.getFullPathName();
        for (const auto& said : { "\"" + path + "\" would change nothing", juce::String (c.lacks),
                                  "vardex-content install \"" + path + "\"" })
            EXPECT_TRUE (messages[alertsBefore].contains (said)) << said << " is not said in:\n" << messages[alertsBefore];
        EXPECT_EQ (state.getDataFolder(), tree.root);
        EXPECT_EQ (state.getPresetFolder(), tree.expansions);
        EXPECT_EQ (page.getParentComponent(), &ui);
        EXPECT_EQ (page.getReason(), Reason::skinsMissing);
        EXPECT_EQ (FindLibraryComponent::dataLocationFile (state.getApplicationFolder()).loadFileAsString(), locationBefore);
        EXPECT_EQ (state.createXml()->toString(), patch);
    }

    // The skins put back (as reinstalling the Factory pack does): the same folder is taken.
    writeSkin (tree.expansions.getChildFile ("Factory/Skins/01 Light"), 11);
    const int alertsBefore = messages.size();
    choose (tree.root);
    EXPECT_EQ (messages.size(), alertsBefore);
    EXPECT_EQ (page.getParentComponent(), nullptr);
    EXPECT_TRUE (ui.hasSkin());
    EXPECT_EQ (state.getParameter (ParameterIDs::vol)->getValue(), 0.3f) << "the patch was not kept";
}

// A folder located on the page for the skins that the default content folder lacks is found
// again by the next instance, whose editor is drawn at once: the page is not shown again in every
// new instance while the default folder stays as it is.
TEST (MainUIContent, AFolderLocatedForTheMissingSkinsIsTheContentFolderOfTheNextInstance)
{
    ContentTree withoutSkin, whole;
    writeSkin (whole.expansions.getChildFile ("Factory/Skins/01 Light"), 11);
    // The located folder's own settings name another skin: the editor draws it at once, as
    // an editor opened on that folder does.
    const auto secondSkin = whole.expansions.getChildFile ("Factory/Skins/Second");
    writeSkin (secondSkin, 12);
    ASSERT_TRUE (secondSkin.getChildFile ("HD").copyDirectoryTo (secondSkin.getChildFile ("SD")));
    ASSERT_TRUE (whole.root.getChildFile ("Settings.txt").replaceWithText ("<Settings SkinPath=\"Factory\\Skins\\Second\"/>"));

    // An application folder of its own, so that the location file written here is no other test's.
    struct OwnHome
    {
        juce::String previous = juce::SystemStats::getEnvironmentVariable ("HOME", {});
        juce::File home = vardextest::makeTemporaryFolder ("home");
        OwnHome() { setenv ("HOME", home.getFullPathName().toRawUTF8(), 1); }
        ~OwnHome() { setenv ("HOME", previous.toRawUTF8(), 1); }
    } ownHome;
    const auto defaultFolder = juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
                                   .getChildFile ("CalvetVST").getChildFile ("Vardex");
    ASSERT_TRUE (defaultFolder.getParentDirectory().createDirectory());
    ASSERT_TRUE (withoutSkin.root.moveFileTo (defaultFolder));

    {
        VardexAudioProcessor first;
        auto& state = first.getPluginState();
        ASSERT_EQ (state.getDataFolder(), defaultFolder);
        MainUI ui (&state);
        ui.setBounds (0, 0, MainUI::designWidth, MainUI::designHeight);
        ASSERT_NE (ui.findLibraryPage, nullptr);
        ASSERT_EQ (ui.findLibraryPage->getReason(), FindLibraryComponent::Reason::skinsMissing);
        ui.findLibraryPage->chooseFolder = [&] (std::function<void (const juce::File&)> done) { done (whole.root); };
        vardextest::pressAndRelease (ui.findLibraryPage->getButton());
        ASSERT_EQ (ui.findLibraryPage->getParentComponent(), nullptr);
        EXPECT_TRUE (ui.backgroundFile.isAChildOf (secondSkin)) << ui.backgroundFile.getFullPathName();
    }

    VardexAudioProcessor next;
    auto& state = next.getPluginState();
    EXPECT_EQ (state.getDataFolder(), whole.root);
    EXPECT_EQ (state.getPresetFolder(), whole.expansions);
    MainUI ui (&state);
    EXPECT_TRUE (ui.findLibraryPage == nullptr || ui.findLibraryPage->getParentComponent() == nullptr);
    EXPECT_TRUE (ui.hasSkin());
    EXPECT_TRUE (ui.backgroundFile.isAChildOf (secondSkin)) << ui.backgroundFile.getFullPathName();
}

// A preset row that does not load (a file that is no preset, or one that cannot be read to its
// end) leaves the sound, the name box and the list's highlighted row on the preset that plays.
TEST (MainUIContent, APresetRowThatDoesNotLoadLeavesTheRowThatPlaysHighlighted)
{
    ContentTree tree;
    const auto broken = tree.expansions.getChildFile ("Factory/Presets/BASS/Broken.vardexPreset");
    ASSERT_TRUE (broken.replaceWithText ("<PluginState"));
    Screen screen (tree);
    auto& ui = *screen.ui;
    auto& browser = *ui.presetBrowser;
    ui.setSize (1000, 600);
    ui.centreTabs.setCurrentTab (2);
    auto clickPreset = [&] (const juce::String& name)
    {
        auto* row = browser.getPresetColumn().getRowComponent (browser.getPresetNames().indexOf (name));
        ASSERT_NE (row, nullptr) << name;
        vardextest::pressAndRelease (*row);
        pumpMessages();
    };

    clickPreset ("Deep");
    ASSERT_EQ (screen.state().getPresetName(), "Deep");
    juce::MemoryBlock before;
    screen.processor.getStateInformation (before);

    clickPreset ("Broken");
    EXPECT_EQ (screen.state().getPresetName(), "Deep");
    EXPECT_EQ (ui.presetCombo.getText(), "Deep");
    EXPECT_EQ (browser.getPresetColumn().getSelectedRow(), browser.getPresetNames().indexOf ("Deep"));
    juce::MemoryBlock after;
    screen.processor.getStateInformation (after);
    EXPECT_TRUE (before == after) << "the sound changed";

    // The list steps on from the preset that plays, not from the row that did not load.
    clickPreset ("Round");
    EXPECT_EQ (screen.state().getPresetName(), "Round");
    EXPECT_EQ (browser.getPresetColumn().getSelectedRow(), browser.getPresetNames().indexOf ("Round"));
}
} // namespace MainUIContentTests
