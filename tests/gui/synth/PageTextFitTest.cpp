// Texts of the synth pages in the boxes their layout fixes: the sequencer's row labels keep
// to the grid's first column (the notes of the other steps stay clear), the matrix page's
// headings keep apart, the LFO page's switch captions keep inside their boxes.
#include <gtest/gtest.h>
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
} // namespace

// At the page size the window gives (the centre tab set's 880 x 603 less its tab bar and
// margins) and at a larger one: every label inside the first column's cell of its row.
TEST (PageTextFit, SequencerRowLabelsKeepToTheFirstColumn)
{
    for (auto size : { juce::Point<int> (845, 558), juce::Point<int> (880, 603) })
    {
        StepSequencerUI page;
        page.setSize (size.x, size.y);
        const auto& grid = page.getGrid();
        const int w = grid.getCellWidth(), h = grid.getCellHeight();
        ASSERT_GT (w, 0);
        ASSERT_GT (h, 0);

        const float height = SequencerDisplay::rowLabelFontHeight (w, h);
        EXPECT_GE (height, 13.0f) << size.toString();
        for (int row = 0; row < SequencerDisplay::numRows; ++row)
        {
            const auto text = SequencerDisplay::rowLabel (row);
            const auto fitted = calvet::fitText (text, juce::Font (height), SequencerDisplay::rowLabelArea (row, w, h),
                                                 juce::Justification::centredRight, SequencerDisplay::rowLabelRules (height));
            EXPECT_TRUE (fitted.complete) << text;
            const juce::Rectangle<float> firstCell (0.0f, (float) (row * h), (float) w, (float) h);
            EXPECT_TRUE (within (fitted.getBounds(), firstCell.reduced (1.0f, 0.0f)))
                << text << ": " << fitted.getBounds().toString() << " in " << firstCell.toString();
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
