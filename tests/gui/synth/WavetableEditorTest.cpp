// The wavetable editor and its frame strip: frames added, deleted and walked through with the
// "Morph Pos" knob keep the editable arrays and the wavetable in step, the voices hear of a
// changed frame list only under the processor's callback lock, and "Export..." writes a folder
// that the wavetable loader reads back.
#include <gtest/gtest.h>
#include "gui/synth/WavetableEditor.h"
#include "gui/synth/WavetableExport.h"
#include "core/MultiFloatArrayParameter.h"
#include "core/PluginState.h"
#include "core/VardexAudioProcessor.h"
#include "engine/wavetable/MultiBandlimitedWavetable.h"
#include "support/GuiTestHelpers.h"
#include "support/TestEnvironment.h"
#include <juce_audio_formats/juce_audio_formats.h>
#include <atomic>
#include <cmath>
#include <thread>
#include <vector>
#include "support/AudioFixtures.h"

namespace WavetableEditorTests
{

namespace
{
// Frame f holds f + 1 sine cycles, so no two frames are alike and a mixed-up order shows. The
// offset of 0.01 per frame gives Remove DC something to take off in frames after the first, and
// even frame 15 stays within 0.95.
float frameValue (int frame, int k)
{
    return 0.8f * std::sin (juce::MathConstants<float>::twoPi * (float) ((frame + 1) * k) / 2048.0f) + 0.01f * (float) frame;
}

/** Frame arrays and the wavetable built from them, as the main screen hands them over. */
struct Table
{
    // The arrays are filled first because the wavetable is built from their values. With no frames
    // the wavetable is left as its constructor made it.
    explicit Table (int frames, const char* arraysId = "o1Ew", const char* waveId = "o1Tab")
        : arrays (arraysId), wave (waveId)
    {
        for (int i = 0; i < frames; ++i)
        {
            auto* frame = arrays.addFrame();
            for (int k = 0; k < frame->length; ++k)
                frame->values[k] = frameValue (i, k);
        }
        if (frames > 0)
            wave.setFromWaves (arrays, false);
    }

    calvet::MultiFloatArrayParameter arrays;
    calvet::MultiBandlimitedWavetable wave;
};

/** An editor at the main screen's size over a table. */
struct Editor
{
    // The table is declared before the editor, which works on its arrays and wavetable by
    // reference, so it is built first and destroyed last.
    explicit Editor (int frames, float position = 0.0f) : table (frames), editor (table.arrays, table.wave, "OSC A", position)
    {
        editor.setBounds (0, 0, 2000, 1200);
    }

    WavetableSelector& strip() { return editor.getStrip(); }
    // The strip's handler is called directly, without a button message, so the result is there
    // when the call returns and a tile's toggle state is the strip's own doing.
    void clickTile (int index) { strip().buttonClicked (strip().getFrameTile (index)); }
    void clickAdd() { strip().buttonClicked (&strip().getAddTile()); }
    void clickDelete (int index) { strip().buttonClicked (&strip().getFrameTile (index)->deleteButton); }
    int viewX() { return editor.viewport.getViewPositionX(); }

    Table table;
    WavetableEditor editor;
};

/** Counts the frame-list announcements and whether the audio thread could have run meanwhile. */
struct FrameWatcher : calvet::Wavetable::Listener
{
    // Without a lock the watcher only counts announcements; with one it also probes that lock
    // during each of them.
    explicit FrameWatcher (const juce::CriticalSection* lockToProbe = nullptr) : lock (lockToProbe) {}

    void wavetableChanged (calvet::Wavetable*) override {}
    void wavetableFramesChanged (calvet::Wavetable* table) override
    {
        ++announcements;
        // Read during the call, so the list must already have its new length when listeners are
        // told.
        frames = table->getNumFrames();
        if (lock != nullptr)
        {
            // Another thread, as the audio callback would, tries the lock while we are told.
            bool free = false;
            // A juce::CriticalSection can be entered again by the thread that holds it, so a try
            // from this thread would succeed even under the lock. A second thread gets in only if
            // nobody holds it, and the join makes its answer visible before it is read.
            std::thread probe ([&] { if (lock->tryEnter()) { free = true; lock->exit(); } });
            probe.join();
            if (free)
                ++announcementsWithoutLock;
        }
    }

