// The main screen's four amplitude knobs show the points of the shape that plays; building
// the screen moves no point, however long the stages; turning a knob, dragging a point and a
// host's automation each move the point, the parameter and the knob together; a dragged point
// reaches the host as a gesture of the parameters it moves.
#include <gtest/gtest.h>
#include <array>
#include "core/PluginState.h"
#include "core/QuixAudioParameter.h"
#include "core/VardexAudioProcessor.h"
#include "engine/modulation/EnvelopeStages.h"
#include "gui/frame/MainUI.h"
#include "gui/synth/MouseEvents.h"
#include "support/LongPad.h"
#include "support/EditorPages.h"
#include "support/TestEnvironment.h"

namespace MainUIAmpEnvelopeTests
{
namespace
{
void pumpMessages (int ms = 30)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (ms);
}

juce::String shapeText (VardexAudioProcessor& processor)
{
    return processor.getPluginState().getEnvelopeStages ("maEn")->createXml()->toString();
}

/** What the host hears of some parameters (the four amplitude ones unless told), in order:
    "begin envAtt", "value envAtt", "end envAtt". */
struct HostEvents : juce::AudioProcessorParameter::Listener
{
    explicit HostEvents (calvet::PluginState& s, juce::StringArray heard = { "envAtt", "envDec", "envSus", "envRel" })
        : state (s), ids (std::move (heard))
    {
        for (auto& id : ids)
            host (id).addListener (this);
    }
    ~HostEvents() override
    {
        for (auto& id : ids)
            host (id).removeListener (this);
    }

    juce::AudioProcessorParameter& host (const juce::String& id) const { return *state.getParameter (id); }

    juce::String idOf (int index) const
    {
        for (auto& id : ids)
            if (state.getParameter (id)->getParameterIndex() == index)
                return id;
        return "?";
    }
    void parameterValueChanged (int index, float) override { add ("value " + idOf (index)); }
    void parameterGestureChanged (int index, bool starting) override { add ((starting ? "begin " : "end ") + idOf (index)); }

    void add (const juce::String& event) { events.add (event); }

    /** The events of one parameter, a run of repeated values counted once (how many steps a
        drag takes is not the point). */
    juce::String of (const juce::String& id) const
    {
        juce::StringArray mine;
        for (const auto& event : events)
            if (event.endsWith (" " + id) && (mine.isEmpty() || mine[mine.size() - 1] != event))
                mine.add (event);
        return mine.joinIntoString (", ");
    }

    calvet::PluginState& state;
    const juce::StringArray ids;
    juce::StringArray events;
};
} // namespace

TEST (MainUIAmpEnvelope, TheKnobsShowALongPadsShapeAndBuildingTheScreenMovesNoPoint)
{
    VardexAudioProcessor processor;
    vardextest::loadLongPad (processor.getPluginState());
    const auto before = shapeText (processor);

    MainUI ui (&processor.getPluginState());
    ui.setBounds (0, 0, 2000, 1200);
    pumpMessages (100);

    EXPECT_EQ (shapeText (processor), before);
    EXPECT_NEAR (ui.ampAttackKnob.getValue(), 1.5, 1.0e-4);
    EXPECT_NEAR (ui.ampDecayKnob.getValue(), 1.0, 1.0e-4);
    EXPECT_NEAR (ui.ampSustainKnob.getValue(), 0.6, 1.0e-4);
    EXPECT_NEAR (ui.ampReleaseKnob.getValue(), 3.5, 1.0e-4);
}

TEST (MainUIAmpEnvelope, AKnobAndAutomationMoveThePointTheParameterAndTheKnob)
{
    VardexAudioProcessor processor;
    vardextest::loadLongPad (processor.getPluginState());
    auto& state = processor.getPluginState();
    auto& shape = *state.getEnvelopeStages ("maEn");
    MainUI ui (&state);
    ui.setBounds (0, 0, 2000, 1200);
    pumpMessages();

    // Turning the attack knob, as a drag does.
    ui.ampAttackKnob.setValue (2.0, juce::sendNotificationSync);
    EXPECT_NEAR (shape.getTime (1), 2.0f, 1.0e-4f);
    EXPECT_NEAR (state.getParameter ("envAtt")->getRealValue(), 2.0f, 1.0e-4f);

    // A host automating "Decay" while the screen is open.
    auto* decay = state.getParameter ("envDec");
    decay->setValueNotifyingHost (decay->realToNormalised (2.5f));
    EXPECT_NEAR (shape.getTime (3), 2.5f, 1.0e-4f);
    decay->flushPendingUpdate();
    pumpMessages();
    EXPECT_NEAR (ui.ampDecayKnob.getValue(), 2.5, 1.0e-4);
}

