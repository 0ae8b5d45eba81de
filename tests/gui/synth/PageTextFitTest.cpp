// Texts of the synth pages in the boxes their layout fixes: the sequencer's row labels keep
// to the grid's first column (the notes of the other steps stay clear) and clear of its lines
// at every window size, the matrix page's headings keep apart, the LFO page's switch captions
// keep inside their boxes.
#include <gtest/gtest.h>
#include <cmath>
#include "gui/frame/VardexLookAndFeel.h"
#include "gui/synth/LFOComponent.h"
#include "gui/synth/ModMatrixComponent.h"
#include "gui/synth/SequencerDisplay.h"
#include "gui/synth/StepSequencerUI.h"

namespace
{
bool within (juce::Rectangle<float> inner, juce::Rectangle<float> outer)
{
    return inner.getX() >= outer.getX() - 0.01f && inner.getRight() <= outer.getRight() + 0.01f
        && inner.getY() >= outer.getY() - 0.01f && inner.getBottom() <= outer.getBottom() + 0.01f;
}

/** Where a label's text lands as the look-and-feel draws it: the label's font, fitted into
    its bounds less its border (in the parent's coordinates). */
juce::Rectangle<float> drawnTextBounds (const juce::Label& label)
{
    const auto area = label.getBorderSize().subtractedFrom (label.getBounds()).toFloat();
    juce::GlyphArrangement glyphs;
    glyphs.addFittedText (label.getFont(), label.getText(), area.getX(), area.getY(), area.getWidth(), area.getHeight(),
                          label.getJustificationType(),
                          juce::jmax (1, (int) (area.getHeight() / label.getFont().getHeight())),
                          label.getMinimumHorizontalScale());
    return glyphs.getBoundingBox (0, -1, false);
}

/** The device pixels a span of units [from, to) touches when the grid's origin sits at
    offset (a fraction of a device pixel) and a unit is scale device pixels. */
juce::Range<int> devicePixels (float from, float to, float scale, float offset)
{
    return { (int) std::floor (offset + from * scale), (int) std::ceil (offset + to * scale) };
}
} // namespace

// Every row label whole at every window size (666 x 400 to 2000 x 1200, and the largest on a
// display of twice the density), at the page size the window gives (the centre tab set's
// 880 x 603 less its tab bar and margins) and a larger one: laid out for the scale the grid is
// drawn at, inside its row's cell of the first column, a whole device pixel clear of the
// column's left line (drawn in the labels' colour, so a glyph touching it reads as cut) and off
// the next line's pixels, wherever the grid's origin falls within a device pixel; inside the
// part of the page the view shows. The page's own labels keep inside their boxes and the page.
TEST (PageTextFit, SequencerRowLabelsShowWholeAtEveryWindowSize)
{
    // Device pixels a unit, and the smallest label font there (12 units are 4 pixels in the
    // smallest window, where the cell between the lines holds only a smaller one).
    const struct
    {
        float scale, minimumFontHeight;
    } windows[] = { { 666.0f / 2000.0f, 11.0f }, { 0.5f, 13.0f }, { 0.75f, 13.0f }, { 1.0f, 13.0f }, { 2.0f, 13.0f } };
    for (auto size : { juce::Point<int> (845, 558), juce::Point<int> (880, 603) })
    {
        for (auto [scale, minimumFontHeight] : windows)
        {
            SCOPED_TRACE (size.toString() + " at " + juce::String (scale));
            StepSequencerUI page;
            page.setSize (size.x, size.y);
            const auto& grid = page.getGrid();
            const int w = grid.getCellWidth(), h = grid.getCellHeight();
            ASSERT_GT (w, 0);
            ASSERT_GT (h, 0);

            // Drawn as the window draws it: the labels follow the scale of the paint.
            juce::Image picture (juce::Image::ARGB, juce::roundToInt (size.x * scale), juce::roundToInt (size.y * scale), true);
            {
                juce::Graphics g (picture);
                g.addTransform (juce::AffineTransform::scale (scale));
                page.paintEntireComponent (g, false);
            }
            ASSERT_FLOAT_EQ (grid.getRowLabelScale(), scale);

            auto& view = page.getGridView();
            const juce::Rectangle<int> shown (view.getX(), view.getY(), view.getViewWidth(), view.getViewHeight());
            for (int row = 0; row < SequencerDisplay::numRows; ++row)
            {
                const auto text = SequencerDisplay::rowLabel (row);
                const auto& fitted = grid.getRowLabelLayout (row);
                EXPECT_TRUE (fitted.complete) << text;
                EXPECT_EQ (fitted.lines.joinIntoString (" "), text);
                EXPECT_GE (fitted.fontHeight, minimumFontHeight) << text;
                const auto box = fitted.getBounds();
                const juce::Rectangle<float> firstCell (0.0f, (float) (row * h), (float) w, (float) h);
                EXPECT_TRUE (within (box, firstCell.withTrimmedLeft (1.0f).withTrimmedTop (1.0f)))
                    << text << ": " << box.toString() << " in " << firstCell.toString();

                for (float offset : { 0.0f, 0.25f, 0.5f, 0.75f })
                {
                    const auto label = devicePixels (box.getX(), box.getRight(), scale, offset);
                    const auto leftLine = devicePixels (0.0f, 1.0f, scale, offset);
                    const auto nextLine = devicePixels ((float) w, (float) w + 1.0f, scale, offset);
                    EXPECT_GE (label.getStart(), leftLine.getEnd() + 1)
                        << text << " touches the column's line at origin offset " << offset;
                    EXPECT_LE (label.getEnd(), nextLine.getStart()) << text << " runs into the next line at offset " << offset;
                }

                // In the page's coordinates: within the view's width, and inside the view
                // wherever its row is in view.
                const auto onPage = page.getLocalArea (&grid, box.getSmallestIntegerContainer());
                EXPECT_GE (onPage.getX(), shown.getX()) << text;
                EXPECT_LE (onPage.getRight(), shown.getRight()) << text;
                if (shown.contains (page.getLocalArea (&grid, firstCell.toNearestInt())))
                {
                    EXPECT_TRUE (shown.contains (onPage)) << text << ": " << onPage.toString() << " in " << shown.toString();
                }
            }
        }

        StepSequencerUI page;
        page.setSize (size.x, size.y);
        for (auto* child : page.getChildren())
            if (auto* label = dynamic_cast<juce::Label*> (child))
            {
                const auto text = drawnTextBounds (*label);
                EXPECT_TRUE (within (text, label->getBounds().toFloat())) << label->getText();
                EXPECT_TRUE (within (text, page.getLocalBounds().toFloat())) << label->getText();
            }
    }
    EXPECT_EQ (SequencerDisplay::rowLabel (0), "+24");
    EXPECT_EQ (SequencerDisplay::rowLabel (24), "0");
    EXPECT_EQ (SequencerDisplay::rowLabel (48), "-24");
}

