#pragma once

#include <juce_core/juce_core.h>
#include <vector>

/** The help texts the tooltip window shows for the main screen's controls. */
namespace MainUIHelpTexts
{
struct Entry
{
    const char* control;   // the main-screen member name
    const char* text;      // used as it stands (never translated)
};

/** One entry per control that carries a help text. */
const std::vector<Entry>& entries();

/** The text of the named control, empty when it has none. */
juce::String textFor (const juce::String& control);
} // namespace MainUIHelpTexts
