// The expression page: selectors that follow MPE mode, what a choice writes, the "Dest" switch.
#include "PageRowsFixture.h"
#include "MenuWalk.h"
#include <gtest/gtest.h>

TEST (XpressPage, SelectorsFollowMpeModeAndKeepTheirChoice)
{
    VardexAudioProcessor processor;
    auto& state = processor.getPluginState();
    XpressComponent page;
    page.attach (&state);
    EXPECT_EQ (page.getWidth(), 2912);
    for (auto& column : page.columns)
        EXPECT_EQ (column.selector.getNumItems(), 5);

    // Picking "Velocity" in selector 3 stores the text and the shape's source type.
    page.columns[2].selector.setSelectedId (2, juce::dontSendNotification);
    page.comboBoxChanged (&page.columns[2].selector);
    EXPECT_EQ (state.getStringParameter ("exp3S"), "Velocity");
    EXPECT_EQ (state.getEnvelopeStages ("ex3Sh")->source.load(), 1);

    auto* mpe = state.getParameter ("spa1");
    mpe->setValue (1.0f);
    page.parameterChanged (mpe);
    for (auto& column : page.columns)
        EXPECT_EQ (column.selector.getNumItems(), 10);
    EXPECT_EQ (page.columns[2].selector.getText(), "Velocity");
    EXPECT_EQ (page.columns[2].selector.getSelectedId(), 2);

    page.columns[0].selector.setSelectedId (7, juce::dontSendNotification);   // MPE Glide
    page.comboBoxChanged (&page.columns[0].selector);
    EXPECT_EQ (state.getEnvelopeStages ("ex1Sh")->source.load(), 6);

    // MPE off: the dimension stays shown, nothing selected, nothing written.
    mpe->setValue (0.0f);
    page.parameterChanged (mpe);
    EXPECT_EQ (page.columns[0].selector.getText(), "MPE Glide (Pitch Bend)");
    EXPECT_EQ (page.columns[0].selector.getSelectedItemIndex(), -1);
    page.comboBoxChanged (&page.columns[0].selector);
    EXPECT_EQ (state.getStringParameter ("exp1S"), "MPE Glide (Pitch Bend)");
    EXPECT_EQ (state.getEnvelopeStages ("ex1Sh")->source.load(), 6);

    // A refresh after a load shows the loaded texts, and writes nothing back: the shape keeps
    // the source type it was loaded with.
    state.setStringParameter ("exp5S", "Modulation Wheel");
    page.refresh();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (30);
    EXPECT_EQ (page.columns[4].selector.getText(), "Modulation Wheel");
    EXPECT_EQ (state.getEnvelopeStages ("ex5Sh")->source.load(), 0);
}

TEST (XpressPage, DestSwapsTheCurveForTheFourDestinationButtons)
{
    VardexAudioProcessor processor;
    XpressComponent page;
    page.attach (&processor.getPluginState());
    auto& column = page.columns[1];
    EXPECT_TRUE (column.curve->isVisible());
    EXPECT_EQ ((int) column.dest.getProperties()["Row"], 104);
    EXPECT_EQ (column.dest.getProperties()["Source"].toString(), "e2");
    column.dest.setToggleState (true, juce::dontSendNotification);
    page.buttonClicked (&column.dest);
    EXPECT_FALSE (column.curve->isVisible());
    for (int j = 0; j < 4; ++j)
    {
        EXPECT_TRUE (column.destinations[(size_t) j].isVisible());
        EXPECT_EQ ((int) column.destinations[(size_t) j].getProperties()["Row"], 52 + j);
    }
    column.dest.setToggleState (false, juce::dontSendNotification);
    page.buttonClicked (&column.dest);
    EXPECT_TRUE (column.curve->isVisible());
    EXPECT_FALSE (column.destinations[0].isVisible());
}
