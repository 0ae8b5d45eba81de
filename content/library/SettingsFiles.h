#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
#include <memory>

/** The two small settings files of the content folder: the keys the settings page keeps
    in "Settings.txt", and the per-skin colours of "Skin Settings.txt". */
namespace SettingsFiles
{
/** The values the settings page owns in "Settings.txt". */
struct GeneralSettings
{
    juce::String skinName { "Light Skin" };
    juce::String skinPath { "FACTORY/Skins/Light Skin/HD" };
    bool rainbow = false, disableTooltips = false, disableAnimations = false;
};

/** Reads the five keys from a "Settings" element (missing texts read as empty, missing
    switches as off); without an element, the defaults. */
GeneralSettings readGeneralSettings (const juce::XmlElement* settings);

/** Sets all five keys on the element, in their fixed order: an existing attribute keeps
    its place, a new one is appended; other attributes stay as they are. */
void writeGeneralSettings (juce::XmlElement& settings, const GeneralSettings& values);

/** The skin folder that a "SkinPath" names, resolved only inside <content>/Expansions
    (either separator; no "..", not absolute, not through a link out of it); an empty
    File when the path names nothing there. */
juce::File resolveSkinFolder (const juce::File& contentFolder, const juce::String& skinPath);

/** <skin folder>/"Skin Settings.txt", or an empty File when the skin path is not inside
    the expansions folder or the file is a link leading out of it (nothing is then read or
    written). */
juce::File skinSettingsFile (const juce::File& contentFolder, const juce::String& skinPath);

/** A colour attribute: every character that is not a hexadecimal digit is skipped, the
    last eight digits count, and the alpha is made opaque. Missing reads as opaque black. */
juce::Colour readColour (const juce::XmlElement& element, const juce::String& attribute);

/** The text a colour is stored as: lower-case hexadecimal ARGB, no prefix, no leading zeros. */
juce::String colourText (juce::Colour colour);

/** Parses "Skin Settings.txt" (any root name); null when missing or not XML. */
std::unique_ptr<juce::XmlElement> loadXmlFile (const juce::File& file);

/** Writes an element as the content folder's XML files are written: UTF-8 declaration,
    an empty line, CR LF line ends, attributes wrapped past 60 characters; the file is
    replaced whole. Returns whether it was written. */
bool writeXmlFile (const juce::XmlElement& element, const juce::File& file);
} // namespace SettingsFiles