// The display's own pointer handlers, in the order a real drag takes them: the press picks
// the point, each drag step moves it (the shape tells its listeners first, then the drag's
// listeners hear of it), the release ends it. A press anywhere on a point's dot grabs it
// where it was pressed: a drag straight up or down leaves its time, knob and parameter alone.
TEST (MainUIAmpEnvelope, DraggingAPointTurnsItsKnobsAsAGestureTheHostHears)
{
    struct Case
    {
        const char* name;
        int point;
        juce::Point<float> pressOnDot;          // where on the 15 x 15 dot the press lands
        juce::Point<float> move;                // pixels from the press, reached in three steps
        std::vector<const char*> moved;         // parameters the drag changes
        float heldAt;                           // where a knob's limit keeps the point (0: none)
        std::array<const char*, 3> readouts;    // the value label after each step
    };
    // The screen shows 8 s of the shape across the display (its zoom knob at 8): 44 px a second.
    const Case cases[] = {
        { "attack", 1, {}, { 24.0f, 0.0f }, { "envAtt" }, 0.0f, { "1.68 sec", "1.86 sec", "2.05 sec" } },
        { "attack past its knob's 8 s", 1, {}, { 420.0f, 0.0f }, { "envAtt" }, 8.0f, { "4.68 sec", "7.86 sec", "8.00 sec" } },
        { "decay and sustain", 3, {}, { 18.0f, 20.0f }, { "envDec", "envSus" }, 0.0f, { "1.14 sec", "1.27 sec", "1.41 sec" } },
        { "release", 4, {}, { -30.0f, 0.0f }, { "envRel" }, 0.0f, { "3.27 sec", "3.05 sec", "2.82 sec" } },
        { "sustain straight down from the dot's centre", 3, { 7.0f, 7.0f }, { 0.0f, 21.0f }, { "envSus" }, 0.0f,
          { "1.00 sec", "1.00 sec", "1.00 sec" } },
        { "release straight up from the dot's centre", 4, { 7.0f, 7.0f }, { 0.0f, -30.0f }, {}, 0.0f,
          { "3.50 sec", "3.50 sec", "3.50 sec" } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        VardexAudioProcessor processor;
        vardextest::loadLongPad (processor.getPluginState());
        auto& state = processor.getPluginState();
        auto& shape = *state.getEnvelopeStages ("maEn");
        MainUI ui (&state);
        ui.setBounds (0, 0, 2000, 1200);
        ui.ampEnvelopeZoomKnob.setValue (8.0, juce::sendNotificationSync);
        pumpMessages();

        auto& display = ui.ampEnvelopePanel->getDisplay();
        auto& geometry = display.getGeometry();
        const juce::Point<float> start = juce::Point<float> { geometry.getPointX (c.point), geometry.getPointY (c.point) }
                                         + c.pressOnDot;
        ASSERT_EQ (geometry.getPointAt (start.x, start.y), c.point);

        struct Control { const char* id; calvet::EnvelopeStages::StageControl control; juce::Slider* knob; };
        const Control controls[] = {
            { "envAtt", calvet::EnvelopeStages::attackControl, &ui.ampAttackKnob },
            { "envDec", calvet::EnvelopeStages::decayControl, &ui.ampDecayKnob },
            { "envSus", calvet::EnvelopeStages::sustainControl, &ui.ampSustainKnob },
            { "envRel", calvet::EnvelopeStages::releaseControl, &ui.ampReleaseKnob },
        };
        std::map<juce::String, float> before;
        for (const auto& control : controls)
            before[control.id] = *shape.getControlValue (control.control);

        // Knob and parameter show the point at every step, during the drag and after; the
        // display's readout shows the dragged point's time where its knob kept it.
        auto expectAllAgree = [&] (const juce::String& when)
        {
            for (const auto& control : controls)
            {
                const float point = *shape.getControlValue (control.control);
                auto* parameter = state.getParameter (control.id);
                EXPECT_NEAR (control.knob->getValue(), point, 1.0e-4) << control.id << " " << when;
                EXPECT_NEAR (parameter->getRealValue(), point, 1.0e-4f) << control.id << " " << when;
            }
        };
        auto& readout = display.getValueLabel();
        auto expectReadout = [&] (int step)
        {
            EXPECT_TRUE (readout.isVisible()) << "at drag step " << step;
            EXPECT_EQ (readout.getText(), juce::String (c.readouts[(size_t) step - 1])) << "at drag step " << step;
        };

        HostEvents host (state);
        display.mouseDown (mouse::at (display, start.x, start.y));
        for (int step = 1; step <= 3; ++step)
        {
            const auto p = start + c.move * ((float) step / 3.0f);
            display.mouseDrag (mouse::at (display, p.x, p.y));
            expectAllAgree ("at drag step " + juce::String (step));
            expectReadout (step);
        }
        display.mouseUp (mouse::at (display, start.x + c.move.x, start.y + c.move.y));
        pumpMessages();
        expectAllAgree ("after the release");
        if (c.heldAt > 0.0f)
        {
            EXPECT_EQ (shape.getTime (c.point), c.heldAt) << "the drag went past the knob's limit and stays at it";
        }

        // The moved parameters changed, each inside its own begin and end; the others are
        // untouched and silent.
        juce::StringArray expected;
        for (const auto& control : controls)
        {
            const bool moves = std::find_if (c.moved.begin(), c.moved.end(),
                                             [&] (const char* id) { return juce::String (id) == control.id; }) != c.moved.end();
            const float now = *shape.getControlValue (control.control);
            if (! moves)
            {
                EXPECT_EQ (now, before[control.id]) << control.id;
                continue;
            }
            EXPECT_GT (std::abs (now - before[control.id]), 0.01f) << control.id << " did not move";

            EXPECT_EQ (host.of (control.id), "begin " + juce::String (control.id) + ", value " + control.id
                                                 + ", end " + control.id);
        }
        for (const auto& event : host.events)
            EXPECT_TRUE (std::any_of (c.moved.begin(), c.moved.end(), [&] (const char* id) { return event.endsWith (id); }))
                << "the host heard " << event;

        // A save holds what the host was told.
        auto xml = state.createXml();
        for (const auto& control : controls)
            EXPECT_NEAR (state.getParameter (control.id)->realToNormalised (*shape.getControlValue (control.control)),
                         (float) xml->getDoubleAttribute (control.id), 1.0e-5f) << control.id;
    }
}
// A drag that the window's closing cuts short still reaches the host as a whole gesture: a
// host in touch or latch automation would otherwise keep the parameter touched until the
// plug-in is removed. Each drag starts through its component's own pointer handlers; then
// the editor, or the panel the drag is on, goes away before any release.
TEST (MainUIAmpEnvelope, EveryGestureBegunEndsWhenItsControlGoesAwayMidDrag)
{
    enum class Start { attackPoint, attackKnob, filterDisplay };
    enum class Gone { editor, envelopePanel };
    struct Case
    {
        const char* name;
        Start start;
        Gone gone;
        juce::StringArray moved;
    };
    const Case cases[] = {
        { "an amplitude point, the editor closed", Start::attackPoint, Gone::editor, { "envAtt" } },
        { "an amplitude point, its panel deleted", Start::attackPoint, Gone::envelopePanel, { "envAtt" } },
        { "an amplitude knob, the editor closed", Start::attackKnob, Gone::editor, { "envAtt" } },
        { "the filter display, the editor closed", Start::filterDisplay, Gone::editor, { "cut", "fRes" } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        VardexAudioProcessor processor;
        vardextest::loadLongPad (processor.getPluginState());
        auto& state = processor.getPluginState();
        std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditorIfNeeded());
        auto* ui = vardextest::mainScreenOf (editor.get());
        ASSERT_NE (ui, nullptr);
        ui->ampEnvelopeZoomKnob.setValue (8.0, juce::sendNotificationSync);
        pumpMessages();

        HostEvents host (state, { "envAtt", "envDec", "envSus", "envRel", "cut", "fRes" });
        switch (c.start)
        {
            case Start::attackPoint:
            {
                auto& display = ui->ampEnvelopePanel->getDisplay();
                const auto& geometry = display.getGeometry();
                const float x = geometry.getPointX (1), y = geometry.getPointY (1);
                display.mouseDown (mouse::at (display, x, y));
                display.mouseDrag (mouse::at (display, x + 12.0f, y));
                display.mouseDrag (mouse::at (display, x + 24.0f, y));
                break;
            }
            case Start::attackKnob:
            {
                auto& knob = ui->ampAttackKnob;
                const float x = (float) knob.getWidth() / 2.0f, y = (float) knob.getHeight() / 2.0f;
                knob.mouseDown (mouse::at (knob, x, y));
                knob.mouseDrag (mouse::at (knob, x, y - 10.0f));
                knob.mouseDrag (mouse::at (knob, x, y - 20.0f));
                break;
            }
            case Start::filterDisplay:
            {
                auto& display = ui->filter1Panel.display;
                const float x = (float) display.getWidth() / 2.0f, y = (float) display.getHeight() / 2.0f;
                display.mouseDown (mouse::at (display, x, y));
                display.mouseDrag (mouse::at (display, x + 10.0f, y - 5.0f));
                display.mouseDrag (mouse::at (display, x + 20.0f, y - 10.0f));
                break;
            }
        }
        for (const auto& id : c.moved)
            ASSERT_TRUE (host.of (id).startsWith ("begin " + id + ", value " + id)) << host.of (id);

        if (c.gone == Gone::envelopePanel)
            ui->ampEnvelopePanel.reset();
        editor.reset();
        pumpMessages();

        for (const auto& id : c.moved)
            EXPECT_EQ (host.of (id), "begin " + id + ", value " + id + ", end " + id);
        for (const auto& event : host.events)
            EXPECT_TRUE (c.moved.contains (event.fromFirstOccurrenceOf (" ", false, false))) << "the host heard " << event;
    }
}
} // namespace MainUIAmpEnvelopeTests
