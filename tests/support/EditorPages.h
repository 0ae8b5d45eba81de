#pragma once

// Opens every page of a running editor the way a user reaches it: each tab of each tab set,
// each effect's panel in both racks, both filter panels, the wavetable editors of both
// oscillators, the shape editors of the four LFOs, the expression page's destination lists,
// the amplitude envelope's full editor and the About page; every editor that covers the
// screen is closed again with its "X".
#include "gui/effects/MultiFXComponent.h"
#include "gui/frame/MainUI.h"
#include "gui/frame/TabbedScreen.h"
#include "gui/frame/VardexAudioProcessorEditor.h"
#include "gui/synth/LFOComponent.h"
#include "gui/synth/LFOEditor.h"
#include "gui/synth/MultiStageEnvelopeComponent.h"
#include "gui/synth/WavetableEditor.h"
#include "gui/synth/XpressComponent.h"
#include <functional>

namespace vardextest
{
/** A saved state less what the editor may fill in without changing the patch:
    - "UIWidth" and "UIHeight": the window's own size, which the window stores when it opens;
    - the edit arrays of a wave whose edit flag is off ("l1Edit" with "l1WEdit" = "0", the
      frames "o1Ew" with "o1Ed" = "0"): the wave's editor fills them from the playing wave
      when it opens, and nothing plays them. */
inline std::unique_ptr<juce::XmlElement> withoutViewFields (std::unique_ptr<juce::XmlElement> xml)
{
    if (xml == nullptr)
        return xml;

    xml->removeAttribute ("UIWidth");
    xml->removeAttribute ("UIHeight");
    for (int k = 1; k <= 4; ++k)
        if (xml->getStringAttribute ("l" + juce::String (k) + "WEdit") == "0")
            xml->removeAttribute ("l" + juce::String (k) + "Edit");
    for (int k = 1; k <= 2; ++k)
        if (xml->getStringAttribute ("o" + juce::String (k) + "Ed") == "0")
            if (auto* frames = xml->getChildByName ("o" + juce::String (k) + "Ew"))
                xml->removeChildElement (frames, true);
    return xml;
}

/** The main screen inside the processor's own editor. */
inline MainUI* mainScreenOf (juce::AudioProcessorEditor* editor)
{
    auto* window = dynamic_cast<VardexAudioProcessorEditor*> (editor);
    return window != nullptr ? dynamic_cast<MainUI*> (window->getContent()) : nullptr;
}

inline void pumpMessages (int milliseconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}

template <typename Type>
void collectComponents (juce::Component& root, juce::Array<Type*>& found)
{
    if (auto* c = dynamic_cast<Type*> (&root))
        found.add (c);
    for (auto* child : root.getChildren())
        collectComponents (*child, found);
}

/** Every page of the editor, opened and left again; calls visited after each one, with a
    name for failure messages. */
inline void openEveryPage (MainUI& ui, const std::function<void (const juce::String&)>& visited = {})
{
    auto seen = [&visited] (const juce::String& name)
    {
        pumpMessages (5);
        if (visited)
            visited (name);
    };

    // Tab sets: a tab with a button is clicked, as a user clicks it; the sound-pack page has
    // no tab button and is opened as its own button opens it.
    juce::Array<TabbedScreen*> tabSets;
    collectComponents (ui, tabSets);
    for (auto* tabs : tabSets)
        for (int i = 0; i < tabs->getNumTabs(); ++i)
        {
            auto* button = tabs->getTabButton (i);
            if (button != nullptr && button->isVisible())
                button->triggerClick();
            else
                tabs->setCurrentTab (i);
            seen ("tab " + juce::String (i) + " of " + tabs->getName() + tabs->getProperties()["page"].toString());
        }
    ui.expansionButton.triggerClick();
    seen ("sound-pack page");

    for (auto* rack : { &ui.effectRack1Panel, &ui.effectRack2Panel })
        for (int e = 0; e < MultiFXComponent::getEffectNames().size(); ++e)
            if (auto* tab = rack->getTab (e))
            {
                rack->effectTabClicked (false, &tab->getTabButton(), e, MultiFXComponent::getEffectNames()[e]);
                seen (rack->getRackId() + " " + MultiFXComponent::getEffectNames()[e]);
            }

    for (auto* button : { &ui.filter2TabButton, &ui.filter1TabButton })
    {
        button->triggerClick();
        seen ("filter tab " + button->getButtonText());
    }

    for (auto* display : { &ui.oscAWaveDisplay, &ui.oscBWaveDisplay })
    {
        ui.editRequested (display);
        seen ("wavetable editor of " + display->getName());
        if (ui.wavetableEditor != nullptr)
            ui.wavetableEditor->buttonClicked (&ui.wavetableEditor->closeButton);
        seen ("wavetable editor closed");
    }

    for (int k = 0; k < 2; ++k)
        if (auto* page = ui.bottomTabs.getLfoPage (k))
            for (auto* side : { &page->a, &page->b })
            {
                page->editRequested (&side->display);
                seen ("LFO shape editor");
                if (auto* editor = page->getEditor())
                    editor->buttonClicked (&editor->closeButton);
                seen ("LFO shape editor closed");
            }

    if (auto* xpress = ui.bottomTabs.getXpressPage())
        for (auto& column : xpress->columns)
            for (int i = 0; i < 2; ++i)
            {
                column.dest.triggerClick();
                seen ("expression destinations");
            }

    // The amplitude envelope's full editor, a page of its own in the snapshot tool.
    if (ui.ampEnvelopePanel != nullptr)
    {
        calvet::MultiStageEnvelopeComponent fullEditor (ui.ampEnvelopePanel->getDisplay().getEnvelope());
        fullEditor.setSize (880, 420);
        seen ("the amplitude envelope's full editor");
    }

    auto& general = ui.settingsPage.getGeneralTab();
    general.aboutButton.triggerClick();
    seen ("About page");
    if (auto* about = general.getAboutPage())
        about->buttonClicked (&about->getCloseButton());
    seen ("About page closed");
}
} // namespace vardextest
