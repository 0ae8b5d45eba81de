// A drag that starts on a display and moves host parameters reaches the host as a gesture of
// each parameter it moves: begin, the values, end; an EQ handle begins at the press, as a
// grabbed knob does. The end also arrives, exactly once, when the editor closes or the panel
// goes before the release. And a knob that a display turns, deleted before the release, still
// ends the gesture the display began on it. So does every other action of the user that moves
// a bound control from somewhere else (a wheel step, a display's or a strip's button, a menu
// choice, a double-click, a dropped file): begin, value, end, nothing later.
#include <gtest/gtest.h>
#include "core/PluginState.h"
#include "core/QuixAudioParameter.h"
#include "core/VardexAudioProcessor.h"
#include "gui/effects/MultiEQComponent.h"
#include "gui/effects/MultiFXComponent.h"
#include "gui/frame/Knob.h"
#include "gui/frame/MainUI.h"
#include "gui/synth/MultiStageEnvelopeComponent.h"
#include "gui/synth/StepSequencerUI.h"
#include "gui/synth/WavetableEditor.h"
#include "core/MultiFloatArrayParameter.h"
#include "core/ParameterIDs.h"
#include "engine/wavetable/Wavetable.h"
#include "support/LongPad.h"
#include "support/FakeMenuRunner.h"
#include "support/EditorPages.h"
#include "support/GuiTestHelpers.h"
#include "support/MainScreenWindow.h"
#include "support/SampleLoads.h"
#include "support/TestEnvironment.h"
#include <cmath>
#include <functional>
#include <map>
#include <memory>

namespace DisplayGesturesTests
{
namespace
{
/** What the host hears of every parameter, in order: "begin cut", "value cut", "end cut". */
struct HostEvents : juce::AudioProcessorParameter::Listener
{
    explicit HostEvents (calvet::PluginState& s) : state (s)
    {
        for (auto* parameter : state.getParameters())
        {
            ids[parameter->getParameterIndex()] = parameter->getID();
            hostSide (*parameter).addListener (this);
        }
    }
    ~HostEvents() override
    {
        for (auto* parameter : state.getParameters())
            hostSide (*parameter).removeListener (this);
    }

    static juce::AudioProcessorParameter& hostSide (calvet::QuixAudioParameter& p) { return p; }

    void parameterValueChanged (int index, float value) override
    {
        events.add ("value " + ids[index]);
        lastValues[ids[index]] = value;
    }
    void parameterGestureChanged (int index, bool starting) override
    {
        events.add ((starting ? "begin " : "end ") + ids[index]);
    }

    /** The events of one parameter, a run of repeated values counted once (how many steps a
        drag takes is not the point). */
    juce::String of (const juce::String& id) const
    {
        juce::StringArray mine;
        for (const auto& event : events)
            if (event.fromFirstOccurrenceOf (" ", false, false) == id && (mine.isEmpty() || mine[mine.size() - 1] != event))
                mine.add (event);
        return mine.joinIntoString (", ");
    }

