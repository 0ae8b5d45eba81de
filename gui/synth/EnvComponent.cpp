/*
 * Creates and places the controls of two envelopes side by side. The arrays are ordered in two
 * ways: sliders and their labels alternate between the envelopes stage by stage, while the rows
 * hold four of envelope 1 and then four of envelope 2. The constructor adds the children and sets
 * the size last, which leads to resized() placing them at fixed coordinates.
 */
#include "gui/synth/EnvComponent.h"
#include "gui/synth/PageLabels.h"

EnvComponent::EnvComponent() : ModulationRowsPage (0, 0)
{
    // Each text appears twice because index 2 * stage + envelope alternates between the envelopes.
    const char* const labelTexts[] = { "Att", "Att", "Dec", "Dec", "Sus", "Sus", "Rel", "Rel" };
    for (size_t i = 0; i < envelopeSliders.size(); ++i)
    {
        auto& slider = envelopeSliders[i];
        slider.setSliderStyle (juce::Slider::LinearBarVertical);
        slider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
        slider.setRange (0.0, 10.0);
        slider.addListener (this);
        addAndMakeVisible (slider);
        setUpPageLabel (sliderLabels[i], labelTexts[i], 25.0f);
        addAndMakeVisible (sliderLabels[i]);
    }
    for (size_t e = 0; e < 2; ++e)
    {
        setUpPageLabel (titles[e], e == 0 ? "Envelope 1" : "Envelope 2", 25.0f);
        setUpPageLabel (destinationLabels[e], "Destinations", 25.0f);
        addAndMakeVisible (titles[e]);
        addAndMakeVisible (destinationLabels[e]);
    }
    addRows (rows.data(), (int) rows.size());
    // A changed size calls resized(), whose coordinates are laid out for exactly this size.
    setSize (1456, 312);
}

EnvComponent::~EnvComponent() = default;

void EnvComponent::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colours::transparentBlack);
}

void EnvComponent::resized()
{
    // Attack, decay, sustain, release of envelope 1, then of envelope 2.
    const int sliderX[2][4] = { { 56, 104, 160, 216 }, { 736, 792, 848, 904 } };
    const juce::Rectangle<int> labelBounds[2][4] = {
        { { 56, 240, 40, 24 }, { 96, 240, 56, 24 }, { 152, 240, 48, 24 }, { 208, 240, 48, 24 } },
        { { 728, 240, 48, 24 }, { 784, 240, 48, 24 }, { 840, 240, 48, 24 }, { 896, 240, 48, 24 } } };
    for (int e = 0; e < 2; ++e)
        for (int stage = 0; stage < 4; ++stage)
        {
            // Sustain (stage 2) of envelope 2 (e = 1) is element 5, for example.
            envelopeSliders[(size_t) (stage * 2 + e)].setBounds (sliderX[e][stage], 56, 32, 176);
            sliderLabels[(size_t) (stage * 2 + e)].setBounds (labelBounds[e][stage]);
        }
    titles[0].setBounds (48, 24, 184, 20);
    titles[1].setBounds (752, 24, 152, 20);
    destinationLabels[0].setBounds (336, 24, 184, 20);
    destinationLabels[1].setBounds (1032, 24, 208, 20);

    const int buttonX[2] = { 280, 992 }, knobX[2] = { 592, 1304 }, onOffX[2] = { 656, 1368 };
    for (int k = 0; k < 8; ++k)
    {
        // Row 6 gives e = 1 and i = 2: the third row of envelope 2, with its button at x 992, y
        // 168.
        const int e = k / 4, i = k % 4;
        auto& row = rows[(size_t) k];
        row.destination.setBounds (buttonX[e], 56 + 56 * i, 300, 40);
        // The knob starts 8 pixels higher than the 40-pixel controls because it is 55 high; their
        // centres then lie within a pixel.
        row.amount.setBounds (knobX[e], 48 + 56 * i, 55, 55);
        row.onOff.setBounds (onOffX[e], 56 + 56 * i, 40, 40);
    }
}
