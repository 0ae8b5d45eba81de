// The main screen and its "Osc +" page: the page is attached and follows the voice counts,
// and a position bar edit previews its frame on the oscillator's wave display.
#include <gtest/gtest.h>
#include "gui/frame/MainUI.h"
#include "core/VardexAudioProcessor.h"
#include "support/GuiTestHelpers.h"

namespace MainUIOscPlusTests
{

namespace
{
struct OpenScreen
{
    VardexAudioProcessor processor;
    calvet::PluginState& state = processor.getPluginState();
    std::unique_ptr<MainUI> ui = std::make_unique<MainUI> (&state);

    OpenScreen() { ui->setBounds (0, 0, 2000, 1200); }
};
} // namespace

TEST (MainUIOscPlus, PageIsAttachedAndFollowsTheVoiceCounts)
{
    OpenScreen s;
    auto& page = s.ui->oscPlusPage;
    EXPECT_EQ (s.ui->centreTabs.getTabContent (0), &page);
    EXPECT_EQ (s.ui->centreTabs.getTabButton (0)->getButtonText(), "Osc +");
    for (int osc = 0; osc < 2; ++osc)
    {
        const auto& knob = osc == 0 ? s.ui->oscAVoicesKnob : s.ui->oscBVoicesKnob;
        EXPECT_EQ (page.getEditor (osc, OscPlusScreen::pitch).numActiveColumns, (int) knob.getValue()) << osc;
    }

    for (auto [id, osc] : { std::pair { "o1Vo", 0 }, { "o2Vo", 1 } })
    {
        auto* voices = s.state.getParameter (id);
        voices->setValue (voices->getValueForText ("1"));
        voices->flushPendingUpdate();
        EXPECT_TRUE (page.getHint (osc).isVisible()) << id;
        voices->setValue (voices->getValueForText ("7"));
        voices->flushPendingUpdate();
        EXPECT_FALSE (page.getHint (osc).isVisible()) << id;
        EXPECT_EQ (page.getEditor (osc, OscPlusScreen::level).numActiveColumns, 7) << id;
    }
}

TEST (MainUIOscPlus, PositionBarEditPreviewsTheFrameAndPutsTheDisplayBack)
{
    OpenScreen s;
    for (int osc = 0; osc < 2; ++osc)
    {
        SCOPED_TRACE (osc == 0 ? "oscillator A" : "oscillator B");
        s.ui->oscPlusPage.setOscAVoiceCount (4);
        s.ui->oscPlusPage.setOscBVoiceCount (4);
        auto& editor = s.ui->oscPlusPage.getEditor (osc, OscPlusScreen::position);
        editor.setBounds (0, 0, 448, 200);
        auto& display = osc == 0 ? s.ui->oscAWaveDisplay : s.ui->oscBWaveDisplay;
        auto& other = osc == 0 ? s.ui->oscBWaveDisplay : s.ui->oscAWaveDisplay;
        // The displays show frame positions: with five frames a bar value v is frame 4 v.
        for (auto* d : { &display, &other })
            d->getWavetable()->setNumFrames (5);
        const double frames = 4.0;
        display.setPosition (0.25);
        other.setPosition (0.5);

        // Merely passing over the editor leaves the display where it is.
        editor.mouseEnter (vardextest::mouseAt (editor, 20.0f, 20.0f));
        editor.mouseExit (vardextest::mouseAt (editor, 20.0f, 20.0f));
        EXPECT_DOUBLE_EQ (display.position, 0.25 * frames);

        editor.mouseDown (vardextest::mouseAt (editor, 20.0f, 0.0f));
        EXPECT_DOUBLE_EQ (display.position, 1.0 * frames);
        editor.mouseDrag (vardextest::mouseAt (editor, 40.0f, 150.0f, juce::ModifierKeys::leftButtonModifier, true,
                                               nullptr, juce::Point<float> (20.0f, 0.0f)));
        EXPECT_NEAR (display.position, 0.25 * frames, 1.0e-3 * frames);
        editor.mouseDrag (vardextest::mouseAt (editor, 40.0f, 100.0f, juce::ModifierKeys::leftButtonModifier, true,
                                               nullptr, juce::Point<float> (20.0f, 0.0f)));
        EXPECT_NEAR (display.position, 0.5 * frames, 1.0e-3 * frames);
        EXPECT_DOUBLE_EQ (other.position, 0.5 * frames);

        editor.mouseUp (vardextest::mouseAt (editor, 40.0f, 100.0f));
        EXPECT_DOUBLE_EQ (display.position, 0.25 * frames);
        // The exit that follows a release must not undo anything either.
        editor.mouseExit (vardextest::mouseAt (editor, 500.0f, 100.0f));
        EXPECT_DOUBLE_EQ (display.position, 0.25 * frames);
    }
}

} // namespace MainUIOscPlusTests