    calvet::PluginState& state;
    std::map<int, juce::String> ids;
    std::map<juce::String, float> lastValues;
    juce::StringArray events;
};

void setType (calvet::PluginState& state, const juce::String& id, const juce::String& type)
{
    auto* parameter = state.getParameter (id);
    parameter->setValue (parameter->getValueForText (type));
}

/** The tab of tabs that shows content, clicked as a user clicks it. */
void openTab (TabbedScreen& tabs, juce::Component& content)
{
    for (int i = 0; i < tabs.getNumTabs(); ++i)
        if (tabs.getTabContent (i) == &content)
        {
            auto* button = tabs.getTabButton (i);
            if (button != nullptr && button->isVisible())
                button->triggerClick();
            else
                tabs.setCurrentTab (i);
        }
    vardextest::dispatchPendingMessages();
}

/** The EQ panel of a rack page, opened as a user opens it: the effects page, the rack's tab,
    the EQ's tab in the rack's list. */
MultiEQComponent* openEq (MainUI& ui, MultiFXComponent& rack)
{
    openTab (ui.centreTabs, ui.effectTabs);
    openTab (ui.effectTabs, rack);
    const int eq = MultiFXComponent::getEffectNames().indexOf ("EQ");
    rack.effectTabClicked (false, &rack.getTab (eq)->getTabButton(), eq, "EQ");
    vardextest::dispatchPendingMessages();
    return dynamic_cast<MultiEQComponent*> (rack.getPanel (eq));
}

/** Oscillator A's wavetable as five frames, so its display and editor have frames to step
    through and to choose. */
void useFiveFrames (calvet::PluginState& state)
{
    calvet::MultiFloatArrayParameter source ("o1Ew");
    for (int f = 0; f < 5; ++f)
    {
        auto* frame = source.addFrame();
        for (int k = 0; k < frame->length; ++k)
            frame->values[k] = (float) (f + 1) * 0.1f * (k < frame->length / 2 ? 1.0f : -1.0f);
    }
    state.getWavetable ("o1Tab")->setFromWaves (source, false);
}

/** One processor with what a row drags on: the editor, or a panel of its own. */
struct Rig
{
    explicit Rig (bool withEditor)
    {
        vardextest::loadLongPad (state);
        useFiveFrames (state);
        setType (state, "efRaeqB2Ty", "Lowpass");
        setType (state, "efRa2eqB3Ty", "Highpass");
        if (withEditor)
        {
            editor.reset (processor.createEditorIfNeeded());
            ui = vardextest::mainScreenOf (editor.get());
        }
        vardextest::dispatchPendingMessages();
    }

    VardexAudioProcessor processor;
    calvet::PluginState& state { processor.getPluginState() };
    std::unique_ptr<juce::AudioProcessorEditor> editor;
    MainUI* ui = nullptr;
    std::unique_ptr<MultiEQComponent> ownPanel;
    std::unique_ptr<StepSequencerUI> ownSequencer;
    MultiEQComponent* eq = nullptr;
};

/** Where a drag runs: the component whose handlers get the press, the steps and the release;
    where it is pressed; where the pointer goes, in three steps. */
struct Drag
{
    juce::Component* on = nullptr;
    juce::Point<float> from, to;
};

Drag eqHandleDrag (MultiEQComponent* panel, int band, juce::Point<float> toFraction)
{
    if (panel == nullptr)
        return {};
    auto& display = panel->getDisplay();
    return { &display, display.handles[band].getCentre(),
             { toFraction.x * (float) display.getWidth(), toFraction.y * (float) display.getHeight() } };
}

Drag envelopePointDrag (MainUI& ui, int point, juce::Point<float> by)
{
    ui.ampEnvelopeZoomKnob.setValue (8.0, juce::sendNotificationSync);
    auto& display = ui.ampEnvelopePanel->getDisplay();
    const auto& geometry = display.getGeometry();
    const juce::Point<float> at { geometry.getPointX (point), geometry.getPointY (point) };
    return { &display, at, at + by };
}

/** A knob turned by a vertical drag from its centre. */
Drag knobDrag (juce::Slider& knob, float up)
{
    const auto centre = knob.getLocalBounds().getCentre().toFloat();
    return { &knob, centre, centre - juce::Point<float> { 0.0f, up } };
}

/** Oscillator A's wavetable editor, opened with its display's "Edit" as a user opens it. */
WavetableEditor* openWavetableEditor (MainUI& ui)
{
    ui.oscAWaveDisplay.getEditButton().triggerClick();
    vardextest::dispatchPendingMessages();
    return ui.wavetableEditor.get();
}

/** A click of a button as a user makes it (the click posted, then handled). */
void click (juce::Button& button)
{
    button.triggerClick();
    vardextest::dispatchPendingMessages();
}

/** A press and its release on a control bound to a parameter, delivered as JUCE delivers
    them: to the control's own handler first, then to its mouse listeners (the parameter). */
void pressAndRelease (juce::Component& control, juce::MouseListener& parameter, int clicks)
{
    const auto centre = control.getLocalBounds().getCentre().toFloat();
    const auto press = vardextest::mouseAt (control, centre.x, centre.y, juce::ModifierKeys::leftButtonModifier, false, nullptr, {}, clicks);
    control.mouseDown (press);
    parameter.mouseDown (press);
    const auto release = vardextest::mouseAt (control, centre.x, centre.y, {}, false, nullptr, {}, clicks);
    control.mouseUp (release);
    parameter.mouseUp (release);
}

/** A one-cycle sine as a 16-bit mono wave file. */
void writeSample (const juce::File& file)
{
    file.getParentDirectory().createDirectory();
    juce::AudioBuffer<float> buffer (1, 441);
    for (int i = 0; i < 441; ++i)
        buffer.setSample (0, i, 0.5f * std::sin ((float) i * 0.1f));
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (new juce::FileOutputStream (file), 44100.0, 1, 16, {}, 0));
    writer->writeFromAudioSampleBuffer (buffer, 0, 441);
}
} // namespace

