#include "gui/frame/MainUI.h"
#include "gui/frame/MainUIHelpTexts.h"
#include "core/ParameterIDs.h"
#include "core/VardexAudioProcessor.h"

namespace
{
/** The published value of a destination, which the audio thread writes every block; the
    rings poll it with relaxed loads (a display value needs no ordering). */
const std::atomic<float>* publishedValue (calvet::PluginState& state, int destination)
{
    auto* matrix = state.getModulationMatrixState();
    return matrix == nullptr ? nullptr : matrix->getCurrentValuePointer (destination);
}

struct FilterBinding
{
    const char* id;
    int ring;
};

/** The filter panel's knobs in the order FilterComponent::knobs() lists them. */
const FilterBinding filter1Knobs[] = { { "fDr", 22 }, { "cut", 23 }, { "fRes", 24 }, { "fTra", 25 }, { "fEAm", 26 },
                                       { "fAtt", 28 }, { "fHol", 29 }, { "fDecay", 30 }, { "fSus", 31 }, { "fRel", 32 } };
const FilterBinding filter2Knobs[] = { { "fDr2", 33 }, { "cut2", 34 }, { "fRes2", 35 }, { "fTra2", 36 }, { "f2EAm", 37 },
                                       { "f2Att", 39 }, { "f2Hol", 40 }, { "f2Decay", 41 }, { "f2Sus", 42 }, { "f2Rel", 43 } };

/** A name longer than its box shows from its start, as the preset and sample names do. The
    box shows the part around its caret, which typing and setText leave at the end: that
    would show the name's end with its first visible letter cut. */
void showNameFromStart (juce::TextEditor& box)
{
    box.setCaretPosition (0);
}
} // namespace

const char* const MainUI::filterDisplayParameters[2][4] = { { "cut", "fRes", "fTyp", "fSl" },
                                                            { "cut2", "fRes2", "fTyp2", "fSl2" } };

void MainUI::attachParameters (const juce::String&)
{
    // 1: every binding of the table but the master volume (bound on its own).
    for (const auto& child : MainUILayout::children())
    {
        auto* component = childrenByName.at (child.name);
        const juce::String id (child.id);
        switch (child.binding)
        {
            case MainUILayout::Binding::slider:
                if (id != ParameterIDs::vol)
                    state->attachSlider (id, dynamic_cast<juce::Slider*> (component));
                break;
            case MainUILayout::Binding::button:
                state->attachButton (id, dynamic_cast<juce::Button*> (component));
                break;
            case MainUILayout::Binding::comboBox:
                state->attachComboBox (id, dynamic_cast<juce::ComboBox*> (component));
                break;
            case MainUILayout::Binding::none:
            case MainUILayout::Binding::property:
            case MainUILayout::Binding::text:
                break;
        }
    }

    // 1-2: the filter panels, which remember the texts their boxes show once bound.
    for (int f = 0; f < 2; ++f)
    {
        auto& panel = f == 0 ? filter1Panel : filter2Panel;
        const auto* bindings = f == 0 ? filter1Knobs : filter2Knobs;
        const auto knobs = panel.knobs();
        for (int i = 0; i < knobs.size(); ++i)
            state->attachSlider (bindings[i].id, knobs[i]);
        state->attachComboBox (f == 0 ? "fTyp" : "fTyp2", &panel.typeCombo);
        state->attachComboBox (f == 0 ? "fSl" : "fSl2", &panel.slopeCombo);
        panel.typeName = panel.typeCombo.getText();
        panel.slopeName = panel.slopeCombo.getText();
    }

    // 3: each display follows its own filter's knobs (the slope too, which shapes the curve).
    for (int f = 0; f < 2; ++f)
        for (const auto* id : filterDisplayParameters[f])
            state->addParameterListener (id, &(f == 0 ? filter1Panel : filter2Panel).display);

    // 4
    if (auto* w = state->getWavetable ("o1Tab"))
    {
        oscAWaveDisplay.setWavetable (w);
        oscAWaveDisplay.wavetableChanged (w);
    }
    if (auto* w = state->getWavetable ("o2Tab"))
    {
        oscBWaveDisplay.setWavetable (w);
        oscBWaveDisplay.wavetableChanged (w);
    }

    // 5-6
    oscPlusPage.setOscAVoiceCount ((int) oscAVoicesKnob.getValue());
    oscPlusPage.setOscBVoiceCount ((int) oscBVoicesKnob.getValue());
    applyPolyphonyRule();
}

