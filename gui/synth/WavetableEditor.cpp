/*
 * Keeps the canvas, the frame strip, the morph and drive knobs and the oscillator's position knob
 * in agreement while a wavetable is edited, and exports its frames to a folder. A frame picked in
 * the strip and a turn of the morph knob both end in loading one array and table frame into the
 * canvas. Drawing and drive change that frame, after which the table's sample pointers are
 * compared with the last announced ones and the voices are told if they differ. Changes to the
 * frame list take the processor's callback lock, whereas exporting copies the samples under the
 * arrays' own lock and then writes without it.
 */
#include "gui/synth/WavetableEditor.h"
#include "gui/synth/WavetableExport.h"
#include "gui/frame/PackSaveFolder.h"
#include "core/MultiFloatArrayParameter.h"
#include "core/PluginState.h"
#include "core/QuixAudioProcessor.h"
#include "core/ScopedOptionalLock.h"
#include "engine/wavetable/Wavetable.h"
#include <cmath>
#include <utility>

namespace
{
// The hook lives in a function-local static, so the setter and all editors share one object,
// constructed on first use. An empty function means that the normal dialog is used.
WavetableEditor::ExportChooser& exportChooser()
{
    static WavetableEditor::ExportChooser chooser;
    return chooser;
}

WavetableEditor::OverwriteQuestion& overwriteQuestion()
{
    static WavetableEditor::OverwriteQuestion question;
    return question;
}

WavetableEditor::AlertHook& alertHook()
{
    static WavetableEditor::AlertHook hook;
    return hook;
}

void askBeforeReplacing (const juce::File& folder, std::function<void (bool)> reply)
{
    // The reply may come at once or long after this returns, so callers must hand in a callback
    // that still works when the editor has gone.
    if (overwriteQuestion())
    {
        overwriteQuestion() (folder, std::move (reply));
        return;
    }
    // With a callback given, the box returns immediately and reports later: 1 for "Replace", 0 for
    // "Cancel" or a dismissed box.
    juce::AlertWindow::showOkCancelBox (juce::MessageBoxIconType::QuestionIcon, "Export Wavetable...",
                                        "\"" + folder.getFileName() + "\" already exists. Replace it and all its frames?",
                                        "Replace", "Cancel", nullptr,
                                        juce::ModalCallbackFunction::create ([reply] (int result) { reply (result == 1); }));
}

void reportFailure (const juce::String& title, const juce::String& message)
{
    if (alertHook())
        alertHook() (title, message);
    else
        juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, title, message);
}

void styleLabel (juce::Label& label, float height, juce::Justification justification)
{
    label.setFont (juce::Font (height, juce::Font::plain));
    label.setJustificationType (justification);
    label.setColour (juce::Label::textColourId, juce::Colours::white);
    // Clicks pass through to what lies beneath. The Drive label, for one, starts at y 170 while
    // its knob reaches down to 180, and those 10 pixels must still turn the knob.
    label.setInterceptsMouseClicks (false, false);
}
} // namespace

// These three setters act on all editors in the process; passing an empty function brings the
// normal dialog back.
void WavetableEditor::setExportChooser (ExportChooser chooserToUse) { exportChooser() = std::move (chooserToUse); }
void WavetableEditor::setOverwriteQuestion (OverwriteQuestion question) { overwriteQuestion() = std::move (question); }
void WavetableEditor::setAlertHook (AlertHook hook) { alertHook() = std::move (hook); }

