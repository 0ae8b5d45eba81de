/*
 * Runs a page of eight expression columns, each pairing an input selector and response curve with
 * four modulation destination buttons. attach binds the page to a plugin state, builds the columns
 * and then calls refresh, which copies the stored inputs and destination names onto the controls.
 * User choices travel the other way: comboBoxChanged writes the input to the state and
 * buttonClicked routes matrix rows through a menu. A change of the "spa1" parameter rebuilds the
 * selector lists. Programmatic updates are made without notification, so they do not come back as
 * user choices.
 */
#include "gui/synth/XpressComponent.h"
#include "gui/synth/DestinationMenu.h"
#include "gui/synth/ModulationRow.h"
#include "core/PluginState.h"
#include "core/QuixAudioProcessor.h"
#include "engine/modulation/ExpressionSource.h"

namespace
{
    juce::String number (int e) { return juce::String (e); }
}

XpressComponent::XpressComponent() = default;

XpressComponent::~XpressComponent()
{
    // The state is held as a plain pointer, so it must still exist when the page is destroyed.
    if (pluginState != nullptr)
        pluginState->removeParameterListener ("spa1", this);
}

juce::StringArray XpressComponent::buildSourceList (bool mpeMode)
{
    const auto& names = calvet::ExpressionSource::getInputNames();
    juce::StringArray items;
    // The value mpeSlide serves as a count here: it takes the names that come before that input.
    // The short list is thus the start of the long one, and an item index means the same input in
    // either mode.
    items.addArray (names, 0, mpeMode ? names.size() : calvet::ExpressionSource::mpeSlide);
    return items;
}

int XpressComponent::sourceIndexOf (const juce::String& sourceId)
{
    // The position in this list is the result, so the order must match the matrix's source
    // numbering: "adEn1" gives 1, "l1" gives 6 and "e8" gives 17. An unknown ID yields -1 from
    // indexOf, which becomes 0, the same as the empty ID.
    static const juce::StringArray ids { "", "adEn1", "adEn2", "mEn1", "mEn2", "mEn3", "l1", "l2", "l3", "l4",
                                         "e1", "e2", "e3", "e4", "e5", "e6", "e7", "e8" };
    return juce::jmax (0, ids.indexOf (sourceId));
}

void XpressComponent::fillSelector (juce::ComboBox& selector)
{
    selector.clear (juce::dontSendNotification);
    // Item IDs start at 1 because JUCE reserves 0 for no selection; the item index used elsewhere
    // still starts at 0.
    selector.addItemList (sourceItems, 1);
}

void XpressComponent::attach (calvet::PluginState* state)
{
    pluginState = state;
    matrix = state != nullptr ? state->getModulationMatrixState() : nullptr;
    if (state == nullptr)
        return;

    state->addParameterListener ("spa1", this);
    auto* mpe = state->getParameter ("spa1");
    // Must precede the loop, as fillSelector reads sourceItems. A missing parameter counts as MPE
    // off.
    sourceItems = buildSourceList (mpe != nullptr && mpe->getRealValue() != 0.0f);

    for (int e = 1; e <= numSources; ++e)
    {
        auto& column = columns[(size_t) (e - 1)];
        column.curve = std::make_unique<ExpressionEnvelope> (state->getEnvelopeStages ("ex" + number (e) + "Sh"));
        column.curve->setExpressionNumber (e);
        addAndMakeVisible (*column.curve);
        fillSelector (column.selector);
        column.selector.addListener (this);
        addAndMakeVisible (column.selector);
        column.dest.setButtonText ("Dest");
        column.dest.setClickingTogglesState (true);
        column.dest.getProperties().set ("Row", 100 + 4 * (e - 1));
        column.dest.getProperties().set ("Source", "e" + number (e));
        column.dest.addListener (this);
        addAndMakeVisible (column.dest);
    }
    for (int e = 1; e <= numSources; ++e)
        for (int j = 0; j < 4; ++j)
        {
            auto& button = columns[(size_t) (e - 1)].destinations[(size_t) j];
            // Source 3 (e = 3) with j = 2 gets row 48 + 8 + 2 = 58. buttonClicked and refresh read
            // the row back from this property, so it is the button's only link to the matrix.
            button.getProperties().set ("Row", firstRow + 4 * (e - 1) + j);
            button.getProperties().set ("Source", "e" + number (e));
            button.setTooltip (ModulationRow::destinationTooltip);
            button.addListener (this);
            // Added hidden, because these buttons share the curve's area until "Dest" is switched
            // on.
            addChildComponent (button);
        }
    // Set before refresh, which returns early without it. The size comes last so that resized
    // finds the curves in place.
    built = true;
    refresh();
    setSize (2912, 260);
}

void XpressComponent::refresh()
{
    if (pluginState == nullptr || ! built)
        return;
    for (int e = 1; e <= numSources; ++e)
    {
        auto& column = columns[(size_t) (e - 1)];
        showSource (e);
        // A button whose matrix row is not found keeps its present text.
        for (auto& button : column.destinations)
            if (matrix != nullptr)
                if (auto* row = matrix->getRow ((int) button.getProperties()["Row"]))
                    button.setButtonText (row->destinationName);
    }
}

