/*
 * Finds, opens and pictures the parts of the editor that a page name or path stands for. Registrar
 * objects fill a registry of page factories, while "SCREEN:TAB" paths are resolved by walking the
 * live component tree for named components with tab buttons. For such a path, windowTab opens the
 * tab, looks up its content and wraps it in a component that paints the matching area of the
 * editor. Opening a tab changes the editor itself, so later calls start from the tabs left open.
 */
#include "tools/vardex-snapshot/SnapshotPages.h"
#include "gui/frame/TabbedScreen.h"
#include "gui/frame/VardexAudioProcessorEditor.h"
#include <map>

namespace snapshot
{

namespace
{
std::map<juce::String, PageFactory>& registry()
{
    // Filled by static registrars in other files: built on first use, whatever
    // order the files' static objects are constructed in.
    static std::map<juce::String, PageFactory> pages;
    return pages;
}

// The "page" property wins over the component ID. If neither is set the name is empty, and
// collectTabHosts does not count the component as a host.
juce::String pageNameOf (juce::Component& c)
{
    const auto property = c.getProperties()["page"].toString();
    return property.isNotEmpty() ? property : c.getComponentID();
}

// A tab button is a direct child with a radio group and a text, which leaves out ordinary push
// buttons and buttons without text.
juce::Array<juce::Button*> tabButtonsOf (juce::Component& c)
{
    juce::Array<juce::Button*> buttons;
    for (auto* child : c.getChildren())
        if (auto* button = dynamic_cast<juce::Button*> (child))
            if (button->getRadioGroupId() != 0 && button->getButtonText().isNotEmpty())
                buttons.add (button);
    return buttons;
}

void collectTabHosts (juce::Component& c, juce::Array<juce::Component*>& hosts)
{
    if (pageNameOf (c).isNotEmpty() && ! tabButtonsOf (c).isEmpty())
        hosts.add (&c);
    for (auto* child : c.getChildren())
        collectTabHosts (*child, hosts);
}

/** Tab hosts of that name, the visible ones first (a rack page may exist twice,
    only one of them on the page the user has open). */
juce::Array<juce::Component*> hostsNamed (juce::Component& root, const juce::String& name)
{
    juce::Array<juce::Component*> hosts, visible, hidden;
    collectTabHosts (root, hosts);
    for (auto* host : hosts)
        if (pageNameOf (*host) == name)
            (host->isShowing() || host->isVisible() ? visible : hidden).add (host);
    visible.addArray (hidden);
    return visible;
}
/** Makes current every tab between root and c that holds c, outermost first, as a user
    first opens the page that holds a tabbed screen ("Effects" before its racks). */
void openEnclosingTabs (juce::Component& root, juce::Component& c)
{
    juce::Array<std::pair<TabbedScreen*, int>> tabsToOpen;
    // Climbs from c towards root and inserts each find at the front, which turns the inside-out
    // walk into an outermost-first list.
    for (auto* page = &c; page != &root && page->getParentComponent() != nullptr; page = page->getParentComponent())
        if (auto* tabs = dynamic_cast<TabbedScreen*> (page->getParentComponent()))
            for (int i = 0; i < tabs->getNumTabs(); ++i)
                if (tabs->getTabContent (i) == page)
                    tabsToOpen.insert (0, { tabs, i });

    for (const auto& [tabs, index] : tabsToOpen)
        if (tabs->getCurrentTab() != index)
            tabs->setCurrentTab (index);
}
/** Paints the editor's picture of one of its parts, scaled back to design units. */
struct WindowPart : juce::Component
{
    WindowPart (VardexAudioProcessorEditor& e, juce::Component& p) : editor (e), part (&p)
    {
        setSize (p.getWidth(), p.getHeight());
        setOpaque (true);
    }

