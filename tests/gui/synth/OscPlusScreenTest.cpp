// The Osc+ page: each oscillator's six per-voice bar editors bound to the state's arrays,
// following the voice counts and the wavetables' frame counts, and remembering the tab.
#include <gtest/gtest.h>
#include "gui/synth/OscPlusScreen.h"
#include "core/PluginState.h"
#include "core/VardexAudioProcessor.h"
#include "engine/wavetable/Wavetable.h"
#include "support/GuiTestHelpers.h"

namespace
{
// Binds one page to a fresh plug-in state with all 16 voices on. The voice counts are set on the
// page itself, not through the "o1Vo" and "o2Vo" parameters, so a test that needs another count
// calls the same setters again.
struct OpenPage
{
    OpenPage()
    {
        page.attach (&state);
        page.setSize (1000, 700);
        // A fresh instance plays one voice per oscillator, which disables the editors.
        page.setOscAVoiceCount (16);
        page.setOscBVoiceCount (16);
    }

    // The order of these members matters: state is taken from processor, so processor must be
    // built first, and page is destroyed first, while the state it is attached to still exists.
    VardexAudioProcessor processor;
    calvet::PluginState& state = processor.getPluginState();
    OscPlusScreen page;
};

// Reads the stored array instead of the editor, so a test sees what a press really wrote. The
// index is the voice, counted from 0.
float arrayValue (calvet::PluginState& state, const juce::String& id, int index)
{
    return state.getFloatArrayParameter (id)->values[index];
}

/** How dark the bar of column is half-way up (0 white .. 255 black), painted on white. */
int barDarkness (GateComponent& editor, int column)
{
    const auto image = vardextest::paintToImage (editor, juce::Colours::white);
    // Integer column width: 448 px over 16 columns gives 28, so column 3 is sampled at x = 3 * 28
    // + 14 = 98, the middle of its bar.
    const int w = editor.getWidth() / editor.numColumns;
    const auto p = image.getPixelAt (column * w + w / 2, editor.getHeight() / 2);
    // The mean of the three channels, inverted: a pixel of (200, 200, 200) gives 255 - 200 = 55.
    return 255 - (p.getRed() + p.getGreen() + p.getBlue()) / 3;
}
} // namespace

TEST (OscPlusScreen, EditorsAreBoundAndConfiguredPerSetting)
{
    OpenPage p;
    // resolution is compared with range.interval, which is not a step width in these editors: a
    // range of 0 to 1 carries 1000 there.
    struct Row { OscPlusScreen::Setting setting; const char* tab; const char* a; const char* b; float start, end, resolution; bool bipolar; };
    const Row rows[] = {
        { OscPlusScreen::pitch,    "Pitch",  "o1Oar",  "o2Oar",  -48.0f, 48.0f, 96.0f,   true },
        { OscPlusScreen::detune,   "Detune", "o1Dar",  "o2Dar",  -1.0f,  1.0f,  100.0f,  true },
        { OscPlusScreen::stereo,   "Stereo", "o1Pnar", "o2Pnar", 0.0f,   1.0f,  1000.0f, true },
        { OscPlusScreen::phase,    "Phase",  "o1Par",  "o2Par",  0.0f,   1.0f,  1000.0f, false },
        { OscPlusScreen::level,    "Level",  "o1Lar",  "o2Lar",  -46.0f, 0.0f,  100.0f,  false },
        { OscPlusScreen::position, "WT Pos", "o1War",  "o2War",  0.0f,   1.0f,  1000.0f, false },
    };
    for (int osc = 0; osc < 2; ++osc)
    {
        auto& tabs = p.page.getTabs (osc);
        ASSERT_EQ (tabs.getNumTabs(), 6);
        for (const auto& row : rows)
        {
            // The enum value of a setting is also its tab index, as the casts below rely on;
            // reordering one without the other fails here.
            SCOPED_TRACE (juce::String (row.tab) + " of oscillator " + juce::String (osc + 1));
            auto& editor = p.page.getEditor (osc, row.setting);
            EXPECT_EQ (tabs.getTabButton ((int) row.setting)->getButtonText(), row.tab);
            EXPECT_EQ (tabs.getTabContent ((int) row.setting), &editor);
            EXPECT_TRUE (tabs.getTabButton ((int) row.setting)->getTooltip().startsWith ("Set "));
            EXPECT_FLOAT_EQ (editor.range.start, row.start);
            EXPECT_FLOAT_EQ (editor.range.end, row.end);
            EXPECT_FLOAT_EQ (editor.range.interval, row.resolution);
            EXPECT_EQ (editor.bipolar, row.bipolar);
            EXPECT_EQ (editor.numColumns, 16);
            EXPECT_EQ (editor.decibelMode, row.setting == OscPlusScreen::level);

            // The editor writes its own oscillator's array: a press at the top stores the range end.
            const auto id = osc == 0 ? row.a : row.b;
            editor.setBounds (0, 0, 448, 200);
            // With 28 px columns, x = 14 is the middle of column 0, and y = 0 is the top edge, so
            // index 0 of the array must receive the highest value.
            const auto at = vardextest::mouseAt (editor, 14.0f, 0.0f);
            editor.mouseDown (at);
            editor.mouseUp (at);
            // The level editor's range is in decibels but its array holds gain, so a press at 0 dB
            // stores 1.0 and not the range end 0.
            const float expected = row.setting == OscPlusScreen::level ? 1.0f : row.end;
            EXPECT_NEAR (arrayValue (p.state, id, 0), expected, 1.0e-4f) << id;
        }
    }
    EXPECT_EQ (p.page.getEditor (0, OscPlusScreen::position).getComponentID(), "wave1");
    EXPECT_EQ (p.page.getEditor (1, OscPlusScreen::position).getComponentID(), "wave2");
}