// Each row: press, three drag steps and the end, through the component's own pointer
// handlers, in the order a real drag takes them. Every moved parameter hears exactly begin,
// its values, end (no value after the end, nothing twice); no other parameter hears a thing.
TEST (DisplayGestures, EveryDisplayDragReachesTheHostAsBeginValuesEnd)
{
    enum class End { released, editorClosed, panelDeleted };
    struct Row
    {
        const char* name;
        bool withEditor;
        std::function<Drag (Rig&)> start;
        juce::StringArray moved;
        bool beginsAtPress;                         // a handle's grab begins the gestures
        std::function<void (Rig&)> deletePanel;     // null: the panel cannot go alone
        float afterRelease = -1.0f;                 // the first moved value once released (-1: any)
    };
    const Row rows[] = {
        { "EQ handle of a peak band (rack 1)", true,
          [] (Rig& r) { return eqHandleDrag (openEq (*r.ui, r.ui->effectRack1Panel), 0, { 0.3f, 0.3f }); },
          { "efRaeqB1F", "efRaeqB1G" }, true, nullptr },
        { "EQ handle of a low-pass band (rack 1)", true,
          [] (Rig& r) { return eqHandleDrag (openEq (*r.ui, r.ui->effectRack1Panel), 1, { 0.5f, 0.4f }); },
          { "efRaeqB2F", "efRaeqB2BW" }, true, nullptr },
        { "EQ handle of a high-pass band (rack 2)", true,
          [] (Rig& r) { return eqHandleDrag (openEq (*r.ui, r.ui->effectRack2Panel), 2, { 0.6f, 0.5f }); },
          { "efRa2eqB3F", "efRa2eqB3BW" }, true, nullptr },
        { "EQ handle on a panel of its own", false,
          [] (Rig& r)
          {
              r.ownPanel = std::make_unique<MultiEQComponent>();
              r.ownPanel->attach (&r.state, "efRa");
              r.ownPanel->setBounds (0, 0, 980, 800);
              return eqHandleDrag (r.ownPanel.get(), 3, { 0.7f, 0.8f });
          },
          { "efRaeqB4F", "efRaeqB4G" }, true, [] (Rig& r) { r.ownPanel.reset(); } },
        { "filter display", true,
          [] (Rig& r)
          {
              auto& display = r.ui->filter1Panel.display;
              const juce::Point<float> centre { (float) display.getWidth() / 2.0f, (float) display.getHeight() / 2.0f };
              return Drag { &display, centre, centre + juce::Point<float> { 30.0f, -15.0f } };
          },
          { "cut", "fRes" }, false, nullptr },
        { "amplitude envelope's attack point", true,
          [] (Rig& r) { return envelopePointDrag (*r.ui, 1, { 24.0f, 0.0f }); },
          { "envAtt" }, false, [] (Rig& r) { r.ui->ampEnvelopePanel.reset(); } },
        { "amplitude envelope's decay and sustain point", true,
          [] (Rig& r) { return envelopePointDrag (*r.ui, 3, { 18.0f, 20.0f }); },
          { "envDec", "envSus" }, false, [] (Rig& r) { r.ui->ampEnvelopePanel.reset(); } },
        // Let go, the wheel springs back to the middle inside a gesture too.
        { "pitch wheel", true,
          [] (Rig& r) { return knobDrag (r.ui->pitchWheelKnob, 30.0f); },
          { "pWheel" }, true, nullptr, 0.5f },
        { "wavetable editor's morph knob", true,
          [] (Rig& r)
          {
              auto* editor = openWavetableEditor (*r.ui);
              return editor != nullptr ? knobDrag (editor->morphKnob, 30.0f) : Drag {};
          },
          { "o1Mor" }, true, [] (Rig& r) { r.ui->wavetableEditor.reset(); } },
    };

    for (const auto& row : rows)
        for (auto end : { End::released, End::editorClosed, End::panelDeleted })
        {
            if ((end == End::editorClosed && ! row.withEditor) || (end == End::panelDeleted && row.deletePanel == nullptr))
                continue;
            SCOPED_TRACE (juce::String (row.name) + (end == End::released ? ", released"
                                                     : end == End::editorClosed ? ", the editor closed mid-drag"
                                                                                : ", its panel deleted mid-drag"));
            Rig rig (row.withEditor);
            if (row.withEditor)
            {
                ASSERT_NE (rig.ui, nullptr);
            }
            const auto drag = row.start (rig);
            ASSERT_NE (drag.on, nullptr);
            ASSERT_TRUE (drag.on->getLocalBounds().toFloat().contains (drag.from)) << "laid out";
            ASSERT_TRUE (drag.on->getLocalBounds().toFloat().contains (drag.to)) << "laid out";
            vardextest::dispatchPendingMessages();

            HostEvents host (rig.state);
            auto& target = *drag.on;
            target.mouseDown (vardextest::mouseAt (target, drag.from.x, drag.from.y));
            if (row.beginsAtPress)
            {
                for (const auto& id : row.moved)
                    EXPECT_EQ (host.of (id), "begin " + id) << "at the press";
            }

            for (int step = 1; step <= 3; ++step)
            {
                const auto p = drag.from + (drag.to - drag.from) * ((float) step / 3.0f);
                target.mouseDrag (vardextest::mouseAt (target, p.x, p.y, juce::ModifierKeys::leftButtonModifier, true, nullptr, drag.from));
            }
            for (const auto& id : row.moved)
                EXPECT_EQ (host.of (id), "begin " + id + ", value " + id) << "during the drag";

            switch (end)
            {
                case End::released:
                    target.mouseUp (vardextest::mouseAt (target, drag.to.x, drag.to.y, {}, true, nullptr, drag.from));
                    break;
                case End::editorClosed: rig.editor.reset(); break;
                case End::panelDeleted: row.deletePanel (rig); break;
            }
            vardextest::dispatchPendingMessages();

            for (const auto& id : row.moved)
            {
                EXPECT_EQ (host.of (id), "begin " + id + ", value " + id + ", end " + id);
                // The last value the host heard is the one the parameter holds.
                EXPECT_EQ (host.lastValues[id], rig.state.getParameter (id)->getValue()) << id;
            }
            for (const auto& event : host.events)
                EXPECT_TRUE (row.moved.contains (event.fromFirstOccurrenceOf (" ", false, false))) << "the host heard " << event;
            if (end == End::released && row.afterRelease >= 0.0f)
            {
                EXPECT_EQ (rig.state.getParameter (row.moved[0])->getValue(), row.afterRelease);
            }
        }
}

