/*
 * Shows popup menus through a replaceable runner and answers questions about a built menu's
 * entries. Both show overloads prepare the look-and-feel and call whatever current() returns: the
 * installed override, or else the asynchronous runner. The query functions all work on the flat
 * list that collectItems builds by recursion.
 */
#include "gui/frame/MenuRunner.h"

namespace calvet
{
namespace
{
class AsyncMenuRunner final : public MenuRunner
{
public:
    void run (const juce::PopupMenu& menu, const juce::PopupMenu::Options& options, Callback onChosen) override
    {
        // showMenuAsync cannot be called on a const menu, hence the copy. The callback moves into
        // the lambda because the choice arrives after run has returned.
        auto copy = menu;
        copy.showMenuAsync (options, [cb = std::move (onChosen)] (int chosen) {
            if (cb)
                cb (chosen);
        });
    }
};

// Returns a reference to the pointer so that ScopedOverride can replace it; null means no
// override.
MenuRunner*& overrideSlot()
{
    static MenuRunner* slot = nullptr;
    return slot;
}

void collectItems (const juce::PopupMenu& menu, int depth, juce::Array<MenuRunner::ItemInfo>& out)
{
    // The iterator is told not to enter sub-menus, because the recursion below does so and counts
    // the depth. Items A, Sub (B, C), D come out as A 0, Sub 0, B 1, C 1, D 0.
    for (juce::PopupMenu::MenuItemIterator it (menu, false); it.next();)
    {
        const auto& item = it.getItem();
        MenuRunner::ItemInfo info;
        info.itemId = item.itemID;
        info.text = item.text;
        info.isEnabled = item.isEnabled;
        info.isTicked = item.isTicked;
        info.isSeparator = item.isSeparator;
        info.isSectionHeader = item.isSectionHeader;
        info.depth = depth;
        out.add (info);

        if (item.subMenu != nullptr)
            collectItems (*item.subMenu, depth + 1, out);
    }
}
} // namespace

MenuRunner& MenuRunner::current()
{
    static AsyncMenuRunner asyncRunner;
    if (auto* o = overrideSlot())
        return *o;
    return asyncRunner;
}

void MenuRunner::show (juce::PopupMenu menu, juce::Component* target, Callback onChosen)
{
    auto options = juce::PopupMenu::Options();
    if (target != nullptr)
    {
        menu.setLookAndFeel (&target->getLookAndFeel());
        options = options.withTargetComponent (target);
    }
    current().run (menu, options, std::move (onChosen));
}

void MenuRunner::show (juce::PopupMenu menu, const juce::PopupMenu::Options& options, Callback onChosen)
{
    if (auto* target = options.getTargetComponent())
        menu.setLookAndFeel (&target->getLookAndFeel());
    current().run (menu, options, std::move (onChosen));
}

bool MenuRunner::holdsTickedItem (const juce::PopupMenu& menu)
{
    for (const auto& item : menuItemsOf (menu))
        if (item.isTicked && item.itemId != 0)
            return true;
    return false;
}

int MenuRunner::lastTickedItemId (const juce::PopupMenu& menu)
{
    int last = 0;
    // Later ticks overwrite earlier ones: with 3 and then 7 ticked the result is 7. Negative IDs
    // are passed over here, though holdsTickedItem counts them.
    for (const auto& item : menuItemsOf (menu))
        if (item.isTicked && item.itemId > 0)
            last = item.itemId;
    return last;
}

void MenuRunner::addSubMenuMarkingTicks (juce::PopupMenu& parent, const juce::String& name, const juce::PopupMenu& sub)
{
    parent.addSubMenu (name, sub, true, nullptr, holdsTickedItem (sub));
}

// Only the address is stored, so the runner must outlive the override. Nested overrides must end
// in reverse order, since each puts back the pointer it found.
MenuRunner::ScopedOverride::ScopedOverride (MenuRunner& runner) : previous (overrideSlot())
{
    overrideSlot() = &runner;
}

MenuRunner::ScopedOverride::~ScopedOverride()
{
    overrideSlot() = previous;
}

juce::Array<MenuRunner::ItemInfo> MenuRunner::menuItemsOf (const juce::PopupMenu& menu)
{
    juce::Array<ItemInfo> items;
    collectItems (menu, 0, items);
    return items;
}

int MenuRunner::findItemId (const juce::PopupMenu& menu, const juce::String& text)
{
    // The match is exact and case-sensitive. Skipping ID 0 keeps a sub-menu's own title from
    // hiding a selectable item with the same text.
    for (const auto& item : menuItemsOf (menu))
        if (item.itemId != 0 && item.text == text)
            return item.itemId;
    return 0;
}

} // namespace calvet
