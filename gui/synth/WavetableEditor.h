#pragma once

#include "gui/synth/WavetableSelector.h"
#include "gui/synth/WaveformDraw.h"
#include "gui/frame/Knob.h"
#include "gui/frame/NumberDragSlider.h"
#include <functional>
#include <memory>
#include <vector>

namespace calvet
{
class FloatArrayParameter;
class MultiFloatArrayParameter;
class PluginState;
class Wavetable;
}

/** The page, laid over the main screen, on which the user redraws the frames of an
    oscillator's wavetable: a title, the drawing canvas showing one frame, the strip of frame
    tiles (choose, add, delete), the tool palette, "Mirror", "Remove DC", "Normalise", a
    Drive knob, the grid size, a "Morph Pos" knob that walks through the frames and moves
    the oscillator's position knob with it, and "Export..." which writes the frames as a
    wavetable folder into the current sound pack.

    It edits the oscillator's frame arrays and its wavetable in step: array i always holds
    the values of frame i, and the wavetable has one name per frame. A frame added or
    removed reaches the voices only while the processor's callback lock is held, so the
    audio thread never renders from a half-changed frame list; every finished drawing is
    announced the same way, so the voices play the new frame at once. Message thread only. */
class WavetableEditor : public juce::Component,
                        public juce::Button::Listener,
                        public juce::Slider::Listener,
                        public WavetableSelector::Listener,
                        public WaveformDraw::Listener
{
public:
    WavetableEditor (calvet::MultiFloatArrayParameter& arrays, calvet::Wavetable& wavetable, juce::String title, float position);
    ~WavetableEditor() override;

    /** Gives the editor and its canvas the plug-in state (before the first commit). */
    void setPluginState (calvet::PluginState*);
    /** Links the oscillator's wavetable-position knob, which the "Morph Pos" knob moves;
        while none is linked the "Morph Pos" knob does nothing. The knob outlives the editor
        (its owner deletes the editor first). */
    void linkPositionKnob (juce::Slider* knob);

    void paint (juce::Graphics&) override;
    void resized() override;
    void buttonClicked (juce::Button*) override;
    void sliderValueChanged (juce::Slider*) override;
    void sliderDragStarted (juce::Slider*) override;
    void sliderDragEnded (juce::Slider*) override;

    void frameSelected (int index, calvet::FloatArrayParameter*, calvet::Wavetable*) override;
    void frameAdded() override;
    void frameDeleted (int index) override;
    void waveformEdited() override;

    //==============================================================================
    // Export
    /** Where the save dialog opens: the current sound pack's "Wavetables" folder, made on the
        first export into a pack without one. When it cannot be made, "Export..." says why
        through the alert hook and asks for no file. */
    juce::File exportFolder() const;
    /** Exports to the file the user chose (an empty file: cancelled, nothing happens).
        When the folder written differs from the chosen name and already exists, the user
        is asked first; a failure is reported through the alert hook. */
    void exportTo (const juce::File& chosen);

    /** Replaces the save dialog (tests): given the start folder, the chosen file, empty
        when cancelled. */
    using ExportChooser = std::function<juce::File (const juce::File& startFolder)>;
    static void setExportChooser (ExportChooser);
    /** Replaces the question before an existing folder is replaced: call reply (true) to
        replace it. */
    using OverwriteQuestion = std::function<void (const juce::File& folder, std::function<void (bool)> reply)>;
    static void setOverwriteQuestion (OverwriteQuestion);
    /** Replaces the message box that reports a failed export. */
    using AlertHook = std::function<void (const juce::String& title, const juce::String& message)>;
    static void setAlertHook (AlertHook);

    //==============================================================================
    WavetableSelector& getStrip() noexcept { return *strip; }
    int getLastFrameIndex() const noexcept { return lastFrameIndex; }
    juce::Slider* getPositionKnob() const noexcept { return positionKnob; }

    /** Called after "X" has hidden the editor. */
    std::function<void()> onClose;

    juce::Label title;
    juce::TextButton closeButton { "X" };
    juce::Viewport viewport;
    WaveformDraw canvas;
    WaveformDrawShapeSelector palette;
    juce::TextButton exportButton { "Export..." };
    juce::ToggleButton mirrorButton { "Mirror" };
    juce::TextButton removeDCButton { "Remove DC" }, normaliseButton { "Normalise" };
    juce::Label gridLabel { {}, "Grid" };
    NumberDragSlider gridColumns, gridRows;
    calvet::Knob driveKnob;
    juce::Label driveLabel { {}, "Drive" };
    calvet::Knob morphKnob;
    juce::Label morphLabel { {}, "Morph Pos" };

private:
    int frameCount() const;
    /** Shows frame index on the canvas, moves both knobs there and resets the drive. Only
        for the user's actions (a frame chosen or deleted in the strip): the position knob
        moves as one turn of it. */
    void showFrame (int index);
    /** Sets the position knob at once, inside the morph knob's drag when one is held, else
        as a drag of its own, so its parameter's host hears begin, value, end. */
    void movePositionKnob (double value);
    /** Ends the drag of the position knob that a drag of the morph knob holds. */
    void releasePositionKnob();
    /** Makes the drive knob's turn part of the table, as its release does. */
    void commitDrive();
    void scrollStripFor (int index);
    /** The processor's callback lock, or null without a processor (tests, tools). */
    const juce::CriticalSection* callbackLock() const;
    /** Tells the wavetable's readers, under the callback lock, that its frames changed. */
    void announceFrames();
    /** Announces the frames when a commit gave a frame new sample storage. */
    void announceIfFramesMoved();
    void markEdited();
    void writeExport (const juce::File& folder);

    int lastFrameIndex = -1;
    juce::Slider* positionKnob = nullptr;
    // From the press on the morph knob to its release (or the editor's end): a drag of the
    // position knob, so the host hears the turn as one gesture of the position parameter.
    std::unique_ptr<juce::Slider::ScopedDragNotification> positionDrag;
    calvet::Wavetable* wavetable;
    calvet::MultiFloatArrayParameter* arrays;
    WavetableSelector* strip = nullptr;
    calvet::PluginState* pluginState = nullptr;
    std::vector<const float*> announcedFrameData;
    std::unique_ptr<juce::FileChooser> chooser;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WavetableEditor)
};
