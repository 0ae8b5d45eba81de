/*
 * Connects the drawing surface with its buttons, grid sizes and Drive knob, and exports the
 * drawing as a wave file. The surface carries out the edits; the editor forwards them. A Drive
 * drag is one edit: a snapshot, the applyDrive calls, a commit, then a new snapshot. An export
 * first prepares the pack's folder, then asks for a file, then writes the array's values.
 */
#include "gui/synth/LFOEditor.h"
#include "gui/synth/LfoShapeExport.h"
#include "gui/frame/PackSaveFolder.h"
#include "core/FloatArrayParameter.h"
#include "core/PluginState.h"
#include "engine/wavetable/Wavetable.h"

namespace
{
    // Shared by all editors and made on first use, so it can be set before any editor exists.
    // While it is empty, the real save dialog is used.
    LFOEditor::ExportChooser& exportChooser()
    {
        static LFOEditor::ExportChooser chooser;
        return chooser;
    }

    LFOEditor::AlertHook& alertHook()
    {
        static LFOEditor::AlertHook hook;
        return hook;
    }
}

void LFOEditor::setExportChooser (ExportChooser chooser)
{
    exportChooser() = std::move (chooser);
}

void LFOEditor::setAlertHook (AlertHook hook)
{
    alertHook() = std::move (hook);
}

// Keeps plain pointers to the shape and the wave without owning them, so both must outlive the
// editor. The snapshot is taken at once, so one exists before Drive can be moved.
LFOEditor::LFOEditor (calvet::FloatArrayParameter* shape, calvet::Wavetable* w, const juce::String& title)
    : surface (shape, w, title), drawnShape (shape), wave (w)
{
    surface.takeSnapshot();
    for (juce::Component* c : std::initializer_list<juce::Component*> {
             &surface, &palette, &exportButton, &mirrorButton, &removeDCButton, &normaliseButton, &gridLabel,
             &gridColumns, &gridRows, &drive, &driveLabel, &closeButton })
        addAndMakeVisible (c);

    // Shown lit, as actions rather than switches: a click does not toggle them.
    for (auto* b : { &removeDCButton, &normaliseButton })
        b->setToggleState (true, juce::dontSendNotification);

    for (auto* grid : { &gridColumns, &gridRows })
    {
        grid->showOutline = true;
        grid->setRange (1.0, 64.0, 1.0);
        // Sent asynchronously, so the listener added on the next line still hears it and the
        // surface receives the 8 by 8 grid.
        grid->setValue (8.0, juce::sendNotificationAsync);
        grid->addListener (this);
    }
    drive.setRange (0.0, 1.0, 0.01);
    drive.addListener (this);
    driveLabel.setFont (juce::Font (28.0f, juce::Font::plain));
    driveLabel.setJustificationType (juce::Justification::centred);

    for (auto* b : std::initializer_list<juce::Button*> { &exportButton, &mirrorButton, &removeDCButton,
                                                           &normaliseButton, &closeButton })
        b->addListener (this);
    // Tool choices go straight from the palette to the surface and do not pass through the editor.
    palette.addListener (&surface);
}

LFOEditor::~LFOEditor() = default;

void LFOEditor::setPluginState (calvet::PluginState* state)
{
    pluginState = state;
    surface.pluginState = state;
}

void LFOEditor::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colours::black.withAlpha (0.9f));
}

void LFOEditor::resized()
{
    removeDCButton.setBounds (40, 6, 160, 40);
    normaliseButton.setBounds (210, 6, 160, 40);
    mirrorButton.setBounds (380, 6, 140, 40);
    exportButton.setBounds (870, 6, 140, 40);
    // Only the height follows the panel: on the LFO page, 312 pixels high, the surface gets 252.
    surface.setBounds (40, 50, 1024, getHeight() - 60);
    gridColumns.setBounds (1024, 6, 40, 40);
    gridLabel.setBounds (1068, 2, 44, 50);
    gridRows.setBounds (1069, 50, 40, 40);
    palette.setBounds (1074, 100, 360, 170);
    drive.setBounds (1154, 20, 60, 60);
    driveLabel.setBounds (1114, 70, 140, 30);
    closeButton.setBoundsRelative (0.94f, 0.04f, 0.05f, 0.2f);
}

