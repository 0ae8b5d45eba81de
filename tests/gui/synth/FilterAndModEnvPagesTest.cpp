// The filter panel's choosers and display, and the modulation-envelope page's zoom.
#include "gui/synth/FilterComponent.h"
#include "gui/synth/ModEnvComponent.h"
#include "core/VardexAudioProcessor.h"
#include "core/PluginState.h"
#include <gtest/gtest.h>

// Two panels are attached to the same state under separate parameter names, and the choices are
// made on the first one alone.
TEST (FilterPanel, TypeChooserShowsShortTextsAndSetsTheCurveKind)
{
    VardexAudioProcessor processor;
    auto& state = processor.getPluginState();
    FilterComponent filter1, filter2;
    state.attachComboBox ("fTyp", &filter1.typeCombo);
    state.attachComboBox ("fSl", &filter1.slopeCombo);
    state.attachComboBox ("fTyp2", &filter2.typeCombo);
    ASSERT_EQ (filter1.typeCombo.getNumItems(), 7);
    // Read after the attachments and before the first panel changes, so the later check catches a
    // choice that leaks into the other panel.
    const int kindBefore = filter2.display.getKind();

    // The expected kind is the item id less one: item 6 shows "ALP" and gives kind 5.
    struct Case { int itemId; const char* shown; int kind; };
    for (const auto& c : { Case { 6, "ALP", 5 }, Case { 1, "--", 0 }, Case { 7, "AHP", 6 }, Case { 2, "LP", 1 } })
    {
        // The id is set silently and the handler called by hand, so the result is there at once
        // without a message loop.
        filter1.typeCombo.setSelectedId (c.itemId, juce::dontSendNotification);
        filter1.comboBoxChanged (&filter1.typeCombo);
        EXPECT_EQ (filter1.typeCombo.getDisplayedText(), c.shown);
        EXPECT_EQ (filter1.display.getKind(), c.kind);
    }
    EXPECT_EQ (filter2.display.getKind(), kindBefore);   // the panels are independent

    // Choosing a slope must leave the kind alone: it is still 1 from the last case above, "LP".
    filter1.slopeCombo.setSelectedId (2, juce::dontSendNotification);
    filter1.comboBoxChanged (&filter1.slopeCombo);
    EXPECT_EQ (filter1.slopeCombo.getText(), "24");
    EXPECT_EQ (filter1.display.getKind(), 1);

    // Both positions fit log10 (f / 20) / 3: 20000 gives 3 / 3 = 1, and 200 gives 1 / 3.
    EXPECT_FLOAT_EQ (filter1.setDisplayCutoff (20000.0f), 1.0f);
    EXPECT_NEAR (filter1.setDisplayCutoff (200.0f), 1.0f / 3.0f, 1.0e-6f);
    filter1.setAnimationsDisabled (true);
    EXPECT_FALSE (filter1.display.isTimerRunning());
    filter1.setAnimationsDisabled (false);
    EXPECT_TRUE (filter1.display.isTimerRunning());
}

TEST (ModEnvPage, ZoomSliderDrivesTheEditorAndARestoreIsSilent)
{
    ModEnvComponent page;
    struct Counter : juce::Slider::Listener
    {
        void sliderValueChanged (juce::Slider*) override { ++calls; }
        int calls = 0;
    } counter;
    // Added before setZoom, so a notification sent by the restore would be counted.
    page.zoomSlider.addListener (&counter);

    page.setZoom (3.0f);
    EXPECT_FLOAT_EQ (page.envelopeEditor.getDisplay().getVisibleSpan(), 3.0f);
    EXPECT_DOUBLE_EQ (page.zoomSlider.getValue(), 3.0);
    EXPECT_EQ (counter.calls, 0);

    // The synchronous notification is delivered before setValue returns, so the editor's span can
    // be checked on the next line.
    page.zoomSlider.setValue (4.0, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (page.envelopeEditor.getDisplay().getVisibleSpan(), 4.0f);
    EXPECT_EQ (page.zoomSlider.getMinimum(), 1.0);
    EXPECT_EQ (page.zoomSlider.getMaximum(), 4.0);
}

// The panel sits on the skin's plain dark screen: every knob is named underneath in a
// colour that reads there, and the names stay inside the panel.
TEST (FilterPanel, NamesEveryKnobInALightColour)
{
    FilterComponent panel;
    panel.setBounds (0, 0, 510, 320);
    const juce::Colour screen (0xff262a30), label (FilterComponent::labelColour);
    EXPECT_GT (label.getPerceivedBrightness() - screen.getPerceivedBrightness(), 0.5f);

    juce::Image image (juce::Image::ARGB, 510, 320, true);
    {
        juce::Graphics g (image);
        g.fillAll (screen);
        panel.paint (g);   // the panel's own drawing, without the knobs over it
    }

    const auto knobs = panel.knobs();
    // Knobs and names are paired by index below, so a mismatch has to stop the test here.
    ASSERT_EQ (knobs.size(), FilterComponent::knobLabels.size());
    for (int i = 0; i < knobs.size(); ++i)
    {
        // The strip under a knob is 16 px high and reaches 14 px past it on both sides, for names
        // wider than the knob; clipping it to the image means that only text inside the panel
        // counts.
        const auto below = juce::Rectangle<int> (knobs[i]->getX() - 14, knobs[i]->getBottom(), knobs[i]->getWidth() + 28, 16)
                               .getIntersection (image.getBounds());
        int lightPixels = 0;
        for (int y = below.getY(); y < below.getBottom(); ++y)
            for (int x = below.getX(); x < below.getRight(); ++x)
                if (image.getPixelAt (x, y).getPerceivedBrightness() > 0.6f)
                    ++lightPixels;
        // The dark fill stays below the 0.6 threshold, so the count comes from the drawn name, and
        // a few stray pixels are not enough.
        EXPECT_GT (lightPixels, 20) << FilterComponent::knobLabels[i];
    }
}
