/*
 * Turns settings XML into plain values and back, and decides which files on disk may be used for
 * it. A skin path goes through resolveSkinFolder to skinSettingsFile, whose result can be handed
 * to loadXmlFile or writeXmlFile. An empty juce::File is the shared signal for "nothing usable":
 * the path functions return it, and loading and writing turn it into null or false, so the calls
 * can be chained without a check in between.
 */
#include "content/library/SettingsFiles.h"
#include "content/SampleLocation.h"
#include "core/InputLimits.h"
#include "core/XmlText.h"

namespace SettingsFiles
{
GeneralSettings readGeneralSettings (const juce::XmlElement* settings)
{
    GeneralSettings values;
    if (settings == nullptr)
        return values;

    values.skinPath = settings->getStringAttribute ("SkinPath");
    values.skinName = settings->getStringAttribute ("SkinName");
    values.rainbow = settings->getBoolAttribute ("Rainbow");
    values.disableTooltips = settings->getBoolAttribute ("DisableTooltips");
    values.disableAnimations = settings->getBoolAttribute ("DisableAnimations");
    return values;
}

void writeGeneralSettings (juce::XmlElement& settings, const GeneralSettings& values)
{
    settings.setAttribute ("SkinName", values.skinName);
    settings.setAttribute ("SkinPath", values.skinPath);
    settings.setAttribute ("Rainbow", values.rainbow ? "1" : "0");
    settings.setAttribute ("DisableTooltips", values.disableTooltips ? "1" : "0");
    settings.setAttribute ("DisableAnimations", values.disableAnimations ? "1" : "0");
}

juce::File resolveSkinFolder (const juce::File& contentFolder, const juce::String& skinPath)
{
    if (contentFolder == juce::File() || skinPath.trim().isEmpty())
        return {};
    const auto expansions = contentFolder.getChildFile ("Expansions");
    const auto folder = SampleLocation::resolveInside (expansions, skinPath);
    // A path that resolves to the expansions folder itself names no skin, so it is refused like an
    // invalid one.
    return folder == expansions ? juce::File() : folder;
}

juce::File skinSettingsFile (const juce::File& contentFolder, const juce::String& skinPath)
{
    const auto folder = resolveSkinFolder (contentFolder, skinPath);
    if (folder == juce::File())
        return {};
    // A settings file that is a link leading out of the sound-pack root is neither read nor
    // written through.
    const auto file = folder.getChildFile ("Skin Settings.txt");
    return SampleLocation::staysInside (contentFolder.getChildFile ("Expansions"), file) ? file : juce::File();
}

juce::Colour readColour (const juce::XmlElement& element, const juce::String& attribute)
{
    // Each digit shifts the earlier ones up by four bits, and what passes bit 31 drops off. For
    // "#ADFF2F" the '#' gives -1 and is skipped, the six digits give 0x00adff2f, and the final OR
    // makes that 0xffadff2f.
    juce::uint32 value = 0;
    for (auto c : element.getStringAttribute (attribute))
    {
        const int digit = juce::CharacterFunctions::getHexDigitValue (c);
        if (digit >= 0)
            value = (value << 4) | (juce::uint32) digit;
    }
    return juce::Colour (value | 0xff000000u);
}

juce::String colourText (juce::Colour colour)
{
    // The unsigned ARGB widens to 64 bits without a sign, so 0xff333333 becomes "ff333333" and not
    // sixteen digits.
    return juce::String::toHexString ((juce::int64) colour.getARGB());
}

std::unique_ptr<juce::XmlElement> loadXmlFile (const juce::File& file)
{
    if (file == juce::File() || ! file.existsAsFile())
        return nullptr;
    return calvet::parseXmlFile (file, calvet::inputlimits::maxSettingsFileBytes);
}

bool writeXmlFile (const juce::XmlElement& element, const juce::File& file)
{
    if (file == juce::File())
        return false;
    juce::XmlElement::TextFormat format;
    format.customEncoding = "UTF-8";
    format.lineWrapLength = 60;
    format.newLineChars = "\r\n";
    return element.writeTo (file, format);
}
} // namespace SettingsFiles