TEST (OscPlusScreen, VoiceCountsFadeUnusedVoicesAndOneVoiceDisables)
{
    OpenPage p;
    struct Case { int voices; bool enabled; bool hint; };
    // One voice is the only count that disables; 4 leaves part of the columns active and 16 leaves
    // them all active.
    for (const auto& c : { Case { 1, false, true }, Case { 4, true, false }, Case { 16, true, false } })
    {
        SCOPED_TRACE ("voices " + juce::String (c.voices));
        p.page.setOscAVoiceCount (c.voices);
        p.page.setOscBVoiceCount (2); // the other oscillator keeps its own state
        // The count applies to all six editors of the oscillator, not just to the tab in front.
        for (int s = 0; s < OscPlusScreen::numSettings; ++s)
        {
            auto& editor = p.page.getEditor (0, (OscPlusScreen::Setting) s);
            EXPECT_EQ (editor.isEnabled(), c.enabled) << s;
            EXPECT_EQ (editor.numActiveColumns, c.voices) << s;
            EXPECT_TRUE (p.page.getEditor (1, (OscPlusScreen::Setting) s).isEnabled()) << s;
        }
        EXPECT_EQ (p.page.getHint (0).isVisible(), c.hint);
        EXPECT_FALSE (p.page.getHint (1).isVisible());
    }

    // The level bars (default 0.71, nearly full height) show which voices are in use.
    auto& level = p.page.getEditor (0, OscPlusScreen::level);
    level.setBounds (0, 0, 448, 200);
    p.page.setOscAVoiceCount (4);
    // Columns count from 0, so with 4 voices column 3 is the last one in use and column 4 the
    // first one faded. A gain of 0.71 is about -3 dB, which lies 43/46 of the way up the -46 to 0
    // range, so the sample at half height falls inside the bar.
    const int used = barDarkness (level, 3), unused = barDarkness (level, 4);
    // The added 20 keeps the check meaningful when the faded bar is almost white: with unused at
    // 0, used must still exceed 20.
    EXPECT_GT (used, 3 * unused + 20) << used << " " << unused;
    EXPECT_NEAR (barDarkness (level, 15), unused, 3);
    p.page.setOscAVoiceCount (16);
    EXPECT_NEAR (barDarkness (level, 15), used, 3);

    // One voice: every bar fades and a press changes nothing.
    p.page.setOscAVoiceCount (1);
    // used was measured with 4 voices, so even the one voice that still plays must be drawn at
    // less than a third of its normal darkness.
    EXPECT_LT (barDarkness (level, 0), used / 3);
    const float before = arrayValue (p.state, "o1Lar", 2);
    // x = 70 falls in column 2 (70 / 28 = 2.5), the index read before and after. y = 190 is near
    // the bottom, far from the default level, so a write would show.
    const auto at = vardextest::mouseAt (level, 70.0f, 190.0f);
    level.mouseDown (at);
    level.mouseUp (at);
    EXPECT_EQ (arrayValue (p.state, "o1Lar", 2), before);
}

TEST (OscPlusScreen, VoiceParametersReachThePage)
{
    OpenPage p;
    for (auto [id, osc] : { std::pair { "o1Vo", 0 }, { "o2Vo", 1 } })
    {
        auto* voices = p.state.getParameter (id);
        ASSERT_NE (voices, nullptr);
        // getValueForText turns the voice count as shown to the user into the value setValue
        // takes, so the test needs no knowledge of the parameter's scaling.
        voices->setValue (voices->getValueForText ("1"));
        // The page's callback is called directly, so the checks do not depend on when the state
        // delivers its own notice.
        p.page.parameterChanged (voices);
        EXPECT_TRUE (p.page.getHint (osc).isVisible()) << id;
        EXPECT_FALSE (p.page.getEditor (osc, OscPlusScreen::pitch).isEnabled()) << id;

        // Going from 1 to 5 on the same page shows that the hint and the disabled state are undone
        // again.
        voices->setValue (voices->getValueForText ("5"));
        p.page.parameterChanged (voices);
        EXPECT_FALSE (p.page.getHint (osc).isVisible()) << id;
        EXPECT_EQ (p.page.getEditor (osc, OscPlusScreen::detune).numActiveColumns, 5) << id;
    }
}

