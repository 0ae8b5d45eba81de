/*
 * Draws a dimmed success screen and handles its two buttons. The layout is held as fractions of
 * the component's size, so resized() recomputes the button and title bounds and the tick's
 * outline, and paint() only fills the stored path. Both buttons end by hiding the component, which
 * leaves the object and its archive path intact.
 */
#include "content/library/ZipSuccessComponent.h"
#include "content/library/DesktopOpener.h"
#include "content/library/ImageDropButton.h"

ZipSuccessComponent::ZipSuccessComponent (const juce::File& archiveFile)
    : archive (archiveFile),
      title ({}, TRANS ("Zip Successful!")),
      showButton (TRANS ("Show in Folder...")),
      closeButton (TRANS ("Close screen..."))
{
    title.setFont (juce::Font (40.0f).withTypefaceStyle ("Regular"));
    title.setJustificationType (juce::Justification::centred);
    title.setEditable (false);
    title.setColour (juce::Label::textColourId, juce::Colours::white);
    addAndMakeVisible (title);
    addAndMakeVisible (showButton);
    addAndMakeVisible (closeButton);
    showButton.addListener (this);
    closeButton.addListener (this);
    // Comes last because setSize calls resized() at once, which places the children and builds the
    // tick.
    setSize (2000, 1200);
}

ZipSuccessComponent::~ZipSuccessComponent() = default;

void ZipSuccessComponent::paint (juce::Graphics& g)
{
    const auto w = (float) getWidth(), h = (float) getHeight();
    // An alpha of 0xd6 is about 84 % black, so what lies behind still shows faintly.
    g.fillAll (juce::Colour (0xd6000000));
    g.setColour (findColour (ImageDropButton::accentColourId));
    g.drawEllipse (juce::Rectangle<float> (w * 0.4295f, h * 0.1892f, w * 0.137f, h * 0.215f).toNearestInt().toFloat(), 5.0f);
    g.setColour (juce::Colours::white);
    g.fillPath (tick);
}

void ZipSuccessComponent::resized()
{
    const auto w = (float) getWidth(), h = (float) getHeight();
    // Rounds to whole pixels: at 2000 x 1200 the show button lands at 656, 640 with a size of 272
    // x 56.
    auto at = [w, h] (float x, float y, float width, float height)
    { return juce::Rectangle<float> (w * x, h * y, w * width, h * height).toNearestInt(); };

    title.setBounds (at (0.376f, 0.4133f, 0.252f, 0.0867f));
    showButton.setBounds (at (0.328f, 0.5333f, 0.136f, 0.0467f));
    closeButton.setBounds (at (0.516f, 0.5333f, 0.136f, 0.0467f));

    // resized() can run many times; without clearing, each run would add another tick to the path.
    tick.clear();
    const float points[][2] = { { 0.456f, 0.3133f }, { 0.468f, 0.2933f }, { 0.484f, 0.32f },
                                { 0.532f, 0.2333f }, { 0.544f, 0.2533f }, { 0.484f, 0.36f } };
    for (size_t i = 0; i < std::size (points); ++i)
    {
        const juce::Point<float> p ((float) juce::roundToInt (w * points[i][0]), (float) juce::roundToInt (h * points[i][1]));
        if (i == 0)
            tick.startNewSubPath (p);
        else
            tick.lineTo (p);
    }
    // Joins the sixth point back to the first, completing the outline that paint() fills.
    tick.closeSubPath();
}

void ZipSuccessComponent::buttonClicked (juce::Button* button)
{
    if (button == &showButton)
    {
        DesktopOpener::revealFile (archive);
        setVisible (false);
    }
    else if (button == &closeButton)
    {
        setVisible (false);
    }
}
