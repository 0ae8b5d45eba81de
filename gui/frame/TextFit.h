#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace calvet
{

/** How a text is fitted into a fixed box: the largest font height, from the widget's own
    height down to a legible minimum, at which the whole text fits the box, on one line or
    wrapped at spaces into a few balanced lines, each line squeezed no narrower than a
    minimum horizontal scale. Only when even the minimum height does not fit is the last
    line cut with an ellipsis (never a font below the minimum).

    Widgets draw through it wherever their box is fixed by the layout and their text is
    not (destination names, skin-colour names, switch captions, grid labels), so a long
    text gets a smaller font or a second line instead of overflowing its box or being
    shrunk to a sliver. Pure layout: the result can be measured without painting. */
struct FittedText
{
    juce::GlyphArrangement glyphs;  ///< positioned glyphs, ready to draw
    juce::StringArray lines;        ///< the text of each line, as laid out
    float fontHeight = 0.0f;        ///< the height chosen
    bool complete = false;          ///< the whole text fits at that height (no ellipsis)

    /** The boxes of the glyphs (each a full font-height tall), empty when nothing is laid out. */
    juce::Rectangle<float> getBounds() const;
    void draw (juce::Graphics& g) const { glyphs.draw (g); }
};

/** The smallest text the editor draws for words, in design units (2000 x 1200): 9 pixels
    high in the default 1000 x 600 window. */
constexpr float legibleFontHeight = 18.0f;

struct TextFitRules
{
    float maximumFontHeight = 24.0f;
    float minimumFontHeight = 14.0f;
    int maximumLines = 1;
    float minimumHorizontalScale = 0.75f;
};

/** Rules for a text drawn at designHeight where the box allows: smaller down to the legible
    minimum (never above the design height), on at most maximumLines lines. */
inline TextFitRules legibleTextRules (float designHeight, int maximumLines = 1)
{
    TextFitRules rules;
    rules.maximumFontHeight = designHeight;
    rules.minimumFontHeight = juce::jmin (legibleFontHeight, designHeight);
    rules.maximumLines = maximumLines;
    return rules;
}

/** Lays text out in area by the rules (a copy of font is sized to the chosen height),
    aligned by justification within the area. */
FittedText fitText (const juce::String& text, const juce::Font& font, juce::Rectangle<float> area,
                    juce::Justification justification, const TextFitRules& rules);

/** The largest height at which every one of the texts fits area on one line under the
    rules (at least the minimum): one font for a column of labels. */
float commonFittingHeight (const juce::StringArray& texts, const juce::Font& font, juce::Rectangle<float> area,
                           const TextFitRules& rules);

} // namespace calvet
