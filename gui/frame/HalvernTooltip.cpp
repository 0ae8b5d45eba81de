/*
 * Gates JUCE's tip lookup behind a flag that the setter changes together with the delay.
 */
#include "gui/frame/HalvernTooltip.h"

// The 700 matches tipDelay's initial value; any later setTooltipsDisabled call replaces both, so
// enabling gives 3000, not 700.
HalvernTooltip::HalvernTooltip (juce::Component* parent)
    : juce::TooltipWindow (parent, 700)
{
}

juce::String HalvernTooltip::getTipFor (juce::Component& c)
{
    if (tooltipsDisabled)
        return {};
    return juce::TooltipWindow::getTipFor (c);
}

void HalvernTooltip::setTooltipsDisabled (bool disabled)
{
    tooltipsDisabled = disabled;
    tipDelay = disabled ? disabledDelayMs : enabledDelayMs;
    setMillisecondsBeforeTipAppears (tipDelay);
}