//==============================================================================
WavetableEditor::WavetableEditor (calvet::MultiFloatArrayParameter& frameArrays, calvet::Wavetable& table,
                                  juce::String titleText, float position)
    : wavetable (&table), arrays (&frameArrays)
{
    title.setText (titleText, juce::dontSendNotification);
    styleLabel (title, 50.0f, juce::Justification::centred);
    styleLabel (gridLabel, 22.0f, juce::Justification::centred);
    styleLabel (driveLabel, 28.0f, juce::Justification::centred);
    styleLabel (morphLabel, 28.0f, juce::Justification::centred);
    mirrorButton.setColour (juce::ToggleButton::textColourId, juce::Colours::white);
    mirrorButton.setColour (juce::ToggleButton::tickColourId, juce::Colours::white);
    mirrorButton.setColour (juce::ToggleButton::tickDisabledColourId, juce::Colours::lightgrey);

    // The whole part of the position picks the frame to edit, so 2.7 starts on frame 2, while the
    // canvas below receives the unrounded position as its reference.
    const int start = juce::jmax (0, (int) std::floor (position));
    canvas.referenceWavetable = wavetable;
    canvas.referencePosition = position;
    canvas.addListener (this);

    strip = new WavetableSelector (frameArrays, table, start);
    // The viewport owns the strip from here on and deletes it; the member pointer is only for
    // access and must not be deleted.
    viewport.setViewedComponent (strip, true);
    viewport.setScrollBarsShown (false, true);
    viewport.setScrollBarThickness (20);
    strip->addListener (this);

    // The index is read back from the strip, not taken from start, so the canvas opens on the tile
    // that the strip shows as selected.
    const int shown = strip->getSelectedIndex();
    canvas.setWaveform (frameArrays.getFrame (shown), shown < frameCount() ? table.getFrame (shown) : nullptr, {}, false);

    for (auto* grid : { &gridColumns, &gridRows })
    {
        grid->showOutline = true;
        grid->setRange (1.0, 64.0, 1.0);
        // The canvas starts with a 2 x 2 grid. The notification is asynchronous, so it arrives
        // after the listeners are registered further down, and sliderValueChanged then sets the
        // canvas to 8 x 8.
        grid->setValue (8.0, juce::sendNotificationAsync);
    }
    palette.addListener (&canvas);

    driveKnob.setRange (0.0, 1.0, 0.0);
    driveKnob.setValue (0.0, juce::dontSendNotification);
    morphKnob.setRange (0.0, 1.0, 0.0);

    // Shown lit, as actions rather than switches: a click does not toggle them.
    for (auto* b : { &removeDCButton, &normaliseButton })
        b->setToggleState (true, juce::dontSendNotification);

    for (auto* b : std::initializer_list<juce::Button*> { &closeButton, &exportButton, &mirrorButton, &removeDCButton,
                                                           &normaliseButton })
        b->addListener (this);
    for (auto* s : std::initializer_list<juce::Slider*> { &gridColumns, &gridRows, &driveKnob, &morphKnob })
        s->addListener (this);

    // Converts a frame position to the knob's 0..1 range: position 3 in a table of 9 frames gives
    // 3 / 8 = 0.375. The divisor is at least 1, so a single-frame table does not divide by zero.
    morphKnob.setValue (juce::jlimit (0.0, 1.0, (double) position / (double) juce::jmax (frameCount() - 1, 1)),
                        juce::dontSendNotification);

    for (juce::Component* c : std::initializer_list<juce::Component*> {
             &title, &closeButton, &viewport, &canvas, &palette, &exportButton, &mirrorButton, &removeDCButton,
             &normaliseButton, &gridLabel, &gridColumns, &gridRows, &driveKnob, &driveLabel, &morphKnob, &morphLabel })
        addAndMakeVisible (c);

    // Records the starting sample pointers, the baseline for announceIfFramesMoved; without it the
    // first check would announce frames that had not changed.
    for (int i = 0; i < frameCount(); ++i)
        if (auto* frame = wavetable->getFrame (i))
            announcedFrameData.push_back (frame->getData());
}

WavetableEditor::~WavetableEditor()
{
    // Deleted mid-turn of the morph knob (a load, another wave, the window closing): the host
    // still hears the position's end, and the morph knob's own drag, ending as the knob goes,
    // no longer reaches this editor.
    releasePositionKnob();
    morphKnob.removeListener (this);
    // Deleted mid-turn of the drive knob: the turn is committed now, while every part of the
    // editor is still there. The knob's own drag ends only as the knob goes, after the members
    // declared below it, which the commit reads.
    if (driveKnob.getThumbBeingDragged() >= 0)
        commitDrive();
    // Listeners are removed after the commit above. The table and the arrays are held by plain
    // pointer and must still exist here, since that commit uses them.
    driveKnob.removeListener (this);
    canvas.removeListener (this);
    palette.removeListener (&canvas);
    if (strip != nullptr)
        strip->removeListener (this);
}

