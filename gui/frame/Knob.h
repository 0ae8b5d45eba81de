#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
#include "gui/frame/DragComponent.h"
#include <atomic>

namespace calvet
{

/** The rotary control of every panel.

    Draws through the look-and-feel until a skin film strip is set, then a frame of the
    strip per value. Shows a live modulation ring: the value the audio thread publishes
    for the knob's modulation destination (one float, read without a lock by the knob's
    timer; a value from the previous block is fine), drawn into a cached image so paint
    only blits it. The knob repaints from its timer only on ticks where the ring
    changed. It can also spring back to the middle of its range when a drag ends (the
    pitch wheel), as a drag of its own that a bound parameter hears as a host gesture.

    The knob knows no parameter: the plug-in state's attach functions bind it. */
class Knob : public juce::Slider,
             public juce::Timer,
             public DragComponent,
             public juce::Slider::Listener
{
public:
    Knob();
    ~Knob() override;

    /** Draw frames of strip (numFrames stacked top to bottom when vertical, else left
        to right) instead of the look-and-feel, for good. An invalid image leaves the
        face empty; ring and disabled overlay still draw. */
    void setFilmStrip (const juce::Image& strip, int numFrames, bool vertical);
    /** Pixels by which a vertical strip's frame is drawn inside the knob's bounds. */
    void setFilmStripMargin (int pixels) noexcept { imageInset = pixels; }

    /** Points the ring at a published modulation value (null: no ring). normalised:
        the value is a fraction of the knob's travel; else it is in the knob's units and
        divided by |minimum| + maximum of the range. */
    void setModulationDisplay (const float* value, bool normalised);
    /** The same for a value published as an atomic (the modulation matrix's published
        destination values): read with a relaxed load, so the read is not a data race. */
    void setModulationDisplay (const std::atomic<float>* value, bool normalised);
    /** Switches the ring off. */
    void setModulationDisplay (std::nullptr_t, bool normalised) { setModulationDisplay ((const float*) nullptr, normalised); }

    /** Return to the middle of the range whenever a drag ends, at once and inside a drag
        notification of its own. */
    void setSpringLoaded (bool shouldSpringBack);

    /** "Disable All Animations": true stops the ring timer (the ring keeps its last
        drawing); false restarts it at 66 ms. */
    void setAnimationsDisabled (bool disabled);

    /** Redraws the ring image from the current value and the published value. */
    void drawModulationRing();

    /** Pixels by which the film-strip frame sits inside the bounds (vertical strips). */
    int imageInset = 0;

    // Ring geometry, public so owners can fit the ring to their face art.
    float ringInnerProportion = 0.9f;
    float ringInset = 3.0f;
    float ringAngleMargin = 0.2f;

    /** The frame shown for the current value (tests and owners of strips). */
    int getCurrentFrame();
    /** True when the knob draws a film strip and value would show the frame already
        shown: setting it would redraw nothing new (the level meters skip it). */
    bool showsSameFrameFor (double value);
    bool isRingDrawn() const noexcept { return ringDrawn; }
    const juce::Image& getRingImage() const noexcept { return ringImage; }

    void paint (juce::Graphics&) override;
    void resized() override;
    void mouseDown (const juce::MouseEvent&) override;
    void timerCallback() override;

    void sliderValueChanged (juce::Slider*) override {}
    void sliderDragStarted (juce::Slider*) override {}
    void sliderDragEnded (juce::Slider*) override;

private:
    float readModulation() const noexcept;
    bool hasModulationDisplay() const noexcept { return modulationValue != nullptr || atomicModulationValue != nullptr; }
    juce::Colour ringColour() const;

    bool modulationValueIsNormalised = true;
    bool springLoaded = false;
    bool springingBack = false;
    juce::Image ringImage;
    bool ringDrawn = false;
    const float* modulationValue = nullptr;
    const std::atomic<float>* atomicModulationValue = nullptr;
    juce::Image filmStrip;
    bool filmStripVertical = true;
    int filmStripFrames = 101;
    bool useLookAndFeel = true;

    // What the ring image shows, so a tick that changes nothing repaints nothing.
    float drawnModulation = 0.0f;
    double drawnProportion = -1.0;
    juce::Colour drawnColour;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Knob)
};

} // namespace calvet
