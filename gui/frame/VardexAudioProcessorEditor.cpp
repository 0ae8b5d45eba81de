#include "gui/frame/VardexAudioProcessorEditor.h"
#include "gui/frame/CalvetDefaultLookAndFeel.h"
#include "gui/frame/MainUI.h"
#include "core/VardexAudioProcessor.h"

VardexAudioProcessorEditor::VardexAudioProcessorEditor (VardexAudioProcessor& p)
    : calvet::QuixAudioProcessorEditor (p),
      tooltipWindow (this),
      vardexProcessor (&p),
      state (&p.getPluginState())
{
    // Each step relies on the ones before it: the main screen finds the look-and-feel
    // and the tooltip window in place, and the size comes last, when there is content
    // to scale.
    setOpaque (true);
    openGL.attachTo (*this);

    auto* sharedLookAndFeel = state->getLookAndFeel();
    tooltipWindow.setLookAndFeel (sharedLookAndFeel);
    tooltipWindow.setOpaque (false);
    tooltipWindow.setAlwaysOnTop (true);
    setLookAndFeel (sharedLookAndFeel);

    setContent (std::make_unique<MainUI> (state));
    addResizeCorner();

    tooltipWindow.setTooltipsDisabled (readTooltipsDisabledSetting (*state));
    restoreEditorSize();
    ++vardexProcessor->openEditors;
}

VardexAudioProcessorEditor::~VardexAudioProcessorEditor()
{
    --vardexProcessor->openEditors;
    openGL.detachContext();
    tooltipWindow.setLookAndFeel (nullptr);
    setLookAndFeel (nullptr);
}

bool VardexAudioProcessorEditor::readTooltipsDisabledSetting (calvet::PluginState& pluginState)
{
    if (auto settings = pluginState.loadSettings())
        return settings->getBoolAttribute ("DisableTooltips", false);
    return false;
}

void VardexAudioProcessorEditor::paint (juce::Graphics& g)
{
    openGL.checkOnFirstPaint();
    g.fillAll (juce::Colours::black);
}
