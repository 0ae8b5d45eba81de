// The modulation pages of the bottom tab set, the LFO shape editor and the filter panel, each
// taken from the open editor (opened as a user opens it) and painted as the window paints it.
#include "tools/vardex-snapshot/SnapshotPages.h"
#include "gui/frame/MainUI.h"
#include "gui/frame/VardexAudioProcessorEditor.h"

namespace
{
MainUI* mainScreen (snapshot::PageContext& c)
{
    return dynamic_cast<MainUI*> (c.editor.getContent());
}

snapshot::Registrar adsrPage ("adsr", [] (snapshot::PageContext& c) { return snapshot::windowTab (c, "bottom:ADSR 1 + 2"); });
snapshot::Registrar modEnvPage ("modenv1", [] (snapshot::PageContext& c) { return snapshot::windowTab (c, "bottom:Mod Env 1"); });
snapshot::Registrar lfoPage ("lfo12", [] (snapshot::PageContext& c) { return snapshot::windowTab (c, "bottom:LFO 1 + 2"); });
snapshot::Registrar lfoPage2 ("lfo34", [] (snapshot::PageContext& c) { return snapshot::windowTab (c, "bottom:LFO 3 + 4"); });
snapshot::Registrar matrixPage ("matrix", [] (snapshot::PageContext& c) { return snapshot::windowTab (c, "bottom:Matrix"); });

// The LFO shape editor open over the first LFO page, with a stroke drawn in.
snapshot::Registrar lfoEditor ("lfo-editor", [] (snapshot::PageContext& c) -> std::unique_ptr<juce::Component>
{
    auto* ui = mainScreen (c);
    if (ui == nullptr || ! snapshot::openTabPage (c.editor, "bottom:LFO 1 + 2"))
        return nullptr;
    auto* page = ui->bottomTabs.getLfoPage (0);
    page->editRequested (&page->a.display);
    if (auto* editor = page->getEditor())
    {
        editor->surface.gridColumns = 8;
        editor->surface.gridRows = 8;
        editor->surface.shapeSelected (WaveformDrawShapeSelector::bump);
        editor->palette.mouseDown (juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), { 250.0f, 50.0f },
                                                     juce::ModifierKeys::leftButtonModifier, 1.0f, 0, 0, 0, 0,
                                                     &editor->palette, &editor->palette, juce::Time(), { 250.0f, 50.0f },
                                                     juce::Time(), 1, false));
        for (int column = 2; column < 4; ++column)
            editor->surface.drawShapeInCell (column, 1, 1.0f, 0.2f, 0.08f);
    }
    return snapshot::windowPart (c, *page);
});

// The expression page, its second column showing its destinations in place of the curve.
snapshot::Registrar xpressPage ("xpress", [] (snapshot::PageContext& c) -> std::unique_ptr<juce::Component>
{
    auto* ui = mainScreen (c);
    if (ui == nullptr || ! snapshot::openTabPage (c.editor, "bottom:Xpress"))
        return nullptr;
    if (auto* page = ui->bottomTabs.getXpressPage())
    {
        page->columns[1].dest.setToggleState (true, juce::dontSendNotification);
        page->buttonClicked (&page->columns[1].dest);
    }
    auto* view = snapshot::findTabContent (c.editor, "bottom:Xpress");
    return view != nullptr ? snapshot::windowPart (c, *view) : nullptr;
});

// Filter 1's panel of the main screen, with its response display.
snapshot::Registrar filterPanel ("filter1", [] (snapshot::PageContext& c) -> std::unique_ptr<juce::Component>
{
    auto* ui = mainScreen (c);
    if (ui == nullptr)
        return nullptr;
    ui->filter1TabButton.triggerClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    return snapshot::windowPart (c, ui->filter1Panel);
});
} // namespace
