/*
 * Walks the content folders into nested popup menus and later turns the picked item ID back into
 * an action. One Builder carries a single ID counter and path list through the whole tree, and
 * each sub-menu is filled before it is attached, so IDs run depth first across packs. The path
 * list returned with the menu must reach choose unchanged, because choose finds a file by position
 * alone.
 */
#include "gui/frame/SampleMenu.h"
#include "content/SampleLocation.h"

namespace SampleMenu
{
namespace
{
struct ByNameIgnoringCase
{
    // Names that differ only in case compare as equal, so their order among themselves is not
    // fixed.
    static int compareElements (const juce::File& a, const juce::File& b)
    {
        return a.getFileName().compareIgnoreCase (b.getFileName());
    }
};

/** The entries of folder that stay inside base (a link leading out of it is never offered:
    a restored state would not find it there), sorted by name. */
juce::Array<juce::File> sortedEntries (const juce::File& base, const juce::File& folder, int whatToFind,
                                       const juce::String& pattern)
{
    auto entries = SampleLocation::findChildrenInside (base, folder, whatToFind, pattern);
    ByNameIgnoringCase order;
    entries.sort (order);
    return entries;
}

// State shared by all sub-menus of one build. Set base before calling samples or
// instrumentFolders, since both list against it.
struct Builder
{
    juce::File base; // the folder whose files the menu offers at the moment
    juce::StringArray paths;
    juce::String currentName;
    int nextId = 1;

    // Uses up an ID and appends a path together; doing one without the other would shift every
    // later item onto the wrong file. The tick compares names without extension, so files of the
    // same name in different folders are all ticked.
    void addFile (juce::PopupMenu& menu, const juce::File& file)
    {
        const auto name = file.getFileNameWithoutExtension();
        menu.addItem (nextId++, name, true, name == currentName);
        paths.add (file.getFullPathName());
    }

    void addFiles (juce::PopupMenu& menu, const juce::File& folder, const juce::String& pattern)
    {
        for (const auto& file : sortedEntries (base, folder, juce::File::findFiles, pattern))
            addFile (menu, file);
    }

    // Files lying directly in folder are offered whatever their extension; those in a sub-folder
    // must match one of the three patterns.
    juce::PopupMenu samples (const juce::File& folder)
    {
        juce::PopupMenu menu;
        for (const auto& entry : sortedEntries (base, folder, juce::File::findFilesAndDirectories, "*"))
        {
            if (entry.isDirectory())
            {
                juce::PopupMenu sub;
                addFiles (sub, entry, "*.wav;*.aiff;*.calvetx");
                menu.addSubMenu (entry.getFileName(), sub);
            }
            else
            {
                addFile (menu, entry);
            }
        }
        return menu;
    }

    juce::PopupMenu instrumentFolders (const juce::File& folder, const juce::String& pattern)
    {
        juce::PopupMenu menu;
        for (const auto& sub : sortedEntries (base, folder, juce::File::findDirectories, "*"))
        {
            juce::PopupMenu items;
            addFiles (items, sub, pattern);
            menu.addSubMenu (sub.getFileName(), items);
        }
        return menu;
    }
};
} // namespace

Menu build (const juce::File& expansions, const juce::File& otherInstruments, const juce::String& currentName)
{
    Builder builder;
    builder.currentName = currentName;

    Menu result;
    // Takes ID 1 without adding a path, hence the offset of 2 in choose.
    result.menu.addItem (builder.nextId++, "---");

    if (expansions != juce::File())
    {
        builder.base = expansions;
        for (const auto& pack : sortedEntries (expansions, expansions, juce::File::findDirectories, "*"))
        {
            juce::PopupMenu packMenu;
            const auto samples = pack.getChildFile ("Samples");
            if (! sortedEntries (expansions, samples, juce::File::findFilesAndDirectories, "*").isEmpty())
                packMenu.addSubMenu ("Samples", builder.samples (samples));

            const auto multi = pack.getChildFile ("Multisamples").getChildFile ("presets");
            if (! sortedEntries (expansions, multi, juce::File::findDirectories, "*").isEmpty())
                packMenu.addSubMenu ("Multi Samples", builder.instrumentFolders (multi, "*.multipreset"));

            // A pack that yielded neither sub-menu is left out.
            if (packMenu.getNumItems() > 0)
                result.menu.addSubMenu (pack.getFileName(), packMenu);
        }
    }

    // The other product's instruments are checked against their own folder.
    builder.base = otherInstruments;
    const auto others = otherInstruments == juce::File() ? juce::PopupMenu()
                                                         : builder.instrumentFolders (otherInstruments, "*.glowmerePreset");
    // Added even when empty; JUCE then shows the entry disabled.
    result.menu.addSubMenu ("GLOWMERE INSTRUMENTS", others);

    result.paths = builder.paths;
    return result;
}

Choice choose (int itemId, const juce::StringArray& paths)
{
    if (itemId == 1)
        return { Choice::Kind::clearSample, {} };

    // ID 2 gives paths[0]; a dismissed menu (0) gives -2 and falls out at the range check.
    const int index = itemId - 2;
    if (index < 0 || index >= paths.size())
        return {};

    const auto& path = paths[index];
    // A dot counts only after the last separator of either style: "/a.b/kick" has its dot at 2 and
    // its last separator at 4, so it has no extension.
    const int lastSeparator = juce::jmax (path.lastIndexOfChar ('\\'), path.lastIndexOfChar ('/'));
    const int dot = path.lastIndexOfChar ('.');
    const auto extension = dot > lastSeparator ? path.substring (dot) : juce::String();

    if (extension == ".glowmerePreset" || extension == ".multipreset")
        return { Choice::Kind::loadInstrument, path };
    return { Choice::Kind::loadSample, path };
}
} // namespace SampleMenu
