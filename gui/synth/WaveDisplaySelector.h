#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
#include "engine/wavetable/Wavetable.h"
#include "gui/synth/WaveformDisplay.h"
#include <atomic>
#include <memory>

namespace calvet
{

class PluginState;

/** The clickable picture of the wave an oscillator or an LFO plays.

    For a multi-frame wavetable it draws the frame at the oscillator's wavetable position,
    morphing between neighbouring frames (the last frame morphs towards the first) and
    following the live modulation of the position; for a single-cycle wave it draws the cycle,
    optionally through the LFO's one-pole smoothing. A click opens a menu of the frames or
    waves (as thumbnails or as names; an LFO display in LFO file mode offers the "*.wav"
    shapes of every sound pack's "LFOs" folder), "<" and ">" step through the same list and
    "Edit" asks the owner to open a wave editor. The buttons show while the mouse is over it.

    Owners learn of edit requests and of every wave loaded into the shown wave through
    EditListener. Everything runs on the message thread; the modulation value is written by
    the audio thread and read here as a plain float. */
class WaveDisplaySelector : public juce::Button,
                            public juce::Button::Listener,
                            public Wavetable::Listener,
                            public juce::Slider::Listener,
                            public juce::Timer,
                            public juce::AsyncUpdater
{
public:
    struct EditListener
    {
        virtual ~EditListener() = default;
        /** The "Edit" button was clicked. */
        virtual void editRequested (WaveDisplaySelector*) = 0;
        /** A new wave or wavetable was loaded into the shown wave, by any means. */
        virtual void waveSelected (WaveDisplaySelector*) = 0;
    };

    WaveDisplaySelector();
    ~WaveDisplaySelector() override;

    /** Appends a listener (null and duplicates are ignored); listeners outlive the selector. */
    void addEditListener (EditListener*);
    /** In LFO file mode this also scans the LFO shape files at once. */
    void setPluginState (PluginState*);
    void enableThumbnailMenu();
    /** Shows and follows wave (null is ignored). The caller announces the change afterwards
        (wavetableChanged) so the display redraws. */
    void setWavetable (Wavetable* wave);
    Wavetable* getWavetable() const noexcept { return wavetable; }
    /** The wavetable-position control the shown frame follows (not owned). */
    void setPositionSlider (juce::Slider*);
    juce::Slider* getPositionSlider() const noexcept { return positionSlider.getComponent(); }
    /** Shows frame position (frame count - 1) x value and repaints. */
    void setPosition (double value);
    /** Switches the one-pole smoothing of the drawn single-cycle wave on or off. */
    void setSmoothedDrawing (bool on) { smoothing = on; repaint(); }
    /** Collects the "*.wav" files of the "LFOs" folder of every sound pack (except
        "FAVORITES"), packs and files in natural order, as full paths. */
    void scanLfoWaveFiles();

    /** The shown position for a position-slider value: (frame count - 1) x value, never
        below 0 (a wavetable without frames shows position 0). */
    float positionForSliderValue (double value) const;
    /** The position-slider value that shows position: position / (frame count - 1), with a
        single frame (or none) counted as one step so that nothing divides by zero. */
    double sliderValueForPosition (float position) const;

    //==============================================================================
    /** The menu a click on the display shows now: the LFO shape menu in LFO file mode, else
        the thumbnail menu of the frames or waves when enabled, else the plain name menu.
        Also remembers what it offers, for applyMenuChoice. */
    juce::PopupMenu buildClickMenu();
    /** Applies item itemId (0: dismissed) of the menu built last. */
    void applyMenuChoice (int itemId);
    /** The item the menu built last must keep visible (its ticked item), 0 for none. */
    int getMenuTickedItem() const noexcept;

    //==============================================================================
    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void resized() override;
    void paintButton (juce::Graphics&, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    void buttonClicked (juce::Button*) override;
    void wavetableChanged (Wavetable*) override;
    void wavetableFramesChanged (Wavetable*) override;
    void sliderValueChanged (juce::Slider*) override;
    void timerCallback() override;
    void handleAsyncUpdate() override;

    juce::TextButton& getEditButton() noexcept { return editButton; }
    juce::TextButton& getPreviousButton() noexcept { return previousButton; }
    juce::TextButton& getNextButton() noexcept { return nextButton; }
    bool isMouseOverSelector() const noexcept { return mouseOver; }
    /** Drops the hover state (overlay, name and buttons) without a mouse event: an editor
        opened over the display and closed again leaves the pointer elsewhere, and no
        exit ever reaches the display. */
    void clearHover();
    const juce::String& getCurrentName() const noexcept { return currentName; }
    const juce::String& getWavetableTitle() const noexcept { return wavetableTitle; }
    const juce::String& getCurrentLfoFile() const noexcept { return currentLfoFile; }
    const juce::StringArray& getLfoFiles() const noexcept { return lfoFiles; }

    //==============================================================================
    // Written directly by the owning panels.
    bool hoverShade = true;
    float thumbnailWidth = 200.0f, thumbnailHeight = 100.0f;
    bool lfoFileMode = false;
    bool smoothing = false;
    float smoothingAmount = 1.0f;
    bool thumbnailMenu = false;
    bool drawCentreLine = false;
    /** Live modulation of the wavetable position, written by the audio thread every block
        (not owned); the timer reads it with a relaxed load. */
    const std::atomic<float>* modulationValue = nullptr;
    /** Fraction of the drawn span skipped at the left edge. */
    float startPhase = 0.0f;
    bool inverted = false;
    /** Shown frame position (multi-frame) or index of the current item (single-cycle). */
    float position = 0.0f;
    /** A copy of the position an owner takes before a temporary change and puts back after. */
    float savedPosition = 0.0f;

private:
    struct MenuContents;

    int frameCount() const;
    void followSlider();
    void showClickMenu();
    void step (int delta);
    void chooseName (const juce::String& chosen, const juce::String& nameBefore);
    void loadLfoFile (const juce::String& path);
    /** Moves the position slider to the shown position, as one drag of it (user actions only). */
    void setSliderForPosition();
    void setCurrentName (const juce::String& name);
    /** Puts a single-cycle display's place ("<" and ">" step from it) on the wave its
        wavetable holds now: a restore or another editor may have loaded another one. */
    void placeOnCurrentWave();
    void showButtons (bool shouldShow);
    juce::PopupMenu buildThumbnailMenu (MenuContents&);
    juce::PopupMenu buildNameMenu (MenuContents&);
    juce::PopupMenu buildLfoWaveMenu (MenuContents&);
    juce::Array<juce::File> soundPackFolders() const;

    juce::Array<EditListener*> editListeners;
    juce::TextButton editButton { "Edit" };
    juce::String wavetableTitle;
    float lastLoadProgress = 0.0f;
    juce::TextButton previousButton { "<" }, nextButton { ">" };
    juce::String currentLfoFile;
    bool mouseOver = false;
    bool modulated = false;
    juce::Component::SafePointer<juce::Slider> positionSlider;
    PluginState* pluginState = nullptr;
    juce::String currentName;
    int drawingHeight = 0;
    Wavetable* wavetable = nullptr;
    juce::StringArray lfoFiles;
    float lastSliderValue = 0.0f;
    std::shared_ptr<MenuContents> lastMenu;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WaveDisplaySelector)
};

} // namespace calvet
