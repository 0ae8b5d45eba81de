#pragma once

// Opens every page of a running editor the way a user reaches it: each tab of each tab set,
// each effect's panel in both racks, both filter panels, the wavetable editors of both
// oscillators, the shape editors of the four LFOs, the expression page's destination lists,
// the amplitude envelope's full editor and the About page; every editor that covers the
// screen is closed again with its "X". shownPages records what the window shows on each page,
// control by control, so that two editors walked alike can be compared.
#include <gtest/gtest.h>
#include "gui/effects/MultiFXComponent.h"
#include "gui/frame/MainUI.h"
#include "gui/frame/TabbedScreen.h"
#include "gui/frame/VardexAudioProcessorEditor.h"
#include "gui/synth/LFOComponent.h"
#include "gui/synth/LFOEditor.h"
#include "gui/synth/MultiStageEnvelopeComponent.h"
#include "gui/synth/WavetableEditor.h"
#include "gui/synth/XpressComponent.h"
#include "support/GuiTestHelpers.h"
#include <cxxabi.h>
#include <atomic>
#include <cstdlib>
#include <functional>
#include <memory>
#include <map>
#include <typeinfo>
#include <vector>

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

/** Runs every message posted before the call, then those they posted in turn (a second
    round): a page's own asynchronous updates have run when it returns, however busy the
    machine, and no time is spent waiting on an empty queue. A message loop that does not get
    there within 30 s (stopped, or a page posting without end) fails the test: what follows
    would compare pages whose updates have not run. */
inline void dispatchPendingMessages()
{
    for (int round = 0; round < 2; ++round)
    {
        auto reached = std::make_shared<std::atomic<bool>> (false);
        juce::MessageManager::callAsync ([reached] { reached->store (true); });
        // With no time to run for, the loop dispatches one message (or waits a millisecond).
        const auto deadline = juce::Time::getMillisecondCounter() + 30000u;
        while (! reached->load() && juce::Time::getMillisecondCounter() < deadline)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (0);
        if (! reached->load())
        {
            ADD_FAILURE() << "the messages posted before this point were not all handled within 30 s";
            return;
        }
    }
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
        dispatchPendingMessages();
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

//==============================================================================
// What the editor shows, page by page

/** What the user reads off one showing control: a slider's value, a button's text and
    toggle state, a combo box's or label's text, a text editor's text and the colours it is
    drawn in, a browser column's rows and selection; a control that is greyed out says so.
    Keyed by its path from the window: each step is the child's name (its class where it has
    none) and its place among its siblings. Scroll bars, the window's size and what displays
    only draw are not recorded. */
using ShownControls = std::map<juce::String, juce::String>;

struct ShownPage
{
    juce::String page;
    ShownControls controls;
};

inline juce::String classNameOf (const juce::Component& c)
{
    const char* mangled = typeid (c).name();
    int status = 0;
    char* plain = abi::__cxa_demangle (mangled, nullptr, nullptr, &status);
    juce::String name (status == 0 && plain != nullptr ? plain : mangled);
    std::free (plain);
    return name;
}

/** What c itself shows, or nothing for a control that shows no value of its own. */
inline juce::String shownValueOf (juce::Component& c)
{
    juce::String shown;
    if (auto* browserColumn = dynamic_cast<BrowserSection*> (&c))
    {
        // A column of the preset browser: its rows by name, the selected ones marked.
        auto* browser = dynamic_cast<PresetBrowser*> (c.getParentComponent());
        juce::StringArray rows;
        for (int i = 0; i < browserColumn->getNumRows(); ++i)
        {
            const auto name = browser == nullptr ? juce::String (i)
                                                 : (browserColumn->isPresetColumn() ? browser->getPresetNames()
                                                                                    : browser->getFolderNames())[i];
            rows.add ((browserColumn->isRowSelected (i) ? "[" + name + "]" : name));
        }
        shown = "rows " + rows.joinIntoString (", ");
    }
    else if (auto* list = dynamic_cast<calvet::QuixListBox*> (&c))
    {
        shown = "rows " + juce::String (list->getNumRows()) + ", selected " + juce::String (list->getSelectedRow());
    }
    else if (auto* slider = dynamic_cast<juce::Slider*> (&c))
    {
        shown = "value " + juce::String (slider->getValue(), 6);
    }
    else if (auto* box = dynamic_cast<juce::ComboBox*> (&c))
    {
        shown = "text \"" + box->getText() + "\"";
    }
    else if (auto* button = dynamic_cast<juce::Button*> (&c))
    {
        shown = "text \"" + button->getButtonText() + "\"" + (button->getToggleState() ? ", on" : ", off");
    }
    else if (auto* label = dynamic_cast<juce::Label*> (&c))
    {
        shown = "text \"" + label->getText() + "\"";
    }
    else if (auto* editor = dynamic_cast<juce::TextEditor*> (&c))
    {
        // A text editor keeps a colour for each run of its text: the colour it is drawn in
        // is part of what it shows.
        shown = "text \"" + editor->getText() + "\"";
        if (editor->getTotalNumChars() > 0)
            shown << " in " << inkColoursOf (*editor);
    }

    if (shown.isNotEmpty() && ! c.isEnabled())
        shown << ", greyed out";
    return shown;
}

/** The controls that component and its showing children show, under path. The parts of a
    control (a combo box's label, a slider's text box) count as the control itself. */
inline void collectShownControls (juce::Component& c, const juce::String& path, ShownControls& into)
{
    const auto shown = shownValueOf (c);
    if (shown.isNotEmpty())
    {
        into[path] = shown;
        return;
    }

    int index = 0;
    for (auto* child : c.getChildren())
    {
        const auto position = index++;
        if (! child->isVisible())
            continue;
        const auto name = child->getName().isNotEmpty() ? child->getName() : classNameOf (*child);
        collectShownControls (*child, path + "/" + name + "#" + juce::String (position), into);
    }
}

/** What the whole window that holds ui shows now. */
inline ShownControls shownControls (MainUI& ui)
{
    juce::Component* top = &ui;
    while (top->getParentComponent() != nullptr)
        top = top->getParentComponent();
    ShownControls controls;
    collectShownControls (*top, classNameOf (*top), controls);
    return controls;
}

/** Opens every page of the editor and records what the window shows on each. */
inline std::vector<ShownPage> shownPages (MainUI& ui)
{
    std::vector<ShownPage> pages;
    pages.push_back ({ "the window as it stands", shownControls (ui) });
    openEveryPage (ui, [&] (const juce::String& page) { pages.push_back ({ page, shownControls (ui) }); });
    return pages;
}
} // namespace vardextest