    const juce::CriticalSection* lock;
    int announcements = 0, announcementsWithoutLock = 0, frames = 0;
};

std::vector<float> valuesOf (const calvet::FloatArrayParameter& a)
{
    return { a.values, a.values + a.length };
}

/** The cycle a frame of the wavetable was built from. */
std::vector<float> cycleOf (calvet::Wavetable& wave, int index)
{
    // A frame of another type or without tables gives an empty vector, so a comparison with a real
    // cycle fails instead of reading through null.
    auto* frame = dynamic_cast<calvet::BandlimitedWavetable*> (wave.getFrame (index));
    if (frame == nullptr || frame->getSharedTables() == nullptr)
        return {};
    return frame->getSharedTables()->source;
}

juce::StringArray allNamesIn (const juce::File& folder)
{
    juce::StringArray names;
    // Folders and hidden files are listed too, so a temporary folder left behind by an export
    // shows up. The natural sort puts 2.wav before 10.wav.
    for (auto& f : folder.findChildFiles (juce::File::findFilesAndDirectories, false, "*"))
        names.add (f.getFileName());
    names.sortNatural();
    return names;
}

/** Puts the editor's export hooks back when a test ends. */
struct ExportHooks
{
    // The hooks are static and hold a pointer to this object, so it must outlive the editors that
    // use them, and its destructor has to clear them. The tests therefore declare it before the
    // editor.
    ExportHooks (juce::File chosen)
    {
        WavetableEditor::setExportChooser ([this, chosen] (const juce::File& start) { startFolder = start; ++chooserCalls; return chosen; });
        // The question is answered at once, so an export is finished when the click returns. The
        // answer is read when the question comes, which lets a test set it after construction.
        WavetableEditor::setOverwriteQuestion ([this] (const juce::File& folder, std::function<void (bool)> reply)
                                               { questions.add (folder.getFileName()); reply (replace); });
        WavetableEditor::setAlertHook ([this] (const juce::String&, const juce::String& message) { alerts.add (message); });
    }
    ~ExportHooks()
    {
        WavetableEditor::setExportChooser ({});
        WavetableEditor::setOverwriteQuestion ({});
        WavetableEditor::setAlertHook ({});
    }

    juce::File startFolder;
    int chooserCalls = 0;
    bool replace = true;
    juce::StringArray questions, alerts;
};
} // namespace

//==============================================================================
TEST (WavetableEditor, OpensOnTheFrameOfItsPositionWithTheKnobsThere)
{
    struct Case { int frames; float position; int shown; double morph; };
    // The frame shown is the whole part of the position while the knob keeps the fraction: 2.5 in
    // five frames shows frame 2 and puts the knob at 2.5 / 4 = 0.625.
    const Case cases[] = {
        { 5, 2.5f, 2, 2.5 / 4.0 },
        { 5, 4.0f, 4, 1.0 },
        { 1, 0.0f, 0, 0.0 }, // one frame: nothing to divide by
    };
    for (const auto& c : cases)
    {
        Editor e (c.frames, c.position);
        SCOPED_TRACE (c.frames);
        EXPECT_EQ (e.strip().getSelectedIndex(), c.shown);
        EXPECT_TRUE (e.strip().getFrameTile (c.shown)->getToggleState());
        EXPECT_EQ (e.editor.canvas.getDrawnShape(), e.table.arrays.getFrame (c.shown));
        EXPECT_EQ (e.editor.canvas.getWave(), e.table.wave.getFrame (c.shown));
        EXPECT_FLOAT_EQ (e.editor.canvas.referencePosition, c.position);
        EXPECT_DOUBLE_EQ (e.editor.morphKnob.getValue(), c.morph);
        // One tile of 200 pixels for each frame and one for adding: five frames make 1200.
        EXPECT_EQ (e.strip().getWidth(), 200 * (c.frames + 1));
        EXPECT_FALSE (e.strip().getFrameTile (0)->deleteButton.isVisible()) << "frame 1 cannot be deleted";
        EXPECT_FALSE (e.strip().getAddTile().deleteButton.isVisible());
    }

    // The grid follows the sliders once their asynchronous change arrives.
    Editor e (3);
    // The sliders announce their values through the message queue, so the loop has to run before
    // the grid can be read.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (30);
    EXPECT_EQ (e.editor.canvas.gridColumns, 8);
    EXPECT_EQ (e.editor.canvas.gridRows, 8);
}

TEST (WavetableEditor, EmptyArraysAndSingleFramesNeverDivideByZero)
{
    juce::Slider position;
    position.setRange (0.0, 1.0);

    // Arrays that have no frame yet beside a wavetable of one.
    calvet::MultiFloatArrayParameter arrays ("o1Ew");
    calvet::MultiBandlimitedWavetable wave ("o1Tab");
    WavetableEditor empty (arrays, wave, "OSC A", 0.0f);
    empty.setBounds (0, 0, 2000, 1200);
    empty.linkPositionKnob (&position);
    EXPECT_EQ (empty.getStrip().getNumFrameTiles(), 0);
    EXPECT_EQ (empty.canvas.getDrawnShape(), nullptr);
    // A selection without an array or a wave must be accepted, since there is no frame to show.
    empty.frameSelected (0, nullptr, nullptr);
    empty.morphKnob.setValue (1.0, juce::sendNotificationSync);
    EXPECT_TRUE (std::isfinite (empty.morphKnob.getValue()));

    Editor single (1);
    single.editor.linkPositionKnob (&position);
    // The only tile sits at 0 of 0 steps; dividing by the frame count less one would put NaN into
    // both knobs.
    single.clickTile (0);
    EXPECT_DOUBLE_EQ (single.editor.morphKnob.getValue(), 0.0);
    EXPECT_DOUBLE_EQ (position.getValue(), 0.0);
    // The full turn times zero steps is still position 0, so the single frame stays selected.
    single.editor.morphKnob.setValue (1.0, juce::sendNotificationSync);
    EXPECT_EQ (single.strip().getSelectedIndex(), 0);
    EXPECT_FLOAT_EQ (single.editor.canvas.referencePosition, 0.0f);
}

//==============================================================================
TEST (WavetableEditor, AddingAFrameDuplicatesTheLastAndScrollsOnceTheStripIsWider)
{
    struct Case { int frames; int expectedViewX; };
    // 3 frames: five tiles fit the 1800-pixel view; 8 frames: ten tiles are 200 pixels wider.
    const Case cases[] = { { 3, 0 }, { 8, 200 } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.frames);
        Editor e (c.frames);
        FrameWatcher watcher;
        // Added after the editor is built, so that only the announcements of the click are
        // counted.
        e.table.wave.addListener (&watcher);

        e.clickAdd();

        const int n = c.frames + 1;
        ASSERT_EQ (e.table.arrays.getNumFrames(), n);
        ASSERT_EQ (e.table.wave.getNumFrames(), n);
        // Ids count from 0, tile numbers from 1 and names from 1001: the fourth frame is "o1Ew3",
        // tile 4 and "z1004".
        EXPECT_EQ (e.table.arrays.getFrame (n - 1)->id, "o1Ew" + juce::String (c.frames));
        // The copy is exact, and the wavetable's new frame must be built from the same samples.
        EXPECT_EQ (valuesOf (*e.table.arrays.getFrame (n - 1)), valuesOf (*e.table.arrays.getFrame (n - 2)));
        EXPECT_EQ (cycleOf (e.table.wave, n - 1), valuesOf (*e.table.arrays.getFrame (n - 1)));
        EXPECT_EQ (e.table.wave.getNames().size(), n);
        EXPECT_EQ (e.table.wave.getNames()[n - 1], "z" + juce::String (1000 + n));
        EXPECT_EQ (e.strip().getNumFrameTiles(), n);
        EXPECT_EQ (e.strip().getFrameTile (n - 1)->number, n);
        // The tile draws from the array's own memory, not from a copy, so the pointer itself must
        // match and has to be renewed whenever the frames change.
        EXPECT_EQ (e.strip().getFrameTile (n - 1)->samples, e.table.arrays.getFrame (n - 1)->values);
        EXPECT_EQ (e.strip().getWidth(), 200 * (n + 1));
        EXPECT_EQ (e.viewX(), c.expectedViewX);
        EXPECT_EQ (watcher.announcements, 1);
        EXPECT_EQ (watcher.frames, n);
        // The watcher is destroyed before the editor and its wavetable, so it has to leave the
        // listener list first.
        e.table.wave.removeListener (&watcher);
    }

