// The step-sequencer editor: grid editing rules, a grid that has no cells yet, pattern files.
#include <gtest/gtest.h>
#include "support/GuiTestHelpers.h"
#include "core/VardexAudioProcessor.h"
#include "gui/synth/StepSequencerUI.h"
#include "support/TestEnvironment.h"

namespace
{
/** A grid of 32 x 49 cells of 20 x 10 pixels. */
struct Grid
{
    Grid()
    {
        display.setModel (&steps, nullptr, nullptr);
        display.setSize (640, 490);
    }
    void click (int step, int row, bool left = true) { display.pointerPressed (step * 20 + 5, row * 10 + 5, left, ! left); }
    void dragTo (int x, int y, bool left = true) { display.pointerDragged (x, y, left, ! left, 100); }
    int count() { const juce::ScopedLock l (steps.getLock()); return steps.getNumNotes(); }
    calvet::SequencerNote note (int i) { const juce::ScopedLock l (steps.getLock()); return *steps.getNote (i); }

    calvet::SequencerSteps steps;
    SequencerDisplay display;
};
} // namespace

TEST (SequencerDisplay, IgnoresTheMouseUntilItHasCells)
{
    for (auto size : { juce::Point<int> (0, 0), juce::Point<int> (31, 400), juce::Point<int> (400, 48) })
    {
        calvet::SequencerSteps steps;
        SequencerDisplay display;
        display.setModel (&steps, nullptr, nullptr);
        display.setSize (size.x, size.y);
        display.pointerPressed (10, 10, true, false);
        display.pointerDragged (30, 30, true, false, 20);
        display.pointerPressed (10, 10, false, true);
        EXPECT_EQ (steps.getNumNotes(), 0) << size.toString();
        juce::Image image (juce::Image::ARGB, 64, 64, true);
        juce::Graphics g (image);
        display.paintEntireComponent (g, false);
    }
}

TEST (SequencerDisplay, ClicksAddNotesAndDragsPaintOnlyEmptyCells)
{
    Grid g;
    g.click (3, 24);
    ASSERT_EQ (g.count(), 1);
    EXPECT_EQ (g.note (0).startStep, 3);
    EXPECT_EQ (g.note (0).row, 24);
    EXPECT_FLOAT_EQ (g.note (0).length, 1.0f);
    EXPECT_EQ (g.display.noteAt (3, 24), 0);
    EXPECT_EQ (g.display.noteAt (4, 24), -1);

    g.click (6, 10);                 // a second note in the way
    g.click (4, 10);                 // paint from here to the right
    for (int step : { 5, 6, 7, 8 })
        g.dragTo (step * 20 + 5, 105);
    EXPECT_EQ (g.count(), 6);        // 4, 5, 7, 8 added; 6 was there already
    EXPECT_EQ (g.display.noteAt (6, 10), 1);

    g.display.pointerDragged (5, 5, true, false, 2); // under 3 pixels from the press: nothing
    EXPECT_EQ (g.count(), 6);
}

TEST (SequencerDisplay, ResizesFromTheRightEdgeWithinLimitsAndReusesTheLength)
{
    Grid g;
    g.click (2, 5);                                   // note ends at x = 60
    g.display.pointerPressed (57, 55, true, false);   // within its last 8 pixels
    g.dragTo (97, 55);                                // +40 px = +2 steps
    g.display.pointerReleased();
    EXPECT_FLOAT_EQ (g.note (0).length, 3.0f);
    EXPECT_FLOAT_EQ (g.display.getNewNoteLength(), 3.0f);

    g.display.pointerPressed (97, 55, true, false);
    g.dragTo (0, 55);                                 // far left: never below 0.2
    g.display.pointerReleased();
    EXPECT_FLOAT_EQ (g.note (0).length, 0.2f);

    g.click (20, 30);                                 // the next note gets the resized length
    EXPECT_FLOAT_EQ (g.note (1).length, 0.2f);
}

TEST (SequencerDisplay, MovesNotesToEmptyCellsOnly)
{
    Grid g;
    g.click (1, 1);
    g.display.pointerPressed (37, 15, true, false);  // resize note 0 to 2 steps
    g.dragTo (57, 15);
    g.display.pointerReleased();
    g.click (10, 3);

    g.display.pointerPressed (25, 15, true, false);   // press on the note at step 1
    g.dragTo (105, 45);                                // to step 5, row 4
    EXPECT_EQ (g.display.noteAt (5, 4), 1);
    EXPECT_EQ (g.display.noteAt (1, 1), -1);
    EXPECT_FLOAT_EQ (g.note (1).length, 2.0f);          // the moved note keeps its length
    g.dragTo (205, 35);                                // onto the occupied cell (10, 3): nothing
    EXPECT_EQ (g.display.noteAt (5, 4), 1);
    EXPECT_EQ (g.count(), 2);

    g.display.pointerPressed (700, 600, true, false); // outside the grid: nothing to move
    g.dragTo (305, 45);
    EXPECT_EQ (g.count(), 2);
    EXPECT_EQ (g.display.noteAt (15, 4), -1);
}

