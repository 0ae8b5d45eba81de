/*
 * Lays out an envelope page at fixed pixel positions: the editor and its zoom slider on the left,
 * four modulation rows on the right. Zoom travels both ways: a slider move reaches the editor
 * through pageSliderMoved, and setZoom puts a given value into both.
 */
#include "gui/synth/ModEnvComponent.h"
#include "gui/synth/PageLabels.h"

ModEnvComponent::ModEnvComponent() : ModulationRowsPage (8, 2)
{
    addRows (rows.data(), (int) rows.size());
    destinationsLabel.setText (TRANS ("Destinations"), juce::dontSendNotification);
    destinationsLabel.setFont (juce::Font (25.0f, juce::Font::plain));
    destinationsLabel.setJustificationType (juce::Justification::centred);
    destinationsLabel.setEditable (false, false, false);
    addAndMakeVisible (destinationsLabel);

    addAndMakeVisible (envelopeEditor);
    zoomSlider.setSliderStyle (juce::Slider::LinearBarVertical);
    zoomSlider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    zoomSlider.setRange (1.0, 4.0, 0.0);
    zoomSlider.setValue (2.0, juce::dontSendNotification);
    zoomSlider.addListener (this);
    addAndMakeVisible (zoomSlider);

    setSize (1456, 312);
}

ModEnvComponent::~ModEnvComponent() = default;

void ModEnvComponent::setZoom (float zoom)
{
    envelopeEditor.setZoom (zoom);
    // Silent, since the editor already has the value and a notice would only send it round again.
    zoomSlider.setValue (zoom, juce::dontSendNotification);
}

void ModEnvComponent::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colours::transparentBlack);
}

void ModEnvComponent::resized()
{
    envelopeEditor.setBounds (20, 24, 1080, 248);
    zoomSlider.setBounds (1100, 24, 16, 192);
    destinationsLabel.setBounds (1148, 24, 176, 20);
    // Listed by hand because the on/off tops leave the rows' 56-pixel step: 52 to 110 is 58, then
    // 56 each.
    const int onOffY[] = { 52, 110, 166, 222 };
    for (int k = 0; k < 4; ++k)
    {
        rows[(size_t) k].destination.setBounds (1132, 56 + 56 * k, 216, 40);
        rows[(size_t) k].amount.setBounds (1354, 48 + 56 * k, 55, 55);
        rows[(size_t) k].onOff.setBounds (1400, onOffY[k], 40, 40);
    }
}

bool ModEnvComponent::pageSliderMoved (juce::Slider* slider)
{
    // False tells the caller that some other slider moved.
    if (slider != &zoomSlider)
        return false;
    envelopeEditor.setZoom ((float) zoomSlider.getValue());
    return true;
}