void LFOEditor::buttonClicked (juce::Button* button)
{
    if (button == &closeButton)
    {
        // Hides the editor without deleting it: this code is still running inside a callback of
        // one of its own buttons.
        setVisible (false);
        if (onClose)
            onClose();
    }
    else if (button == &mirrorButton)
        surface.mirror = mirrorButton.getToggleState();
    else if (button == &removeDCButton)
        surface.removeDC();
    else if (button == &normaliseButton)
        surface.normalise();
    else if (button == &exportButton && wave != nullptr && ! wave->isMultiFrame())
    {
        // A pack without the folder gets it on its first export. When it cannot be made the
        // user is told why: saved anywhere else the shape would not be in the shape menu.
        if (const auto why = calvet::PackSaveFolder::prepare (pluginState != nullptr ? pluginState->getPresetFolder() : juce::File(),
                                                              exportFolder(), "LFO shapes", exportButton.getButtonText()); why.isNotEmpty())
        {
            (alertHook() ? alertHook() : calvet::PackSaveFolder::showWarning) ("Could not export the shape", why);
            return;
        }
        // A replacement chooser returns its file directly, so the export finishes here without a
        // dialog.
        if (exportChooser())
        {
            exportTo (exportChooser() (exportFolder()));
            return;
        }
        // Held as a member because launchAsync returns at once and the chooser must live until the
        // user answers.
        chooser = std::make_unique<juce::FileChooser> ("Export Waveform as wave file...", exportFolder(), "*.wav");
        // The editor can be replaced while the dialog is open, so the callback checks that it
        // still exists.
        juce::Component::SafePointer<LFOEditor> safe (this);
        chooser->launchAsync (juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles
                                  | juce::FileBrowserComponent::warnAboutOverwriting,
                              [safe] (const juce::FileChooser& fc)
                              {
                                  if (safe != nullptr)
                                      safe->exportTo (fc.getResult());
                              });
    }
}

// Only names the folder and does not create it; buttonClicked has it prepared before a file is
// asked for.
juce::File LFOEditor::exportFolder() const
{
    if (pluginState == nullptr)
        return {};
    // "exp" comes from the saved state: only an existing pack folder directly under the
    // sound-pack root is used, anything else falls back to "Factory".
    return pluginState->getCurrentPackFolder()
        .getChildFile ("LFOs");
}

bool LFOEditor::exportTo (const juce::File& chosen)
{
    // A cancelled dialog gives an empty file and ends here.
    if (chosen == juce::File() || drawnShape == nullptr)
        return false;
    return LfoShapeExport::write (drawnShape->values, drawnShape->length, LfoShapeExport::withWavExtension (chosen));
}

void LFOEditor::sliderValueChanged (juce::Slider* slider)
{
    if (slider == &gridColumns)
    {
        surface.gridColumns = (int) gridColumns.getValue();
        surface.repaint();
    }
    else if (slider == &gridRows)
    {
        surface.gridRows = (int) gridRows.getValue();
        surface.repaint();
    }
    else if (slider == &drive)
    {
        // Applied live while the knob moves; the commit waits for the end of the drag.
        surface.applyDrive ((float) drive.getValue());
    }
}

void LFOEditor::sliderDragStarted (juce::Slider* slider)
{
    if (slider == &drive)
        surface.takeSnapshot();
}

void LFOEditor::sliderDragEnded (juce::Slider* slider)
{
    if (slider == &drive)
    {
        // Commit first, so the new snapshot is taken of the finished shape.
        surface.commitEdit();
        surface.takeSnapshot();
    }
}
