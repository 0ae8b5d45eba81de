/*
 * Carries a skin's colours from XML into a struct, back into XML, and onto a look-and-feel. The
 * table in targets() drives all three: fromXml and writeTo use its attribute names and member
 * pointers, while applyTo uses its size to step through applyTarget. The table is matched by
 * position with the enum below, so the two have to change together. The logo colour has no
 * look-and-feel ID and passes through applyTarget without effect; tintImage is the separate
 * pixel-level way to apply a colour to an image.
 */
#include "content/library/SkinColours.h"
#include "content/library/SettingsFiles.h"
#include <juce_audio_utils/juce_audio_utils.h>

namespace
{
// Colour IDs of the product's look-and-feel that the skin sets.
constexpr int mainColourId = 0xd56d, modulationColourId = 34, enableOnColourId = 234, enableOffColourId = 235,
              envelopePointColourId = 2000;

// These values are positions in the targets() list: index 1 is "ModColour" there and modTarget
// here. A new or moved entry needs the same change in both places, or applyTarget puts a colour
// under another target's IDs.
enum TargetIndex { mainTarget, modTarget, logoTarget, popupBackTarget, popupTextTarget, keysTarget, keysOutlineTarget,
                   envPointTarget, enableOnTarget, enableOffTarget };
}

const std::array<SkinColours::Target, 10>& SkinColours::targets()
{
    // Built once on the first call, so the returned reference stays valid. The member pointers let
    // the loops below reach a colour without naming it.
    static const std::array<Target, 10> list { {
        { "Main Screen Colour", "Colour", &SkinColours::main },
        { "Modulation Colour", "ModColour", &SkinColours::modulation },
        { "Logo Colour", "LogoColour", &SkinColours::logo },
        { "Popup Background Colour", "PopupBackColour", &SkinColours::popupBack },
        { "Popup Text Colour", "PopupTextColour", &SkinColours::popupText },
        { "White keys Colour", "KeysColour", &SkinColours::keys },
        { "White keys Gap Colour", "KeysOutlineColour", &SkinColours::keysOutline },
        { "Envelope point Colour", "EnvPointColour", &SkinColours::envPoint },
        { "Enable button On Colour", "EnableOn", &SkinColours::enableOn },
        { "Enable button Off Colour", "EnableOff", &SkinColours::enableOff },
    } };
    return list;
}

SkinColours SkinColours::fromXml (const juce::XmlElement* element)
{
    SkinColours colours;
    if (element == nullptr)
        return colours;
    // With an element present, every member is overwritten: an attribute that is absent becomes
    // opaque black, not the member's default.
    for (const auto& t : targets())
        colours.*(t.colour) = SettingsFiles::readColour (*element, t.attribute);
    return colours;
}

// For each name in the fixed order, looks up the table entry with the same attribute and writes
// its member. A name that is missing from this list, or spelled differently from the table, is
// silently not written. Forcing the alpha to 255 keeps the text at eight digits, such as
// "ffadff2f".
void SkinColours::writeTo (juce::XmlElement& element) const
{
    // The order a new file gets its attributes in.
    for (auto* attribute : { "Colour", "LogoColour", "PopupBackColour", "PopupTextColour", "KeysColour",
                             "KeysOutlineColour", "EnvPointColour", "EnableOn", "EnableOff", "ModColour" })
        for (const auto& t : targets())
            if (juce::String (t.attribute) == attribute)
                element.setAttribute (attribute, SettingsFiles::colourText ((this->*(t.colour)).withAlpha ((juce::uint8) 255)));
}

// Lays black over a bright colour or white over a dark one, with amount as the overlay's opacity.
// At 1.0 the result is plain black or white; at 0.5 the default popup background 0xff333333, with
// a brightness of 0.2, becomes a grey of about 0x99.
juce::Colour SkinColours::contrasting (juce::Colour c, float amount)
{
    return c.overlaidWith ((c.getPerceivedBrightness() >= 0.5f ? juce::Colours::black : juce::Colours::white)
                               .withAlpha (amount));
}

