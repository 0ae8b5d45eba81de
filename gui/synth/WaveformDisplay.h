#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace calvet
{

/** Takes evenly spaced, linearly interpolated samples of a single-cycle table for a drawing
    of a given number of points: the step between points is floor (length / points) and the
    fraction left over blends each sample with the one a step further on. The reading
    position starts at an offset and wraps to the start of the table near its end, so one
    pass covers floor (length / points) x points samples.

    Every waveform drawing of the wave displays and their thumbnails samples through it, so
    they all show the same curve. It only reads: the table stays owned by its wave. */
class StridedWaveReader
{
public:
    /** A reader of length samples for points drawn points, starting at startOffset (clamped
        into the table). Tables shorter than two samples or no points read as silence. */
    StridedWaveReader (const float* samples, int length, int points, int startOffset) noexcept;

    /** The step between two points, floor (length / points); 0 when nothing can be read. */
    static int stepFor (int length, int points) noexcept;

    /** Advances to the next point and returns its value. */
    float next() noexcept;

private:
    const float* samples;
    int length, step = 0, position = 0;
    float fraction = 0.0f;
};

/** One waveform as a thumbnail item of the wave displays' popup menus: the cycle stroked
    in the accent colour on the popup menu's background, lighter while the mouse is over it
    and lighter still when it is the ticked item. It does not own its samples; whoever
    builds the menu keeps them alive while the menu is open. */
class WaveformDisplay : public juce::Component
{
public:
    WaveformDisplay() = default;
    ~WaveformDisplay() override = default;

    void paint (juce::Graphics&) override;
    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;

    int length = 2048;
    bool ticked = false;
    bool mouseOver = false;
    const float* samples = nullptr;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WaveformDisplay)
};

} // namespace calvet
