#pragma once

#include "gui/synth/ModulationRow.h"

namespace calvet { class PluginState; }

/** What the ADSR and modulation-envelope pages share: a run of modulation rows, matrix rows
    firstRow, firstRow + 1, ... in order, four to a modulator (the first four route source
    sourceOffset + 1, the next four sourceOffset + 2), and the page's listener calls for
    them. The bottom tab set sets firstRow and sourceOffset, attaches the page and refreshes
    it after matrix changes. */
class ModulationRowsPage : public juce::Component,
                           public juce::Slider::Listener,
                           public juce::Button::Listener
{
public:
    ~ModulationRowsPage() override;

    /** Keeps the state's matrix, shows its rows and publishes their row numbers for drag
        and drop. */
    void attach (calvet::PluginState*);
    /** Row numbers and sources again, then every row from the matrix (writing nothing back). */
    void refresh();

    int firstRow = 0;
    int sourceOffset = 0;

    /** A row's amount knob moved, or the page's own slider (pageSliderMoved). */
    void sliderValueChanged (juce::Slider*) override;
    /** A row's destination or on/off button was clicked. */
    void buttonClicked (juce::Button*) override;

protected:
    ModulationRowsPage (int firstRow, int sourceOffset);

    /** Called once by the page's constructor with its rows: they become children of the
        page, with the page as their listener, and get their row numbers. */
    void addRows (ModulationRow* first, int count);

    /** A slider of the page itself moved (not a row's amount): true when handled. */
    virtual bool pageSliderMoved (juce::Slider*) { return false; }

private:
    void placeRows();

    ModulationRow* pageRows = nullptr;
    int numRows = 0;
    calvet::ModulationMatrixState* matrix = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ModulationRowsPage)
};
