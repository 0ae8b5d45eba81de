/*
 * Draws a grid of notes, steps across and pitch offsets down, and turns mouse input into edits of
 * the shared step data. The mouse callbacks forward to pointerPressed() and pointerDragged(),
 * which take plain coordinates; the press decides whether the following drag resizes, paints or
 * moves notes. resized() derives the whole-pixel cell size that hit testing, editing and painting
 * all share. Notes are read under the step data's lock because the audio thread reads them too.
 */
#include "gui/synth/SequencerDisplay.h"
#include "gui/synth/SynthColours.h"
#include "core/PluginState.h"
#include <cmath>

// Gives the x of a note's right edge in pixels. With 20-pixel cells, a note at step 3 of length
// 1.5 ends at 60 + 30 = 90.
int SequencerDisplay::noteEnd (const calvet::SequencerNote& n) const noexcept
{
    return (int) ((float) cellWidth * (float) n.startStep + (float) cellWidth * n.length);
}

// Returns the first note covering the cell, or -1. The lock is released on return, so the index
// holds only until the notes next change.
int SequencerDisplay::noteAt (int step, int row) const
{
    if (steps == nullptr)
        return -1;

    const juce::ScopedLock lock (steps->getLock());

    for (int i = 0; i < steps->getNumNotes(); ++i)
    {
        const auto* n = steps->getNote (i);
        // The small subtraction keeps a whole length from reaching into the next step: at step 4,
        // length 1 covers just step 4, length 2 covers 4 and 5, and length 1.5 also covers 4 and
        // 5.
        if (n->row == row && n->startStep <= step && step <= n->startStep + (int) (n->length - 0.0001f))
            return i;
    }
    return -1;
}

// Row 0 is the highest offset: it reads "+24", row 24 reads "0" and row 48 reads "-24".
juce::String SequencerDisplay::rowLabel (int row)
{
    const int offset = 24 - row;
    return offset > 0 ? "+" + juce::String (offset) : juce::String (offset);
}

juce::Rectangle<float> SequencerDisplay::rowLabelArea (int row, int width, int height, float pixelScale)
{
    // The lines are one unit wide. Whatever fraction of a device pixel the origin sits at, a
    // line spreads over the device pixels its unit covers: a label that starts two device
    // pixels after the left line's end leaves one clear pixel, and one that ends a device pixel
    // before the next line's start shares none with it.
    const float devicePixel = 1.0f / juce::jlimit (0.1f, 10.0f, pixelScale);
    // At a scale of 2 a device pixel is 0.5 units, so a 20-unit cell gives the label x from 2 to
    // 19.5. The limits on the scale keep the division finite.
    const float left = 1.0f + 2.0f * devicePixel;
    const float right = (float) width - devicePixel;
    return { left, (float) (row * height) + 1.0f, juce::jmax (0.0f, right - left), (float) juce::jmax (0, height - 1) };
}

calvet::TextFitRules SequencerDisplay::rowLabelRules (float fontHeight)
{
    calvet::TextFitRules rules;
    rules.maximumFontHeight = fontHeight;
    // The grid's rows are small: its labels may go below the editor's usual minimum.
    rules.minimumFontHeight = juce::jmin (fontHeight, 12.0f);
    rules.minimumHorizontalScale = 0.7f;
    return rules;
}

// Finds one height at which every label fits, so the column looks even. Row 0's area can stand for
// all of them, since rows differ only in their y.
float SequencerDisplay::rowLabelFontHeight (int width, int height, float pixelScale)
{
    juce::StringArray labels;
    for (int row = 0; row < numRows; ++row)
        labels.add (rowLabel (row));
    // In the smallest windows the cell left between the lines holds the widest label only
    // below the usual minimum: a smaller label rather than one cut or shortened.
    auto rules = rowLabelRules (20.0f);
    rules.minimumFontHeight = 8.0f;
    return calvet::commonFittingHeight (labels, juce::Font (20.0f), rowLabelArea (0, width, height, pixelScale), rules);
}

void SequencerDisplay::layOutRowLabels (float pixelScale)
{
    // Remembered so that paint() can tell when the layouts no longer match the scale it draws at.
    rowLabelScale = pixelScale;
    const float labelHeight = rowLabelFontHeight (cellWidth, cellHeight, pixelScale);
    const juce::Font labelFont (labelHeight);
    rowLabelLayouts.clear();
    for (int row = 0; row < numRows; ++row)
        rowLabelLayouts.push_back (calvet::fitText (rowLabel (row), labelFont,
                                                    rowLabelArea (row, cellWidth, cellHeight, pixelScale),
                                                    juce::Justification::centredRight, rowLabelRules (labelHeight)));
}

void SequencerDisplay::resized()
{
    // Cut to whole pixels: a width of 650 gives 20-pixel cells and leaves 10 pixels unused at the
    // right. Below 32 pixels wide or 49 high a cell size becomes 0.
    cellWidth = (int) ((float) getWidth() / 32.0f);
    cellHeight = (int) ((float) getHeight() / 49.0f);

    // The row labels depend on the cell size and the window's scale alone: laid out once a
    // size and scale rather than at every paint (the grid repaints at each step while the
    // sequencer runs). The paint corrects the scale to the one it draws at.
    layOutRowLabels (getApproximateScaleFactorForComponent (this));
}

