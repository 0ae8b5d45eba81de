/*
 * Runs the page of one effect rack: an input selector, a column of tabs and the panel of the
 * selected effect. attach() creates a tab and a panel per effect and is meant to run once; both
 * lists stay in effect index order, while the rack's order object says which effect sits on which
 * row. Dragging a tab changes that order, and layoutTabs() then places the tabs from it. Clicking
 * a tab swaps the visible panel and stores the choice in the plugin state.
 */
#include "gui/effects/MultiFXComponent.h"
#include "gui/effects/EffectTabDrag.h"
#include "gui/effects/ParameterPanel.h"
#include "gui/effects/MultiEQComponent.h"
#include "gui/effects/TranceGateComponent.h"
#include "gui/effects/ReverbComponent.h"
#include "core/PluginState.h"

MultiFXComponent::MultiFXComponent()
{
    inputBox.setJustificationType (juce::Justification::centredLeft);
    inputBox.setTooltip ("Change the source input for this effect rack.");
    addAndMakeVisible (inputBox);

    inputLabel.setText ("Input: ", juce::dontSendNotification);
    inputLabel.setFont (juce::Font (25.0f, juce::Font::plain));
    addAndMakeVisible (inputLabel);
}

MultiFXComponent::~MultiFXComponent()
{
    // Lets go of the controls while they still exist; the listener removals that follow keep the
    // order and the tabs from calling a page that is half gone.
    bindings.release();
    if (order != nullptr)
        order->removeListener (this);
    for (auto* tab : tabs)
        tab->removeMouseListener (this);
    panels.clear();
}

const juce::StringArray& MultiFXComponent::getEffectNames()
{
    // The position in this list is the effect index used for tabs, panels, enable suffixes and the
    // stored tab choice, so entries cannot be moved on their own. createEffectComponent() matches
    // the same spellings exactly.
    static const juce::StringArray names { "Reverb", "Compressor", "Phaser", "Chorus", "Delay", "Panner", "Trance Gate", "EQ", "Distortion" };
    return names;
}

const juce::StringArray& MultiFXComponent::getEnableSuffixes()
{
    static const juce::StringArray suffixes { "reOn", "coOn", "phOn", "chOn", "dOff", "panOff", "trGOff", "eqOff", "mDisOff" };
    return suffixes;
}

EffectComponent* MultiFXComponent::createEffectComponent (const juce::String& name)
{
    if (name == "Reverb")       return new ReverbComponent();
    if (name == "Compressor")   return new CompressorComponent();
    if (name == "Phaser")       return new PhaserComponent();
    if (name == "Chorus")       return new ChorusComponent();
    if (name == "Delay")        return new DelayComponent();
    if (name == "Panner")       return new PannerComponent();
    if (name == "Trance Gate")  return new TranceGateComponent();
    if (name == "EQ")           return new MultiEQComponent();
    if (name == "Distortion")   return new MultiDistortionComponent();
    // An unmatched name yields an empty panel rather than null, so attach() can use the result
    // untested.
    return new EmptyEffectComponent();
}

void MultiFXComponent::attach (calvet::PluginState* state, const juce::String& id)
{
    pluginState = state;
    order = state != nullptr ? state->getEffectRackOrder (id) : nullptr;
    if (order != nullptr)
        order->addListener (this);
    rackId = id;

    const auto& names = getEffectNames();
    for (int i = 0; i < numEffects; ++i)
    {
        auto* tab = tabs.add (new EffectTab (i));
        tab->getTabButton().setButtonText (names[i]);
        tab->addListener (this);
        // The true includes nested children: presses on the tab button and the switch reach this
        // page's mouse methods too, which the drag depends on.
        tab->addMouseListener (this, true);
        tab->setColour (juce::TextButton::buttonColourId, juce::Colours::transparentBlack);
        tab->setColour (juce::TextButton::buttonOnColourId, juce::Colours::transparentBlack);

        auto* panel = panels.add (createEffectComponent (names[i]));
        panel->attach (state, rackId);
        addChildComponent (panel);
        addAndMakeVisible (tab);
    }

    if (state != nullptr)
    {
        const auto& suffixes = getEnableSuffixes();
        for (int i = 0; i < numEffects; ++i)
            bindings.button (state, rackId + suffixes[i], tabs[i]->getOnOffButton());

        if (rackId == "efRa")
            bindings.comboBox (state, rackId + "eRr", inputBox);
        else if (rackId == "efRa2")
            bindings.comboBox (state, rackId + "eRr2", inputBox);
    }
    resized();
}

void MultiFXComponent::showEffect (int effectIndex)
{
    shownEffect = effectIndex;
    for (int i = 0; i < panels.size(); ++i)
    {
        const bool shown = i == effectIndex;
        panels[i]->setVisible (shown);
        panels[i]->setShown (shown);
        // Silent, since a notifying change would be sent on as a click.
        tabs[i]->getTabButton().setToggleState (shown, juce::dontSendNotification);
        tabs[i]->getOnOffButton().highlighted = shown;
        tabs[i]->getOnOffButton().repaint();
    }
}

void MultiFXComponent::setModulationDisplays()
{
    for (auto* panel : panels)
        panel->setModulationDisplays (rackId);
}

void MultiFXComponent::setAnimationsDisabled (bool disabled)
{
    for (auto* panel : panels)
        panel->setAnimationsDisabled (disabled);
}

