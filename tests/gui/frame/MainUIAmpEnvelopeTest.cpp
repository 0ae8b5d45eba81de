// The main screen's four amplitude knobs show the points of the shape that plays; building
// the screen moves no point, however long the stages; turning a knob, dragging a point and a
// host's automation each move the point, the parameter and the knob together; a dragged point
// reaches the host as a gesture of the parameters it moves.
#include <gtest/gtest.h>
#include "core/PluginState.h"
#include "core/QuixAudioParameter.h"
#include "core/VardexAudioProcessor.h"
#include "engine/modulation/EnvelopeStages.h"
#include "gui/frame/MainUI.h"
#include "gui/synth/MouseEvents.h"
#include "support/TestEnvironment.h"

namespace MainUIAmpEnvelopeTests
{
namespace
{
void pumpMessages (int ms = 30)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (ms);
}

/** A long pad (attack 1.5 s, decay 1 s to 0.6, release 3.5 s) saved by an older version,
    whose four parameters still hold their defaults. */
void loadLongPad (VardexAudioProcessor& processor)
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
    processor.getPluginState().loadFromXml (*xml);
}

juce::String shapeText (VardexAudioProcessor& processor)
{
    return processor.getPluginState().getEnvelopeStages ("maEn")->createXml()->toString();
}

/** What the host hears of the four amplitude parameters, in order: "begin envAtt",
    "value envAtt", "end envAtt". */
struct HostEvents : juce::AudioProcessorParameter::Listener
{
    explicit HostEvents (calvet::PluginState& s) : state (s)
    {
        for (auto* id : ids)
            host (id).addListener (this);
    }
    ~HostEvents() override
    {
        for (auto* id : ids)
            host (id).removeListener (this);
    }

    juce::AudioProcessorParameter& host (const char* id) const { return *state.getParameter (id); }

    juce::String idOf (int index) const
    {
        for (auto* id : ids)
            if (state.getParameter (id)->getParameterIndex() == index)
                return id;
        return "?";
    }
    void parameterValueChanged (int index, float) override { add ("value " + idOf (index)); }
    void parameterGestureChanged (int index, bool starting) override { add ((starting ? "begin " : "end ") + idOf (index)); }

    void add (const juce::String& event) { events.add (event); }

    static constexpr const char* ids[] = { "envAtt", "envDec", "envSus", "envRel" };
    calvet::PluginState& state;
    juce::StringArray events;
};
} // namespace

TEST (MainUIAmpEnvelope, TheKnobsShowALongPadsShapeAndBuildingTheScreenMovesNoPoint)
{
    VardexAudioProcessor processor;
    loadLongPad (processor);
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
    loadLongPad (processor);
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
// listeners hear of it), the release ends it.
TEST (MainUIAmpEnvelope, DraggingAPointTurnsItsKnobsAsAGestureTheHostHears)
{
    struct Case
    {
        const char* name;
        int point;
        juce::Point<float> move;                // pixels from the point, reached in three steps
        std::vector<const char*> moved;         // parameters the drag changes
    };
    const Case cases[] = {
        { "attack", 1, { 24.0f, 0.0f }, { "envAtt" } },
        { "attack past its knob's 8 s", 1, { 420.0f, 0.0f }, { "envAtt" } },
        { "decay and sustain", 3, { 18.0f, 20.0f }, { "envDec", "envSus" } },
        { "release", 4, { -30.0f, 0.0f }, { "envRel" } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        VardexAudioProcessor processor;
        loadLongPad (processor);
        auto& state = processor.getPluginState();
        auto& shape = *state.getEnvelopeStages ("maEn");
        MainUI ui (&state);
        ui.setBounds (0, 0, 2000, 1200);
        ui.ampEnvelopeZoomKnob.setValue (8.0, juce::sendNotificationSync);
        pumpMessages();

        auto& display = ui.ampEnvelopePanel->getDisplay();
        auto& geometry = display.getGeometry();
        const juce::Point<float> start { geometry.getPointX (c.point), geometry.getPointY (c.point) };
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

        // Knob, readout and parameter show the point at every step, during the drag and after.
        auto expectAllAgree = [&] (const juce::String& when)
        {
            for (const auto& control : controls)
            {
                const float point = *shape.getControlValue (control.control);
                auto* parameter = state.getParameter (control.id);
                EXPECT_NEAR (control.knob->getValue(), point, 1.0e-4) << control.id << " " << when;
                EXPECT_NEAR (parameter->getRealValue(), point, 1.0e-4f) << control.id << " " << when;
                EXPECT_EQ (parameter->getText (parameter->getValue(), 64), parameter->getText (parameter->realToNormalised (point), 64))
                    << control.id << " " << when;
            }
        };

        HostEvents host (state);
        display.mouseDown (mouse::at (display, start.x, start.y));
        for (int step = 1; step <= 3; ++step)
        {
            const auto p = start + c.move * ((float) step / 3.0f);
            display.mouseDrag (mouse::at (display, p.x, p.y));
            expectAllAgree ("at drag step " + juce::String (step));
        }
        display.mouseUp (mouse::at (display, start.x + c.move.x, start.y + c.move.y));
        pumpMessages();
        expectAllAgree ("after the release");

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

            // Repeated values count once: how many steps a drag takes is not the point.
            juce::StringArray mine;
            for (const auto& event : host.events)
                if (event.endsWith (" " + juce::String (control.id)) && (mine.isEmpty() || mine[mine.size() - 1] != event))
                    mine.add (event);
            EXPECT_EQ (mine.joinIntoString (", "), "begin " + juce::String (control.id) + ", value " + control.id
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
} // namespace MainUIAmpEnvelopeTests
