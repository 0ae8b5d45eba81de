#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
#include "gui/effects/EQResponse.h"

/** The EQ's response over a logarithmic frequency grid (30 Hz to 21 kHz, the band
    frequencies' range) and +-12 dB, with one draggable round handle per band.

    The curve is the magnitude response of the EQ's own filters for the bands it is
    given (EQResponse), so it shows what the EQ does. The owner places the handles and
    sets the bands; dragging a handle reports the press, the handle's new place at each
    step and the release through the listener. */
class EQDisplay : public juce::Component
{
public:
    static constexpr int numBands = 4;
    static constexpr float handleSize = 36.0f, handleHalf = 18.0f;

    struct Listener
    {
        virtual ~Listener() = default;
        /** x and y: where the dragged handle's centre goes, as fractions of the display
            (not below 0): the pointer less the offset from the handle's centre that the
            press gave it. */
        virtual void bandMoved (int band, float x, float y) = 0;
        /** A left press on a band's handle, before its first move. */
        virtual void bandPressed (int /*band*/) {}
        /** The release of the press that picked the band. */
        virtual void bandReleased (int /*band*/) {}
    };

    EQDisplay();

    void addListener (Listener*);
    void removeListener (Listener*);

    /** The first band whose handle contains the point, else -1. */
    int bandAt (int x, int y) const noexcept;
    juce::Rectangle<int> getHandleBounds (int band) const noexcept;

    /** The y of a level in dB (0 dB at the middle, +-12 dB at the edges). */
    static float yForDb (double dB, float height) noexcept;
    /** The curve's points in display pixels, one per column. */
    juce::Path createCurvePath() const;

    juce::Rectangle<float> handles[numBands];
    bool hovered[numBands] {};
    EQResponse::Bands bands;
    double sampleRate = 44100.0;
    int draggedBand = -1;
    /** The pointer's place on the dragged handle at the press, from the handle's centre: a
        grabbed handle keeps it, so a press off the centre moves nothing by itself. */
    juce::Point<float> grabOffset;

    void resized() override;
    void paint (juce::Graphics&) override;
    void mouseMove (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    /** Kept here: the owner hears the wheel as the display's mouse listener, and passing it
        up as well would turn a band twice for one step of the wheel. */
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override {}

    /** The colour of band k's handle ring and bandwidth knob. */
    static juce::Colour bandColour (juce::Colour accent, int band, bool hover = false);

private:
    /** Calls every listener, the last added first; one may remove itself meanwhile. */
    template <typename Call>
    void callListeners (Call&& call)
    {
        for (int i = listeners.size(); --i >= 0;)
            if (i < listeners.size())
                call (*listeners.getUnchecked (i));
    }

    juce::Array<Listener*> listeners;
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EQDisplay)
};
