#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
#include "gui/frame/TextFit.h"

/** The labels of the synth pages: translated text, the given height, centred, not editable. */
inline void setUpPageLabel (juce::Label& label, const juce::String& text, float height,
                            juce::Justification justification = juce::Justification::centred)
{
    label.setText (TRANS (text), juce::dontSendNotification);
    label.setFont (juce::Font (height, juce::Font::plain).withTypefaceStyle ("Regular"));
    label.setJustificationType (justification);
    label.setEditable (false, false, false);
}

/** Fits a page label's text into the part of its bounds that is its own (its bounds less
    any strip a neighbouring label's bounds overlap, in the parent's coordinates): the
    label's border leaves exactly that part for the text, and the font takes the largest
    height, up to the design height and the part's height, at which the text fits it on
    one line. The label's bounds stay as laid out. */
inline void fitPageLabel (juce::Label& label, float designHeight, juce::Rectangle<int> ownArea)
{
    const auto bounds = label.getBounds();
    const auto area = ownArea.getIntersection (bounds);
    auto rules = calvet::legibleTextRules (designHeight);
    rules.minimumHorizontalScale = label.getMinimumHorizontalScale();
    const auto fitted = calvet::fitText (label.getText(), label.getFont().withHeight (designHeight),
                                         area.toFloat(), label.getJustificationType(), rules);
    label.setFont (label.getFont().withHeight (fitted.fontHeight > 0.0f ? fitted.fontHeight : designHeight));
    label.setBorderSize ({ area.getY() - bounds.getY(), area.getX() - bounds.getX(),
                           bounds.getBottom() - area.getBottom(), bounds.getRight() - area.getRight() });
}
