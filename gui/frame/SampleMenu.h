#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The sample combo's menu, built from the content folder: "---" (no sample), one
    sub-menu per sound pack with its "Samples" and "Multi Samples", and the other
    product's instruments. Item IDs run 1, 2, 3, .. in the order the items are added, so
    the file of item n is paths[n - 2]. */
namespace SampleMenu
{
struct Menu
{
    juce::PopupMenu menu;
    juce::StringArray paths;
};

/** expansions: the sound-pack root; otherInstruments: the other product's
    "Presets/ALL" folder (may not exist); currentName: the string value "samNa", whose
    items are ticked. A file or folder that leads out of the folder it is listed from
    (expansions, or otherInstruments) through a link is not offered. */
Menu build (const juce::File& expansions, const juce::File& otherInstruments, const juce::String& currentName);

/** What choosing an item does. */
struct Choice
{
    enum class Kind { nothing, clearSample, loadInstrument, loadSample };
    Kind kind = Kind::nothing;
    juce::String path;
};

/** The action for the chosen item ID (0 = dismissed). Instrument presets
    (".multipreset", ".glowmerePreset") load as instruments, every other file as a sample. */
Choice choose (int itemId, const juce::StringArray& paths);
} // namespace SampleMenu
