// The bottom tab set: the real pages in their tabs, row changes reaching only the pages that
// show the row, and drag handles that name their row and source.
#include "gui/synth/BottomTabbedScreen.h"
#include "core/PluginState.h"
#include "core/VardexAudioProcessor.h"
#include <gtest/gtest.h>

namespace BottomTabbedScreenTests
{

namespace
{
// The members are built in the order they are declared, so the state reference and the mouse
// listener exist when the constructor body hands their addresses to the tabs. The tabs are
// destroyed first, while the processor that owns the state is still alive; keep them last.
struct OpenTabs
{
    OpenTabs() { tabs.setupTabs (&state, &mouse); }

    VardexAudioProcessor processor;
    calvet::PluginState& state = processor.getPluginState();
    juce::MouseListener mouse;
    BottomTabbedScreen tabs;
};

// Searches the columns for the button whose "Row" property matches. A button without that property
// would read as row 0, so the lookup is only meaningful for rows above 0; the tests here ask for
// 48 to 79.
juce::Button* xpressButtonForRow (XpressComponent& page, int row)
{
    for (auto& column : page.columns)
        for (auto& button : column.destinations)
            if ((int) button.getProperties()["Row"] == row)
                return &button;
    return nullptr;
}
} // namespace

TEST (BottomTabbedScreen, EveryTabHoldsItsRealPage)
{
    OpenTabs t;
    auto& tabs = t.tabs;
    // Fatal on a mismatch, because the checks below index the tabs up to 8.
    ASSERT_EQ (tabs.getNumTabs(), 9);
    const juce::StringArray names { "Keys", "Xpress", "ADSR 1 + 2", "Mod Env 1", "Mod Env 2", "Mod Env 3",
                                    "LFO 1 + 2", "LFO 3 + 4", "Matrix" };
    for (int i = 0; i < names.size(); ++i)
        EXPECT_EQ (tabs.getTabButton (i)->getButtonText(), names[i]) << i;

    EXPECT_NE (dynamic_cast<Keys*> (tabs.getTabContent (0)), nullptr);
    // This page sits inside a viewport, so the tab's content has to be unwrapped before its type
    // can be checked.
    auto* view = dynamic_cast<juce::Viewport*> (tabs.getTabContent (1));
    ASSERT_NE (view, nullptr);
    EXPECT_NE (dynamic_cast<XpressComponent*> (view->getViewedComponent()), nullptr);
    EXPECT_NE (dynamic_cast<EnvComponent*> (tabs.getTabContent (2)), nullptr);
    for (int k = 0; k < 3; ++k)
        EXPECT_EQ (tabs.getTabContent (3 + k), tabs.getModEnvPage (k));
    EXPECT_NE (dynamic_cast<ModEnvComponent*> (tabs.getTabContent (3)), nullptr);
    EXPECT_NE (dynamic_cast<LFOComponent*> (tabs.getTabContent (6)), nullptr);
    EXPECT_NE (dynamic_cast<LFOComponent*> (tabs.getTabContent (7)), nullptr);
    EXPECT_NE (dynamic_cast<ModMatrixComponent*> (tabs.getTabContent (8)), nullptr);

    // The pages are bound to their matrix rows and parameters.
    EXPECT_EQ (tabs.getModEnvPage (2)->firstRow, 16);
    EXPECT_EQ (tabs.getModEnvPage (2)->sourceOffset, 4);
    EXPECT_EQ (tabs.getLfoPage (1)->firstRow, 28);
    EXPECT_EQ (tabs.getLfoPage (1)->a.title.getText(), "LFO 3");
    // Parameter names count rows from 1, the pages from 0: "r13Am" belongs to row 12, the first
    // row of the second mod envelope page (8 + 4 * 1).
    auto* amount = t.state.getParameter ("r13Am");
    ASSERT_NE (amount, nullptr);
    amount->setValueNotifyingHost (0.25f);
    // Gives the message loop 50 ms to deliver pending updates before the slider is read.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    EXPECT_NEAR (tabs.getModEnvPage (1)->rows[0].amount.getValue(),
                 amount->getRealValueFor (0.25f), 1.0e-3);
}

TEST (BottomTabbedScreen, ModEnvZoomIsStoredAsEditorState)
{
    OpenTabs t;
    // Page index 1 stores its zoom under "modEnv2Zoom". The synchronous notification means the
    // property can be read straight after, and the first page's value must stay at 2.0.
    auto& zoom = t.tabs.getModEnvPage (1)->zoomSlider;
    zoom.setValue (zoom.getMaximum(), juce::sendNotificationSync);
    EXPECT_DOUBLE_EQ ((double) t.state.getProperty ("modEnv2Zoom"), zoom.getMaximum());
    EXPECT_DOUBLE_EQ ((double) t.state.getProperty ("modEnv1Zoom"), 2.0);
}

