/*
 * Drives a QuixListBox directly through its key, mouse and content calls, then checks the
 * selection, the scroll position, the hovered row and the callbacks its model receives. Most tests
 * share a fixture that ties the list to a recording model, so one input can be checked both in the
 * list's state and in the log. The log keeps growing during a test, so it is cleared before a step
 * whose callbacks are compared as a whole. A changed row count takes effect through
 * updateContent(), which the tests call after writing to the model.
 */
#include <gtest/gtest.h>
#include "gui/frame/QuixListBox.h"
#include "support/GuiTestHelpers.h"

namespace QuixListBoxTests
{

using calvet::QuixListBox;

namespace
{
/** A model of n rows that records what the list box tells it. */
struct RecordingModel : juce::ListBoxModel
{
    explicit RecordingModel (int rows) : numRows (rows) {}

    int getNumRows() override { return numRows; }
    void paintListBoxItem (int, juce::Graphics&, int, int, bool) override {}
    void listBoxItemClicked (int row, const juce::MouseEvent&) override { log.add ("clicked " + juce::String (row)); }
    void selectedRowsChanged (int last) override { log.add ("selection " + juce::String (last)); }
    void returnKeyPressed (int row) override { log.add ("return " + juce::String (row)); }
    void deleteKeyPressed (int row) override { log.add ("delete " + juce::String (row)); }

    // An empty log gives an empty string, so a check for an expected entry simply fails when
    // nothing was reported.
    juce::String last() const { return log.isEmpty() ? juce::String() : log[log.size() - 1]; }

    // Open to change, so that a test can shrink or grow the model under a live list.
    int numRows;
    juce::StringArray log;
};

// Records the right-click hook apart from the model's log, so a test can tell that a right press
// reached the hook and not the model.
struct RightClickList : QuixListBox
{
    using QuixListBox::QuixListBox;
    void rowRightClicked (int row) override { rightClicked.add (row); }
    juce::Array<int> rightClicked;
};

/** A list of rows x 22 px showing 10 rows. */
struct ListFixture
{
    explicit ListFixture (int rows, bool multiple = false) : model (rows), list ("list", &model)
    {
        list.setMultipleSelectionEnabled (multiple);
        // The fixture sets no row height and relies on the default of 22: 220 / 22 gives the ten
        // visible rows.
        list.setBounds (0, 0, 200, 220);
        list.setVisible (true);
    }

    // Calls the handler directly, so no window or keyboard focus is needed. The result tells
    // whether the list consumed the key.
    bool press (int key, juce::ModifierKeys mods = {}) { return list.keyPressed (juce::KeyPress (key, mods, 0)); }

    // Takes rows that are on screen. The mouse tests use ten-row lists, which fit the 220 px
    // exactly, so rows 0 to 9 can be asked for without scrolling.
    juce::Component& row (int r)
    {
        auto* c = list.getRowComponent (r);
        EXPECT_NE (c, nullptr) << "row " << r << " is not on screen";
        return *c;
    }