void MultiFXComponent::effectTabClicked (bool onOffButtonClicked, juce::Button*, int effectIndex, juce::String)
{
    if (onOffButtonClicked)
        return; // the switch's own binding toggles the effect

    showEffect (effectIndex);
    if (pluginState == nullptr)
        return;
    // Stores the effect index, not the row, so a later reorder does not change which effect is
    // remembered.
    if (rackId == "efRa")
        pluginState->setProperty ("effectTab", effectIndex);
    else if (rackId == "efRa2")
        pluginState->setProperty ("effect2Tab", effectIndex);
}

void MultiFXComponent::effectRackOrderChanged()
{
    // A host restoring its state tells the order's listeners on its own thread.
    runOnMessageThread (*this, [this] { layoutTabs(); });
}

//==============================================================================
EffectTab* MultiFXComponent::tabAtPosition (int position) const
{
    // The order turns a row into an effect index: if it starts 3, 0, 1, row 0 shows tabs[3].
    // Without an order, rows and indices are the same.
    const int index = order != nullptr ? order->getIndex (position) : position;
    return tabs[index];
}

int MultiFXComponent::tabHeight() const noexcept
{
    return tabs.isEmpty() ? 0 : tabs[0]->getHeight();
}

void MultiFXComponent::resized()
{
    const float h = rowProportion;
    inputLabel.setBoundsRelative (0.0f, 0.0f, 0.11f, h);
    inputBox.setBoundsRelative (0.11f, 0.013f, 0.187f, h - 0.02f);
    for (auto* panel : panels)
        panel->setBoundsRelative (0.3f, 0.0f, 0.7f, 1.0f);
    layoutTabs();
}

void MultiFXComponent::layoutTabs()
{
    // Row 0 of the list lies one row down, below the input selector. This also snaps a dragged tab
    // back into its row.
    for (int p = 0; p < tabs.size(); ++p)
        if (auto* tab = tabAtPosition (p))
            tab->setBoundsRelative (0.0f, (float) (p + 1) * rowProportion, 0.3f, rowProportion);
    repaint();
}

void MultiFXComponent::paint (juce::Graphics& g)
{
    // The dark display panel the main screen shows behind its other panels: the
    // look-and-feels' light text and widgets are drawn for it.
    const auto area = getLocalBounds().toFloat().reduced (1.0f);
    g.setColour (juce::Colour (0xff262a33));
    g.fillRoundedRectangle (area, 6.0f);
    g.setColour (juce::Colour (0xff3a3f4a));
    g.drawRoundedRectangle (area, 6.0f, 1.5f);

    // The list's column, set off from the shown panel by a thin rule.
    const int listRight = juce::roundToInt ((float) getWidth() * 0.3f);
    g.setColour (findColour (juce::Label::textColourId).withAlpha (0.25f));
    g.fillRect ((float) listRight - 1.0f, area.getY() + 6.0f, 1.0f, area.getHeight() - 12.0f);
}

void MultiFXComponent::mouseDown (const juce::MouseEvent& e)
{
    const int y = e.getEventRelativeTo (this).getPosition().y;
    lastMouseY = y;
    // With tabs 40 high, y = 95 gives floor (95 / 40) - 1 = row 1; the 1 taken off is the input
    // row.
    draggedRow = EffectTabDrag::rowAt (y, tabHeight(), tabs.size());
    repaint();
}

void MultiFXComponent::mouseDrag (const juce::MouseEvent& e)
{
    if (! e.mouseWasDraggedSinceMouseDown() || draggedRow < 0 || tabs.isEmpty())
        return;

    const int y = e.getEventRelativeTo (this).getPosition().y;
    const int height = tabHeight();
    const int width = tabs[0]->getWidth();
    auto* tab = tabAtPosition (draggedRow);
    if (tab == nullptr)
        return;

    const int top = tab->getY();
    tab->setAlpha (0.6f);
    tab->toFront (false);
    // Moves by the pointer's travel since the last event and pins x to 0, so the tab slides only
    // vertically.
    tab->setBounds (0, top + (y - lastMouseY), width, height);

    // Uses the top from before this step. The centre decides: a tab 40 high starts at 40 in row 0
    // and takes row 1 once its top reaches 60.
    const int newRow = EffectTabDrag::rowForTabTop (top, height, tabs.size());
    if (newRow != draggedRow && order != nullptr)
    {
        // The order takes its lock for the move only and tells its listeners (this
        // page among them) after releasing it: the audio thread reads it every block.
        order->move (draggedRow, newRow);
        // Puts all tabs, the dragged one included, on their new rows; the setBounds below then
        // returns the dragged one to the pointer.
        layoutTabs();
        draggedRow = newRow;
        if (auto* moved = tabAtPosition (newRow))
            moved->setBounds (0, top + (y - lastMouseY), width, height);
    }
    lastMouseY = y;
}

void MultiFXComponent::mouseUp (const juce::MouseEvent& e)
{
    if (e.mouseWasDraggedSinceMouseDown() && draggedRow >= 0)
    {
        // draggedRow followed the tab during the drag, so this finds the one made translucent;
        // layoutTabs() then drops it into its row.
        if (auto* tab = tabAtPosition (draggedRow))
            tab->setAlpha (1.0f);
        layoutTabs();
    }
    else
    {
        repaint();
    }
}
