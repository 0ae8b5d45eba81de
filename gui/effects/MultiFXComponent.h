#pragma once

#include "gui/effects/EffectComponent.h"
#include "gui/effects/EffectTab.h"
#include "effects/EffectRackOrder.h"
#include "gui/frame/QuixComboBox.h"

namespace calvet { class PluginState; }

/** The page of one effect rack ("efRa" or "efRa2"): an input selector above the list
    of the rack's nine effects in processing order, and the panel of the selected
    effect on the right. Dragging a tab up or down moves the effect in the rack's
    order, which the audio thread picks up from its next block and the state saves. */
class MultiFXComponent : public juce::Component,
                         public EffectTab::Listener,
                         public calvet::EffectRackOrder::Listener
{
public:
    static constexpr int numEffects = 9;
    static constexpr float rowProportion = 0.095f;

    MultiFXComponent();
    ~MultiFXComponent() override;

    /** Binds the page to the rack: its order, tabs, panels, enable switches and input. */
    void attach (calvet::PluginState* state, const juce::String& rackId);
    /** Shows only that effect's panel and marks its tab. */
    void showEffect (int effectIndex);
    /** Re-points every panel's rings at the rack's destinations (after a preset load). */
    void setModulationDisplays();
    void setAnimationsDisabled (bool disabled);

    /** A new panel for an effect name; names it does not know give an empty panel. */
    virtual EffectComponent* createEffectComponent (const juce::String& effectName);

    static const juce::StringArray& getEffectNames();
    static const juce::StringArray& getEnableSuffixes();

    const juce::String& getRackId() const noexcept { return rackId; }
    EffectTab* getTab (int effectIndex) const noexcept { return tabs[effectIndex]; }
    EffectComponent* getPanel (int effectIndex) const noexcept { return panels[effectIndex]; }
    int getShownEffect() const noexcept { return shownEffect; }
    calvet::QuixComboBox& getInputBox() noexcept { return inputBox; }

    void effectTabClicked (bool onOffButtonClicked, juce::Button*, int effectIndex, juce::String effectName) override;
    void effectRackOrderChanged() override;

    void resized() override;
    void paint (juce::Graphics&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;

private:
    void layoutTabs();
    int tabHeight() const noexcept;
    EffectTab* tabAtPosition (int position) const;

    calvet::PluginState* pluginState = nullptr;
    ControlBindings bindings;
    calvet::EffectRackOrder* order = nullptr;
    juce::String rackId;
    juce::OwnedArray<EffectTab> tabs;
    juce::OwnedArray<EffectComponent> panels;
    calvet::QuixComboBox inputBox { juce::String() };
    juce::Label inputLabel;
    int shownEffect = -1;
    int lastMouseY = 0;
    int draggedRow = -1;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MultiFXComponent)
};
