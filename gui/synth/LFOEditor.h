#pragma once

#include "gui/synth/WaveformDraw.h"
#include "gui/frame/Knob.h"
#include "gui/frame/NumberDragSlider.h"
#include <functional>

namespace calvet
{
class FloatArrayParameter;
class PluginState;
class Wavetable;
}

/** The panel in which the user draws one LFO's shape, laid over the LFO page: the drawing
    surface with its tool palette, "Remove DC", "Normalise", "Mirror", "Export...", the grid
    size, a Drive knob and "X", which hides the panel. Every finished edit goes into the
    LFO's wave (the surface commits it); "Export..." saves the drawing as a wave file in the
    current sound pack's "LFOs" folder. */
class LFOEditor : public juce::Component,
                  public juce::Button::Listener,
                  public juce::Slider::Listener
{
public:
    LFOEditor (calvet::FloatArrayParameter* drawnShape, calvet::Wavetable* wave, const juce::String& title);
    ~LFOEditor() override;

    /** Gives the editor and its surface the plug-in state (before the first commit). */
    void setPluginState (calvet::PluginState*);

    /** Where "Export..." opens: the "LFOs" folder of the pack "exp" names (of "Factory" when
        "exp" names no pack folder directly under the preset folder), made on the first export
        into a pack without one. When it cannot be made, "Export..." says why through the
        alert hook and asks for no file. */
    juce::File exportFolder() const;
    /** Exports the drawing to a file the user chose; false when nothing was written. */
    bool exportTo (const juce::File& chosen);

    /** Replaces the save dialog (tests): given the start folder, the file to export to
        (empty when cancelled). */
    using ExportChooser = std::function<juce::File (const juce::File& startFolder)>;
    static void setExportChooser (ExportChooser);
    /** Replaces the message box that says why "Export..." cannot go ahead (tests). */
    using AlertHook = std::function<void (const juce::String& title, const juce::String& message)>;
    static void setAlertHook (AlertHook);

    WaveformDraw surface;
    WaveformDrawShapeSelector palette;
    juce::TextButton exportButton { "Export..." };
    juce::ToggleButton mirrorButton { "Mirror" };
    juce::TextButton removeDCButton { "Remove DC" }, normaliseButton { "Normalise" };
    juce::Label gridLabel { {}, "Grid" };
    NumberDragSlider gridColumns, gridRows;
    calvet::Knob drive;
    juce::Label driveLabel { {}, "Drive" };
    /** Called after "X" has hidden the editor. */
    std::function<void()> onClose;
    juce::TextButton closeButton { "X" };

    void paint (juce::Graphics&) override;
    void resized() override;
    void buttonClicked (juce::Button*) override;
    void sliderValueChanged (juce::Slider*) override;
    void sliderDragStarted (juce::Slider*) override;
    void sliderDragEnded (juce::Slider*) override;

private:
    calvet::FloatArrayParameter* drawnShape;
    calvet::Wavetable* wave;
    calvet::PluginState* pluginState = nullptr;
    std::unique_ptr<juce::FileChooser> chooser;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LFOEditor)
};
