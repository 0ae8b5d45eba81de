#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace calvet
{

/** The framework's scrolling list: shows the rows of a juce::ListBoxModel (not owned),
    keeps a set of selected rows, selects with the mouse and the keys, scrolls the
    selection into view, shows per-row tooltips, tracks the row under the mouse for
    hover highlighting (getHoveredRow) and offers a right-click hook per row.

    A press on a row that is not selected selects it and tells the model at once; on a
    selected row the click comes on release; a right press only calls rowRightClicked.
    Without a model the list has no rows and ignores input. */
class QuixListBox : public juce::Component,
                    public juce::SettableTooltipClient
{
public:
    explicit QuixListBox (const juce::String& componentName = {}, juce::ListBoxModel* model = nullptr);
    ~QuixListBox() override;

    void setModel (juce::ListBoxModel*);
    juce::ListBoxModel* getModel() const noexcept { return model; }

    /** Re-reads the row count, drops selected rows past the end (telling the model) and
        refreshes the rows. */
    void updateContent();

    void setMultipleSelectionEnabled (bool) noexcept;
    /** A click toggles a row as if Ctrl were held. */
    void setClickingTogglesRowSelection (bool) noexcept;
    /** true (default): an unselected row is selected on press; false: on release. */
    void setRowSelectedOnMouseDown (bool) noexcept;

    /** Also sets the scroll steps: 20 pixels across, one row down. */
    void setRowHeight (int newHeight);
    int getRowHeight() const noexcept { return rowHeight; }
    void setMinimumContentWidth (int);
    void setOutlineThickness (int);

    //==============================================================================
    /** Selects row from code (scrolling it into view, others deselected). */
    void selectRow (int row, bool dontScroll = false, bool deselectOthersFirst = true);
    void selectRowInternal (int row, bool dontScroll, bool deselectOthersFirst, bool isMouseClick);
    void selectRangeOfRows (int firstRow, int lastRow);
    virtual void selectRowsBasedOnModifierKeys (int row, juce::ModifierKeys mods, bool isMouseUpEvent);
    void flipRowSelection (int row);
    void deselectAllRows();

    bool isRowSelected (int row) const;
    /** The index-th selected row in order (default: the first), -1 when none. */
    int getSelectedRow (int index = 0) const;
    int getNumSelectedRows() const;
    int getLastRowSelected() const noexcept;
    int getHoveredRow() const noexcept { return hoveredRow; }
    int getNumRows() const noexcept { return totalItems; }

    /** The row at a position of the list box, -1 outside the rows. */
    int getRowContainingPosition (int x, int y) const;
    /** The row component showing row, null when it is not on screen. */
    juce::Component* getRowComponent (int row) const;
    juce::Viewport* getViewport() const noexcept;

    void repaintRow (int row);

    /** An image of the given on-screen rows at opacity 0.6 and its position (x, y):
        the image of a row drag. */
    virtual juce::Image createSnapshotOfRows (const juce::SparseSet<int>& rows, int& x, int& y);
    /** Called when a row is pressed with the right mouse button. */
    virtual void rowRightClicked (int row);

    //==============================================================================
    void paint (juce::Graphics&) override;
    void resized() override;
    void visibilityChanged() override;
    bool keyPressed (const juce::KeyPress&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void colourChanged() override;

    class RowComponent;
    class ListViewport;

private:
    friend class RowComponent;
    friend class ListViewport;

    void selectAllRows();
    void refreshRows();

    int hoveredRow = -1;
    juce::ListBoxModel* model = nullptr;
    std::unique_ptr<ListViewport> viewport;
    int totalItems = 0;
    int rowHeight = 22;
    int minimumRowWidth = 0;
    int outlineThickness = 0;
    int lastRowSelected = -1;
    bool multipleSelection = false;
    bool alwaysFlipSelection = false;
    bool hasDoneInitialUpdate = false;
    bool selectOnMouseDown = true;
    juce::SparseSet<int> selected;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QuixListBox)
};

//==============================================================================
/** One visible row: paints through the model and turns mouse events into selection. */
class QuixListBox::RowComponent : public juce::Component,
                                  public juce::TooltipClient
{
public:
    explicit RowComponent (QuixListBox&);

    void update (int newRow, bool nowSelected);
    int getRow() const noexcept { return row; }
    bool isRowSelected() const noexcept { return selected; }

    void paint (juce::Graphics&) override;
    void resized() override;
    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    juce::String getTooltip() override;

private:
    QuixListBox& owner;
    std::unique_ptr<juce::Component> customComponent;
    int row = -1;
    bool selected = false, isDragging = false, selectRowOnMouseUp = false;

    JUCE_DECLARE_NON_COPYABLE (RowComponent)
};

//==============================================================================
/** The viewport that owns and places the row components, reusing them while scrolling. */
class QuixListBox::ListViewport : public juce::Viewport
{
public:
    explicit ListViewport (QuixListBox&);

    void updateVisibleArea (bool makeSureItUpdatesContent);
    void updateContents();
    void scrollToEnsureRowIsOnscreen (int row, bool isMouseClick);
    RowComponent* getRowComponentFor (int row) const;

    int firstIndex = 0, firstWholeIndex = 0, lastWholeIndex = 0;

    void paint (juce::Graphics&) override;
    bool keyPressed (const juce::KeyPress&) override;
    void visibleAreaChanged (const juce::Rectangle<int>&) override;

private:
    QuixListBox& owner;
    juce::OwnedArray<RowComponent> rows;
    bool hasUpdated = false;

    JUCE_DECLARE_NON_COPYABLE (ListViewport)
};

} // namespace calvet
