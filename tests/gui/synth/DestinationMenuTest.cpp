// The destination and string menus: their tree, ticks, and what a choice or a dismissal returns.
#include "MenuWalk.h"
#include <gtest/gtest.h>

TEST (DestinationMenu, EveryDestinationIsOneItemAndTheCurrentOneIsTheOnlyTick)
{
    juce::Component target;
    // The nested menus are flattened into one list, each item with its path of texts, so the count
    // covers every submenu.
    const auto all = menuwalk::items (DestinationMenu::build (0));
    ASSERT_EQ ((int) all.size(), 126);
    for (int index = 0; index < 126; ++index)
    {
        const auto ticks = menuwalk::ticked (menuwalk::items (DestinationMenu::build (index)));
        ASSERT_EQ (ticks.size(), 1u) << index;
        // The item id is mapped back through the menu's own function, so the test does not depend
        // on how ids are numbered.
        EXPECT_EQ (DestinationMenu::destinationFromResult (ticks[0].itemId), index);
        EXPECT_EQ (ticks[0].path[ticks[0].path.size() - 1], DestinationMenu::itemText (index));
    }
    // Values just outside 0 to 125, and one far beyond, must still build a menu, with nothing
    // ticked.
    for (int outside : { -1, 126, 1000 })
        EXPECT_TRUE (menuwalk::ticked (menuwalk::items (DestinationMenu::build (outside))).empty()) << outside;

    // "---" at the top, ticked when the row has no destination.
    EXPECT_EQ (all[0].path, juce::StringArray ({ "---" }));
    EXPECT_TRUE (menuwalk::ticked (menuwalk::items (DestinationMenu::build (0)))[0].path.size() == 1);
}

TEST (DestinationMenu, ChoicesReturnTheirDestinationIndex)
{
    juce::Component target;
    struct Case { juce::StringArray path; int expected; };
    // Both racks have a "Distortion Mix", so only the full path tells 125 from 93. The empty path
    // stands for a dismissal, which reports -1 and so stays distinct from choosing "---", which
    // reports 0.
    const Case cases[] = {
        { { "Global", "Effect Rack 2", "Distortion Mix" }, 125 },
        { { "Global", "Effect Rack 1", "Distortion Mix" }, 93 },
        { { "Global", "Effect Rack 2", "Reverb PreDelay" }, 94 },
        { { "Global", "Master Overdrive" }, 59 },
        { { "Filter 1", "Filter 1 Cutoff" }, 23 },
        { { "Filter 2", "Filter 2 KeyTrack" }, 36 },
        { { "Oscillator B", "Osc B Wavetable Morph" }, 14 },
        { { "LFOs", "LFO 1 Speed" }, 55 },
        { { "Sample Oscillator", "Sample Filter Mix" }, 50 },
        { { "---" }, 0 },
        { {}, -1 },
    };
    for (const auto& c : cases)
    {
        // Has to exist before the menu is shown, as it supplies the answer a user would give.
        menuwalk::ScopedChoice choice (c.path);
        // Neither a destination nor the -1 of a dismissal, so a callback that never ran, or had
        // not run by the time the call returned, fails the check.
        int chosen = -2;
        showDestinationMenu (target, 40, [&] (int d) { chosen = d; });
        EXPECT_EQ (chosen, c.expected) << c.path.joinIntoString ("/");
        EXPECT_EQ (choice.lastTarget, &target);
    }

    // Top-level order, and the menu's own texts where they differ from the matrix state's names.
    juce::StringArray top;
    const auto menu = DestinationMenu::build (0);
    // The iterator does not descend into submenus by default, so this collects the top-level texts
    // only.
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        top.add (it.getItem().text);
    EXPECT_EQ (top, juce::StringArray ({ "---", "Envelope", "Oscillator A", "Oscillator B", "Filter 1", "Filter 2",
                                         "Sub Oscillator", "Sample Oscillator", "LFOs", "Global" }));
}

TEST (StringMenu, TicksTheCurrentEntryAndDismissalKeepsIt)
{
    juce::Component target;
    const juce::StringArray sources ({ "---", "ADSR 1", "LFO 1", "LFO 2", "Macro 1" });
    // Returns what the callback received; the placeholder text survives if it was never called.
    auto show = [&] (const juce::String& current, const juce::StringArray& choices)
    {
        juce::String chosen = "<not called>";
        showStringMenu (target, current, choices, [&] (const juce::String& s) { chosen = s; });
        return chosen;
    };
    {
        // Dismissing hands back the current string itself, where the destination menu reports -1.
        menuwalk::ScopedChoice dismiss ({});
        EXPECT_EQ (show ("LFO 2", sources), "LFO 2");
        ASSERT_EQ (dismiss.shown, 1);
        // "LFO 2" is at index 3 of the list, so this number counts from 1 and leaves 0 to mean
        // that no entry matches.
        EXPECT_EQ (dismiss.lastItemToShow, 4);
        const auto ticks = menuwalk::ticked (dismiss.lastItems);
        ASSERT_EQ (ticks.size(), 1u);
        EXPECT_EQ (ticks[0].path, juce::StringArray ({ "LFO 2" }));
    }
    {
        menuwalk::ScopedChoice choose ({ "Macro 1" });
        EXPECT_EQ (show ("lfo 2", sources), "Macro 1");
        EXPECT_EQ (choose.lastItemToShow, 0);   // comparison is case-sensitive: nothing ticked
    }
    {
        // With no entries the menu is not shown, so the prepared choice goes unused, yet the
        // callback still runs and gets an empty string instead of the current one.
        menuwalk::ScopedChoice never ({ "x" });
        EXPECT_EQ (show ("LFO 2", {}), "");
        EXPECT_EQ (never.shown, 0);
    }
}