//==============================================================================
void SequencerDisplay::pointerPressed (int x, int y, bool leftButton, bool rightButton)
{
    // Every press clears the previous gesture first, so a drag acts on what this press found.
    lastMouseX = x;
    resizingNote = movingNote = -1;
    createdOnPress = false;

    if (! hasCells())
        return;

    // Integer division cuts towards zero, so x = -5 also gives step 0; that is why the next line
    // tests x and y themselves.
    const int step = x / cellWidth, row = y / cellHeight;
    const bool inside = x >= 0 && y >= 0 && row <= numRows - 1 && step <= numSteps - 1;

    if (leftButton)
    {
        {
            const juce::ScopedLock lock (steps->getLock());
            for (int i = 0; i < steps->getNumNotes(); ++i)
            {
                const auto* n = steps->getNote (i);
                const int end = noteEnd (*n);
                // The last 8 pixels of a note, its end included, are the resize grip. A note
                // ending at 80 is also gripped at x = 80, which already lies in the next 20-pixel
                // cell, so this check must come before a note is created there.
                if (end - 8 <= x && x <= end && n->row == row)
                {
                    resizingNote = i;
                    return;
                }
            }
        }

        if (inside)
        {
            const int existing = noteAt (step, row);
            if (existing < 0)
            {
                steps->addNote (step, row, newNoteLength, false);
                createdOnPress = true;
            }
            else
            {
                // From here on this serves as a flag that a note was grabbed. The drag finds the
                // note again through dragStep and dragRow, because removing and adding notes can
                // change indices.
                movingNote = existing;
                dragStep = step;
                dragRow = row;
            }
        }
    }
    else if (rightButton && inside)
    {
        const int existing = noteAt (step, row);
        if (existing >= 0)
            steps->removeNote (existing);
    }

    repaint();
}

void SequencerDisplay::pointerDragged (int x, int y, bool leftButton, bool rightButton, int distanceFromPress,
                                       const juce::MouseEvent* event)
{
    // Movement under 3 pixels from the press counts as a click, so a slightly shaky hand does not
    // edit the grid.
    if (! hasCells() || distanceFromPress < 3)
        return;

    // Positions left of or above the grid are held to its first column or row; those past the
    // other edges are caught by the inside test.
    const int step = juce::jmax (0, x / cellWidth), row = juce::jmax (0, y / cellHeight);
    const bool inside = row <= numRows - 1 && step <= numSteps - 1;

    if (leftButton && resizingNote >= 0)
    {
        // lastMouseX stays as it was, so when the pointer returns the change is measured from its
        // last position within the grid.
        if (step > numSteps - 1)
            return;

        // The audio thread reads the grid only under its lock (with a try-lock), so the
        // length changes under the lock too.
        const juce::ScopedLock lock (steps->getLock());
        if (auto* n = steps->getNote (resizingNote))
        {
            // The length follows the pointer's movement since the last event: 5 pixels with
            // 20-pixel cells turn 1.0 into 1.25. The result is also the length of the next notes
            // created.
            n->length = juce::jlimit (0.2f, 32.0f, n->length + (float) (x - lastMouseX) / (float) cellWidth);
            newNoteLength = n->length;
        }
        lastMouseX = x;
    }
    else if (leftButton)
    {
        // Over an occupied cell, including the dragged note's own cells, nothing moves and the
        // listeners are not called.
        if (noteAt (step, row) >= 0)
            return;

        // A drag that began by creating a note paints more of them, one for each free cell it
        // reaches. With a length of 2, dragging right adds a note at every second step.
        if (createdOnPress)
        {
            if (inside)
                steps->addNote (step, row, newNoteLength, false);
        }
        else
        {
            if (movingNote >= 0 && inside && (step != dragStep || row != dragRow))
            {
                const int index = noteAt (dragStep, dragRow);
                if (index >= 0)
                {
                    float length = 1.0f;
                    {
                        const juce::ScopedLock lock (steps->getLock());
                        length = steps->getNote (index)->length;
                    }
                    // A move is a removal and a new note of the same length that starts at the
                    // pointer's step. A three-step note at step 4, grabbed at step 5 and dragged
                    // to 8, therefore starts at 8.
                    steps->removeNote (index);
                    steps->addNote (step, row, length, false);
                    // The next drag event looks for the note in this cell, so it must follow every
                    // move.
                    dragStep = step;
                    dragRow = row;
                }
            }

            // A drag driven without a mouse event has nothing to pass on. Counting down lets a
            // listener remove itself during its call.
            if (event != nullptr)
                for (int i = listeners.size(); --i >= 0;)
                    if (auto* l = listeners[i])
                        l->noteDragged (*event);
        }
    }
    else if (rightButton && inside)
    {
        const int existing = noteAt (step, row);
        if (existing >= 0)
            steps->removeNote (existing);
    }

    repaint();
}