// "Amount" ran into "Destinations": each heading's text inside its own box, a gap short of
// the next heading's text, in a font no smaller than 20.
TEST (PageTextFit, MatrixHeadingsKeepApart)
{
    ModMatrixComponent page;
    page.setSize (1456, 312);
    for (int group = 0; group < 3; ++group)
    {
        juce::Rectangle<float> previous;
        for (int i = 0; i < 3; ++i)
        {
            const auto& label = page.groupLabels[(size_t) (3 * group + i)];
            const auto text = drawnTextBounds (label);
            EXPECT_TRUE (within (text, label.getBounds().toFloat())) << label.getText() << ": " << text.toString();
            EXPECT_GE (label.getFont().getHeight(), 20.0f) << label.getText();
            if (i > 0)
            {
                EXPECT_GE (text.getX() - previous.getRight(), 4.0f) << label.getText();
            }
            previous = text;
        }
    }
}

// The LFO page's switches at the page's own layout: caption inside the drawn box, clear of
// its outline, at a legible size; and at every window size the "Osc Mode" box keeps a
// screen pixel clear of the wave display's outline right below its bounds.
TEST (PageTextFit, LfoSwitchCaptionsStayInTheirBoxes)
{
    LFOComponent page;
    page.setSize (1456, 284);
    for (auto* side : { &page.a, &page.b })
    {
        for (auto* button : { &side->oscMode, &side->sync, &side->retrig, &side->bipolar })
        {
            const auto fitted = VardexLookAndFeel::layoutToggleText (*button);
            const auto box = VardexLookAndFeel::toggleBox (button->getWidth(), button->getHeight());
            EXPECT_TRUE (fitted.complete) << button->getButtonText();
            EXPECT_GE (fitted.fontHeight, calvet::legibleFontHeight) << button->getButtonText();
            EXPECT_TRUE (within (fitted.getBounds(), box.reduced (2.0f))) << button->getButtonText();
        }

        ASSERT_EQ (side->oscMode.getBottom(), side->display.getY());
        for (float scale : { 1.0f, 0.5f, 1.0f / 3.0f })   // 2000 x 1200, 1000 x 600, 666 x 400
        {
            const auto box = VardexLookAndFeel::toggleBox (side->oscMode.getWidth(), side->oscMode.getHeight(), scale)
                                 .translated ((float) side->oscMode.getX(), (float) side->oscMode.getY());
            EXPECT_GE (((float) side->display.getY() - box.getBottom()) * scale, 1.99f) << scale;
            const auto fitted = VardexLookAndFeel::layoutToggleText (side->oscMode, scale);
            const auto local = box.translated ((float) -side->oscMode.getX(), (float) -side->oscMode.getY());
            EXPECT_TRUE (within (fitted.getBounds(), local)) << scale;
        }
    }
}