void SkinColours::applyTarget (juce::LookAndFeel& lf, int index) const
{
    switch (index)
    {
        case mainTarget:
            for (int id : { mainColourId, (int) juce::ScrollBar::thumbColourId, (int) juce::TextEditor::textColourId,
                            (int) juce::TextEditor::highlightedTextColourId, (int) juce::TextEditor::focusedOutlineColourId,
                            (int) juce::Slider::rotarySliderFillColourId, (int) juce::Slider::thumbColourId,
                            (int) juce::MidiKeyboardComponent::keyDownOverlayColourId, (int) juce::TextButton::buttonOnColourId,
                            (int) juce::ComboBox::textColourId, (int) juce::Slider::rotarySliderOutlineColourId })
                lf.setColour (id, main);
            // The softer uses of the main colour differ only in alpha: 102 of 255 is 40 %, and 204
            // below is 80 %.
            lf.setColour (juce::ScrollBar::backgroundColourId, main.withAlpha ((juce::uint8) 102));
            lf.setColour (juce::ToggleButton::textColourId, contrasting (main, 1.0f));
            lf.setColour (juce::Label::textColourId, main.withAlpha ((juce::uint8) 204));
            break;
        case modTarget:
            lf.setColour (modulationColourId, modulation);
            break;
        case popupBackTarget:
            for (int id : { (int) juce::BubbleComponent::backgroundColourId, (int) juce::PopupMenu::backgroundColourId,
                            (int) juce::TooltipWindow::backgroundColourId, (int) juce::AlertWindow::backgroundColourId })
                lf.setColour (id, popupBack);
            for (int id : { (int) juce::TooltipWindow::outlineColourId, (int) juce::BubbleComponent::outlineColourId,
                            (int) juce::AlertWindow::outlineColourId })
                lf.setColour (id, contrasting (popupBack, 0.5f));
            break;
        case popupTextTarget:
            for (int id : { (int) juce::PopupMenu::textColourId, (int) juce::PopupMenu::headerTextColourId,
                            (int) juce::TooltipWindow::textColourId, (int) juce::AlertWindow::textColourId })
                lf.setColour (id, popupText);
            // Derived from the text colour, not from a stored one: the default white popup text
            // gives black highlighted text.
            lf.setColour (juce::PopupMenu::highlightedTextColourId, contrasting (popupText, 1.0f));
            break;
        case keysTarget:         lf.setColour (juce::MidiKeyboardComponent::whiteNoteColourId, keys); break;
        case keysOutlineTarget:  lf.setColour (juce::MidiKeyboardComponent::keySeparatorLineColourId, keysOutline); break;
        case envPointTarget:     lf.setColour (envelopePointColourId, envPoint); break;
        case enableOnTarget:     lf.setColour (enableOnColourId, enableOn); break;
        case enableOffTarget:    lf.setColour (enableOffColourId, enableOff); break;
        default: break; // the logo colour tints images, not the look-and-feel
    }
}

void SkinColours::applyTo (juce::LookAndFeel& lf) const
{
    for (int i = 0; i < (int) targets().size(); ++i)
        applyTarget (lf, i);
}

// Writes straight into the image's pixel data, which juce::Image objects share when copied, so
// other copies of the same image change too. An image without an alpha channel reads as opaque
// everywhere and ends up as one flat colour.
void tintImage (juce::Image& image, juce::Colour colour)
{
    if (! image.isValid())
        return;
    juce::Image::BitmapData data (image, juce::Image::BitmapData::readWrite);
    for (int x = 0; x < data.width; ++x)
        for (int y = 0; y < data.height; ++y)
            data.setPixelColour (x, y, colour.withAlpha (data.getPixelColour (x, y).getAlpha()));
}
