/*
 * Draws a credits overlay and lays it out again from its current size each time. The constructor
 * loads the logo and sets a size, which makes resized place the close button; paint then works
 * from back to front: veil, panel, logo, text. A click on the button takes the page off its
 * parent.
 */
#include "content/library/AboutPage.h"
#include "content/library/EmbeddedImages.h"

namespace
{
const char* const creditLines[] = {
    "Vardex Synth",
    "A polyphonic, MPE-capable wavetable synthesiser",
    "",
    "Sound design, engine and interface: the Halvern Audio team",
    "Built on JUCE, FLAC, Ogg Vorbis, zlib, libpng, libjpeg and giflib",
    "",
    "Thank you for making music with Vardex.",
};

// Only the size of area counts, not its position, so area has to start at 0, 0 as getLocalBounds
// does. At 2000 by 1200 the panel in paint becomes x 362, y 106, width 1276, height 1060.
juce::Rectangle<int> part (juce::Rectangle<int> area, float x, float y, float w, float h)
{
    const auto W = (float) area.getWidth(), H = (float) area.getHeight();
    return juce::Rectangle<float> (W * x, H * y, W * w, H * h).toNearestInt();
}
}

AboutPage::AboutPage() : closeButton (TRANS ("X"))
{
    // The page's own colours on the light panel, whatever the skin's main colour is.
    // The button draws in the accent colour: on the light panel it takes the panel's dark outline colour.
    closeButton.setColour (0xd56d, juce::Colour (0xff151515));
    addAndMakeVisible (closeButton);
    closeButton.addListener (this);

    // ImageCache finds an image by the address of its data, so the bytes are static and later
    // pages use the same address.
    static const auto png = EmbeddedImages::aboutLogoPng();
    logo = juce::ImageCache::getFromMemory (png.getData(), (int) png.getSize());
    setSize (2000, 1200);
}

AboutPage::~AboutPage() = default;

void AboutPage::paint (juce::Graphics& g)
{
    const auto area = getLocalBounds();
    g.fillAll (juce::Colour (0xd8000000));

    const auto panel = part (area, 0.181f, 0.0883f, 0.638f, 0.8833f).toFloat();
    g.setColour (juce::Colour (0xffcacaca));
    g.fillRoundedRectangle (panel, 10.0f);
    g.setColour (juce::Colour (0xff151515));
    g.drawRoundedRectangle (panel, 10.0f, 2.0f);

    if (logo.isValid())
    {
        const auto target = part (area, 0.42f, 0.12f, 0.136f, 0.035f).toFloat();
        g.drawImage (logo, target, juce::RectanglePlacement::centred);
    }

    g.setColour (juce::Colours::black);
    g.setFont (juce::Font (24.0f).withTypefaceStyle ("Regular"));
    g.drawText (TRANS ("Version 1.6.0"), part (area, 0.308f, 0.18f, 0.36f, 0.0333f), juce::Justification::centred, true);

    const int lineHeight = juce::roundToInt (area.getHeight() * 0.04f);
    const int blockHeight = lineHeight * (int) std::size (creditLines);
    auto lines = part (area, 0.2f, 0.24f, 0.6f, 0.66f).withSizeKeepingCentre (juce::roundToInt (area.getWidth() * 0.6f), blockHeight);
    g.setFont (juce::Font ((float) lineHeight * 0.6f));
    for (auto* line : creditLines)
        g.drawText (line, lines.removeFromTop (lineHeight), juce::Justification::centred, true);
}

void AboutPage::resized()
{
    closeButton.setBounds (part (getLocalBounds(), 0.76f, 0.1133f, 0.04f, 0.0642f));
}

void AboutPage::buttonClicked (juce::Button* button)
{
    // Removing the page does not delete it: its owner still has to free it. Without a parent
    // nothing happens.
    if (button == &closeButton)
        if (auto* parent = getParentComponent())
            parent->removeChildComponent (this);
}