    // The pinned case: a three-frame table gains frame 4, "z1004", array "o1Ew3".
    Editor e (3);
    e.clickAdd();
    EXPECT_EQ (e.table.wave.getNames()[3], "z1004");
    EXPECT_EQ (e.table.arrays.getFrame (3)->id, "o1Ew3");
}

TEST (WavetableEditor, DeletingFramesKeepsArraysWavetableAndSelectionInStep)
{
    VardexAudioProcessor processor;
    auto& state = processor.getPluginState();
    auto* arrays = state.getMultiFloatArrayParameter ("o1Ew");
    auto* wave = state.getWavetable ("o1Tab");
    ASSERT_NE (arrays, nullptr);
    ASSERT_NE (wave, nullptr);
    Table source (4);
    // The state's wavetable is filled first and its arrays are then read back from it, so both
    // start with the same four frames.
    wave->setFromWaves (source.arrays, false);
    arrays->setFromWavetable (*wave);
    ASSERT_EQ (arrays->getNumFrames(), 4);

    juce::Slider position;
    position.setRange (0.0, 1.0);
    // This watcher probes the processor's callback lock, the one JUCE holds while a block is
    // rendered.
    FrameWatcher watcher (&processor.getCallbackLock());
    wave->addListener (&watcher);

    WavetableEditor editor (*arrays, *wave, "OSC A", 0.0f);
    editor.setBounds (0, 0, 2000, 1200);
    editor.setPluginState (&state);
    editor.linkPositionKnob (&position);
    auto& strip = editor.getStrip();

    // Delete the last, selected frame: the new last frame is shown.
    strip.buttonClicked (strip.getFrameTile (3));
    ASSERT_EQ (strip.getSelectedIndex(), 3);
    strip.buttonClicked (&strip.getFrameTile (3)->deleteButton);
    EXPECT_EQ (arrays->getNumFrames(), 3);
    EXPECT_EQ (wave->getNumFrames(), 3);
    EXPECT_EQ (wave->getNames().size(), 3);
    EXPECT_EQ (strip.getNumFrameTiles(), 3);
    EXPECT_EQ (strip.getSelectedIndex(), 2);
    EXPECT_TRUE (strip.getFrameTile (2)->getToggleState());
    EXPECT_EQ (editor.canvas.getDrawnShape(), arrays->getFrame (2));
    EXPECT_EQ (editor.canvas.getWave(), wave->getFrame (2));
    // Frame 2 of three is the last, and 2 / 2 puts both knobs at 1.
    EXPECT_DOUBLE_EQ (editor.morphKnob.getValue(), 1.0);
    EXPECT_DOUBLE_EQ (position.getValue(), 1.0);
    EXPECT_EQ (state.getStringParameter ("o1Ed"), "1");
    EXPECT_FALSE (wave->isEdited()) << "loads by name are allowed again";

    // Delete a frame before the selected one: the canvas keeps its frame, now one place earlier.
    auto* shown = editor.canvas.getDrawnShape();
    const auto shownValues = valuesOf (*shown);
    strip.buttonClicked (&strip.getFrameTile (1)->deleteButton);
    EXPECT_EQ (arrays->getNumFrames(), 2);
    EXPECT_EQ (wave->getNumFrames(), 2);
    EXPECT_EQ (editor.canvas.getDrawnShape(), shown);
    EXPECT_EQ (strip.getSelectedIndex(), 1);
    // The same array now has index 1, so the position drawn by the canvas drops from 2 to 1 with
    // it.
    EXPECT_FLOAT_EQ (editor.canvas.referencePosition, 1.0f);
    EXPECT_EQ (valuesOf (*arrays->getFrame (1)), shownValues);
    EXPECT_EQ (cycleOf (*wave, 1), valuesOf (*source.arrays.getFrame (2))) << "frames 1 and 4 went, frame 3 moved up";
    // The tiles after the deleted one have to be renumbered, and the adding tile shows the number
    // the next frame would get.
    for (int i = 0; i < strip.getNumFrameTiles(); ++i)
        EXPECT_EQ (strip.getFrameTile (i)->number, i + 1);
    EXPECT_EQ (strip.getAddTile().number, 3);

    // Frame 1 stays.
    strip.deleteFrame (0);
    EXPECT_EQ (arrays->getNumFrames(), 2);

    EXPECT_EQ (watcher.announcements, 2);
    EXPECT_EQ (watcher.announcementsWithoutLock, 0) << "the audio thread could render a half-changed list";

    // Added frames reach the voices under the lock as well.
    strip.addFrame();
    EXPECT_EQ (watcher.announcements, 3);
    EXPECT_EQ (watcher.announcementsWithoutLock, 0);
    wave->removeListener (&watcher);
}

