#pragma once

#include <juce_core/juce_core.h>

namespace calvet
{
/** The folder of the current sound pack that a Save writes into: "Presets" or one of its
    categories, "Mod Env", "LFOs", "Wavetables", "Sequencer".

    A Save asks for a file only once that folder stands. A chooser given a path where a file
    stands opens beside it with the file's name filled in and offers to overwrite it, and
    whatever it writes lands in the pack's root, where no menu of the pack lists it. */
namespace PackSaveFolder
{
/** Makes folder when it is missing and its pack exists. Empty when folder is a folder now
    inside contentFolder (the sound-pack root); otherwise the message that tells the user why
    it is not, naming the folder, and what to do about it. A folder reached through a link
    that leads out of contentFolder is refused as well: what was saved there would be written
    elsewhere on the disk and listed by no menu. whatIsSaved names what is saved there, plural
    and capitalised ("Patterns"); button is the text of the button that saves ("Save",
    "Export..."). An empty folder (none proposed) needs nothing. */
juce::String prepare (const juce::File& contentFolder, const juce::File& folder, const juce::String& whatIsSaved,
                      const juce::String& button = "Save");

/** The message box a Save shows when it cannot go ahead: a warning, shown without waiting. */
void showWarning (const juce::String& title, const juce::String& message);
} // namespace PackSaveFolder
} // namespace calvet
