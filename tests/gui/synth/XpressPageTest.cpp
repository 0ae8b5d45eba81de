// The expression page: selectors that follow MPE mode, what a choice writes, the "Dest" switch.
#include "PageRowsFixture.h"
#include "MenuWalk.h"
#include "engine/modulation/ExpressionSource.h"
#include "gui/frame/MainUI.h"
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

    // A refresh writes nothing back: the page shows the curves' inputs as they are.
    page.refresh();
    EXPECT_EQ (page.columns[2].selector.getText(), "Velocity");
    EXPECT_EQ (state.getEnvelopeStages ("ex3Sh")->source.load(), 1);
}

// A state keeps each input's name beside its curve; the curve is what plays. States saved
// before the two were kept in step carry "---" beside a curve that an input drives: after a
// load the name follows the curve, on the page and in the next save. Each case changes
// expression 5 of a fresh instance's state (the first case nothing at all); the other seven
// keep what a fresh instance has, a curve no input drives under the name "---".
TEST (XpressPage, ALoadedNameFollowsTheInputItsCurvePlays)
{
    struct Case { const char* storedName; int source; const char* expected; int expectedSource; };
    const Case cases[] = {
        { nullptr, -1, "---", 0 },             // a fresh instance's state as it is saved
        { "---", 1, "Velocity", 1 },
        { "---", 3, "Modulation Wheel", 3 },
        { "---", 4, "Keyboard Tracking", 4 },
        { "Velocity", 0, "---", 0 },
        { "Modulation Wheel", 2, "Pressure (After Touch)", 2 },
        { "---", 8, "MPE Strike (Note On Velocity)", 8 },
        { "Velocity", 42, "---", 42 },          // a type no input has: nothing drives the curve
        { "Keyboard Tracking", 4, "Keyboard Tracking", 4 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.storedName == nullptr ? juce::String ("a fresh instance")
                                              : juce::String (c.storedName) + " beside source " + juce::String (c.source));
        VardexAudioProcessor source;
        auto xml = source.getPluginState().createXml();
        if (c.storedName != nullptr)
            xml->setAttribute ("exp5S", c.storedName);
        if (c.source >= 0)
            xml->getChildByName ("ex5Sh")->setAttribute ("Source", c.source);

        for (const bool pageOpenDuringTheLoad : { false, true })
        {
            SCOPED_TRACE (pageOpenDuringTheLoad ? "the page open during the load" : "the page opened after the load");
            VardexAudioProcessor processor;
            auto& state = processor.getPluginState();
            // Open during the load: the page as the main screen holds it, shown again by the
            // screen's own answer to the load (no refresh by hand).
            std::unique_ptr<MainUI> screen;
            std::unique_ptr<XpressComponent> ownPage;
            if (pageOpenDuringTheLoad)
                screen = std::make_unique<MainUI> (&state);
            state.loadFromXml (*xml);
            juce::MessageManager::getInstance()->runDispatchLoopUntil (30);
            if (! pageOpenDuringTheLoad)
            {
                ownPage = std::make_unique<XpressComponent>();
                ownPage->attach (&state);
            }
            auto* page = pageOpenDuringTheLoad ? screen->bottomTabs.getXpressPage() : ownPage.get();
            ASSERT_NE (page, nullptr);

            const auto saved = state.createXml();
            for (int e = 1; e <= 8; ++e)
            {
                SCOPED_TRACE ("expression " + juce::String (e));
                const auto name = "exp" + juce::String (e) + "S";
                const juce::String expected = e == 5 ? c.expected : "---";
                EXPECT_EQ (state.getEnvelopeStages ("ex" + juce::String (e) + "Sh")->source.load(), e == 5 ? c.expectedSource : 0);
                EXPECT_EQ (state.getStringParameter (name), expected);
                EXPECT_EQ (page->columns[(size_t) (e - 1)].selector.getText(), expected);
                EXPECT_EQ (saved->getStringAttribute (name), expected);
            }
        }
    }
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
