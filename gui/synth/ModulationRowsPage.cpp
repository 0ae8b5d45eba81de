/*
 * Numbers a run of rows, fills them from the matrix and offers each listener call to them in turn
 * until one accepts it. Rows must be added before attach() for it to show them, and without a
 * matrix no row is read or written.
 */
#include "gui/synth/ModulationRowsPage.h"
#include "core/PluginState.h"

ModulationRowsPage::ModulationRowsPage (int first, int offset) : firstRow (first), sourceOffset (offset) {}

ModulationRowsPage::~ModulationRowsPage() = default;

void ModulationRowsPage::addRows (ModulationRow* first, int count)
{
    // Only the pointer is kept, so the rows must be contiguous and live as long as the page uses
    // them.
    pageRows = first;
    numRows = count;
    for (int k = 0; k < numRows; ++k)
        pageRows[k].addTo (*this, this, this);
    placeRows();
}

void ModulationRowsPage::placeRows()
{
    for (int k = 0; k < numRows; ++k)
    {
        pageRows[k].setRow (firstRow + k);
        // With firstRow 8 and sourceOffset 2, k = 5 gets row 13 and source 4.
        pageRows[k].setSource (sourceOffset + 1 + k / 4);
    }
}

void ModulationRowsPage::attach (calvet::PluginState* state)
{
    matrix = state != nullptr ? state->getModulationMatrixState() : nullptr;
    refresh();
    for (int k = 0; k < numRows; ++k)
        pageRows[k].publishRow();
}

void ModulationRowsPage::refresh()
{
    placeRows();
    if (matrix != nullptr)
        for (int k = 0; k < numRows; ++k)
            pageRows[k].refresh (*matrix);
}

void ModulationRowsPage::sliderValueChanged (juce::Slider* slider)
{
    if (pageSliderMoved (slider) || matrix == nullptr)
        return;
    for (int k = 0; k < numRows; ++k)
        if (pageRows[k].handleSlider (slider, *matrix))
            return;
}

void ModulationRowsPage::buttonClicked (juce::Button* button)
{
    if (matrix != nullptr)
    {
        // firstRow and sourceOffset are public and may have changed since the last refresh, so
        // rows are renumbered before a click writes anything.
        placeRows();
        for (int k = 0; k < numRows; ++k)
            if (pageRows[k].handleClick (button, *matrix))
                return;
    }
    button->repaint();
}