void WavetableEditor::linkPositionKnob (juce::Slider* knob)
{
    // An open drag refers to the old knob. It has to end before the pointer changes, or later
    // moves of the new knob would count as part of a drag that it never began.
    if (knob != positionKnob)
        releasePositionKnob();
    positionKnob = knob;
}

void WavetableEditor::setPluginState (calvet::PluginState* state)
{
    // The canvas keeps its own pointer, so both must be set together. Null is accepted here:
    // marking as edited is then skipped and the export folder is empty.
    pluginState = state;
    canvas.pluginState = state;
}

int WavetableEditor::frameCount() const
{
    return wavetable->getNumFrames();
}

//==============================================================================
void WavetableEditor::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colours::black.withAlpha (0.92f));
    // The canvas and the palette draw thin lines only: the screen below must not show through them.
    g.setColour (juce::Colours::black);
    g.fillRect (canvas.getBounds());
    g.fillRect (palette.getBounds());
}

void WavetableEditor::resized()
{
    // Apart from the close button, title width and strip, positions are fixed pixels. The palette
    // ends at x = 1784 and the canvas at y = 712, so the strip, starting at h - 280, stays clear
    // of the canvas from a height of 992 upwards.
    const int w = getWidth(), h = getHeight();
    closeButton.setBounds (w - 100, 40, 80, 80);
    viewport.setBounds (100, h - 280, w - 200, 200);
    title.setBounds (40, 20, w / 2, 100);
    canvas.setBounds (100, 200, 1024, 512);
    removeDCButton.setBounds (100, 155, 160, 40);
    normaliseButton.setBounds (270, 155, 160, 40);
    mirrorButton.setBounds (440, 155, 140, 40);
    exportButton.setBounds (930, 155, 140, 40);
    gridColumns.setBounds (1084, 155, 40, 40);
    gridLabel.setBounds (1128, 152, 44, 50);
    gridRows.setBounds (1129, 200, 40, 40);
    palette.setBounds (1184, 200, 600, 300);
    driveKnob.setBounds (1204, 120, 60, 60);
    driveLabel.setBounds (1164, 170, 140, 30);
    morphKnob.setBounds (1324, 100, 80, 80);
    morphLabel.setBounds (1294, 170, 140, 30);
}

//==============================================================================
void WavetableEditor::buttonClicked (juce::Button* button)
{
    // onClose comes last in this branch, after the editor is hidden, so no member is used once the
    // owner's callback has run.
    if (button == &closeButton)
    {
        setVisible (false);
        if (onClose)
            onClose();
    }
    else if (button == &mirrorButton)
    {
        canvas.mirror = mirrorButton.getToggleState();
    }
    else if (button == &removeDCButton || button == &normaliseButton)
    {
        if (button == &removeDCButton)
            canvas.removeDC();
        else
            canvas.normalise();
        // The tile images show the same arrays, so they are redrawn here. The voices are then told
        // only if the operation gave a frame new sample storage.
        strip->repaint();
        wavetable->setEdited (false);
        announceIfFramesMoved();
    }
    else if (button == &exportButton && wavetable->isMultiFrame())
    {
        // A pack without the folder gets it on its first export. When it cannot be made the
        // user is told why: saved anywhere else the table would not be in the wavetable menu.
        if (const auto why = calvet::PackSaveFolder::prepare (pluginState != nullptr ? pluginState->getPresetFolder() : juce::File(),
                                                              exportFolder(), "Wavetables", exportButton.getButtonText()); why.isNotEmpty())
        {
            reportFailure ("Could not export the wavetable", why);
            return;
        }
        if (exportChooser())
        {
            // The replacement chooser answers synchronously, and an empty file means cancelled,
            // just as with the dialog below.
            exportTo (exportChooser() (exportFolder()));
            return;
        }
        // The chooser is a member because it must stay alive until its callback runs; a local one
        // would be destroyed, and its dialog with it, when this function returns.
        chooser = std::make_unique<juce::FileChooser> ("Export Wavetable...", exportFolder(), "*.wt");
        // The editor can be deleted while the dialog is open. The safe pointer then turns null and
        // the result is dropped.
        juce::Component::SafePointer<WavetableEditor> safe (this);
        chooser->launchAsync (juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles
                                  | juce::FileBrowserComponent::warnAboutOverwriting,
                              [safe] (const juce::FileChooser& fc)
                              {
                                  if (safe != nullptr)
                                      safe->exportTo (fc.getResult());
                              });
    }
}

