#include "gui/frame/MainUI.h"
#include "core/PluginState.h"

MainUI::MainUI (calvet::PluginState* s)
    : state (s)
{
    setOpaque (true);
    setSize (designWidth, designHeight);

    const auto background = state->getDataFolder().getChildFile ("Expansions/Factory/Skins/01 Light/HD/Background/Background.png");
    if (state->getDataFolder().getFullPathName().isNotEmpty() && background.existsAsFile())
        backgroundImage = juce::ImageFileFormat::loadFrom (background);
}

MainUI::~MainUI() = default;

void MainUI::paint (juce::Graphics& g)
{
    if (backgroundImage.isValid())
        g.drawImage (backgroundImage, getLocalBounds().toFloat());
    else
        g.fillAll (juce::Colour (0xffe9eaec));
}
