/*
 * Connects the three controls of one matrix row to the modulation matrix state. The page adds them
 * to itself, then passes each click and slider move to the handle functions, which act only on the
 * row's own controls and report whether they did. A destination click opens a menu whose later
 * answer goes through routeRow() into the matrix, and the resulting name returns to the button.
 * The row number and source must be set before clicks are served, as they decide what is written.
 */
#include "gui/synth/ModulationRow.h"
#include "gui/synth/DestinationMenu.h"

const char* const ModulationRow::destinationTooltip =
    "Destination to route this modulator source to. Click to select from the menu or drag and drop from here to any "
    "knob. Only a few knobs cannot be used as a destination for example the Osc A and B Voices knob. Knobs that can "
    "be dragged and dropped to will glow when hovering over them while dragging.";
const char* const ModulationRow::amountTooltip =
    "Set the amount of this modulator to send to the destination. Negative values will invert the modulator.";

ModulationRow::ModulationRow()
{
    destination.setTooltip (destinationTooltip);
    amount.setSliderStyle (juce::Slider::RotaryVerticalDrag);
    amount.setTextBoxStyle (juce::Slider::NoTextBox, false, 80, 20);
    amount.setRange (0.0, 10.0);
    amount.getProperties().set ("uni", true);
    amount.setTooltip (amountTooltip);
}

void ModulationRow::addTo (juce::Component& page, juce::Button::Listener* buttons, juce::Slider::Listener* sliders)
{
    // The casts give the three different control types one common pointer type for the list.
    for (juce::Component* c : { (juce::Component*) &destination, (juce::Component*) &amount, (juce::Component*) &onOff })
        page.addAndMakeVisible (c);
    destination.addListener (buttons);
    onOff.addListener (buttons);
    amount.addListener (sliders);
}

void ModulationRow::refresh (const calvet::ModulationMatrixState& state)
{
    // An unknown row leaves the controls as they were.
    if (auto* r = state.getRow (row))
    {
        destination.setButtonText (r->destinationName);
        amount.setValue (r->getAmount(), juce::dontSendNotification);
        onOff.setToggleState (r->isEnabled(), juce::dontSendNotification);
    }
}

void ModulationRow::amountMoved (calvet::ModulationMatrixState& state)
{
    if (auto* r = state.getRow (row))
        r->setAmount ((float) amount.getValue());
}

void ModulationRow::chooseDestination (calvet::ModulationMatrixState& state)
{
    auto* r = state.getRow (row);
    if (r == nullptr)
    {
        destination.repaint();
        return;
    }
    // The menu answers later; the page (and this button) may be gone by then.
    juce::Component::SafePointer<juce::TextButton> button (&destination);
    // The callback copies the row and source numbers, so renumbering this object while the menu is
    // open does not redirect the choice. The state is kept as a plain pointer and has to outlive
    // the menu.
    showDestinationMenu (destination, r->destinationIndex,
                         [button, matrix = &state, matrixRow = row, sourceIndex = source] (int chosen)
                         {
                             if (button == nullptr)
                                 return;
                             // -1 means that nothing was chosen, and the route stays as it is. 0
                             // is a real destination index and is routed.
                             if (chosen != -1)
                                 button->setButtonText (routeRow (*matrix, matrixRow, sourceIndex, chosen));
                             button->repaint();
                         });
}

void ModulationRow::enabledClicked (calvet::ModulationMatrixState& state)
{
    state.setRowEnabled (row, onOff.getToggleState());
}

bool ModulationRow::handleClick (juce::Button* button, calvet::ModulationMatrixState& state)
{
    if (button == &destination)
        chooseDestination (state);
    else if (button == &onOff)
        enabledClicked (state);
    else
        return false;
    // True means the button belongs to this row, even if the state has no such row, so the page
    // can stop searching.
    return true;
}

bool ModulationRow::handleSlider (juce::Slider* slider, calvet::ModulationMatrixState& state)
{
    if (slider != &amount)
        return false;
    amountMoved (state);
    return true;
}

juce::String routeRow (calvet::ModulationMatrixState& state, int row, int sourceIndex, int destinationIndex)
{
    const auto& sources = state.getSourceNames();
    const auto& destinations = state.getDestinationNames();
    // Both indices are corrected before use, so the stored index, the stored name and the returned
    // text agree. With 5 destinations, an index of 7 or -1 becomes 0.
    if (! juce::isPositiveAndBelow (sourceIndex, sources.size()))
        sourceIndex = 0;
    if (! juce::isPositiveAndBelow (destinationIndex, destinations.size()))
        destinationIndex = 0;
    state.setRow (row, sourceIndex, destinationIndex, sources[sourceIndex], destinations[destinationIndex]);
    return destinations[destinationIndex];
}