TEST (WavetableEditor, FramesSurviveASaveAfterDeletesAndAdds)
{
    // Arrays keep the names they were made with; what is saved follows their order.
    Table t (4);
    // From here the ids no longer follow the places: the frame at index 1 was made as index 2.
    // Loading by the old ids would swap frames or lose one.
    t.arrays.removeFrame (1);
    t.arrays.addFrame();
    // A constant can't be mistaken for one of the sines, so the new frame is recognised at the end
    // of the list.
    for (int k = 0; k < 2048; ++k)
        t.arrays.getFrame (3)->values[k] = 0.25f;

    const auto xml = t.arrays.createXml();
    calvet::MultiFloatArrayParameter loaded ("o1Ew");
    loaded.loadFromXml (xml.get());
    ASSERT_EQ (loaded.getNumFrames(), 4);
    for (int i = 0; i < 4; ++i)
        for (int k : { 0, 5, 1000, 2047 })
            EXPECT_NEAR (loaded.getFrame (i)->values[k], t.arrays.getFrame (i)->values[k], 1.0e-6f) << i << " " << k;
}

//==============================================================================
TEST (WavetableEditor, MorphKnobWalksTheFramesAndScrollsTheStrip)
{
    Editor e (16);
    juce::Slider position;
    position.setRange (0.0, 1.0);
    e.editor.linkPositionKnob (&position);

    // 17 tiles of 200 pixels in a 1800-pixel view: a scroll range of 1600.
    for (int index = 0; index < 8; ++index)
    {
        // Half a step past each frame keeps clear of rounding at the borders: for index 3 the knob
        // is at 3.5 / 15, the position is 3.5 and its whole part is 3.
        const double value = (index + 0.5) / 15.0;
        e.editor.morphKnob.setValue (value, juce::sendNotificationSync);
        EXPECT_EQ (e.strip().getSelectedIndex(), index);
        EXPECT_EQ (e.editor.canvas.getDrawnShape(), e.table.arrays.getFrame (index));
        EXPECT_EQ (e.viewX(), 0) << index;
        EXPECT_DOUBLE_EQ (position.getValue(), value);
        // The canvas gets the position with its fraction, although the frame shown is a whole
        // number.
        EXPECT_NEAR (e.editor.canvas.referencePosition, 15.0 * value, 1.0e-4);
    }

    // Set without a notification so that the drive does not bend the shape; only its return to 0
    // at the change of frame is of interest.
    e.editor.driveKnob.setValue (0.5, juce::dontSendNotification);
    e.editor.morphKnob.setValue (8.5 / 15.0, juce::sendNotificationSync);
    EXPECT_EQ (e.strip().getSelectedIndex(), 8);
    EXPECT_TRUE (e.strip().getFrameTile (8)->getToggleState());
    EXPECT_EQ (e.editor.canvas.getDrawnShape(), e.table.arrays.getFrame (8));
    // Frame 8 counts as the ninth of 16: 1600 * 9 / 16 = 900. The frames of the first half left
    // the view at 0.
    EXPECT_EQ (e.viewX(), 900) << "9/16 of the range";
    EXPECT_EQ (e.editor.driveKnob.getValue(), 0.0);
    EXPECT_EQ (e.editor.getLastFrameIndex(), 8);
}