TEST (OscPlusScreen, PositionRowsFollowTheWavetableFrames)
{
    OpenPage p;
    auto* table = p.state.getWavetable ("o1Tab");
    ASSERT_NE (table, nullptr);
    auto& position = p.page.getEditor (0, OscPlusScreen::position);
    EXPECT_TRUE (position.showAsFrameNumber);
    // Rows are the steps between frames, one fewer than the frames: 256 frames give 255 rows, and
    // a single frame gives 0.
    EXPECT_EQ (position.numRows, table->getNumFrames() - 1);

    struct Case { int frames, rows; };
    // The case with 4 frames comes last on purpose: it leaves editor A at 3 rows, the number
    // editor B is compared with after the loop.
    for (const auto& c : { Case { 1, 0 }, Case { 256, 255 }, Case { 4, 3 } })
    {
        table->setNumFrames (c.frames);
        ASSERT_EQ (table->getNumFrames(), c.frames);
        // The row count is read on the next line without running a message loop, so the notice has
        // to reach the page before this call returns.
        table->sendChangeMessage();
        EXPECT_EQ (position.numRows, c.rows) << c.frames;
    }
    // Oscillator B's editor follows only its own table.
    EXPECT_NE (p.page.getEditor (1, OscPlusScreen::position).numRows, 3);

    // One frame: every value reads as frame 1.
    table->setNumFrames (1);
    table->sendChangeMessage();
    position.setBounds (0, 0, 448, 200);
    // Top, middle and last pixel row of the 200 px editor; with 0 rows the height of the press
    // must not matter.
    for (float y : { 0.0f, 100.0f, 199.0f })
    {
        const auto at = vardextest::mouseAt (position, 30.0f, y);
        position.mouseDown (at);
        EXPECT_FLOAT_EQ (position.getDisplayedValue(), 1.0f) << y;
        position.mouseUp (at);
    }
}

TEST (OscPlusScreen, PitchPressStoresWholeSemitones)
{
    OpenPage p;
    auto& pitch = p.page.getEditor (0, OscPlusScreen::pitch);
    pitch.setBounds (0, 0, 448, 200);
    struct Case { float y; float stored; };
    // Height maps to 48 - 96 * y / 200. At y = 51 that is 23.52, which must be stored as 24; y =
    // 200, the bottom edge, still gives -48.
    for (const auto& c : { Case { 0.0f, 48.0f }, Case { 100.0f, 0.0f }, Case { 200.0f, -48.0f }, Case { 51.0f, 24.0f } })
    {
        // x = 40 lies in column 1 (40 / 28 = 1.4), hence index 1 below.
        const auto at = vardextest::mouseAt (pitch, 40.0f, c.y);
        pitch.mouseDown (at);
        EXPECT_FLOAT_EQ (arrayValue (p.state, "o1Oar", 1), c.stored) << c.y;
        // The label is read while the button is still down and shows two decimals, such as
        // "24.00".
        EXPECT_EQ (pitch.getValueLabel().getText(), juce::String (c.stored, 2)) << c.y;
        pitch.mouseUp (at);
    }
}

TEST (OscPlusScreen, SelectedTabIsKeptInTheEditorProperties)
{
    VardexAudioProcessor processor;
    auto& state = processor.getPluginState();
    {
        // This page is destroyed at the end of the block, so only the state can carry the choice
        // over to the next page.
        OscPlusScreen page;
        page.attach (&state);
        EXPECT_EQ (page.getTabs (0).getCurrentTab(), 0); // a fresh instance opens on "Pitch"
        page.getTabs (0).buttonClicked (page.getTabs (0).getTabButton (4));
        EXPECT_EQ ((int) state.getProperty ("osc1VoicesTab"), 4);
        // Returning to tab 0 must overwrite the stored 4; a missing property would also read as 0,
        // so the earlier check for 4 gives this one its meaning.
        page.getTabs (0).buttonClicked (page.getTabs (0).getTabButton (0));
        EXPECT_EQ ((int) state.getProperty ("osc1VoicesTab"), 0);
        page.getTabs (1).buttonClicked (page.getTabs (1).getTabButton (5));
        EXPECT_EQ ((int) state.getProperty ("osc2VoicesTab"), 5);
        EXPECT_EQ ((int) state.getProperty ("osc1VoicesTab"), 0);
    }
    // A page opened again shows the tabs chosen before.
    OscPlusScreen reopened;
    // Attaching alone has to restore both tabs; nothing else is called before the checks.
    reopened.attach (&state);
    EXPECT_EQ (reopened.getTabs (0).getCurrentTab(), 0);
    EXPECT_EQ (reopened.getTabs (1).getCurrentTab(), 5);
}