void WavetableEditor::sliderValueChanged (juce::Slider* slider)
{
    if (slider == &gridColumns)
    {
        canvas.gridColumns = (int) gridColumns.getValue();
        canvas.repaint();
    }
    else if (slider == &gridRows)
    {
        canvas.gridRows = (int) gridRows.getValue();
        canvas.repaint();
    }
    else if (slider == &driveKnob)
    {
        // Each value is applied to the snapshot and not to the previous result, so moving the knob
        // back and forth does not pile up saturation. The table gets the shape later, in
        // commitDrive.
        canvas.applyDrive ((float) driveKnob.getValue());
        strip->repaint();
    }
    else if (slider == &morphKnob && positionKnob != nullptr)
    {
        const double value = morphKnob.getValue();
        movePositionKnob (value);

        const int count = frameCount();
        // With 9 frames and the knob at 0.4 the position is 8 x 0.4 = 3.2: the canvas reference
        // becomes 3.2 and frame 3 is the one edited. At 1.0 the position is 8, the last frame.
        const double position = (double) juce::jmax (count - 1, 0) * value;
        canvas.referencePosition = (float) position;
        canvas.repaint();
        // An empty table must leave before the clamp below, whose upper limit would be -1 and so
        // lie under its lower limit.
        if (count <= 0)
            return;

        const int index = juce::jlimit (0, count - 1, (int) std::floor (position));
        // Reloading only when the whole frame number changes keeps the drive setting and its
        // snapshot through small turns within one frame. The initial -1 makes the first turn load
        // its frame.
        if (index != lastFrameIndex)
        {
            strip->setSelectedFrame (index);
            canvas.setWaveform (arrays->getFrame (index), wavetable->getFrame (index), {}, true);
            // Reset silently: a notification would run applyDrive on the frame just loaded.
            driveKnob.setValue (0.0, juce::dontSendNotification);
            scrollStripFor (index);
        }
        lastFrameIndex = index;
    }
}

void WavetableEditor::sliderDragStarted (juce::Slider* slider)
{
    // Drive always works on the shape as it was when the gesture began.
    if (slider == &driveKnob)
        canvas.takeSnapshot();
    // A turn of the morph knob is a turn of the position knob, begun at the press.
    else if (slider == &morphKnob && positionKnob != nullptr && positionDrag == nullptr)
        positionDrag = std::make_unique<juce::Slider::ScopedDragNotification> (*positionKnob);
}

void WavetableEditor::sliderDragEnded (juce::Slider* slider)
{
    // Both gestures finish here: the position knob's drag closes so the host hears its end, and a
    // drive turn is written to the table once, not at each value.
    if (slider == &morphKnob)
        releasePositionKnob();
    if (slider == &driveKnob)
        commitDrive();
}

void WavetableEditor::commitDrive()
{
    // The commit comes first, so the new snapshot holds the stored shape and the pointer check
    // sees any tables the commit replaced.
    canvas.commitEdit();
    canvas.takeSnapshot();
    wavetable->setEdited (false);
    announceIfFramesMoved();
}

void WavetableEditor::movePositionKnob (double value)
{
    if (positionKnob == nullptr)
        return;
    if (positionDrag != nullptr)
    {
        // Sent synchronously so that the value is reported while the drag is still open; an
        // asynchronous one could arrive after its end.
        positionKnob->setValue (value, juce::sendNotificationSync);
        return;
    }
    // A frame chosen again moves nothing: no gesture without a value.
    if (positionKnob->getValue() == value)
        return;
    // Begins a drag here and ends it when the function returns, which puts the value change
    // between the two.
    const juce::Slider::ScopedDragNotification gesture (*positionKnob);
    positionKnob->setValue (value, juce::sendNotificationSync);
}

