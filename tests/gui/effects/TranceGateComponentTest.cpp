#include "gui/effects/TranceGateComponent.h"
#include "core/VardexAudioProcessor.h"
#include <gtest/gtest.h>

namespace TranceGateComponentTests
{

namespace
{
void pumpMessages (int ms = 5)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (ms);
}

void setReal (calvet::PluginState& state, const juce::String& id, const juce::String& text)
{
    auto* p = state.getParameter (id);
    ASSERT_NE (p, nullptr) << id;
    p->setValue (p->getValueForText (text));
}
} // namespace

// Both racks' gates run at different speeds: each panel's marker follows its own rack.
TEST (TranceGateComponent, EachRacksPanelFollowsItsOwnGate)
{
    VardexAudioProcessor processor;
    auto& state = processor.getPluginState();
    TranceGateComponent panels[2];
    panels[0].attach (&state, "efRa");
    panels[1].attach (&state, "efRa2");

    setReal (state, "efRatrGOff", "On");
    setReal (state, "efRa2trGOff", "On");
    setReal (state, "efRa2eRr2", "Filter 1 + 2"); // rack 2 runs only with a source
    state.getParameter ("efRatrGsp")->setValue (0.9f);
    state.getParameter ("efRa2trGsp")->setValue (0.3f);

    processor.prepareToPlay (48000.0, 256);
    juce::AudioBuffer<float> buffer (2, 256);
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, 0.8f), 0);

    int blocksWhereTheyDiffer = 0;
    for (int block = 0; block < 400; ++block)
    {
        buffer.clear();
        processor.processBlock (buffer, midi);
        midi.clear();

        const int steps[2] = { processor.getEffectRack (0).getCurrentGateStep(), processor.getEffectRack (1).getCurrentGateStep() };
        for (int r = 0; r < 2; ++r)
        {
            panels[r].timerCallback();
            ASSERT_EQ (panels[r].getStepDisplay().highlightedColumn, steps[r]) << "rack " << r + 1 << ", block " << block;
        }
        if (steps[0] != steps[1])
            ++blocksWhereTheyDiffer;
    }
    EXPECT_GT (blocksWhereTheyDiffer, 50) << "the two gates never ran apart, so the test proves nothing";

    // An unchanged step repaints nothing.
    const int repaints = panels[0].getRepaintCount();
    panels[0].timerCallback();
    EXPECT_EQ (panels[0].getRepaintCount(), repaints);

    // Disabling animations stops the knobs only: the marker keeps its own timer.
    panels[0].setAnimationsDisabled (true);
    EXPECT_FALSE (panels[0].getSpeedKnob().isTimerRunning());
    EXPECT_TRUE (panels[0].isFollowingGate());
    processor.releaseResources();
}

// The active columns follow "Steps" from the moment the panel is bound, through knob
// moves, host changes and state loads (which move the knob without telling it).
TEST (TranceGateComponent, ActiveStepsFollowTheStepsParameter)
{
    VardexAudioProcessor processor;
    auto& state = processor.getPluginState();
    setReal (state, "efRa2trGste", "5");

    TranceGateComponent panel;
    panel.attach (&state, "efRa2");
    EXPECT_EQ (panel.getStepDisplay().numActiveColumns, 5);
    EXPECT_EQ (panel.getStepDisplay().numColumns, 16);

    panel.getStepsKnob().setValue (4.0, juce::sendNotificationSync);
    EXPECT_EQ (panel.getStepDisplay().numActiveColumns, 4);

    setReal (state, "efRa2trGste", "11");
    pumpMessages();
    EXPECT_EQ (panel.getStepDisplay().numActiveColumns, 11);

    auto xml = state.createXml();
    auto* steps = state.getParameter ("efRa2trGste");
    xml->setAttribute ("efRa2trGste", (double) steps->getValueForText ("14"));
    state.loadFromXml (*xml);
    pumpMessages();
    EXPECT_EQ (panel.getStepDisplay().numActiveColumns, 14);
    EXPECT_EQ (juce::roundToInt (panel.getStepsKnob().getValue()), 14);

    // Rack 1's panel is unaffected by rack 2's steps.
    TranceGateComponent rack1;
    rack1.attach (&state, "efRa");
    EXPECT_EQ (rack1.getStepDisplay().numActiveColumns, 8);
}

} // namespace TranceGateComponentTests
