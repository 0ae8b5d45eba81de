#pragma once

#include "gui/frame/Knob.h"

/** The knob of the main screen's three macro controls. Mouse enter and exit are not
    passed on to the slider (the macro face has its own hover art). */
class MacroKnob : public calvet::Knob
{
public:
    MacroKnob() { dragFlagB = false; }

    void mouseEnter (const juce::MouseEvent&) override {}
    void mouseExit (const juce::MouseEvent&) override {}

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MacroKnob)
};
