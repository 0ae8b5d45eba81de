/*
 * Checks both directions of the sample menu: build() turns content folders into nested sub-menus
 * plus a flat list of paths, and choose() turns a picked id back into an action. The two share one
 * numbering: id 1 is the "---" entry, and ids from 2 up stand for paths[id - 2]. The build tests
 * flatten the menu to text to compare its nesting, ids and ticks at once.
 */
#include <gtest/gtest.h>
#include "gui/frame/SampleMenu.h"
#include "support/TestEnvironment.h"

namespace SampleMenuTests
{

namespace
{
// Creates the parent folders first, since the write needs them. The content is a placeholder; the
// expected menu rests on names and places alone.
void touch (const juce::File& file)
{
    file.getParentDirectory().createDirectory();
    file.replaceWithText ("x");
}

/** The menu as text, one line per entry: sub-menus open with "name>" and close with "<";
    items are "id name" with a "*" when ticked. */
juce::StringArray describe (const juce::PopupMenu& menu)
{
    juce::StringArray lines;
    // The iterator stays on one level by default, so the recursion below does the descending and
    // the "<" line keeps the nesting readable. A sub-menu with no items still gives its two lines.
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();
        if (item.subMenu != nullptr)
        {
            lines.add (item.text + ">");
            lines.addArray (describe (*item.subMenu));
            lines.add ("<");
        }
        else
        {
            lines.add (juce::String (item.itemID) + " " + item.text + (item.isTicked ? "*" : ""));
        }
    }
    return lines;
}
} // namespace

TEST (SampleMenu, ListsEachPacksSamplesAndInstrumentsInMenuOrder)
{
    const auto root = vardextest::makeTemporaryFolder ("samplemenu");
    const auto expansions = root.getChildFile ("Expansions");
    touch (expansions.getChildFile ("factory/Samples/kick.wav"));
    touch (expansions.getChildFile ("factory/Samples/Air.notes"));          // any file directly in Samples
    touch (expansions.getChildFile ("factory/Samples/Drums/Snare.aiff"));
    touch (expansions.getChildFile ("factory/Samples/Drums/readme.txt"));   // sub-folders: audio only
    touch (expansions.getChildFile ("factory/Multisamples/presets/Keys/EP.multipreset"));
    touch (expansions.getChildFile ("Bass/Samples/Sub.calvetx"));
    expansions.getChildFile ("Empty/Samples").createDirectory();              // no entries: no sub-menu
    const auto other = root.getChildFile ("Other/Presets/ALL");
    touch (other.getChildFile ("Pads/Glass.glowmerePreset"));

    // The current sample is given by name without its extension, and that ticks "4 Snare".
    const auto menu = SampleMenu::build (expansions, other, "Snare");

    // Folders and files are sorted together by name (Air, Drums, kick), and ids count up in that
    // order across the packs. Sub-menus take no id, and neither does the skipped readme.txt.
    const juce::StringArray expected {
        "1 ---",
        "Bass>", "Samples>", "2 Sub", "<", "<",
        "factory>", "Samples>", "3 Air", "Drums>", "4 Snare*", "<", "5 kick", "<",
        "Multi Samples>", "Keys>", "6 EP", "<", "<", "<",
        "GLOWMERE INSTRUMENTS>", "Pads>", "7 Glass", "<", "<" };
    EXPECT_EQ (describe (menu.menu).joinIntoString ("|"), expected.joinIntoString ("|"));

    // Ids 2 to 7 have a path; the "---" entry has none, hence the offset of 2 below.
    ASSERT_EQ (menu.paths.size(), 6);
    EXPECT_EQ (menu.paths[4 - 2], expansions.getChildFile ("factory/Samples/Drums/Snare.aiff").getFullPathName());
}

TEST (SampleMenu, MissingContentGivesOnlyTheEmptyEntries)
{
    // Both folders are null files. The instruments sub-menu stays even when empty, unlike a pack
    // without entries, and "---" gets no tick although it is the current name.
    const auto menu = SampleMenu::build (juce::File(), juce::File(), "---");
    EXPECT_EQ (describe (menu.menu).joinIntoString ("|"), "1 ---|GLOWMERE INSTRUMENTS>|<");
    EXPECT_TRUE (menu.paths.isEmpty());
}

TEST (SampleMenu, ChoosingAnItem)
{
    // Plain strings are enough, because the kind of choice follows from the extension in the path.
    const juce::StringArray paths { "/c/Expansions/A/Samples/kick.wav",
                                    "/c/Expansions/A/Multisamples/presets/K/EP.multipreset",
                                    "/c/Other/Pads/Glass.glowmerePreset",
                                    "/c/Expansions/A.b/Samples/noext" };
    using Kind = SampleMenu::Choice::Kind;
    struct Case { int id; Kind kind; juce::String path; };
    // Id 0 is what JUCE returns when a menu is dismissed. With four paths the last valid id is 5,
    // which maps to paths[3], so 6 must give nothing.
    const Case cases[] = {
        { 0, Kind::nothing, {} },
        { 1, Kind::clearSample, {} },
        { 2, Kind::loadSample, paths[0] },
        { 3, Kind::loadInstrument, paths[1] },
        { 4, Kind::loadInstrument, paths[2] },
        { 5, Kind::loadSample, paths[3] },      // a dot in a folder name is no extension
        { 6, Kind::nothing, {} },               // past the list
    };
    for (const auto& c : cases)
    {
        const auto choice = SampleMenu::choose (c.id, paths);
        EXPECT_EQ (choice.kind, c.kind) << c.id;
        EXPECT_EQ (choice.path, c.path) << c.id;
    }
}

} // namespace SampleMenuTests
