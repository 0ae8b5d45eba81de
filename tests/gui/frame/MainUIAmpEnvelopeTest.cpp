// The main screen's four amplitude knobs show the points of the shape that plays; building
// the screen moves no point, however long the stages; turning a knob, dragging a point and a
// host's automation each move the point, the parameter and the knob together.
#include <gtest/gtest.h>
#include "core/PluginState.h"
#include "core/QuixAudioParameter.h"
#include "core/VardexAudioProcessor.h"
#include "engine/modulation/EnvelopeStages.h"
#include "gui/frame/MainUI.h"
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

TEST (MainUIAmpEnvelope, AKnobADraggedPointAndAutomationMoveThePointTheParameterAndTheKnob)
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

    // Dragging the last point (the release) on the display.
    shape.setTime (4, 5.0f);
    ui.ampEnvelopePanel->pointDragged (4, 5.0f, 0.0f);
    EXPECT_NEAR (ui.ampReleaseKnob.getValue(), 5.0, 1.0e-4);
    EXPECT_NEAR (state.getParameter ("envRel")->getRealValue(), 5.0f, 1.0e-4f);

    // A host automating "Decay" while the screen is open.
    auto* decay = state.getParameter ("envDec");
    decay->setValueNotifyingHost (decay->realToNormalised (2.5f));
    EXPECT_NEAR (shape.getTime (3), 2.5f, 1.0e-4f);
    decay->flushPendingUpdate();
    pumpMessages();
    EXPECT_NEAR (ui.ampDecayKnob.getValue(), 2.5, 1.0e-4);
}
} // namespace MainUIAmpEnvelopeTests