TEST (SequencerDisplay, RightButtonDeletesUnderThePointer)
{
    Grid g;
    for (int step : { 0, 1, 2, 3 })
        g.click (step, 7);
    g.click (1, 7, false);
    EXPECT_EQ (g.count(), 3);
    g.dragTo (45, 75, false);
    g.dragTo (65, 75, false);
    EXPECT_EQ (g.count(), 1);
    EXPECT_EQ (g.display.noteAt (0, 7), 0);
}

TEST (StepSequencerUI, PatternMenuStepsThroughEveryPackButFAVORITES)
{
    VardexAudioProcessor processor;
    auto& state = processor.getPluginState();
    const auto expansions = state.getPresetFolder();
    ASSERT_NE (expansions, juce::File());
    for (auto [pack, files] : { std::pair<const char*, std::vector<const char*>> { "Alpha", { "A1.seq", "A2.seq" } },
                                { "FAVORITES", { "Hidden.seq" } }, { "Favorites", { "F1.seq" } }, { "Zeta", {} } })
    {
        const auto folder = expansions.getChildFile (pack).getChildFile ("Sequencer");
        folder.createDirectory();
        for (auto* name : files)
        {
            state.noteGrid.clearNotes();
            state.noteGrid.addNote (juce::String (name).length(), 24, 1.0f, false);
            ASSERT_TRUE (state.noteGrid.saveToFile (folder.getChildFile (name)));
        }
    }

    StepSequencerUI page;
    page.attach (&state);
    page.setSize (880, 600);

    auto menu = page.buildPresetMenu();
    juce::StringArray packs;
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        packs.add (it.getItem().text);
    EXPECT_FALSE (packs.contains ("FAVORITES"));
    EXPECT_TRUE (packs.contains ("Favorites"));
    EXPECT_FALSE (packs.contains ("Zeta"));

    juce::StringArray names;
    for (auto& f : page.getPresetFiles())
        names.add (f.getFileName());
    const auto others = names.joinIntoString (",");
    EXPECT_FALSE (names.contains ("Hidden.seq")) << others;

    const int a2 = names.indexOf ("A2.seq");
    ASSERT_GE (a2, 1);
    page.applyPresetChoice (a2 + 1);
    EXPECT_EQ (page.getLoadButton().getButtonText(), "A2");
    page.buttonClicked (&page.getPreviousButton());
    EXPECT_EQ (page.getLoadButton().getButtonText(), names[a2 - 1].upToLastOccurrenceOf (".", false, false));
    EXPECT_EQ (page.getCurrentPresetIndex(), a2 - 1);
    page.buttonClicked (&page.getNextButton());
    EXPECT_EQ (page.getCurrentPresetIndex(), a2);
    page.applyPresetChoice (0); // dismissed
    EXPECT_EQ (page.getCurrentPresetIndex(), a2);
}

// A pattern the user picks or saves names the grid's pattern after its file (so a saved state,
// a restore and a page opened later name it as the page does); a restored pattern is what the
// menu ticks and where "<" and ">" step from, not the pattern picked before the restore.
TEST (StepSequencerUI, ARestoredPatternIsTickedAndSteppedFrom)
{
    VardexAudioProcessor processor;
    auto& state = processor.getPluginState();
    const auto pack = state.getPresetFolder().getChildFile ("Restored Patterns");
    struct RemovePack { juce::File folder; ~RemovePack() { folder.deleteRecursively(); } } removePack { pack };
    ASSERT_TRUE (pack.getChildFile ("Sequencer").createDirectory());
    for (auto* name : { "P1", "P2", "P3", "P4" })
    {
        state.noteGrid.clearNotes();
        state.noteGrid.addNote (juce::String (name).getTrailingIntValue(), 24, 1.0f, false);
        ASSERT_TRUE (state.noteGrid.saveToFile (pack.getChildFile ("Sequencer").getChildFile (juce::String (name) + ".seq")));
    }

    StepSequencerUI page;
    page.attach (&state);
    page.setSize (880, 600);
    juce::StringArray names;
    for (auto& f : page.getPresetFiles())
        names.add (f.getFileNameWithoutExtension());
    const int p1 = names.indexOf ("P1");
    ASSERT_GE (p1, 0);
    ASSERT_EQ (names[p1 + 3], "P4");

    page.applyPresetChoice (p1 + 1);
    EXPECT_EQ (state.noteGrid.name, "P1"); // the file holds "---" as its name
    EXPECT_EQ (page.getLoadButton().getButtonText(), "P1");

    VardexAudioProcessor saved;
    saved.getPluginState().noteGrid.loadFromFile (pack.getChildFile ("Sequencer/P3.seq"));
    saved.getPluginState().noteGrid.name = "P3";
    juce::MemoryBlock blob;
    saved.getStateInformation (blob);
    processor.setStateInformation (blob.getData(), (int) blob.getSize());
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);

    EXPECT_EQ (page.getLoadButton().getButtonText(), "P3");
    EXPECT_EQ (page.getCurrentPresetIndex(), p1 + 2);
    juce::StringArray ticked;
    const auto menu = page.buildPresetMenu();
    for (juce::PopupMenu::MenuItemIterator it (menu, true); it.next();)
        if (it.getItem().isTicked && it.getItem().subMenu == nullptr)
            ticked.add (it.getItem().text);
    EXPECT_EQ (ticked, juce::StringArray ("P3"));

    vardextest::pressAndRelease (page.getNextButton());
    EXPECT_EQ (page.getLoadButton().getButtonText(), "P4");
    EXPECT_EQ (state.noteGrid.name, "P4");
    vardextest::pressAndRelease (page.getPreviousButton());
    EXPECT_EQ (page.getLoadButton().getButtonText(), "P3");

    // Saved under a new name, the pattern is that file from then on.
    const auto copy = pack.getChildFile ("Sequencer/P3 Copy.seq");
    ASSERT_TRUE (page.savePatternTo (copy));
    EXPECT_EQ (state.noteGrid.name, "P3 Copy");
    EXPECT_EQ (page.getPresetFiles()[page.getCurrentPresetIndex()], copy);
}