void WavetableEditor::releasePositionKnob()
{
    // Destroying the notification object sends the drag end. With no drag open this does nothing,
    // so callers need not check.
    positionDrag.reset();
}

void WavetableEditor::scrollStripFor (int index)
{
    const int count = juce::jmax (1, frameCount());
    // The scrollable distance, 0 when the whole strip fits. For a 3200 pixel strip in a 1000 pixel
    // view it is 2200: of 32 frames, index 15 scrolls to 2200 x 16 / 32 = 1100 and index 31 to the
    // right end. The first eight frames keep the view at the left.
    const int range = juce::jmax (0, strip->getWidth() - viewport.getViewWidth());
    if (index < 8)
        viewport.setViewPosition (0, 0);
    else
        viewport.setViewPosition (juce::roundToInt ((double) range * (double) (index + 1) / (double) count), 0);
}

//==============================================================================
void WavetableEditor::showFrame (int index)
{
    // The inverse of the morph knob's mapping: index 3 of 9 frames gives 0.375. The morph knob is
    // set silently, because its handler would load the frame a second time; the position knob is
    // moved explicitly instead.
    const double value = (double) index / (double) juce::jmax (arrays->getNumFrames() - 1, 1);
    morphKnob.setValue (value, juce::dontSendNotification);
    movePositionKnob (value);
    // A frame that exists in the arrays but not yet in the table is shown without a wave, hence
    // the null.
    canvas.setWaveform (arrays->getFrame (index), index < frameCount() ? wavetable->getFrame (index) : nullptr, {}, false);
    canvas.referencePosition = (float) index;
    canvas.repaint();
    driveKnob.setValue (0.0, juce::dontSendNotification);
    lastFrameIndex = index;
}

void WavetableEditor::frameSelected (int index, calvet::FloatArrayParameter*, calvet::Wavetable*)
{
    // The array and wave passed along are ignored; showFrame looks both up again from the clamped
    // index.
    const int count = arrays->getNumFrames();
    if (count <= 0)
        return;
    showFrame (juce::jlimit (0, count - 1, index));
}

void WavetableEditor::frameAdded()
{
    // Once the strip is at least as wide as the viewport, scroll to its right end.
    if (strip->getWidth() >= viewport.getWidth())
        viewport.setViewPosition (juce::jmax (0, strip->getWidth() - viewport.getViewWidth()), 0);

    // Announced without comparing pointers. This handler adds nothing to the arrays or the table
    // itself, unlike frameDeleted, which does its own removing.
    announceFrames();
    // One frame more moves every morph position to another frame: the state must save it.
    markEdited();
    wavetable->setEdited (false);
}

void WavetableEditor::frameDeleted (int index)
{
    {
        // The voices' frame pointers follow inside removeFrame, before the next block.
        const calvet::ScopedOptionalLock lock (callbackLock());
        // Both removals share one hold of the lock, so the audio thread cannot run between them
        // and find array i and frame i out of step. The lock is released before the interface work
        // below.
        arrays->removeFrame (index);
        wavetable->removeFrame (index);
    }
    // The list is rebuilt without an announcement, so the next pointer check does not mistake the
    // shorter list for a new drawing.
    announcedFrameData.clear();
    for (int i = 0; i < frameCount(); ++i)
        if (auto* frame = wavetable->getFrame (i))
            announcedFrameData.push_back (frame->getData());

    const int selected = strip->getSelectedIndex();
    if (index == selected)
    {
        // The following frame takes the deleted one's place, or the previous one if the last was
        // deleted: of 5 frames, deleting 2 shows the new 2, and deleting 4 shows 3.
        const int shown = index == arrays->getNumFrames() ? index - 1 : index;
        strip->setSelectedFrame (shown);
        driveKnob.setValue (0.0, juce::dontSendNotification);
        showFrame (strip->getSelectedIndex());
    }
    else
    {
        // The canvas keeps its frame; only its place in the list moved.
        canvas.referencePosition = (float) selected;
        canvas.repaint();
        // Kept in step with the new numbering, since the next morph turn compares against it to
        // decide whether to load a frame.
        lastFrameIndex = selected;
    }

    markEdited();
    wavetable->setEdited (false);
}