//==============================================================================
void SequencerDisplay::mouseMove (const juce::MouseEvent& e)
{
    setMouseCursor (juce::MouseCursor::NormalCursor);

    if (! hasCells())
        return;

    const int row = juce::jmax (0, e.y / cellHeight);
    const juce::ScopedLock lock (steps->getLock());

    for (int i = 0; i < steps->getNumNotes(); ++i)
    {
        const auto* n = steps->getNote (i);
        if (n->row != row)
            continue;

        const int end = noteEnd (*n);
        // Uses the same 8-pixel grip as pointerPressed(), so the cursor announces what a press
        // will do. A note narrower than the grip shows just the resize cursor.
        if (end - 8 <= e.x && e.x <= end)
            setMouseCursor (juce::MouseCursor::RightEdgeResizeCursor);
        else if (e.x > cellWidth * n->startStep && e.x < end - 8)
            setMouseCursor (juce::MouseCursor::DraggingHandCursor);
    }
}

void SequencerDisplay::mouseDown (const juce::MouseEvent& e)
{
    pointerPressed (e.x, e.y, e.mods.isLeftButtonDown(), e.mods.isRightButtonDown());
}

void SequencerDisplay::mouseDrag (const juce::MouseEvent& e)
{
    pointerDragged (e.x, e.y, e.mods.isLeftButtonDown(), e.mods.isRightButtonDown(), e.getDistanceFromDragStart(), &e);
}

void SequencerDisplay::mouseUp (const juce::MouseEvent&)
{
    pointerReleased();
}

//==============================================================================
void SequencerDisplay::paint (juce::Graphics& g)
{
    // With a cell size of 0 there is no grid to draw.
    const int gridWidth = numSteps * cellWidth, gridHeight = numRows * cellHeight;
    if (gridWidth <= 0 || gridHeight <= 0)
        return;

    // The window's scale changes without a new size: the labels follow the scale drawn at.
    const float pixelScale = g.getInternalContext().getPhysicalPixelScaleFactor();
    if (std::abs (pixelScale - rowLabelScale) > 0.001f)
        layOutRowLabels (pixelScale);

    g.setColour (juce::Colours::grey);
    g.drawRect (0, 0, gridWidth - 1, gridHeight, 1);

    const auto noteColour = calvet::accentColourOf (*this);
    const auto darker = juce::Colour::fromFloatRGBA (noteColour.getFloatRed() / 1.2f, noteColour.getFloatGreen() / 1.2f,
                                                     noteColour.getFloatBlue() / 1.2f, noteColour.getFloatAlpha());

    g.setColour (juce::Colours::darkgrey.withAlpha ((juce::uint8) 102));
    // Shades every twelfth row: 0, 12, 24, 36 and 48, the octaves from +24 down to -24.
    for (int r = 0; r < numRows; r += 12)
        g.fillRect (0, r * cellHeight, gridWidth, cellHeight);

    // The labels sit in the first column, under the notes drawn later.
    g.setColour (juce::Colours::grey);
    for (int i = 1; i <= numRows; ++i)
    {
        // Line i is the lower edge of row i - 1, whose label is drawn with it.
        g.fillRect (0, i * cellHeight, gridWidth, 1);
        g.setColour (darker);
        rowLabelLayouts[(size_t) (i - 1)].draw (g);
    }

    // Without a state the step is -1, which matches no column, so nothing is highlighted.
    const int runningStep = pluginState != nullptr ? pluginState->sequencerStep.load() : -1;
    for (int s = 0; s < numSteps; ++s)
    {
        g.setColour (s % 4 == 0 ? darker : juce::Colours::grey);
        g.fillRect (s * cellWidth, 0, 1, gridHeight);
        if (s == runningStep)
        {
            g.setColour (noteColour.withAlpha (0.25f));
            g.fillRect (s * cellWidth, 0, cellWidth, gridHeight);
        }
    }

    if (steps != nullptr)
    {
        const juce::ScopedLock lock (steps->getLock());
        for (int i = 0; i < steps->getNumNotes(); ++i)
        {
            const auto* n = steps->getNote (i);
            // Length 1.5 in 20-pixel cells gives 30 pixels. The fill starts one pixel in, leaving
            // room for the outline.
            const int w = (int) ((float) cellWidth * n->length);
            g.setColour (noteColour);
            g.fillRect (cellWidth * n->startStep + 1, cellHeight * n->row + 1, w - 1, cellHeight - 2);
            g.setColour (juce::Colours::darkgrey);
            g.drawRect (cellWidth * n->startStep, cellHeight * n->row, w, cellHeight, 1);
        }
    }

    // Drawn last so that it also dims the notes past the chosen length: 16 steps of 20 pixels
    // darken x from 320 to 640. Those notes stay in the data.
    if (stepsSlider != nullptr)
    {
        const double length = stepsSlider->getValue();
        g.setColour (juce::Colours::black.withAlpha (0.5f));
        g.fillRect ((int) (cellWidth * length), 0, (int) (32.0 - length) * cellWidth, gridHeight);
    }
}
