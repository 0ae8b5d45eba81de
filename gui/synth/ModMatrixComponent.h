#pragma once

#include "gui/synth/ModulationRow.h"
#include <array>

namespace calvet { class PluginState; }

/** The "Matrix" page: the twelve free rows 36..47 of the modulation matrix, each with a
    source button, an amount knob (bound to "r37Am" .. "r48Am"), a destination button and an
    on/off button, in three groups of four. Any source can be routed to any destination. */
class ModMatrixComponent : public juce::Component,
                           public calvet::ModulationMatrixState::Listener,
                           public juce::Slider::Listener,
                           public juce::Button::Listener
{
public:
    static constexpr int firstRow = 36, numRows = 12;
    /** The group headings' design font height; a heading is drawn smaller where its box
        does not take it. */
    static constexpr float headingHeight = 30.0f;

    ModMatrixComponent();
    ~ModMatrixComponent() override;

    void attach (calvet::PluginState*);
    void refresh();

    /** The source-list index of the row's source button text; 0 ("---") for a text the
        list does not hold or a row outside the page, so the state never gets an index
        outside its list. */
    int currentSourceIndex (int matrixRow) const;

    std::array<ModulationRow, numRows> rows;
    std::array<juce::TextButton, numRows> sourceButtons;

    void resized() override;
    void sliderValueChanged (juce::Slider*) override;
    void buttonClicked (juce::Button*) override;

    void matrixRowChanged (calvet::ModulationMatrixState::Row*, bool) override {}
    void modulationSourceUsageChanged (int, bool, bool) override {}
    void matrixReloaded (bool) override { refresh(); }

    /** "Sources", "Amount", "Destinations" of each group, left to right. */
    std::array<juce::Label, 9> groupLabels;

private:
    calvet::ModulationMatrixState* matrix = nullptr;
    calvet::PluginState* pluginState = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ModMatrixComponent)
};