void MainUI::bindModulationDisplays()
{
    for (const auto& child : MainUILayout::children())
        if (child.ring > 0)
            if (auto* knob = dynamic_cast<calvet::Knob*> (childrenByName.at (child.name)))
                knob->setModulationDisplay (publishedValue (*state, child.ring), child.ringNormalised);

    for (int f = 0; f < 2; ++f)
    {
        auto& panel = f == 0 ? filter1Panel : filter2Panel;
        const auto* bindings = f == 0 ? filter1Knobs : filter2Knobs;
        const auto knobs = panel.knobs();
        for (int i = 0; i < knobs.size(); ++i)
            knobs[i]->setModulationDisplay (publishedValue (*state, bindings[i].ring), true);
    }

    for (int f = 0; f < 2; ++f)
    {
        auto& display = (f == 0 ? filter1Panel : filter2Panel).display;
        display.cutoffParameter = state->getParameter (f == 0 ? "cut" : "cut2");
        display.resonanceParameter = state->getParameter (f == 0 ? "fRes" : "fRes2");
        display.cutoffModulation = publishedValue (*state, f == 0 ? 23 : 34);
        display.resonanceModulation = publishedValue (*state, f == 0 ? 24 : 35);
        if (processor != nullptr)
            display.setSampleRateSource ([p = processor] { return p->getSampleRate(); });
    }

    oscAWaveDisplay.modulationValue = publishedValue (*state, 6);
    oscBWaveDisplay.modulationValue = publishedValue (*state, 14);
}

void MainUI::setKnobComponentIDs()
{
    for (const auto& child : MainUILayout::children())
        if (child.ring > 0)
            childrenByName.at (child.name)->setComponentID (MainUILayout::componentIdFor (child));

    for (int f = 0; f < 2; ++f)
    {
        auto& panel = f == 0 ? filter1Panel : filter2Panel;
        const auto* bindings = f == 0 ? filter1Knobs : filter2Knobs;
        const auto knobs = panel.knobs();
        for (int i = 0; i < knobs.size(); ++i)
            knobs[i]->setComponentID (bindings[i].id);
    }
}

void MainUI::refreshMacroNames()
{
    showMacroNames();
    applyAccentColour();
}

void MainUI::showMacroNames()
{
    macro1NameEditor.setText (state->getStringParameter ("m1Na"), false);
    macro2NameEditor.setText (state->getStringParameter ("m2Na"), false);
    macro3NameEditor.setText (state->getStringParameter ("m3Na"), false);
    for (auto* box : { &macro1NameEditor, &macro2NameEditor, &macro3NameEditor })
        showNameFromStart (*box);
    colourMacroNames();
}

// A text editor colours text with the colour current when the text goes in, and setText
// leaves a name that did not change as it is: each name would keep the colour of the moment
// it was last replaced (the default white when the screen was built, the skin's colour when
// a load changed it). The names are coloured from the look-and-feel as they stand instead,
// so their colour follows the skin alone.
void MainUI::colourMacroNames()
{
    for (auto* box : { &macro1NameEditor, &macro2NameEditor, &macro3NameEditor })
        box->applyColourToAllText (box->findColour (juce::TextEditor::textColourId), false);
}

void MainUI::textEditorReturnKeyPressed (juce::TextEditor& editor)
{
    const int k = &editor == &macro1NameEditor ? 1 : &editor == &macro2NameEditor ? 2 : &editor == &macro3NameEditor ? 3 : 0;
    if (k == 0)
        return;

    state->setStringParameter ("m" + juce::String (k) + "Na", editor.getText());
    if (auto* macro = state->getParameter ("mac" + juce::String (k)))
        macro->setName (editor.getText());

    // Return ends the edit: the keys typed next must never go into the name. The focus goes
    // back to what had it before (the on-screen keyboard, so that the computer keyboard plays
    // notes again), else to nothing.
    auto* previous = focusBeforeNameEdit.getComponent();
    if (previous != nullptr && previous->isShowing() && previous->getWantsKeyboardFocus())
        previous->grabKeyboardFocus();
    if (editor.hasKeyboardFocus (true))
        editor.giveAwayKeyboardFocus();
    showNameFromStart (editor);
}

bool MainUI::isMacroNameEditor (const juce::Component* component) const
{
    if (component == nullptr)
        return false;
    for (auto* box : { &macro1NameEditor, &macro2NameEditor, &macro3NameEditor })
        if (component == box || box->isParentOf (component))
            return true;
    return false;
}

void MainUI::globalFocusChanged (juce::Component* focused)
{
    // Told after the focus moved, from a message of its own. While a name is edited the
    // component from before is kept; focus anywhere else, or nowhere, replaces it.
    if (isMacroNameEditor (focused))
        return;
    focusBeforeNameEdit = focused != nullptr && isParentOf (focused) ? focused : nullptr;
}

void MainUI::applyPolyphonyRule()
{
    if (auto* mono = state->getParameter (ParameterIDs::moPo))
        polyphonySlider.setEnabled (mono->getValue() == 0.0f);
}

void MainUI::setTooltips()
{
    for (const auto& entry : MainUIHelpTexts::entries())
        if (auto* client = dynamic_cast<juce::SettableTooltipClient*> (findChild (entry.control)))
            client->setTooltip (entry.text);
}
