#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
#include <functional>

namespace calvet
{

/** The one way the editor shows popup menus.

    Every widget and panel builds its menu in one function and applies the chosen item
    ID in another, and shows the menu through MenuRunner::show. The real runner opens
    it asynchronously with PopupMenu::showMenuAsync (modal loops do not exist in this
    build) and calls back on the message thread with the chosen ID, 0 when dismissed.

    A test installs its own runner with MenuRunner::ScopedOverride: it is handed the
    built menu (walk it with PopupMenu::MenuItemIterator, or menuItemsOf) and answers
    with an item ID, and may call back before show returns. Callbacks therefore must
    not assume the menu is still open, and a callback that touches a component should
    hold it through a Component::SafePointer: the component may be gone by then. */
class MenuRunner
{
public:
    using Callback = std::function<void (int chosenItemId)>;

    virtual ~MenuRunner() = default;

    /** Shows menu and calls onChosen exactly once with the chosen item ID (0 when none). */
    virtual void run (const juce::PopupMenu& menu, const juce::PopupMenu::Options& options, Callback onChosen) = 0;

    /** Shows menu at target (which may be null) through the runner in use, in target's
        look-and-feel. */
    static void show (juce::PopupMenu menu, juce::Component* target, Callback onChosen);
    /** The same with explicit options; the menu takes the look-and-feel of the options'
        target component when they name one. */
    static void show (juce::PopupMenu menu, const juce::PopupMenu::Options& options, Callback onChosen);

    /** Adds sub to parent as a sub-menu, ticked when it holds a ticked item at any depth:
        the way to the current item shows before its sub-menu is opened. */
    static void addSubMenuMarkingTicks (juce::PopupMenu& parent, const juce::String& name, const juce::PopupMenu& sub);
    /** Whether menu holds a ticked item (sub-menus included). */
    static bool holdsTickedItem (const juce::PopupMenu& menu);
    /** The ID of the last ticked item of menu (sub-menus included), or 0 when none is:
        the item a menu opened at the current choice brings into view. */
    static int lastTickedItemId (const juce::PopupMenu& menu);

    /** The runner in use: the asynchronous real one unless an override is installed. */
    static MenuRunner& current();

    /** Installs a runner for its own lifetime (message thread only; overrides nest). */
    class ScopedOverride
    {
    public:
        explicit ScopedOverride (MenuRunner&);
        ~ScopedOverride();

    private:
        MenuRunner* previous;
        JUCE_DECLARE_NON_COPYABLE (ScopedOverride)
    };

    /** One selectable or visible entry of a built menu, sub-menus flattened in order. */
    struct ItemInfo
    {
        int itemId = 0;
        juce::String text;
        bool isEnabled = true, isTicked = false, isSeparator = false, isSectionHeader = false;
        int depth = 0; ///< 0 at the top level, 1 inside a sub-menu, ...
    };

    /** Every entry of menu, in order, sub-menus included (their own entry has ID 0). */
    static juce::Array<ItemInfo> menuItemsOf (const juce::PopupMenu& menu);
    /** The ID of the first item whose text is text, 0 when there is none. */
    static int findItemId (const juce::PopupMenu& menu, const juce::String& text);
};

} // namespace calvet
