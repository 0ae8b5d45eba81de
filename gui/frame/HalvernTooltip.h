#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The editor's tooltip window. Switched silent, it shows no tip at all: an empty
    text, and a delay far longer than anyone hovers. */
class HalvernTooltip : public juce::TooltipWindow
{
public:
    static constexpr int disabledDelayMs = 250000000;
    static constexpr int enabledDelayMs = 3000;

    explicit HalvernTooltip (juce::Component* parent);

    juce::String getTipFor (juce::Component&) override;

    void setTooltipsDisabled (bool disabled);
    bool areTooltipsDisabled() const noexcept { return tooltipsDisabled; }
    /** Milliseconds the mouse rests before a tip shows. */
    int getTipDelay() const noexcept { return tipDelay; }

private:
    bool tooltipsDisabled = false;
    int tipDelay = 700;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HalvernTooltip)
};
