#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The labels of the synth pages: translated text, the given height, centred, not editable. */
inline void setUpPageLabel (juce::Label& label, const juce::String& text, float height,
                            juce::Justification justification = juce::Justification::centred)
{
    label.setText (TRANS (text), juce::dontSendNotification);
    label.setFont (juce::Font (height, juce::Font::plain).withTypefaceStyle ("Regular"));
    label.setJustificationType (justification);
    label.setEditable (false, false, false);
}