// "Save" in a pack that has no "Sequencer" folder (Factory, as installed) makes the folder
// first and asks for the file inside it, so the pattern is saved where the menu lists it (not
// as a file named "Sequencer" in the pack, which would also keep the folder from being made).
TEST (StepSequencerUI, SaveInAPackWithoutASequencerFolderMakesTheFolderFirst)
{
    ASSERT_NE (vardextest::installFactoryContent(), juce::File());
    VardexAudioProcessor processor;
    auto& state = processor.getPluginState();
    const auto folder = state.getPresetFolder().getChildFile ("Factory/Sequencer");
    ASSERT_TRUE (state.getPresetFolder().getChildFile ("Factory").isDirectory());
    ASSERT_FALSE (folder.exists());

    StepSequencerUI page;
    page.attach (&state);
    page.setSize (880, 600);
    juce::File askedIn;
    page.chooseSaveFile = [&] (const juce::File& start, std::function<void (const juce::File&)> onChosen)
    {
        askedIn = start;
        onChosen (start.getChildFile ("My Groove")); // the name stays as typed
    };
    vardextest::pressAndRelease (page.getSaveButton());

    EXPECT_EQ (askedIn.getFullPathName(), folder.getFullPathName());
    EXPECT_TRUE (folder.isDirectory());
    const auto saved = folder.getChildFile ("My Groove");
    EXPECT_TRUE (saved.existsAsFile());
    EXPECT_TRUE (page.getPresetFiles().contains (saved));
    EXPECT_EQ (page.getLoadButton().getButtonText(), "My Groove");
}

// "Save" where the pack's "Sequencer" folder cannot be made says why, naming the folder, and
// asks for no file: a chooser given that path would open at what stands there and offer to
// overwrite it, and a pattern saved anywhere else would not be in the pattern menu.
TEST (StepSequencerUI, SaveWhereTheSequencerFolderCannotBeMadeSaysWhyAndAsksForNoFile)
{
    ASSERT_NE (vardextest::installFactoryContent(), juce::File());
    VardexAudioProcessor processor;
    auto& state = processor.getPluginState();

    struct Case { const char* pack; std::function<void (const juce::File&)> block; };
    const Case cases[] = {
        { "Blocked By A File", [] (const juce::File& at) { ASSERT_TRUE (at.replaceWithText ("left by an old save")); } },
        { "Blocked By A Broken Link", [] (const juce::File& at)
          { ASSERT_TRUE (at.getSiblingFile ("gone").createSymbolicLink (at, true)); } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.pack);
        const auto pack = state.getPresetFolder().getChildFile (c.pack);
        ASSERT_TRUE (pack.createDirectory());
        const auto folder = pack.getChildFile ("Sequencer");
        c.block (folder);
        state.setStringParameter ("exp", c.pack);

        StepSequencerUI page;
        page.attach (&state);
        page.setSize (880, 600);
        const auto nameBefore = state.noteGrid.name;
        int asked = 0;
        page.chooseSaveFile = [&] (const juce::File&, std::function<void (const juce::File&)>) { ++asked; };
        juce::StringArray alerts;
        page.showAlert = [&] (const juce::String& title, const juce::String& message) { alerts.add (title + ": " + message); };

        vardextest::pressAndRelease (page.getSaveButton());

        EXPECT_EQ (asked, 0);
        ASSERT_EQ (alerts.size(), 1);
        EXPECT_TRUE (alerts[0].contains ("\"" + folder.getFullPathName() + "\"")) << alerts[0];
        EXPECT_TRUE (alerts[0].contains ("could not be made")) << alerts[0];
        EXPECT_TRUE (alerts[0].contains ("a file named \"Sequencer\" stands in its place")) << alerts[0];
        EXPECT_FALSE (folder.isDirectory());
        EXPECT_EQ (state.noteGrid.name, nameBefore);
        if (folder.existsAsFile())
        {
            EXPECT_EQ (folder.loadFileAsString(), "left by an old save");
        }
        pack.deleteRecursively();
    }
}