TEST (WavetableEditor, MorphKnobDoesNothingWithoutALinkedPositionKnob)
{
    Editor e (16, 2.0f);
    auto* shown = e.editor.canvas.getDrawnShape();
    // With a linked knob 0.9 * 15 = 13.5 would select frame 13. Here the selection, the canvas and
    // the scroll position stay, and the last frame index keeps its -1.
    e.editor.morphKnob.setValue (0.9, juce::sendNotificationSync);
    EXPECT_EQ (e.strip().getSelectedIndex(), 2);
    EXPECT_EQ (e.editor.canvas.getDrawnShape(), shown);
    EXPECT_FLOAT_EQ (e.editor.canvas.referencePosition, 2.0f);
    EXPECT_EQ (e.editor.getLastFrameIndex(), -1);
    EXPECT_EQ (e.viewX(), 0);
}

TEST (WavetableEditor, SelectingATileMovesBothKnobsAndTheCanvas)
{
    Editor e (5);
    juce::Slider position;
    position.setRange (0.0, 1.0);
    e.editor.linkPositionKnob (&position);
    e.editor.driveKnob.setValue (0.7, juce::dontSendNotification);

    e.clickTile (3);
    EXPECT_EQ (e.strip().getSelectedIndex(), 3);
    // Tile 3 of five is 3 / 4 of the way, and the linked knob must take the same value.
    EXPECT_DOUBLE_EQ (e.editor.morphKnob.getValue(), 0.75);
    EXPECT_DOUBLE_EQ (position.getValue(), 0.75);
    EXPECT_EQ (e.editor.canvas.getDrawnShape(), e.table.arrays.getFrame (3));
    EXPECT_FLOAT_EQ (e.editor.canvas.referencePosition, 3.0f);
    // The drive belongs to the frame that was shown before, so a new selection starts it at 0.
    EXPECT_EQ (e.editor.driveKnob.getValue(), 0.0);

    // The morph knob moved back to the same frame reselects it on the canvas.
    e.clickTile (1);
    // 0.76 * 4 = 3.04 is frame 3 again. A comparison with the knob's earlier frame alone would
    // skip the move and leave frame 1 on the canvas.
    e.editor.morphKnob.setValue (0.76, juce::sendNotificationSync);
    EXPECT_EQ (e.strip().getSelectedIndex(), 3);
    EXPECT_EQ (e.editor.canvas.getDrawnShape(), e.table.arrays.getFrame (3));
}

namespace
{
/** A processor whose oscillator A holds a table of three frames, as the editor's arrays and the
    wavetable the voices play. */
struct ProcessorTable
{
    // The members are initialised in the order they are declared, so the processor, its state,
    // both pointers and the source frames all exist when this body runs.
    ProcessorTable()
    {
        wave->setFromWaves (source.arrays, false);
        arrays->setFromWavetable (*wave);
    }

    VardexAudioProcessor processor;
    calvet::PluginState& state { processor.getPluginState() };
    calvet::MultiFloatArrayParameter* arrays { state.getMultiFloatArrayParameter ("o1Ew") };
    calvet::Wavetable* wave { state.getWavetable ("o1Tab") };
    Table source { 3 };
};
} // namespace