// Each row: one action of the user that moves a bound knob or box from somewhere else (a wheel
// step over a handle, a display's or a strip's button, a menu choice, a file dropped), through
// the component's own handlers. Every parameter it moves hears exactly begin, value, end,
// nothing after the messages the action posted have run; no other parameter hears a thing.
TEST (DisplayGestures, EveryActionThatMovesABoundControlReachesTheHostAsBeginValueEnd)
{
    const auto sample = vardextest::makeTemporaryFolder ("dropped").getChildFile ("plucked.wav");
    writeSample (sample);

    struct Row
    {
        const char* name;
        bool withEditor;
        std::function<void (Rig&)> prepare;         // before the host listens
        std::function<void (Rig&)> act;
        juce::StringArray moved;
        std::function<void (Rig&)> check = nullptr;   // more to expect afterwards
    };
    const Row rows[] = {
        { "wheel step over an EQ handle", true,
          [] (Rig& r) { r.eq = openEq (*r.ui, r.ui->effectRack1Panel); },
          [] (Rig& r)
          {
              // As JUCE delivers a wheel step on the display: its own handler, then its mouse
              // listener, the panel.
              auto& display = r.eq->getDisplay();
              const auto at = display.handles[1].getCentre();
              const auto event = vardextest::mouseAt (display, at.x, at.y, {}, false, &display);
              juce::MouseWheelDetails wheel {};
              wheel.deltaY = -50.0f / 256.0f;
              display.mouseWheelMove (event, wheel);
              r.eq->mouseWheelMove (event, wheel);
          },
          { "efRaeqB2BW" } },
        { "oscillator's wave display, \">\"", true, nullptr,
          [] (Rig& r) { click (r.ui->oscAWaveDisplay.getNextButton()); },
          { "o1Mor" } },
        { "oscillator's wave display, \"<\"", true,
          [] (Rig& r)
          {
              click (r.ui->oscAWaveDisplay.getNextButton());
              click (r.ui->oscAWaveDisplay.getNextButton());
          },
          [] (Rig& r) { click (r.ui->oscAWaveDisplay.getPreviousButton()); },
          { "o1Mor" } },
        { "a frame's name chosen in the wave display's menu", true, nullptr,
          [] (Rig& r)
          {
              calvet::FakeMenuRunner menus;
              menus.nextChoice = 3;
              calvet::MenuRunner::ScopedOverride useFake (menus);
              click (r.ui->oscAWaveDisplay);
          },
          { "o1Mor" } },
        // From a position between frames 2 and 3 (tile 2 lit), tile 4 is the only choice.
        { "a frame chosen in the wavetable editor's strip", true,
          [] (Rig& r)
          {
              r.state.getParameter ("o1Mor")->setValue (0.3f);
              vardextest::dispatchPendingMessages();
              openWavetableEditor (*r.ui);
          },
          [] (Rig& r) { click (*r.ui->wavetableEditor->getStrip().getFrameTile (3)); },
          { "o1Mor" },
          [] (Rig& r)
          {
              auto& strip = r.ui->wavetableEditor->getStrip();
              juce::StringArray lit;
              for (int i = 0; i < strip.getNumFrameTiles(); ++i)
                  if (strip.getFrameTile (i)->getToggleState())
                      lit.add (juce::String (i + 1));
              EXPECT_EQ (lit.joinIntoString (" "), juce::String ("4")) << "tiles lit";
              EXPECT_EQ (r.state.getParameter ("o1Mor")->getValue(), 0.75f);
          } },
        { "the shown frame deleted in the wavetable editor's strip", true,
          [] (Rig& r)
          {
              openWavetableEditor (*r.ui);
              click (*r.ui->wavetableEditor->getStrip().getFrameTile (2));
          },
          [] (Rig& r) { click (r.ui->wavetableEditor->getStrip().getFrameTile (2)->deleteButton); },
          { "o1Mor" } },
        { "a knob double-clicked back to its default", true,
          [] (Rig& r)
          {
              r.state.getParameter ("vol")->setValue (0.2f);
              vardextest::dispatchPendingMessages();
              pressAndRelease (r.ui->volumeKnob, *r.state.getParameter ("vol"), 1);
          },
          [] (Rig& r) { pressAndRelease (r.ui->volumeKnob, *r.state.getParameter ("vol"), 2); },
          { "vol" } },
        // The sample's load marks it as this product's own as well (the last was another's).
        { "a sample dropped on the sample box", true,
          [] (Rig& r) { r.state.getParameter (ParameterIDs::smGlowmere)->setValue (1.0f); },
          [&sample] (Rig& r) { r.ui->sampleCombo.filesDropped ({ sample.getFullPathName() }, 10, 10); },
          { ParameterIDs::noOn, ParameterIDs::smGlowmere } },
        { "the sample box's \">\" (its choice posted)", true,
          [] (Rig& r)
          {
              writeSample (r.ui->sampleCombo.dropFolder().getChildFile ("stepped.wav"));
              r.ui->buildSampleMenu();
              r.state.getParameter (ParameterIDs::smGlowmere)->setValue (1.0f);
          },
          [] (Rig& r) { click (*r.ui->sampleCombo.getNextButton()); },
          { ParameterIDs::noOn, ParameterIDs::smGlowmere } },
        { "a sequencer pattern chosen in its menu", false,
          [] (Rig& r)
          {
              const auto folder = r.state.getPresetFolder().getChildFile ("Gesture Patterns/Sequencer");
              folder.createDirectory();
              auto& grid = r.state.noteGrid;
              grid.clearNotes();
              grid.addNote (3, 24, 1.0f, false);
              grid.steps = 7;
              grid.speed = 0.3;
              grid.saveToFile (folder.getChildFile ("Seven.seq"));
              r.ownSequencer = std::make_unique<StepSequencerUI>();
              r.ownSequencer->attach (&r.state);
              r.ownSequencer->setSize (880, 600);
          },
          [] (Rig& r)
          {
              const auto& files = r.ownSequencer->getPresetFiles();
              for (int i = 0; i < files.size(); ++i)
                  if (files[i].getFileName() == "Seven.seq")
                      r.ownSequencer->applyPresetChoice (i + 1);
          },
          { "sqSp", "sqSt" } },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        Rig rig (row.withEditor);
        if (row.withEditor)
        {
            ASSERT_NE (rig.ui, nullptr);
        }
        if (row.prepare != nullptr)
            row.prepare (rig);
        vardextest::dispatchPendingMessages();
        std::map<juce::String, float> before;
        for (const auto& id : row.moved)
            before[id] = rig.state.getParameter (id)->getValue();

        HostEvents host (rig.state);
        row.act (rig);
        // A sample's load ends on its own thread; what it moves, it moves after that.
        ASSERT_TRUE (vardextest::settleSampleLoads (rig.processor));

        for (const auto& id : row.moved)
        {
            EXPECT_EQ (host.of (id), "begin " + id + ", value " + id + ", end " + id);
            EXPECT_NE (rig.state.getParameter (id)->getValue(), before[id]) << id << " moved";
            EXPECT_EQ (host.lastValues[id], rig.state.getParameter (id)->getValue()) << id;
        }
        for (const auto& event : host.events)
            EXPECT_TRUE (row.moved.contains (event.fromFirstOccurrenceOf (" ", false, false))) << "the host heard " << event;
        if (row.check != nullptr)
            row.check (rig);
    }
}

