#include "gui/frame/VardexAudioProcessorEditor.h"
#include "core/VardexAudioProcessor.h"

VardexAudioProcessorEditor::VardexAudioProcessorEditor (VardexAudioProcessor& p)
    : juce::AudioProcessorEditor (p), processor (p)
{
    constrainer.setFixedAspectRatio ((double) designWidth / designHeight);
    constrainer.setSizeLimits (designWidth / 4, designHeight / 4, designWidth, designHeight);
    setConstrainer (&constrainer);
    setResizable (true, true);

    // The size comes from the host's saved state: kept within the editor's limits, so a
    // damaged or hand-edited state cannot open a window larger than any screen.
    const int w = processor.editorWidth > 0 ? processor.editorWidth : 1000;
    const int h = processor.editorHeight > 0 ? processor.editorHeight : 600;
    setSize (juce::jlimit (constrainer.getMinimumWidth(), constrainer.getMaximumWidth(), w),
             juce::jlimit (constrainer.getMinimumHeight(), constrainer.getMaximumHeight(), h));
}

VardexAudioProcessorEditor::~VardexAudioProcessorEditor() = default;

void VardexAudioProcessorEditor::paint (juce::Graphics& g)
{
    const float scale = (float) getWidth() / (float) designWidth;
    g.fillAll (juce::Colour (0xff1b1d22));
    g.addTransform (juce::AffineTransform::scale (scale));
    g.setColour (juce::Colours::white);
    g.setFont (juce::Font (120.0f, juce::Font::bold));
    g.drawText ("Vardex Synth", juce::Rectangle<int> (0, 0, designWidth, designHeight), juce::Justification::centred);
}

void VardexAudioProcessorEditor::resized()
{
    processor.editorWidth = getWidth();
    processor.editorHeight = getHeight();
}