    void paint (juce::Graphics& g) override
    {
        if (part == nullptr)
            return;
        // Converts the part's bounds to editor coordinates, including any scaling in between. If
        // the editor shows its content at half size, a part 400 wide gives an area 200 wide, which
        // drawImage stretches back to 400.
        const auto area = editor.getLocalArea (part.getComponent(), part->getLocalBounds()).getIntersection (editor.getLocalBounds());
        if (area.isEmpty())
            return;
        g.drawImage (editor.createComponentSnapshot (area, true, 1.0f), getLocalBounds().toFloat());
    }

    VardexAudioProcessorEditor& editor;
    // Becomes null when the part is deleted, and paint() then draws nothing.
    juce::Component::SafePointer<juce::Component> part;
};
} // namespace

Registrar::Registrar (const char* name, PageFactory factory)
{
    // A second registration under the same name replaces the first.
    registry()[juce::String (name)] = std::move (factory);
}

const PageFactory* findRegisteredPage (const juce::String& name)
{
    auto& pages = registry();
    auto found = pages.find (name);
    // The pointer stays valid when more pages are registered, because std::map does not move its
    // entries.
    return found == pages.end() ? nullptr : &found->second;
}

juce::StringArray registeredPageNames()
{
    juce::StringArray names;
    for (auto& entry : registry())
        names.add (entry.first);
    return names;
}

juce::StringArray findTabPages (juce::Component& root)
{
    juce::Array<juce::Component*> hosts;
    collectTabHosts (root, hosts);
    juce::StringArray pages;
    for (auto* host : hosts)
        for (auto* button : tabButtonsOf (*host))
            pages.addIfNotAlreadyThere (pageNameOf (*host) + ":" + button->getButtonText());
    return pages;
}

bool openTabPage (juce::Component& root, const juce::String& path)
{
    if (! path.containsChar (':'))
        return false;
    // Splits at the first colon only, so "A:B:C" means the tab "B:C" on host "A".
    const auto name = path.upToFirstOccurrenceOf (":", false, false);
    const auto tab = path.fromFirstOccurrenceOf (":", false, false);

    for (auto* host : hostsNamed (root, name))
    {
        juce::Button* match = nullptr;
        for (auto* button : tabButtonsOf (*host))
            if (button->getButtonText() == tab)
                match = button;
        // Ignoring case is the second choice, so an exact match wins when two tab texts differ
        // only in case. The host's name has to match exactly.
        if (match == nullptr)
            for (auto* button : tabButtonsOf (*host))
                if (button->getButtonText().equalsIgnoreCase (tab))
                    match = button;
        if (match == nullptr)
            continue;

        openEnclosingTabs (root, *host);
        // The click is delivered as a message, then handled as a user's click.
        match->triggerClick();
        // Without this wait the click would still be queued on return, and the caller would find
        // the old tab open.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
        return true;
    }
    return false;
}

// Works only for hosts that are a TabbedScreen. openTabPage also accepts other hosts with tab
// buttons, so it can succeed where this returns null.
juce::Component* findTabContent (juce::Component& root, const juce::String& path)
{
    const auto name = path.upToFirstOccurrenceOf (":", false, false);
    const auto tab = path.fromFirstOccurrenceOf (":", false, false);
    for (auto* host : hostsNamed (root, name))
        if (auto* tabs = dynamic_cast<TabbedScreen*> (host))
            for (int i = 0; i < tabs->getNumTabs(); ++i)
                if (auto* button = tabs->getTabButton (i))
                    if (button->getButtonText().equalsIgnoreCase (tab))
                        return tabs->getTabContent (i);
    return nullptr;
}

std::unique_ptr<juce::Component> windowPart (PageContext& c, juce::Component& part)
{
    return std::make_unique<WindowPart> (c.editor, part);
}

std::unique_ptr<juce::Component> windowTab (PageContext& c, const juce::String& path)
{
    // Opening comes first because the content is pictured through the editor, which has to be
    // showing it. Null means that the tab was not found or has no content to picture.
    if (! openTabPage (c.editor, path))
        return nullptr;
    auto* content = findTabContent (c.editor, path);
    return content != nullptr ? windowPart (c, *content) : nullptr;
}

} // namespace snapshot
