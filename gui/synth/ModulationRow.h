#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
#include "engine/modulation/ModulationMatrixState.h"
#include "gui/frame/OnOffButton.h"

/** One modulation-matrix row as the modulation pages show it: a destination button, a
    bipolar amount knob and an on/off button. The ADSR, modulation-envelope, LFO and matrix
    pages own a set of these; the page routes its listener calls here.

    The row edits the matrix state only through its setters (which take the processor's
    callback lock), except the amount, which the knob stores straight into the row as one
    relaxed atomic float that the audio thread reads. A refresh writes nothing back: the
    knob and the button are set without notification, so neither the row nor the knob's
    bound amount parameter moves. */
class ModulationRow
{
public:
    static const char* const destinationTooltip;
    static const char* const amountTooltip;

    ModulationRow();

    /** Makes the three controls children of the page, with the page as their listener. */
    void addTo (juce::Component& page, juce::Button::Listener*, juce::Slider::Listener*);

    /** The matrix row and the source index this row routes; the source ID goes into the
        destination button's "Source" property for the main screen's drag and drop. */
    void setRow (int matrixRow)                         { row = matrixRow; }
    int getRow() const noexcept                         { return row; }
    void setSource (int sourceIndex)                    { source = sourceIndex; }
    int getSource() const noexcept                      { return source; }
    void setSourceId (const juce::String& id)           { destination.getProperties().set ("Source", id); }
    /** Sets the destination button's "Row" property to the row. */
    void publishRow()                                   { destination.getProperties().set ("Row", row); }

    /** Caption, amount and on/off state from the row, without notification. */
    void refresh (const calvet::ModulationMatrixState&);

    /** The amount knob moved: its value becomes the row's amount. */
    void amountMoved (calvet::ModulationMatrixState&);

    /** The destination button was clicked: shows the destination menu; a chosen destination
        is routed from the row's source (as it was at the click) and written on the button. */
    void chooseDestination (calvet::ModulationMatrixState&);

    /** The on/off button was clicked: its state becomes the row's enabled flag. */
    void enabledClicked (calvet::ModulationMatrixState&);

    /** Serves a click on the destination or on/off button; false when the button is not
        one of this row's. */
    bool handleClick (juce::Button*, calvet::ModulationMatrixState&);
    /** Serves a move of the amount knob; false when the slider is not this row's. */
    bool handleSlider (juce::Slider*, calvet::ModulationMatrixState&);

    juce::TextButton destination;
    juce::Slider amount;
    OnOffButton onOff;

private:
    int row = 0, source = 0;
};

/** Sets a whole row from a chosen destination and the given source, as every page does:
    names from the state's lists, source indices outside the list become 0 ("---").
    Returns the destination name to show. */
juce::String routeRow (calvet::ModulationMatrixState&, int row, int sourceIndex, int destinationIndex);