TEST (WavetableEditor, FinishedDrawingsReachTheVoicesUnderTheLock)
{
    ProcessorTable p;
    auto& state = p.state;
    auto* arrays = p.arrays;
    auto* wave = p.wave;

    FrameWatcher watcher (&p.processor.getCallbackLock());
    wave->addListener (&watcher);
    WavetableEditor editor (*arrays, *wave, "OSC A", 1.0f);
    editor.setBounds (0, 0, 2000, 1200);
    editor.setPluginState (&state);

    // A drag that has not finished moves no frame; Remove DC commits one.
    editor.waveformEdited();
    EXPECT_EQ (watcher.announcements, 0);
    // Only the address is kept and compared. A commit gives the frame new tables, so the old ones
    // must not be read through this pointer afterwards.
    const auto* before = wave->getFrame (1)->getData();
    // Frame 1 has a mean of 0.01, so there is something to remove. The button has no drag to end,
    // so it commits at once.
    editor.buttonClicked (&editor.removeDCButton);
    EXPECT_NE (wave->getFrame (1)->getData(), before);
    EXPECT_EQ (watcher.announcements, 1);
    EXPECT_EQ (watcher.announcementsWithoutLock, 0);
    EXPECT_EQ (state.getStringParameter ("o1Ed"), "1");

    // A drive gesture commits when it ends.
    editor.sliderDragStarted (&editor.driveKnob);
    // The value changes in the middle of the gesture, yet the whole gesture adds one announcement,
    // from 1 to 2.
    editor.driveKnob.setValue (0.8, juce::sendNotificationSync);
    editor.sliderDragEnded (&editor.driveKnob);
    EXPECT_EQ (watcher.announcements, 2);
    EXPECT_EQ (cycleOf (*wave, 1), valuesOf (*arrays->getFrame (1)));
    wave->removeListener (&watcher);
}

// The window closing mid-turn of the drive knob: the turn is part of the table, as a release
// would make it, and the knob's own drag, ending as the knob goes, reads nothing of the editor
// that is already gone (it used to compare the frames with a list freed before it).
TEST (WavetableEditor, ADriveTurnCutShortByTheEditorGoingIsCommitted)
{
    ProcessorTable p;
    auto& state = p.state;
    auto* arrays = p.arrays;
    auto* wave = p.wave;

    FrameWatcher watcher;
    wave->addListener (&watcher);
    // Held by a pointer so that the test can destroy it in the middle of the turn while the arrays
    // and the wave live on in the processor's state.
    auto editor = std::make_unique<WavetableEditor> (*arrays, *wave, "OSC A", 1.0f);
    editor->setBounds (0, 0, 2000, 1200);
    editor->setPluginState (&state);
    int shown = -1;
    // The frame is found by comparing pointers, because the canvas will be gone when the result is
    // checked.
    for (int i = 0; i < arrays->getNumFrames(); ++i)
        if (arrays->getFrame (i) == editor->canvas.getDrawnShape())
            shown = i;
    ASSERT_GE (shown, 0);
    const auto before = valuesOf (*arrays->getFrame (shown));

    // Pressed and turned up through the knob's own handlers, never released.
    auto& knob = editor->driveKnob;
    const auto centre = knob.getLocalBounds().getCentre().toFloat();
    knob.mouseDown (vardextest::mouseAt (knob, centre.x, centre.y));
    // Forty pixels up from the press, marked as dragged and with the press point passed along, so
    // the slider sees one continuous drag.
    knob.mouseDrag (vardextest::mouseAt (knob, centre.x, centre.y - 40.0f, juce::ModifierKeys::leftButtonModifier, true,
                                         nullptr, centre));
    ASSERT_GT (knob.getValue(), 0.0);
    EXPECT_EQ (watcher.announcements, 0) << "a turn not yet finished moves no frame";

    // The destructor has to commit the turn while the arrays, the wave and the state can still be
    // reached through the editor.
    editor.reset();

    EXPECT_EQ (watcher.announcements, 1);
    EXPECT_EQ (state.getStringParameter ("o1Ed"), "1");
    EXPECT_NE (valuesOf (*arrays->getFrame (shown)), before) << "the turn was undone";
    EXPECT_EQ (cycleOf (*wave, shown), valuesOf (*arrays->getFrame (shown))) << "the voices play the turned frame";
    wave->removeListener (&watcher);
}

TEST (WavetableEditor, CloseHidesAndPaintsDark)
{
    Editor e (3);
    const auto image = vardextest::paintToImage (e.editor);
    const auto corner = image.getPixelAt (5, 5);
    EXPECT_LT (corner.getBrightness(), 0.1f);
    EXPECT_GT (corner.getAlpha(), 230);
    // The strip draws its tiles: not the plain background.
    EXPECT_TRUE (vardextest::anyPixelDiffers (image, { 120, 940, 180, 160 }, corner.withAlpha ((juce::uint8) 255)));

    // Closing only hides the editor; the object itself stays with its owner.
    e.editor.buttonClicked (&e.editor.closeButton);
    EXPECT_FALSE (e.editor.isVisible());
}

