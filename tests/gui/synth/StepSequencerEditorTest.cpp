// The step-sequencer editor: grid editing rules, a grid that has no cells yet, pattern files.
#include <gtest/gtest.h>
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
