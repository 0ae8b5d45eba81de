/*
 * Joins a tab button and an on/off button into one tab of the effect rack and passes clicks on
 * either to the tab's listeners, with the effect's index and the tab's text. The tab button's
 * toggle state also drives the on/off button's highlight.
 */
#include "gui/effects/EffectTab.h"

EffectTab::EffectTab (int index) : effectIndex (index)
{
    addAndMakeVisible (tabButton);
    addAndMakeVisible (onOffButton);
    // The tab button covers the whole tab, so the on/off button must stay in front of it to
    // receive its own clicks.
    onOffButton.setAlwaysOnTop (true);
    tabButton.addListener (this);
    onOffButton.addListener (this);
    // The click is reported at the press, so listeners hear of it before a drag of the tab begins.
    tabButton.setTriggeredOnMouseDown (true);
    tabButton.setTooltip ("Drag and drop to reorder the effects.");
}

EffectTab::~EffectTab()
{
    tabButton.removeListener (this);
    onOffButton.removeListener (this);
}

void EffectTab::addListener (Listener* l)
{
    if (l != nullptr)
        listeners.addIfNotAlreadyThere (l);
}

void EffectTab::removeListener (Listener* l)
{
    listeners.removeFirstMatchingValue (l);
}

void EffectTab::resized()
{
    onOffButton.setBoundsRelative (0.01f, 0.01f, 0.18f, 0.98f);
    tabButton.setBounds (getLocalBounds());
}

void EffectTab::buttonClicked (juce::Button* button)
{
    const bool onOff = button == &onOffButton;
    if (! onOff && button != &tabButton)
        return;

    // Runs backwards and checks the size again, so a listener may remove itself during its call
    // without the loop reading past the end.
    for (int i = listeners.size(); --i >= 0;)
        if (i < listeners.size())
            listeners.getUnchecked (i)->effectTabClicked (onOff, button, effectIndex, tabButton.getButtonText());
}

void EffectTab::buttonStateChanged (juce::Button* button)
{
    if (button != &tabButton)
        return;
    onOffButton.highlighted = tabButton.getToggleState();
    onOffButton.repaint();
}