// The host switches a held peak band to low-pass before the drag moves it: from then on the
// drag moves the bandwidth, which joins the gesture before its first value; the gain's
// gesture, begun at the press, still ends at the release.
TEST (DisplayGestures, AHandleWhoseBandTurnsLowPassMidDragKeepsEveryValueInsideAGesture)
{
    VardexAudioProcessor processor;
    auto& state = processor.getPluginState();
    MultiEQComponent panel;
    panel.attach (&state, "efRa");
    panel.setBounds (0, 0, 980, 800);
    vardextest::dispatchPendingMessages();

    HostEvents host (state);
    auto& display = panel.getDisplay();
    const auto from = display.handles[0].getCentre();
    display.mouseDown (vardextest::mouseAt (display, from.x, from.y));
    setType (state, "efRaeqB1Ty", "Lowpass");   // as host automation sets it
    vardextest::dispatchPendingMessages();
    ASSERT_EQ (panel.getTypeBox (0).getText(), "Lowpass");

    const juce::Point<float> to { 0.4f * (float) display.getWidth(), 0.3f * (float) display.getHeight() };
    display.mouseDrag (vardextest::mouseAt (display, to.x, to.y, juce::ModifierKeys::leftButtonModifier, true, nullptr, from));
    display.mouseUp (vardextest::mouseAt (display, to.x, to.y, {}, true, nullptr, from));
    vardextest::dispatchPendingMessages();

    EXPECT_EQ (host.of ("efRaeqB1F"), "begin efRaeqB1F, value efRaeqB1F, end efRaeqB1F");
    EXPECT_EQ (host.of ("efRaeqB1BW"), "begin efRaeqB1BW, value efRaeqB1BW, end efRaeqB1BW");
    EXPECT_EQ (host.of ("efRaeqB1G"), "begin efRaeqB1G, end efRaeqB1G");
    EXPECT_NEAR (state.getParameter ("efRaeqB1BW")->getRealValue(), 0.7f, 0.002f);
}

