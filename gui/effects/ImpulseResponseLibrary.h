#pragma once

#include <juce_core/juce_core.h>

/** The impulse responses that the reverb panel offers: every ".wav" in the
    "Impulse Responses" folder of every sound pack, and the import of a dropped file
    into the current pack's folder. File-system work only; no component. */
namespace ImpulseResponseLibrary
{
struct Pack
{
    juce::String name;
    juce::Array<juce::File> files;
};

/** Every pack under the expansions folder except "FAVORITES" (exact), in natural
    order of the folder names, each with its "Impulse Responses" ".wav" files (case of
    the extension ignored, hidden files included) in natural order of their names;
    packs without such files are left out, and so is whatever leads out of the
    expansions folder through a link. */
juce::Array<Pack> scan (const juce::File& expansionsFolder);

/** All files of the scan in menu order: item id k names entry k - 1. */
juce::Array<juce::File> flatten (const juce::Array<Pack>& packs);

/** Whether a dragged file may be dropped: its extension is exactly ".wav" (lower case). */
bool acceptsFile (const juce::String& path);

/** Copies the dropped file into folder (created with its parents when missing),
    replacing a file of the same name; nothing is copied when the dropped file already
    is that file, or when folder leads out of expansionsFolder through a link. Returns
    whether the folder now holds the file. */
bool copyIntoFolder (const juce::File& expansionsFolder, const juce::File& dropped, const juce::File& folder);
} // namespace ImpulseResponseLibrary
