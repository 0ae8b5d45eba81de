// A drag that starts on a display and moves host parameters reaches the host as a gesture of
// each parameter it moves: begin, the values, end; an EQ handle begins at the press, as a
// grabbed knob does. The end also arrives, exactly once, when the editor closes or the panel
// goes before the release. And a knob that a display turns, deleted before the release, still
// ends the gesture the display began on it.
#include <gtest/gtest.h>
#include "core/PluginState.h"
#include "core/QuixAudioParameter.h"
#include "core/VardexAudioProcessor.h"
#include "gui/effects/MultiEQComponent.h"
#include "gui/effects/MultiFXComponent.h"
#include "gui/frame/Knob.h"
#include "gui/frame/MainUI.h"
#include "gui/synth/MultiStageEnvelopeComponent.h"
#include "support/EditorPages.h"
#include "support/GuiTestHelpers.h"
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

/** A long pad (attack 1.5 s, decay 1 s to 0.6, release 3.5 s): its points lie apart on the
    main screen's amplitude display, so each can be grabbed on its own. */
void loadLongPad (calvet::PluginState& state)
{
    VardexAudioProcessor source;
    auto xml = source.getPluginState().createXml();
    auto* shape = xml->getChildByName ("maEn");
    shape->setAttribute ("times", "0,1.5,0,1,3.5");
    shape->setAttribute ("amps", "0,1,1,0.6,0");
    xml->setAttribute ("envAtt", 0.0353553f);
    xml->setAttribute ("envDec", 0.158114f);
    xml->setAttribute ("envSus", 1.0f);
    xml->setAttribute ("envRel", 0.353553f);
    state.loadFromXml (*xml);
}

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

/** One processor with what a row drags on: the editor, or a panel of its own. */
struct Rig
{
    explicit Rig (bool withEditor)
    {
        loadLongPad (state);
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
            ASSERT_GT (drag.on->getWidth(), 100);
            ASSERT_GT (drag.on->getHeight(), 50);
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
        loadLongPad (state);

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
} // namespace DisplayGesturesTests