// A display that turns a knob (the amplitude envelope turning the main screen's Attack knob)
// holds the knob's drag from outside it. When the knob's owner deletes the knob before the
// release, the parameter bound to it ends the gesture as the knob goes, and nothing more
// arrives when the drag is then released or its panel deleted.
TEST (DisplayGestures, AKnobDeletedWhileADisplayTurnsItEndsItsGestureOnce)
{
    for (const bool releaseAfter : { true, false })
    {
        SCOPED_TRACE (releaseAfter ? "then released" : "then the panel deleted");
        VardexAudioProcessor processor;
        auto& state = processor.getPluginState();
        vardextest::loadLongPad (state);

        auto panel = std::make_unique<calvet::MultiStageEnvelopeComponent> (*state.getEnvelopeStages ("maEn"));
        panel->setCompactLayout();
        panel->hideKnobs();
        panel->setBounds (0, 0, 704, 202);
        panel->getDisplay().setVisibleSpan (8.0f);
        auto knob = std::make_unique<calvet::Knob>();
        state.attachSlider ("envAtt", knob.get());
        panel->attachKnobs (knob.get(), nullptr, nullptr, nullptr, nullptr);
        vardextest::dispatchPendingMessages();

        HostEvents host (state);
        auto& display = panel->getDisplay();
        const auto& geometry = display.getGeometry();
        const juce::Point<float> from { geometry.getPointX (1), geometry.getPointY (1) };
        display.mouseDown (vardextest::mouseAt (display, from.x, from.y));
        display.mouseDrag (vardextest::mouseAt (display, from.x + 12.0f, from.y, juce::ModifierKeys::leftButtonModifier, true, nullptr, from));
        display.mouseDrag (vardextest::mouseAt (display, from.x + 24.0f, from.y, juce::ModifierKeys::leftButtonModifier, true, nullptr, from));
        ASSERT_EQ (host.of ("envAtt"), "begin envAtt, value envAtt");

        knob.reset();
        EXPECT_EQ (host.of ("envAtt"), "begin envAtt, value envAtt, end envAtt") << "as the knob went";

        if (releaseAfter)
            display.mouseUp (vardextest::mouseAt (display, from.x + 24.0f, from.y, {}, true, nullptr, from));
        panel.reset();
        vardextest::dispatchPendingMessages();
        EXPECT_EQ (host.of ("envAtt"), "begin envAtt, value envAtt, end envAtt");
        for (const auto& event : host.events)
            EXPECT_TRUE (event.endsWith (" envAtt")) << "the host heard " << event;
    }
}
// One step of the wheel over an EQ handle in the real window, as the server sends it: the
// band's bandwidth moves by one step, as one host gesture (begin, value, end). The panel hears the display's
// wheel as its mouse listener; had the display also passed it up to the panel, one step
// would move the band twice, as two gestures.
TEST (DisplayGestures, OneWheelStepOverAnEqHandleOnTheScreenIsOneGesture)
{
    if (! vardextest::isOnVirtualDisplay())
        return vardextest::runTestOnVirtualDisplay ("DisplayGestures.OneWheelStepOverAnEqHandleOnTheScreenIsOneGesture", false);

    vardextest::installFactoryContent();
    vardextest::MainScreenWindow window;
    ASSERT_NE (window.screen, nullptr);
    ASSERT_TRUE (window.started);
    auto* eq = openEq (*window.screen, window.screen->effectRack1Panel);
    ASSERT_NE (eq, nullptr);
    ASSERT_TRUE (eq->isShowing());
    // A step of the wheel is 50/256 of a unit (JUCE on X11); the panel turns the bandwidth
    // by that over a quarter of its height: 0.1953125 / 128.
    ASSERT_EQ (eq->getHeight(), 513);

    auto& state = window.processor.getPluginState();
    auto* bandwidth = state.getParameter ("efRaeqB2BW");
    ASSERT_NEAR (bandwidth->getRealValue(), 0.1f, 1.0e-6f);
    HostEvents host (state);
    auto& display = eq->getDisplay();
    window.send (window.at (display, display.handles[1].getCentre()));
    ASSERT_TRUE (window.pointer->turnWheel (-1));

    EXPECT_EQ (host.of ("efRaeqB2BW"), "begin efRaeqB2BW, value efRaeqB2BW, end efRaeqB2BW");
    EXPECT_NEAR (bandwidth->getRealValue(), 0.1015259f, 1.0e-6f);
    for (const auto& event : host.events)
        EXPECT_TRUE (event.endsWith (" efRaeqB2BW")) << "the host heard " << event;
}
} // namespace DisplayGesturesTests