    // Declared before the list, which is given its address: members are destroyed in reverse
    // order, so the model outlives the list.
    RecordingModel model;
    RightClickList list;
};
} // namespace

TEST (QuixListBox, KeysMoveTheSelection)
{
    ListFixture f (100);
    EXPECT_EQ (f.list.getSelectedRow(), -1);

    struct Step { int key; int expectedRow; };
    // The steps run on one list, so each expected row depends on the one before: End gives 99,
    // Page Up 99 - 10 = 89, Home 0 and Page Down 0 + 10 = 10. Reordering them changes the expected
    // values.
    const Step steps[] = {
        { juce::KeyPress::downKey, 1 },       // with nothing selected, Down selects row 1
        { juce::KeyPress::upKey, 0 },
        { juce::KeyPress::upKey, 0 },          // stays at the top
        { juce::KeyPress::endKey, 99 },
        { juce::KeyPress::downKey, 99 },       // stays at the end
        { juce::KeyPress::pageUpKey, 89 },     // a page is viewport height / row height = 10
        { juce::KeyPress::homeKey, 0 },
        { juce::KeyPress::pageDownKey, 10 },
    };
    for (const auto& s : steps)
    {
        EXPECT_TRUE (f.press (s.key));
        EXPECT_EQ (f.list.getSelectedRow(), s.expectedRow) << "key " << s.key;
        EXPECT_EQ (f.list.getNumSelectedRows(), 1);
    }

    // An arrow key is consumed even when there is no row to move to, while a key the list has no
    // use for is left to others.
    ListFixture empty (0);
    EXPECT_TRUE (empty.press (juce::KeyPress::upKey));
    EXPECT_EQ (empty.list.getSelectedRow(), -1);
    EXPECT_FALSE (empty.press ('x'));
}

TEST (QuixListBox, PageDownScrollsTheRowIntoView)
{
    ListFixture f (100);
    f.list.selectRow (5);
    EXPECT_EQ (f.list.getViewport()->getViewPositionY(), 0);
    f.press (juce::KeyPress::pageDownKey);
    EXPECT_EQ (f.list.getSelectedRow(), 15);
    const int top = f.list.getViewport()->getViewPositionY();
    // Row 15 covers y 330 to 352, so it is wholly visible for any top from 132 (352 - 220) to 330.
    // The exact position within that range is left open.
    EXPECT_LE (top, 15 * 22);
    EXPECT_GE (top + 220, 16 * 22);

    // Up past the first visible row scrolls it to the top.
    f.list.selectRow (3);
    // Row 3 starts at y 66, above the smallest top accepted before (132), so the view has to move
    // up to show it.
    EXPECT_EQ (f.list.getViewport()->getViewPositionY(), 3 * 22);
}

TEST (QuixListBox, ReturnAndDeleteGoToTheModelForTheSelectedRow)
{
    ListFixture f (5);
    EXPECT_FALSE (f.press (juce::KeyPress::returnKey)) << "nothing selected: not consumed";
    f.list.selectRow (2);
    EXPECT_TRUE (f.press (juce::KeyPress::returnKey));
    // Only the newest entry is compared, so whatever selectRow() logged does not matter here.
    EXPECT_EQ (f.model.last(), "return 2");
    EXPECT_TRUE (f.press (juce::KeyPress::deleteKey));
    EXPECT_EQ (f.model.last(), "delete 2");
    EXPECT_TRUE (f.press (juce::KeyPress::backspaceKey));
    EXPECT_EQ (f.model.last(), "delete 2");
}

TEST (QuixListBox, ShiftExtendsAndCtrlASelectsAllInMultipleSelection)
{
    ListFixture f (20, true);
    f.list.selectRow (4);
    f.press (juce::KeyPress::downKey, juce::ModifierKeys::shiftModifier);
    f.press (juce::KeyPress::downKey, juce::ModifierKeys::shiftModifier);
    // Row 4 stays as the anchor while the other end moves to 5 and then 6, which makes three rows.
    // The last selected row is that moving end.
    EXPECT_EQ (f.list.getNumSelectedRows(), 3);
    EXPECT_TRUE (f.list.isRowSelected (4) && f.list.isRowSelected (6));
    EXPECT_EQ (f.list.getLastRowSelected(), 6);

    // JUCE's command modifier is Ctrl on Windows and Linux and Cmd on macOS. Rows scrolled out of
    // view are selected too.
    EXPECT_TRUE (f.press ('a', juce::ModifierKeys::commandModifier));
    EXPECT_EQ (f.list.getNumSelectedRows(), 20);

    ListFixture single (20);
    single.list.selectRow (4);
    EXPECT_FALSE (single.press ('a', juce::ModifierKeys::commandModifier));
    single.press (juce::KeyPress::downKey, juce::ModifierKeys::shiftModifier);
    EXPECT_EQ (single.list.getNumSelectedRows(), 1) << "no extending without multiple selection";
    EXPECT_EQ (single.list.getSelectedRow(), 5);
}

TEST (QuixListBox, PressingRows)
{
    ListFixture f (10);

    // An unselected row: selected on the press, clicked at once.
    f.row (3).mouseDown (vardextest::mouseAt (f.row (3), 5, 5));
    EXPECT_EQ (f.list.getSelectedRow(), 3);
    // The joined log checks order as well as number: the selection is reported first, so a model
    // handling the click already knows the new row.
    EXPECT_EQ (f.model.log.joinIntoString (","), "selection 3,clicked 3");
    f.row (3).mouseUp (vardextest::mouseAt (f.row (3), 5, 5));
    EXPECT_EQ (f.model.log.size(), 2) << "no second click on release";

    // The selected row of a single-selection list: unchanged, clicked on release.
    f.model.log.clear();
    f.row (3).mouseDown (vardextest::mouseAt (f.row (3), 5, 5));
    EXPECT_TRUE (f.model.log.isEmpty());
    f.row (3).mouseUp (vardextest::mouseAt (f.row (3), 5, 5));
    EXPECT_EQ (f.model.log.joinIntoString (","), "clicked 3");

    // A right press only calls the hook.
    f.model.log.clear();
    f.row (6).mouseDown (vardextest::rightMouseAt (f.row (6), 5, 5));
    f.row (6).mouseUp (vardextest::rightMouseAt (f.row (6), 5, 5));
    EXPECT_EQ (f.list.rightClicked, juce::Array<int> ({ 6 }));
    // Row 3 is still selected from the steps above, although the right press landed on row 6.
    EXPECT_EQ (f.list.getSelectedRow(), 3);
    EXPECT_TRUE (f.model.log.isEmpty());

    // A disabled list ignores presses.
    f.list.setEnabled (false);
    f.row (7).mouseDown (vardextest::mouseAt (f.row (7), 5, 5));
    EXPECT_EQ (f.list.getSelectedRow(), 3);
}

TEST (QuixListBox, HoverFollowsTheMouse)
{
    ListFixture f (10);
    EXPECT_EQ (f.list.getHoveredRow(), -1);
    f.row (2).mouseEnter (vardextest::mouseAt (f.row (2), 5, 5));
    EXPECT_EQ (f.list.getHoveredRow(), 2);
    // Moving to the next row: the old row's exit comes first.
    f.row (2).mouseExit (vardextest::mouseAt (f.row (2), 5, 25));
    // Rows are 22 px high, so y 25 in row 2 and y 3 in row 3 are the same pointer position.
    f.row (3).mouseEnter (vardextest::mouseAt (f.row (3), 5, 3));
    EXPECT_EQ (f.list.getHoveredRow(), 3);
    // y 50 lies below the row and no enter follows, so no row is hovered any more.
    f.row (3).mouseExit (vardextest::mouseAt (f.row (3), 5, 50));
    EXPECT_EQ (f.list.getHoveredRow(), -1);
}

TEST (QuixListBox, ShrinkingModelDropsSelectedRowsPastTheEnd)
{
    ListFixture f (10, true);
    f.list.selectRow (2);
    // Both ends are included: rows 2 to 8 are seven rows.
    f.list.selectRangeOfRows (2, 8);
    EXPECT_EQ (f.list.getNumSelectedRows(), 7);

    f.model.numRows = 5;
    f.model.log.clear();
    f.list.updateContent();
    // Of rows 2 to 8 only 2, 3 and 4 exist in a five-row model.
    EXPECT_EQ (f.list.getNumSelectedRows(), 3);
    EXPECT_EQ (f.model.last(), "selection 2");

    f.model.numRows = 1;
    f.list.updateContent();
    // With one row left, row 2 is gone as well; the empty selection is reported to the model as
    // -1.
    EXPECT_EQ (f.list.getSelectedRow(), -1);
    EXPECT_EQ (f.model.last(), "selection -1");

    // A row outside the list clears the selection when asked to.
    f.model.numRows = 10;
    f.list.updateContent();
    f.list.selectRow (4);
    f.list.selectRow (42);
    EXPECT_EQ (f.list.getSelectedRow(), -1);
}

TEST (QuixListBox, WithoutAModelNothingHappens)
{
    QuixListBox list ("empty");
    list.setBounds (0, 0, 100, 100);
    EXPECT_EQ (list.getNumRows(), 0);
    list.selectRow (0);
    EXPECT_EQ (list.getSelectedRow(), -1);
    list.keyPressed (juce::KeyPress (juce::KeyPress::downKey));
    EXPECT_EQ (list.getSelectedRow(), -1);
    EXPECT_EQ (list.getRowHeight(), 22);
    list.setRowHeight (30);
    // The scroll bar's step follows the row height, so one step moves by one row.
    EXPECT_EQ (list.getViewport()->getVerticalScrollBar().getSingleStepSize(), 30.0);
}

} // namespace QuixListBoxTests
