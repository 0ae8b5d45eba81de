#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The round on/off toggle of the effect tabs and the modulation rows: a disc in the
    enable colours (234 on, 235 off) with an accent outline, 20 pixels across, 24
    while hovered; on the selected effect's tab, in a dark well. */
class OnOffButton : public juce::ToggleButton
{
public:
    OnOffButton();

    /** Set by an effect tab while its tab is selected: the outline turns dark grey and
        the disc sits in a dark well (so the disc keeps its own colour against
        the selected tab's fill), and the hovered fill lightens. */
    bool highlighted = false;

    /** The disc's bounds for a button of the given size. */
    static juce::Rectangle<int> discBounds (int width, int height, bool hovered) noexcept;
    /** The dark well a highlighted button's disc sits in: a square around the centre,
        inside the selected tab's filled box at the scale it is drawn at (at least 28
        across). */
    static juce::Rectangle<float> wellBounds (int width, int height, float scale = 1.0f) noexcept;

    void paintButton (juce::Graphics&, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OnOffButton)
};