//==============================================================================
TEST (WavetableEditorExport, FiveFramesReadBackByTheLoader)
{
    const auto folder = vardextest::makeTemporaryFolder ("wt-export");
    // The chosen name has no extension, so the export must add ".wt" to it.
    ExportHooks hooks (folder.getChildFile ("Test"));
    Editor e (5);
    e.editor.buttonClicked (&e.editor.exportButton);
    ASSERT_EQ (hooks.chooserCalls, 1);
    EXPECT_TRUE (hooks.alerts.isEmpty()) << hooks.alerts.joinIntoString ("\n");

    const auto written = folder.getChildFile ("Test.wt");
    ASSERT_TRUE (written.isDirectory());
    EXPECT_EQ (allNamesIn (written), juce::StringArray ({ "1.wav", "2.wav", "3.wav", "4.wav", "5.wav" }));
    EXPECT_EQ (allNamesIn (folder), juce::StringArray ({ "Test.wt" })) << "nothing left beside it";

    for (int i = 0; i < 5; ++i)
    {
        std::unique_ptr<juce::AudioFormatReader> reader (
            vardextest::openWav (written.getChildFile (juce::String (i + 1) + ".wav")));
        ASSERT_NE (reader, nullptr);
        // Each file is one mono cycle of 2048 samples, and no metadata is written beside the
        // audio.
        EXPECT_EQ (reader->sampleRate, 44100.0);
        EXPECT_EQ (reader->numChannels, 1u);
        EXPECT_EQ (reader->bitsPerSample, 24u);
        EXPECT_EQ (reader->lengthInSamples, 2048);
        EXPECT_TRUE (reader->metadataValues.getAllKeys().isEmpty());
    }

    // The engine's loader reads the same frames back, within 24-bit steps.
    calvet::MultiBandlimitedWavetable loaded ("o2Tab");
    loaded.loadFromFile (written, false);
    ASSERT_EQ (loaded.getNumFrames(), 5);
    EXPECT_EQ (loaded.getDisplayName(), "Test");
    for (int i = 0; i < 5; ++i)
    {
        const auto cycle = cycleOf (loaded, i);
        // The size is checked first because cycleOf can return an empty vector, which the loop
        // below would index past its end.
        ASSERT_EQ (cycle.size(), 2048u) << i;
        float worst = 0.0f;
        for (int k = 0; k < 2048; ++k)
            worst = juce::jmax (worst, std::abs (cycle[(size_t) k] - e.table.arrays.getFrame (i)->values[k]));
        // 8388608 is 2 to the power of 23, the full scale of a signed 24-bit sample, so the limit
        // is two steps, about 2.4e-7.
        EXPECT_LE (worst, 2.0f / 8388608.0f) << "frame " << i;
    }
}

TEST (WavetableEditorExport, ReplacesAnOlderLongerExportWhole)
{
    const auto folder = vardextest::makeTemporaryFolder ("wt-export");
    const auto target = folder.getChildFile ("Test.wt");
    {
        // The inner scope clears these hooks before the loop installs its own.
        ExportHooks hooks (target);
        Editor five (5);
        five.editor.buttonClicked (&five.editor.exportButton);
        ASSERT_EQ (allNamesIn (target).size(), 5);
    }

    struct Case { const char* chosen; bool replace; int framesAfter; int questions; };
    // The cases build on each other in one folder. Three frames replace the five, then an export
    // of two is declined and the three stay, then it is accepted and two remain.
    const Case cases[] = {
        { "Test.wt", true, 3, 0 },  // the dialog itself warned about this name
        { "Test", false, 3, 1 },    // the folder differs from the typed name: asked, declined
        { "Test", true, 2, 1 },     // asked, replaced
    };
    int frames = 3;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.chosen);
        ExportHooks hooks (folder.getChildFile (c.chosen));
        hooks.replace = c.replace;
        Editor e (frames);
        e.editor.buttonClicked (&e.editor.exportButton);
        EXPECT_EQ (hooks.questions.size(), c.questions);
        EXPECT_EQ (allNamesIn (target).size(), c.framesAfter);
        EXPECT_EQ (allNamesIn (folder), juce::StringArray ({ "Test.wt" }));
        calvet::MultiBandlimitedWavetable loaded ("o2Tab");
        loaded.loadFromFile (target, false);
        // The loader would count a 4.wav or 5.wav left over from the longer export as further
        // frames, so the old folder has to go as a whole.
        EXPECT_EQ (loaded.getNumFrames(), c.framesAfter);
        frames = 2;
    }
}

TEST (WavetableEditorExport, FailuresAreReportedAndLeaveEverythingAsItWas)
{
    const auto folder = vardextest::makeTemporaryFolder ("wt-export");

    // A file where the folder would go, and a file where its parent would go.
    const auto plainFile = folder.getChildFile ("Plain.wt");
    ASSERT_TRUE (plainFile.replaceWithText ("not a wavetable"));
    const auto blocker = folder.getChildFile ("Blocker");
    ASSERT_TRUE (blocker.replaceWithText ("a file"));

    for (const auto& chosen : { plainFile, blocker.getChildFile ("Inside") })
    {
        SCOPED_TRACE (chosen.getFullPathName());
        ExportHooks hooks (chosen);
        Editor e (3);
        e.editor.buttonClicked (&e.editor.exportButton);
        // One failure gives one message, not one for each frame that could not be written.
        ASSERT_EQ (hooks.alerts.size(), 1);
        EXPECT_TRUE (hooks.alerts[0].contains ("not exported"));
    }
    EXPECT_EQ (plainFile.loadFileAsString(), "not a wavetable");
    EXPECT_EQ (blocker.loadFileAsString(), "a file");
    EXPECT_EQ (allNamesIn (folder), juce::StringArray ({ "Blocker", "Plain.wt" }));

    // Nothing is written for a dismissed dialog, nor for a single-cycle wave.
    {
        // An empty juce::File is what the chooser gives back when the dialog is dismissed.
        ExportHooks hooks (juce::File {});
        Editor e (3);
        e.editor.buttonClicked (&e.editor.exportButton);
        EXPECT_EQ (hooks.chooserCalls, 1);
        EXPECT_TRUE (hooks.alerts.isEmpty());
    }
    {
        ExportHooks hooks (folder.getChildFile ("Single"));
        calvet::MultiFloatArrayParameter arrays ("o1Ew");
        arrays.addFrame();
        // A plain wavetable has no list of frames, so the export stops before it asks for a
        // folder.
        calvet::Wavetable single ("o1Tab", 2048);
        WavetableEditor editor (arrays, single, "OSC A", 0.0f);
        editor.buttonClicked (&editor.exportButton);
        EXPECT_EQ (hooks.chooserCalls, 0);
    }
    EXPECT_EQ (allNamesIn (folder), juce::StringArray ({ "Blocker", "Plain.wt" }));
}

