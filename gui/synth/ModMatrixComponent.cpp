/*
 * Shows twelve rows of the modulation matrix and turns clicks and knob moves on them into changes
 * of the matrix. attach supplies the matrix and binds the amount knobs; until then the handlers
 * return without doing anything. Refreshing runs from the matrix to the widgets, while the slider
 * and button handlers find the row that owns the widget and pass the action on. Page positions k
 * and matrix rows differ by firstRow throughout.
 */
#include "gui/synth/ModMatrixComponent.h"
#include "gui/synth/DestinationMenu.h"
#include "gui/synth/PageLabels.h"
#include "core/PluginState.h"

ModMatrixComponent::ModMatrixComponent()
{
    for (int k = 0; k < numRows; ++k)
    {
        auto& row = rows[(size_t) k];
        row.setRow (firstRow + k);
        row.addTo (*this, this, this);
        addAndMakeVisible (sourceButtons[(size_t) k]);
        sourceButtons[(size_t) k].addListener (this);
    }
    // The three texts repeat for each group: label 4 takes 4 % 3 = 1, "Amount".
    const char* const texts[] = { "Sources", "Amount", "Destinations" };
    for (size_t i = 0; i < groupLabels.size(); ++i)
    {
        setUpPageLabel (groupLabels[i], texts[i % 3], headingHeight, juce::Justification::centredLeft);
        addAndMakeVisible (groupLabels[i]);
    }
    setSize (1456, 312);
}

ModMatrixComponent::~ModMatrixComponent()
{
    if (matrix != nullptr)
        matrix->removeListener (this);
}

void ModMatrixComponent::attach (calvet::PluginState* state)
{
    pluginState = state;
    matrix = state != nullptr ? state->getModulationMatrixState() : nullptr;
    // Parameter names count rows from 1, so k = 0 (row 36) binds "r37Am".
    if (state != nullptr)
        for (int k = 0; k < numRows; ++k)
            state->attachSlider ("r" + juce::String (firstRow + k + 1) + "Am", &rows[(size_t) k].amount);
    // The rows take over the matrix's values before each is asked to publish itself.
    refresh();
    for (auto& row : rows)
        row.publishRow();
}

void ModMatrixComponent::refresh()
{
    if (matrix == nullptr)
        return;
    for (int k = 0; k < numRows; ++k)
    {
        // A row the matrix does not have leaves the button's text as it was.
        if (auto* r = matrix->getRow (firstRow + k))
            sourceButtons[(size_t) k].setButtonText (r->sourceName);
        rows[(size_t) k].refresh (*matrix);
    }
}

int ModMatrixComponent::currentSourceIndex (int matrixRow) const
{
    // Row 40 gives k = 4; row 35 gives -1, which the range check turns into source 0.
    const int k = matrixRow - firstRow;
    if (matrix == nullptr || ! juce::isPositiveAndBelow (k, numRows))
        return 0;
    // The row's source as the matrix holds it: the button beside it may not show it yet.
    const auto* row = matrix->getRow (matrixRow);
    return row == nullptr ? 0 : juce::jmax (0, matrix->getSourceNames().indexOf (row->sourceName));
}

void ModMatrixComponent::resized()
{
    const int groupX[] = { 40, 504, 968 };
    for (int k = 0; k < numRows; ++k)
    {
        // Four rows to a group: k = 5 is the second row of the second group, so x = 504 and its
        // source button sits at y = 120.
        const int x = groupX[k / 4], i = k % 4;
        sourceButtons[(size_t) k].setBounds (x, 64 + 56 * i, 184, 40);
        rows[(size_t) k].amount.setBounds (x + 184, 56 + 56 * i, 55, 55);
        rows[(size_t) k].destination.setBounds (x + 240, 64 + 56 * i, 184, 40);
        rows[(size_t) k].onOff.setBounds (x + 424, 64 + 56 * i, 40, 40);
    }
    const juce::Rectangle<int> labels[] = { { 56, 24, 112, 24 }, { 192, 24, 120, 24 }, { 304, 24, 176, 24 },
                                            { 528, 24, 104, 24 }, { 656, 24, 120, 24 }, { 768, 24, 176, 24 },
                                            { 992, 24, 104, 24 }, { 1120, 24, 120, 24 }, { 1232, 24, 176, 24 } };
    for (size_t i = 0; i < groupLabels.size(); ++i)
        groupLabels[i].setBounds (labels[i]);

    // Each heading's box runs into the next one's ("Amount" into "Destinations"): a
    // heading's text keeps to its own part, a gap short of its neighbour.
    constexpr int gap = 8;
    for (size_t i = 0; i < groupLabels.size(); ++i)
    {
        auto own = labels[i];
        // The third heading of a group has no neighbour to avoid, and skipping it also keeps i + 1
        // inside the array. For "Amount" in the first group the box ends at 312 and the next
        // starts at 304, so its text must end at 296.
        if (i % 3 != 2)
            own.setRight (juce::jmin (own.getRight(), labels[i + 1].getX() - gap));
        fitPageLabel (groupLabels[i], headingHeight, own);
    }
}

void ModMatrixComponent::sliderValueChanged (juce::Slider* slider)
{
    if (matrix != nullptr)
        for (auto& row : rows)
            if (row.handleSlider (slider, *matrix))
                return;
}

void ModMatrixComponent::buttonClicked (juce::Button* button)
{
    if (matrix == nullptr)
        return;
    for (int k = 0; k < numRows; ++k)
    {
        auto& row = rows[(size_t) k];
        const int r = firstRow + k;
        if (button == &sourceButtons[(size_t) k])
        {
            auto* current = matrix->getRow (r);
            // The callback checks this pointer because the button may be gone by the time a name
            // is chosen. The matrix is captured as a plain pointer and has to outlive the menu.
            juce::Component::SafePointer<juce::Button> safe (button);
            showStringMenu (*button, current != nullptr ? current->sourceName : juce::String(), matrix->getSourceNames(),
                            [safe, state = matrix, r] (const juce::String& chosen)
                            {
                                // A name outside the list (or a dismissed menu on such a name) routes "---".
                                const int index = juce::jmax (0, state->getSourceNames().indexOf (chosen));
                                // Index and name are both taken from the list, so they agree even
                                // when the chosen text was not in it.
                                state->setRowSource (r, index, state->getSourceNames()[index]);
                                if (safe != nullptr)
                                {
                                    safe->setButtonText (state->getSourceNames()[index]);
                                    safe->repaint();
                                }
                            });
            return;
        }
        if (button == &row.destination)
        {
            // A row here has no fixed source, so it is given the matrix's current one before the
            // destination menu opens.
            row.setSource (currentSourceIndex (r));
            row.chooseDestination (*matrix);
            return;
        }
        if (button == &row.onOff)
        {
            row.enabledClicked (*matrix);
            return;
        }
    }
}
