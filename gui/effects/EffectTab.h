#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
#include "gui/frame/ImageToggleButton.h"
#include "gui/frame/OnOffButton.h"

/** One row of an effect rack's list: the effect's on/off switch over the left of a
    tab button that selects the effect (and is dragged to reorder the rack). */
class EffectTab : public juce::Component,
                  public juce::Button::Listener
{
public:
    struct Listener
    {
        virtual ~Listener() = default;
        virtual void effectTabClicked (bool onOffButtonClicked, juce::Button* button, int effectIndex, juce::String effectName) = 0;
    };

    explicit EffectTab (int effectIndex);
    ~EffectTab() override;

    void addListener (Listener*);
    void removeListener (Listener*);

    int getEffectIndex() const noexcept { return effectIndex; }
    calvet::ImageToggleButton& getTabButton() noexcept { return tabButton; }
    OnOffButton& getOnOffButton() noexcept { return onOffButton; }

    void resized() override;
    void buttonClicked (juce::Button*) override;
    void buttonStateChanged (juce::Button*) override;

private:
    calvet::ImageToggleButton tabButton;
    OnOffButton onOffButton;
    int effectIndex;
    juce::Array<Listener*> listeners;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EffectTab)
};
