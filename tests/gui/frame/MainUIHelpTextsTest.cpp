#include <gtest/gtest.h>
#include "gui/frame/MainUIHelpTexts.h"
#include "gui/frame/MainUILayout.h"
#include <set>

// Every seen control that should explain itself has a text, every text belongs to a real
// control, and the two oscillators always explain their twin controls alike.
TEST (MainUIHelpTexts, CoverTheSeenControlsAndMatchBetweenTheOscillators)
{
    std::set<std::string> withText, texts;
    for (const auto& e : MainUIHelpTexts::entries())
    {
        EXPECT_TRUE (withText.insert (e.control).second) << e.control;
        texts.insert (e.text);
        EXPECT_NE (MainUILayout::find (e.control), nullptr) << e.control;
    }
    EXPECT_EQ (withText.size(), 73u);
    EXPECT_EQ (texts.size(), 54u);

    const std::set<std::string> silent { "pitchWheelKnob", "modWheelKnob", "leftMeter", "rightMeter", "ampEnvelopeZoomKnob",
                                         "routingSlider", "legatoButton", "sampleRetrigButton",
                                         // pages and panels carry their own texts
                                         "centreTabs", "bottomTabs", "filter1Panel", "filter2Panel", "ampEnvelopePanel" };
    for (const auto& child : MainUILayout::children())
        EXPECT_EQ (withText.count (child.name) == 1, silent.count (child.name) == 0) << child.name;

    for (const auto& e : MainUIHelpTexts::entries())
    {
        const juce::String name (e.control);
        if (name.startsWith ("oscA"))
        {
            EXPECT_EQ (MainUIHelpTexts::textFor ("oscB" + name.substring (4)), juce::String (e.text)) << e.control;
        }
    }

    const auto macro1 = MainUIHelpTexts::textFor ("macro1Knob");
    EXPECT_EQ (MainUIHelpTexts::textFor ("macro2Knob"), macro1.replace ("midi. Click", "midi.  Click"));
    EXPECT_TRUE (MainUIHelpTexts::textFor ("expansionButton").endsWith ("one. "));
    EXPECT_TRUE (MainUIHelpTexts::textFor ("fmAmountKnob").endsWith ("FM. "));
}