// One marker row per group of pages is changed behind the pages' back; a notified change of
// row r must redraw exactly the group that shows r.
TEST (BottomTabbedScreen, ARowChangeRefreshesOnlyThePagesThatShowIt)
{
    struct Case { int row; int group; };
    // The first and last row of each group: 0 to 19 for the envelope pages, 20 to 35 for the LFOs,
    // 36 to 47 for the matrix, 48 to 79 for Xpress.
    const Case cases[] = { { 0, 0 }, { 19, 0 }, { 20, 1 }, { 35, 1 }, { 36, 2 }, { 47, 2 }, { 48, 3 }, { 79, 3 } };

    for (const auto& c : cases)
    {
        // Fresh tabs for each case, since a button that was refreshed once would go on showing
        // "Marker".
        OpenTabs t;
        auto& tabs = t.tabs;
        auto& matrix = *t.state.getModulationMatrixState();
        // None of these rows is changed by a case, so a marker can only appear when its whole
        // group is refreshed. Each one is the row of the button at the same position below, such
        // as 29 = 28 + 1 on the second LFO page.
        const int markerRows[] = { 9, 29, 37, 50 };
        juce::Button* markerButtons[] = { &tabs.getModEnvPage (0)->rows[1].destination,
                                          &tabs.getLfoPage (1)->a.rows[1].destination,
                                          &tabs.getMatrixPage()->rows[1].destination,
                                          xpressButtonForRow (*tabs.getXpressPage(), 50) };
        for (int g = 0; g < 4; ++g)
        {
            ASSERT_NE (markerButtons[g], nullptr);
            // Written straight into the row without a notification, so the button keeps its old
            // text until its page is refreshed.
            matrix.getRow (markerRows[g])->destinationName = "Marker";
        }

        matrix.setRow (c.row, 1, 1, "Env 1", "Changed");

        for (int g = 0; g < 4; ++g)
            EXPECT_EQ (markerButtons[g]->getButtonText() == "Marker", g == c.group)
                << "row " << c.row << ", group " << g;
    }
}

TEST (BottomTabbedScreen, DragHandlesCarryTheirRowAndSource)
{
    OpenTabs t;
    auto& tabs = t.tabs;
    auto check = [] (ModulationRow& row, int expectedRow, const juce::String& source)
    {
        auto& props = row.destination.getProperties();
        // The default of -1 keeps a handle without the property from passing as row 0.
        EXPECT_EQ ((int) props.getWithDefault ("Row", -1), expectedRow);
        EXPECT_EQ (props["Source"].toString(), source) << "row " << expectedRow;
    };
    for (int k = 0; k < 8; ++k)
        check (tabs.getAdsrPage()->rows[(size_t) k], k, k < 4 ? "adEn1" : "adEn2");
    for (int p = 0; p < 3; ++p)
        for (int k = 0; k < 4; ++k)
            check (tabs.getModEnvPage (p)->rows[(size_t) k], 8 + 4 * p + k, "mEn" + juce::String (p + 1));
    // For example page 1, first side, k = 2 gives row 20 + 8 + 0 + 2 = 30 and source "l3".
    for (int p = 0; p < 2; ++p)
        for (int s = 0; s < 2; ++s)
            for (int k = 0; k < 4; ++k)
                check ((s == 0 ? tabs.getLfoPage (p)->a : tabs.getLfoPage (p)->b).rows[(size_t) k],
                       20 + 8 * p + 4 * s + k, "l" + juce::String (2 * p + s + 1));
    for (int k = 0; k < 12; ++k)
        EXPECT_EQ ((int) tabs.getMatrixPage()->rows[(size_t) k].destination.getProperties().getWithDefault ("Row", -1), 36 + k);
    for (int row = 48; row < 80; ++row)
    {
        auto* button = xpressButtonForRow (*tabs.getXpressPage(), row);
        ASSERT_NE (button, nullptr) << row;
        // Four consecutive rows share a source through integer division: row 55 gives 7 / 4 + 1 =
        // 2, so "e2", and row 79 gives "e8".
        EXPECT_EQ (button->getProperties()["Source"].toString(), "e" + juce::String ((row - 48) / 4 + 1));
    }
}

} // namespace BottomTabbedScreenTests