void XpressComponent::parameterChanged (calvet::QuixAudioParameter* parameter)
{
    if (! built || parameter == nullptr)
        return;
    sourceItems = buildSourceList (parameter->getRealValue() != 0.0f);
    for (int e = 1; e <= numSources; ++e)
    {
        auto& selector = columns[(size_t) (e - 1)].selector;
        // Refilling clears the selection, so showSource has to follow to put the current input
        // back.
        fillSelector (selector);
        // A text that is no longer an item (an MPE dimension with MPE mode off) stays shown
        // with nothing selected; the shape keeps its source type.
        showSource (e);
    }
}

void XpressComponent::showSource (int e)
{
    // The selector shows the input that drives the curve, which is what the voices play
    // (the stored text follows it after every load). Showing it is no choice: nothing is
    // written back (an MPE dimension with MPE mode off stays shown with no item selected).
    auto* shape = pluginState->getEnvelopeStages ("ex" + number (e) + "Sh");
    const auto text = shape != nullptr ? calvet::ExpressionSource::getInputName (shape->source.load())
                                       : pluginState->getStringParameter ("exp" + number (e) + "S");
    // When the text equals an item, JUCE selects that item; otherwise it just displays the text.
    columns[(size_t) (e - 1)].selector.setText (text, juce::dontSendNotification);
}

void XpressComponent::comboBoxChanged (juce::ComboBox* box)
{
    for (int e = 1; e <= numSources; ++e)
    {
        if (box != &columns[(size_t) (e - 1)].selector)
            continue;
        const int index = box->getSelectedItemIndex();
        // Rejects the index -1, which the box reports when the shown text is not an item.
        if (! juce::isPositiveAndBelow (index, sourceItems.size()) || pluginState == nullptr)
            return;
        // The voices read the source type at note start: they see the old or the new one.
        auto* owner = pluginState->getOwner();
        // Stands in when there is no processor, since ScopedLock needs a lock object. It is
        // declared before sl so that it is destroyed after the lock is released.
        juce::CriticalSection noProcessor;
        const juce::ScopedLock sl (owner != nullptr ? owner->getCallbackLock() : noProcessor);
        // The text and the source type change under one lock, so an audio callback holding it
        // cannot run between the two. The item index is stored directly as the input type, which
        // relies on the list order from buildSourceList.
        pluginState->setStringParameter ("exp" + number (e) + "S", sourceItems[index]);
        if (auto* shape = pluginState->getEnvelopeStages ("ex" + number (e) + "Sh"))
            shape->source = index;
        return;
    }
}

void XpressComponent::buttonClicked (juce::Button* button)
{
    for (auto& column : columns)
    {
        if (button == &column.dest)
        {
            // The click has already flipped the toggle, so this is the new state: on hides the
            // curve and shows the four buttons, off does the reverse.
            const bool showDestinations = column.dest.getToggleState();
            if (column.curve != nullptr)
                column.curve->setVisible (! showDestinations);
            for (auto& b : column.destinations)
                b.setVisible (showDestinations);
            return;
        }
        for (auto& b : column.destinations)
        {
            if (button != &b)
                continue;
            const int row = (int) b.getProperties()["Row"];
            auto* current = matrix != nullptr ? matrix->getRow (row) : nullptr;
            if (current == nullptr)
            {
                b.repaint();
                return;
            }
            // The menu may answer after this method has returned, and the button may be gone by
            // then. The callback therefore checks this pointer first and captures the row, source
            // and matrix by value instead of using the page.
            juce::Component::SafePointer<juce::TextButton> safe (&b);
            const int source = sourceIndexOf (b.getProperties()["Source"].toString());
            showDestinationMenu (b, current->destinationIndex, [safe, state = matrix, row, source] (int chosen)
            {
                if (safe == nullptr)
                    return;
                // A result of -1 leaves the route and the button text as they were.
                if (chosen != -1)
                    safe->setButtonText (routeRow (*state, row, source, chosen));
                safe->repaint();
            });
            return;
        }
    }
}

void XpressComponent::resized()
{
    // Positions are fractions of the page size. In the first column the selector ends at 0.095 and
    // "Dest" runs from 0.096 to 0.121, just short of the next column at 0.125. The four rows end
    // at 0.62 + 0.15 = 0.77, within the curve's area, which ends at 0.85 above the selector at
    // 0.86.
    const float columnX[] = { 0.005f, 0.125f, 0.25f, 0.37f, 0.505f, 0.625f, 0.75f, 0.87f };
    const float destX[] = { 0.096f, 0.216f, 0.341f, 0.461f, 0.596f, 0.716f, 0.841f, 0.961f };
    const float rowY[] = { 0.08f, 0.26f, 0.44f, 0.62f };
    for (size_t e = 0; e < columns.size(); ++e)
    {
        auto& column = columns[e];
        if (column.curve != nullptr)
            column.curve->setBoundsRelative (columnX[e], 0.08f, 0.115f, 0.77f);
        for (size_t j = 0; j < 4; ++j)
            column.destinations[j].setBoundsRelative (columnX[e], rowY[j], 0.115f, 0.15f);
        column.selector.setBoundsRelative (columnX[e], 0.86f, 0.09f, 0.13f);
        column.dest.setBoundsRelative (destX[e], 0.86f, 0.025f, 0.13f);
    }
}