TEST (WavetableEditorExport, ALinkedTargetIsReplacedNotFollowed)
{
    const auto folder = vardextest::makeTemporaryFolder ("wt-export");
    const auto outside = vardextest::makeTemporaryFolder ("wt-outside");
    ASSERT_TRUE (outside.getChildFile ("keep.wav").replaceWithText ("outside"));
    const auto link = folder.getChildFile ("Test.wt");
    // The link in the export folder points to the outside folder, so deleting or writing through
    // "Test.wt" would reach keep.wav.
    ASSERT_TRUE (outside.createSymbolicLink (link, true));

    ExportHooks hooks (link);
    Editor e (2);
    e.editor.buttonClicked (&e.editor.exportButton);
    EXPECT_TRUE (hooks.alerts.isEmpty()) << hooks.alerts.joinIntoString ("\n");
    // The link itself is removed and a real folder takes its name.
    EXPECT_FALSE (link.isSymbolicLink());
    EXPECT_EQ (allNamesIn (link), juce::StringArray ({ "1.wav", "2.wav" }));
    EXPECT_EQ (allNamesIn (outside), juce::StringArray ({ "keep.wav" })) << "nothing written through the link";
    EXPECT_EQ (outside.getChildFile ("keep.wav").loadFileAsString(), "outside");
}

TEST (WavetableEditorExport, StartsInTheCurrentPacksWavetableFolder)
{
    VardexAudioProcessor processor;
    auto& state = processor.getPluginState();
    Table t (2);
    WavetableEditor editor (t.arrays, t.wave, "OSC A", 0.0f);
    editor.setPluginState (&state);

    const auto packs = state.getPresetFolder();
    struct Case { const char* pack; const char* expected; };
    // A pack name that could leave the sound-pack folder falls back to the factory pack.
    const Case cases[] = { { "Factory", "Factory" }, { "../..", "Factory" }, { "/etc", "Factory" } };
    for (const auto& c : cases)
    {
        state.setStringParameter ("exp", c.pack);
        EXPECT_EQ (editor.exportFolder(), packs.getChildFile (c.expected).getChildFile ("Wavetables")) << c.pack;
    }
}

TEST (WavetableSelectorItem, TilesReadTheFrameWithAStrideFromOneWidthIn)
{
    // A ramp shows which samples each point reads: 2048 samples over 200 points is a stride of
    // 10 with 0.24 of the next stride's sample, starting 2000 samples in and wrapping to 0.
    std::vector<float> ramp (2048);
    for (int i = 0; i < 2048; ++i)
        ramp[(size_t) i] = (float) i;
    // Filled with -1, a value the ramp cannot give, so that a point left unwritten can be told
    // apart.
    std::vector<float> points (200, -1.0f);
    WavetableSelectorItem::sampleForWidth (ramp.data(), 2048, 200, points.data());

    struct Case { int point; float expected; };
    // Point p belongs to x = p + 1 and reads sample 2000 + 10 * x, mixed with the sample 10
    // further on. Point 0 reads 2010 and 2020. Point 4 would read 2050, past the end, so it starts
    // again at sample 0 with 10 as its neighbour, and from there point 198 reaches (199 - 5) * 10
    // = 1940.
    const Case cases[] = {
        { 0, 0.76f * 2010 + 0.24f * 2020 },
        { 2, 0.76f * 2030 + 0.24f * 2040 },
        { 3, 0.76f * 2040 },                 // its neighbour is past the end: sample 0
        { 4, 0.24f * 10 },                   // wrapped to the start
        { 198, 0.76f * 1940 + 0.24f * 1950 },
    };
    for (const auto& c : cases)
        EXPECT_NEAR (points[(size_t) c.point], c.expected, 1.0e-2f) << c.point;
    EXPECT_EQ (points[199], -1.0f) << "one value per x = 1 .. width - 1";
}

} // namespace WavetableEditorTests