void WavetableEditor::waveformEdited()
{
    strip->repaint();
    wavetable->setEdited (false);
    // This runs for each drag event too, so the callback lock is taken only when the pointers show
    // that a commit replaced a table.
    announceIfFramesMoved();
}

void WavetableEditor::markEdited()
{
    if (pluginState == nullptr)
        return;
    // Adding or deleting a frame does not go through the canvas's commit, which otherwise sets
    // this flag. Tables without a flag name are left unmarked.
    const auto flag = WaveformDraw::editFlagFor (wavetable->getId());
    if (flag.isNotEmpty())
        pluginState->setStringParameter (flag, "1");
}

//==============================================================================
const juce::CriticalSection* WavetableEditor::callbackLock() const
{
    // The table's own processor comes first and the plug-in state's is the fallback. With neither,
    // the result is null and callers go on without a lock.
    if (auto* owner = wavetable->getOwner())
        return &owner->getCallbackLock();
    if (pluginState != nullptr)
        if (auto* owner = pluginState->getOwner())
            return &owner->getCallbackLock();
    return nullptr;
}

void WavetableEditor::announceFrames()
{
    {
        const calvet::ScopedOptionalLock lock (callbackLock());
        // The lock covers just the message; the pointer list is used on the message thread alone
        // and is refreshed afterwards.
        wavetable->sendFramesChangedMessage();
    }
    announcedFrameData.clear();
    for (int i = 0; i < frameCount(); ++i)
        if (auto* frame = wavetable->getFrame (i))
            announcedFrameData.push_back (frame->getData());
}

void WavetableEditor::announceIfFramesMoved()
{
    // A committed drawing gives its frame new tables; the voices must stop reading the old
    // ones before a later commit lets them go.
    std::vector<const float*> current;
    // Addresses are compared, not samples, and the old ones are never read through, so it does no
    // harm if their tables have been freed. A changed count or order also counts as a difference.
    for (int i = 0; i < frameCount(); ++i)
        if (auto* frame = wavetable->getFrame (i))
            current.push_back (frame->getData());
    if (current != announcedFrameData)
        announceFrames();
}

//==============================================================================
juce::File WavetableEditor::exportFolder() const
{
    // Without a state there is no pack, so the result is an empty file. This only names the
    // folder; the export button's handler has it prepared.
    if (pluginState == nullptr)
        return {};
    return pluginState->getCurrentPackFolder()
        .getChildFile ("Wavetables");
}

void WavetableEditor::exportTo (const juce::File& chosen)
{
    // An empty file is how both kinds of chooser report a cancel. The frame count is checked again
    // because the table may have changed while a dialog was open.
    if (chosen == juce::File() || ! wavetable->isMultiFrame())
        return;

    const auto folder = WavetableExport::folderFor (chosen);
    // The dialog warned about the name the user typed; a folder it did not name is asked about here.
    if (folder != chosen && folder.exists())
    {
        // The answer can arrive after the editor has been deleted, so the reply holds a safe
        // pointer and its own copy of the folder.
        juce::Component::SafePointer<WavetableEditor> safe (this);
        askBeforeReplacing (folder, [safe, folder] (bool replace)
        {
            if (replace && safe != nullptr)
                safe->writeExport (folder);
        });
        return;
    }
    writeExport (folder);
}

void WavetableEditor::writeExport (const juce::File& folder)
{
    std::vector<std::vector<float>> frames;
    {
        const juce::ScopedLock sl (arrays->lock);
        // The smaller count limits the export to frames present in both lists, and entries without
        // values are skipped.
        const int count = juce::jmin (arrays->getNumFrames(), frameCount());
        // Samples are copied while the arrays are locked, and the files are written after the lock
        // is released, so slow disk access does not hold up other users of the arrays.
        for (int i = 0; i < count; ++i)
            if (auto* frame = arrays->getFrame (i); frame != nullptr && frame->values != nullptr)
                frames.emplace_back (frame->values, frame->values + frame->length);
    }

    juce::String error;
    // Success is silent; a failure shows the reason that the writer left in error.
    if (! WavetableExport::write (frames, folder, error))
        reportFailure ("Export Wavetable...", "The wavetable was not exported. " + error);
}
