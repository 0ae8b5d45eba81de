/*
 * Shows a model's rows in a scrolling list, using a small pool of row components that are rebound
 * to other rows as the view moves. The list box owns the selection, the row height and a cached
 * row count; the viewport places the pool, and each row component passes painting and clicks on to
 * the model. Scrolling or resizing the content leads through visibleAreaChanged to updateContents,
 * which rebinds the pool. Mouse and keyboard input changes the selection, refreshes the rows and
 * then tells the model. The row count is cached, so updateContent must be called after the model
 * gains or loses rows.
 */
#include "gui/frame/QuixListBox.h"
#include "gui/frame/CalvetDefaultLookAndFeel.h"

namespace calvet
{

//==============================================================================
QuixListBox::RowComponent::RowComponent (QuixListBox& o) : owner (o) {}

void QuixListBox::RowComponent::update (int newRow, bool nowSelected)
{
    if (row != newRow || selected != nowSelected)
    {
        repaint();
        row = newRow;
        selected = nowSelected;
    }

    if (auto* m = owner.model)
    {
        setMouseCursor (m->getMouseCursorForRow (row));
        // Ownership of the old custom component passes to the model, which returns the one to use:
        // the same, a new one or null. It is released before the reset, so the same pointer can
        // come back without being deleted.
        customComponent.reset (m->refreshComponentForRow (newRow, nowSelected, customComponent.release()));
        if (customComponent != nullptr)
        {
            addAndMakeVisible (customComponent.get());
            customComponent->setBounds (getLocalBounds());
        }
    }
}

void QuixListBox::RowComponent::paint (juce::Graphics& g)
{
    // The pool can reach past the last row, so the model may be asked to paint a row number beyond
    // its count.
    if (auto* m = owner.model)
        m->paintListBoxItem (row, g, getWidth(), getHeight(), selected);
}

void QuixListBox::RowComponent::resized()
{
    if (customComponent != nullptr)
        customComponent->setBounds (getLocalBounds());
}

void QuixListBox::RowComponent::mouseEnter (const juce::MouseEvent&)
{
    owner.hoveredRow = row;
    repaint();
}

void QuixListBox::RowComponent::mouseExit (const juce::MouseEvent&)
{
    owner.hoveredRow = -1;
    repaint();
}

void QuixListBox::RowComponent::mouseDown (const juce::MouseEvent& e)
{
    isDragging = false;
    selectRowOnMouseUp = false;

    if (! CalvetDefaultLookAndFeel::isShowingEnabled (*this))
        return;

    if (e.mods.isLeftButtonDown())
    {
        // An unselected row is selected on the press when that mode is on. Otherwise the choice
        // waits for mouseUp: with rows 2 to 4 selected, pressing 3 keeps all three so they can be
        // dragged, and releasing without a drag leaves just row 3.
        if (owner.selectOnMouseDown && ! selected)
        {
            owner.selectRowsBasedOnModifierKeys (row, e.mods, false);
            if (auto* m = owner.model)
                m->listBoxItemClicked (row, e);
        }
        else
        {
            selectRowOnMouseUp = true;
        }
    }
    else if (e.mods.isRightButtonDown())
    {
        owner.rowRightClicked (row);
    }
}

void QuixListBox::RowComponent::mouseUp (const juce::MouseEvent& e)
{
    if (! CalvetDefaultLookAndFeel::isShowingEnabled (*this))
        return;

    if (selectRowOnMouseUp && ! isDragging)
    {
        selectRowOnMouseUp = false;
        owner.selectRowsBasedOnModifierKeys (row, e.mods, true);
        if (auto* m = owner.model)
            m->listBoxItemClicked (row, e);
    }
}

void QuixListBox::RowComponent::mouseDoubleClick (const juce::MouseEvent& e)
{
    if (! CalvetDefaultLookAndFeel::isShowingEnabled (*this))
        return;
    if (auto* m = owner.model)
        m->listBoxItemDoubleClicked (row, e);
}

void QuixListBox::RowComponent::mouseDrag (const juce::MouseEvent& e)
{
    auto* m = owner.model;
    if (m == nullptr || isDragging || ! e.mouseWasDraggedSinceMouseDown()
        || ! CalvetDefaultLookAndFeel::isShowingEnabled (*this))
        return;

    juce::SparseSet<int> rowsToDrag;
    // An unselected row whose selection was left for mouseUp is dragged alone; otherwise the
    // list's whole selection goes along.
    if (owner.selectOnMouseDown || selected)
        rowsToDrag = owner.selected;
    else
        rowsToDrag.addRange ({ row, row + 1 });

    const auto description = m->getDragSourceDescription (rowsToDrag);
    if (description.isVoid() || (description.isString() && description.toString().isEmpty()))
        return;

    // Set before the drag starts so that mouseUp does not treat the release as a click.
    isDragging = true;

    if (auto* container = juce::DragAndDropContainer::findParentDragContainerFor (this))
    {
        int x = 0, y = 0;
        const auto image = owner.createSnapshotOfRows (rowsToDrag, x, y);
        // createSnapshotOfRows has filled x and y with the image's corner in the list. With the
        // corner at (0, 40) and the mouse at (30, 50) the offset is (-30, -10), which keeps the
        // image where the rows were.
        auto offset = juce::Point<int> (x, y) - e.getEventRelativeTo (&owner).position.toInt();
        container->startDragging (description, &owner, juce::ScaledImage (image), true, &offset, &e.source);
    }
}

juce::String QuixListBox::RowComponent::getTooltip()
{
    if (auto* m = owner.model)
        return m->getTooltipForRow (row);
    return {};
}

//==============================================================================
QuixListBox::ListViewport::ListViewport (QuixListBox& o) : owner (o)
{
    setWantsKeyboardFocus (false);
    auto* content = new juce::Component();
    content->setWantsKeyboardFocus (false);
    setViewedComponent (content, true);
}

QuixListBox::RowComponent* QuixListBox::ListViewport::getRowComponentFor (int row) const
{
    // The pool covers consecutive rows from firstIndex: with firstIndex 10 and 7 components, rows
    // 10 to 16 are found and others give null.
    const int index = row - firstIndex;
    return juce::isPositiveAndBelow (index, rows.size()) ? rows.getUnchecked (index) : nullptr;
}

void QuixListBox::ListViewport::updateVisibleArea (bool makeSureItUpdatesContent)
{
    hasUpdated = false;

    auto& content = *getViewedComponent();
    const int visibleHeight = getMaximumVisibleHeight();
    const int newW = juce::jmax (owner.minimumRowWidth, getMaximumVisibleWidth());
    const int newH = owner.totalItems * owner.rowHeight;
    int newY = content.getY();

    // Keeps a shortened list from ending above the bottom of the view. With a view of 200, content
    // of 300 and newY at -150, the content would end at 150, so newY becomes -100.
    if (newY + newH < visibleHeight && newH > visibleHeight)
        newY = visibleHeight - newH;

    content.setBounds (content.getX(), newY, newW, newH);

    // setBounds can already have run updateContents through visibleAreaChanged, which sets
    // hasUpdated. The rows are refreshed here when that did not happen, for instance when the
    // bounds stayed the same.
    if (makeSureItUpdatesContent && ! hasUpdated)
        updateContents();
}

void QuixListBox::ListViewport::updateContents()
{
    hasUpdated = true;
    const int rowH = owner.rowHeight;
    if (rowH <= 0)
        return;

    auto& content = *getViewedComponent();
    const int y = getViewPositionY();
    const int w = content.getWidth();
    const int visibleHeight = getMaximumVisibleHeight();
    // Two more than the whole rows that fit, for the rows cut off at the top and bottom: a view of
    // 200 with rows of 22 needs 2 + 9 = 11.
    const int numNeeded = 2 + visibleHeight / rowH;

    rows.removeRange (numNeeded, rows.size());
    while (numNeeded > rows.size())
        content.addAndMakeVisible (rows.add (new RowComponent (owner)));

    // With y = 30, rows of 20 and a view of 100, firstIndex is 1 (partly hidden), firstWholeIndex
    // is 2 and lastWholeIndex is 6. Row 6 spans 120 to 140 while the view ends at 130, so this
    // last index can be a row that is cut off.
    firstIndex = y / rowH;
    firstWholeIndex = (y + rowH - 1) / rowH;
    lastWholeIndex = (y + visibleHeight - 1) / rowH;

    for (int i = 0; i < numNeeded; ++i)
    {
        const int row = firstIndex + i;
        if (auto* rowComponent = rows[i])
        {
            rowComponent->setBounds (0, row * rowH, w, rowH);
            rowComponent->update (row, owner.isRowSelected (row));
        }
    }
}

void QuixListBox::ListViewport::scrollToEnsureRowIsOnscreen (int row, bool isMouseClick)
{
    const int rowH = owner.rowHeight;
    if (row < firstWholeIndex)
    {
        setViewPosition (getViewPositionX(), row * rowH);
    }
    else if (row >= lastWholeIndex)
    {
        const int screenful = lastWholeIndex - firstWholeIndex + 1;
        // A jump of a screenful or more, not made by mouse, puts the row at the top. With 50 rows
        // of 20, a view of 100 at the top and row 0 selected last, row 10 scrolls to 200. Shorter
        // steps and clicks align the row with the bottom instead: row 7 gives 160 - 100 = 60.
        if (row >= owner.lastRowSelected + screenful && screenful < owner.totalItems - 1 && ! isMouseClick)
            setViewPosition (getViewPositionX(),
                             juce::jlimit (0, juce::jmax (0, owner.totalItems - screenful), row) * rowH);
        else
            setViewPosition (getViewPositionX(), juce::jmax (0, (row + 1) * rowH - getMaximumVisibleHeight()));
    }

    updateContents();
}

void QuixListBox::ListViewport::paint (juce::Graphics& g)
{
    if (isOpaque())
        g.fillAll (owner.findColour (juce::ListBox::backgroundColourId));
}

bool QuixListBox::ListViewport::keyPressed (const juce::KeyPress& key)
{
    // Navigation keys belong to the list box, not to the viewport's own scrolling.
    if (juce::Viewport::respondsToKey (key))
    {
        // Shift is let through to the list for extending a range, which needs multiple selection.
        const int allowed = owner.multipleSelection ? juce::ModifierKeys::shiftModifier : 0;
        if ((key.getModifiers().getRawFlags() & ~allowed) == 0)
            return false;
    }
    return juce::Viewport::keyPressed (key);
}

void QuixListBox::ListViewport::visibleAreaChanged (const juce::Rectangle<int>&)
{
    updateVisibleArea (true);
    if (auto* m = owner.model)
        m->listWasScrolled();
}

//==============================================================================
QuixListBox::QuixListBox (const juce::String& name, juce::ListBoxModel* m)
    : juce::Component (name)
{
    viewport = std::make_unique<ListViewport> (*this);
    addAndMakeVisible (viewport.get());
    setWantsKeyboardFocus (true);
    colourChanged();
    setModel (m);
}

QuixListBox::~QuixListBox()
{
    // Destroys the row components, which refer back to this list, while its other members still
    // exist.
    viewport.reset();
}

void QuixListBox::setModel (juce::ListBoxModel* newModel)
{
    if (model != newModel)
    {
        model = newModel;
        repaint();
        updateContent();
    }
}

void QuixListBox::updateContent()
{
    hasDoneInitialUpdate = true;
    totalItems = model != nullptr ? juce::jmax (0, model->getNumRows()) : 0;

    bool selectionChanged = false;
    // Rows are held in ascending order, so checking the last one is enough. With rows 2 and 7
    // selected and 5 rows left, 7 is dropped and lastRowSelected becomes 2, or -1 if nothing
    // remains.
    if (selected.size() > 0 && selected[selected.size() - 1] >= totalItems)
    {
        selected.removeRange ({ totalItems, std::numeric_limits<int>::max() });
        lastRowSelected = getSelectedRow (0);
        selectionChanged = true;
    }

    viewport->updateVisibleArea (isVisible());
    viewport->resized();

    // The model is told last, when the count, the selection and the layout already agree.
    if (selectionChanged && model != nullptr)
        model->selectedRowsChanged (lastRowSelected);
}

void QuixListBox::setMultipleSelectionEnabled (bool b) noexcept { multipleSelection = b; }
void QuixListBox::setClickingTogglesRowSelection (bool b) noexcept { alwaysFlipSelection = b; }
void QuixListBox::setRowSelectedOnMouseDown (bool b) noexcept { selectOnMouseDown = b; }

void QuixListBox::setRowHeight (int newHeight)
{
    // The height is used as a divisor, so it must not reach 0.
    rowHeight = juce::jmax (1, newHeight);
    viewport->setSingleStepSizes (20, rowHeight);
    updateContent();
}

void QuixListBox::setMinimumContentWidth (int w)
{
    minimumRowWidth = w;
    updateContent();
}

void QuixListBox::setOutlineThickness (int t)
{
    outlineThickness = t;
    resized();
    repaint();
}

void QuixListBox::refreshRows()
{
    viewport->updateContents();
}

//==============================================================================
void QuixListBox::selectRow (int row, bool dontScroll, bool deselectOthersFirst)
{
    selectRowInternal (row, dontScroll, deselectOthersFirst, false);
}

void QuixListBox::selectRowInternal (int row, bool dontScroll, bool deselectOthersFirst, bool isMouseClick)
{
    if (! multipleSelection)
        deselectOthersFirst = true;

    // A selected row needs no work unless other rows have to be deselected, so the model hears
    // nothing about a repeated selection.
    if (isRowSelected (row) && ! (deselectOthersFirst && getNumSelectedRows() > 1))
        return;

    if (juce::isPositiveAndBelow (row, totalItems))
    {
        if (deselectOthersFirst)
            selected.clear();
        selected.addRange ({ row, row + 1 });

        if (getHeight() == 0 || getWidth() == 0)
            dontScroll = true;

        if (! dontScroll)
            viewport->scrollToEnsureRowIsOnscreen (row, isMouseClick);

        // Updated after scrolling, because scrollToEnsureRowIsOnscreen compares the new row with
        // the previous lastRowSelected to tell a jump from a step.
        lastRowSelected = row;
        refreshRows();

        if (model != nullptr)
            model->selectedRowsChanged (row);
    }
    else if (deselectOthersFirst)
    {
        // A row outside the list clears the selection here, so selectRow (-1) does so in
        // single-selection mode.
        deselectAllRows();
    }
}

void QuixListBox::deselectAllRows()
{
    if (! selected.isEmpty())
    {
        selected.clear();
        lastRowSelected = -1;
        refreshRows();
        if (model != nullptr)
            model->selectedRowsChanged (lastRowSelected);
    }
}

void QuixListBox::selectRangeOfRows (int firstRow, int lastRow)
{
    if (multipleSelection && firstRow != lastRow)
    {
        const int limit = juce::jmax (0, totalItems - 1);
        firstRow = juce::jlimit (0, limit, firstRow);
        lastRow = juce::jlimit (0, limit, lastRow);

        selected.addRange ({ juce::jmin (firstRow, lastRow), juce::jmax (firstRow, lastRow) + 1 });
        // The end row is taken out again so that selectRowInternal does not return early on it,
        // and goes on to scroll, store it and tell the model. From 2 to 5, rows 2 to 4 are added
        // here and 5 there. Rows selected earlier stay selected.
        selected.removeRange ({ lastRow, lastRow + 1 });
    }

    selectRowInternal (lastRow, false, false, true);
}

void QuixListBox::flipRowSelection (int row)
{
    if (isRowSelected (row))
    {
        selected.removeRange ({ row, row + 1 });
        if (row == lastRowSelected)
            lastRowSelected = getSelectedRow (0);
        refreshRows();
        if (model != nullptr)
            model->selectedRowsChanged (lastRowSelected);
    }
    else
    {
        selectRowInternal (row, false, false, true);
    }
}

void QuixListBox::selectRowsBasedOnModifierKeys (int row, juce::ModifierKeys mods, bool isMouseUpEvent)
{
    if (multipleSelection && (mods.isCommandDown() || alwaysFlipSelection))
    {
        flipRowSelection (row);
    }
    else if (multipleSelection && mods.isShiftDown() && lastRowSelected >= 0)
    {
        selectRangeOfRows (lastRowSelected, row);
    }
    else if ((! mods.isPopupMenu()) || ! isRowSelected (row))
    {
        // Another row's selection is kept when a selected row is pressed in multiple mode, and
        // dropped on release. A popup click on a selected row does not get here, so the selection
        // stays whole for the menu.
        selectRowInternal (row, false, ! (multipleSelection && (! isMouseUpEvent) && isRowSelected (row)), true);
    }
}

void QuixListBox::selectAllRows()
{
    if (! multipleSelection || totalItems <= 0)
        return;
    selected.clear();
    selected.addRange ({ 0, totalItems });
    if (lastRowSelected < 0)
        lastRowSelected = 0;
    refreshRows();
    if (model != nullptr)
        model->selectedRowsChanged (lastRowSelected);
}

bool QuixListBox::isRowSelected (int row) const
{
    return selected.contains (row);
}

int QuixListBox::getSelectedRow (int index) const
{
    return juce::isPositiveAndBelow (index, selected.size()) ? selected[index] : -1;
}

int QuixListBox::getNumSelectedRows() const
{
    return selected.size();
}

int QuixListBox::getLastRowSelected() const noexcept
{
    return isRowSelected (lastRowSelected) ? lastRowSelected : -1;
}

int QuixListBox::getRowContainingPosition (int x, int y) const
{
    if (! juce::isPositiveAndBelow (x, getWidth()))
        return -1;
    // Converts from list to content coordinates: scrolled by 100 with the viewport at 1 and rows
    // of 20, y = 30 gives 129 / 20 = row 6.
    const int row = (viewport->getViewPositionY() + y - viewport->getY()) / rowHeight;
    return juce::isPositiveAndBelow (row, totalItems) ? row : -1;
}

juce::Component* QuixListBox::getRowComponent (int row) const
{
    return viewport->getRowComponentFor (row);
}

juce::Viewport* QuixListBox::getViewport() const noexcept
{
    return viewport.get();
}

void QuixListBox::repaintRow (int row)
{
    repaint (0, viewport->getY() + row * rowHeight - viewport->getViewPositionY(), getWidth(), rowHeight);
}

juce::Image QuixListBox::createSnapshotOfRows (const juce::SparseSet<int>& rows, int& x, int& y)
{
    juce::Rectangle<int> area;
    const int first = viewport->firstIndex;
    const int count = viewport->getMaximumVisibleHeight() / rowHeight + 2;

    // The first pass collects the area of the wanted rows that have a component; rows scrolled out
    // of the pool are left out of the image.
    for (int i = 0; i < count; ++i)
        if (rows.contains (first + i))
            if (auto* rowComponent = viewport->getRowComponentFor (first + i))
                area = area.getUnion (getLocalArea (rowComponent, rowComponent->getLocalBounds()));

    area = area.getIntersection (getLocalBounds());
    x = area.getX();
    y = area.getY();
    if (area.isEmpty())
        return {};

    juce::Image snapshot (juce::Image::ARGB, area.getWidth(), area.getHeight(), true);
    for (int i = 0; i < count; ++i)
    {
        if (! rows.contains (first + i))
            continue;
        if (auto* rowComponent = viewport->getRowComponentFor (first + i))
        {
            juce::Graphics g (snapshot);
            // Moves the origin to the row's place within the image. Each row gets its own
            // Graphics, so origins and clips do not add up.
            g.setOrigin (getLocalPoint (rowComponent, juce::Point<int>()) - area.getPosition());
            if (g.reduceClipRegion (rowComponent->getLocalBounds()))
            {
                g.beginTransparencyLayer (0.6f);
                rowComponent->paintEntireComponent (g, false);
                g.endTransparencyLayer();
            }
        }
    }
    return snapshot;
}

void QuixListBox::rowRightClicked (int) {}

//==============================================================================
void QuixListBox::paint (juce::Graphics& g)
{
    // Loads the rows on the first paint if nothing has called updateContent before.
    if (! hasDoneInitialUpdate)
        updateContent();
    g.fillAll (findColour (juce::ListBox::backgroundColourId));
}

void QuixListBox::resized()
{
    // The viewport gets its size first, since updateVisibleArea measures it.
    viewport->setBoundsInset (juce::BorderSize<int> (outlineThickness));
    viewport->setSingleStepSizes (20, rowHeight);
    viewport->updateVisibleArea (false);
}

void QuixListBox::visibilityChanged()
{
    viewport->updateVisibleArea (true);
}

bool QuixListBox::keyPressed (const juce::KeyPress& key)
{
    const int n = juce::jmax (1, viewport->getHeight() / rowHeight);
    const bool extend = multipleSelection && lastRowSelected >= 0 && key.getModifiers().isShiftDown();
    const int last = lastRowSelected;

    // extendTo may lie outside the list because selectRangeOfRows clamps it. target is clamped by
    // each caller, since selectRow could clear the selection for a row out of range: Page Down
    // from row 3 of 10, with n = 9, goes to min (9, 12) = 9.
    auto move = [&] (int extendTo, int target) {
        if (extend)
            selectRangeOfRows (last, extendTo);
        else
            selectRow (target);
        return true;
    };

    if (key.isKeyCode (juce::KeyPress::upKey))
        return move (last - 1, juce::jmax (0, last - 1));
    if (key.isKeyCode (juce::KeyPress::downKey))
        return move (last + 1, juce::jmin (totalItems - 1, juce::jmax (0, last) + 1));
    if (key.isKeyCode (juce::KeyPress::pageUpKey))
        return move (last - n, juce::jmax (0, juce::jmax (0, last) - n));
    if (key.isKeyCode (juce::KeyPress::pageDownKey))
        return move (last + n, juce::jmin (totalItems - 1, juce::jmax (0, last) + n));
    if (key.isKeyCode (juce::KeyPress::homeKey))
        return move (0, 0);
    if (key.isKeyCode (juce::KeyPress::endKey))
        return move (totalItems - 1, totalItems - 1);

    // Return is consumed while the last row is selected, even without a model; otherwise the key
    // is left to the parent.
    if (key.isKeyCode (juce::KeyPress::returnKey) && isRowSelected (last))
    {
        if (model != nullptr)
            model->returnKeyPressed (last);
        return true;
    }
    if ((key.isKeyCode (juce::KeyPress::deleteKey) || key.isKeyCode (juce::KeyPress::backspaceKey))
        && isRowSelected (last))
    {
        if (model != nullptr)
            model->deleteKeyPressed (last);
        return true;
    }
    if (multipleSelection && key == juce::KeyPress ('a', juce::ModifierKeys::commandModifier, 0))
    {
        selectAllRows();
        return true;
    }
    return false;
}

void QuixListBox::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    bool used = false;
    if (wheel.deltaX != 0.0f && viewport->getHorizontalScrollBar().isVisible())
    {
        used = true;
        viewport->getHorizontalScrollBar().mouseWheelMove (e, wheel);
    }
    if (wheel.deltaY != 0.0f && viewport->getVerticalScrollBar().isVisible())
    {
        used = true;
        viewport->getVerticalScrollBar().mouseWheelMove (e, wheel);
    }
    // When no scroll bar took the movement, the base passes it on, so a scrolling parent can use
    // it.
    if (! used)
        juce::Component::mouseWheelMove (e, wheel);
}

void QuixListBox::mouseUp (const juce::MouseEvent& e)
{
    // Clicks on rows go to the row components, so this handles clicks on the area around them, and
    // not the end of a drag.
    if (e.mouseWasClicked() && model != nullptr)
        model->backgroundClicked (e);
}

void QuixListBox::colourChanged()
{
    setOpaque (findColour (juce::ListBox::backgroundColourId).isOpaque());
    // The viewport follows the list's opacity because its paint fills the background just when it
    // is opaque.
    viewport->setOpaque (isOpaque());
    repaint();
}

} // namespace calvet
