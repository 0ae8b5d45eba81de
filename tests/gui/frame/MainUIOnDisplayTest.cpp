// The main screen in a real editor window on a virtual X server: a modulation handle is
// pressed, dragged and released through the window's own mouse handling, and the drop
// writes the matrix row. The case runs this test program again under xvfb-run, so the
// rest of the suite needs no display.
#include <gtest/gtest.h>
#include "core/VardexAudioProcessor.h"
#include "gui/frame/MainUI.h"
#include "gui/frame/VardexAudioProcessorEditor.h"
#include "engine/modulation/ModulationNames.h"
#include "support/TestEnvironment.h"
#include "support/MainScreenWindow.h"

namespace
{
/** A modulation handle as the modulator pages make them: it carries "Row" and "Source"
    and the main screen listens to its mouse. */
struct Handle : public juce::Component
{
    void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::orange); }
};
} // namespace

TEST (MainUIOnDisplay, DraggingAHandleOntoAKnobRoutesTheRow)
{
    if (! vardextest::isOnVirtualDisplay())
        return vardextest::runTestOnVirtualDisplay ("MainUIOnDisplay.DraggingAHandleOntoAKnobRoutesTheRow", false);

    vardextest::MainScreenWindow window;
    auto* screen = window.screen;
    ASSERT_NE (screen, nullptr);
    ASSERT_TRUE (window.started);

    Handle handle;
    handle.getProperties().set ("Row", 1);
    handle.getProperties().set ("Source", "adEn1");
    screen->addAndMakeVisible (handle);
    handle.setBounds (300, 1100, 60, 40);
    handle.addMouseListener (screen, false);

    auto& cutoff = screen->filter1Panel.cutoffKnob;
    const auto send = [&] (juce::Point<float> p, juce::ModifierKeys mods) { window.send (p, mods); };

    const auto start = window.centreOf (handle);
    const auto end = window.centreOf (cutoff);
    const auto pressed = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier);
    send (start, {});
    send (start, pressed);
    for (int step = 1; step <= 10; ++step)
        send (start + (end - start) * ((float) step / 10.0f), pressed);

    EXPECT_TRUE (screen->dragInProgress);
    EXPECT_EQ (screen->highlightedTarget, &cutoff);

    send (end, {});

    auto* row = window.processor.getPluginState().getModulationMatrixState()->getRow (1);
    EXPECT_EQ (row->sourceIndex, calvet::ModulationSource::adsr1);
    EXPECT_EQ (row->destinationIndex, calvet::ModulationDestination::filter1Cutoff);
    EXPECT_FALSE (screen->dragInProgress);
    EXPECT_EQ (screen->highlightedTarget, nullptr);
    EXPECT_EQ (cutoff.getComponentEffect(), nullptr);

    handle.removeMouseListener (screen);
    screen->removeChildComponent (&handle);
}
