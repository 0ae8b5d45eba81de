/*
 * Runs a page of two LFOs: it lays out both sides, passes control changes to the wave displays and
 * modulation rows, and opens the shape editor over the page. attach stores the plug-in state and
 * its modulation matrix, then refresh numbers the rows and refreshes them from the matrix. A click
 * or slider change is matched against a side's own controls first and then offered to its rows.
 * The edit action goes from the display's wave ID to an LFO number and from there to the array
 * holding the drawn shape.
 */
#include "gui/synth/LFOComponent.h"
#include "gui/synth/PageLabels.h"
#include "gui/synth/SynthColours.h"
#include "core/FloatArrayParameter.h"
#include "core/PluginState.h"
#include "engine/wavetable/Wavetable.h"

namespace
{
    const char* const retrigTooltip =
        "Retrigger. When On the LFO will reset it's phase with every new note played. When Off the LFO is free "
        "running, meaning the phase is never reset, and will sync with the host play back position when Sync is "
        "enabled";
}

LFOComponent::LFOComponent()
{
    int side = 0;
    for (auto* s : { &a, &b })
    {
        setUpPageLabel (s->title, side == 0 ? "LFO 1" : "LFO 2", 25.0f);
        setUpPageLabel (s->destinationsLabel, "Destinations", 25.0f);
        setUpPageLabel (s->speedLabel, "Speed", 24.0f);
        setUpPageLabel (s->gainLabel, "Gain", 24.0f);
        setUpPageLabel (s->octaveLabel, "Octave", 24.0f);
        setUpPageLabel (s->smoothLabel, "Smooth", 24.0f);
        for (juce::Component* c : std::initializer_list<juce::Component*> {
                 &s->title, &s->destinationsLabel, &s->display, &s->speed, &s->gain, &s->speedLabel, &s->gainLabel,
                 &s->retrig, &s->phase, &s->bipolar, &s->sync, &s->oscMode, &s->octave, &s->octaveLabel,
                 &s->smooth, &s->smoothLabel })
            addAndMakeVisible (c);

        s->phase.setSliderStyle (juce::Slider::LinearBar);
        s->phase.setTextBoxStyle (juce::Slider::NoTextBox, false, 80, 20);
        s->phase.setRange (0.0, 10.0);
        s->octave.setEditableText (false);
        s->octave.setJustificationType (juce::Justification::centredLeft);
        s->octave.setTextWhenNothingSelected ({});
        s->octave.setTextWhenNoChoicesAvailable (TRANS ("(no choices)"));
        // Item IDs run from 1 in list order, so "+2" is 1, "0" is 3 and "-2" is 5.
        s->octave.addItemList ({ "+2", "+1", "0", "-1", "-2" }, 1);
        s->retrig.setTooltip (retrigTooltip);

        for (auto* button : { &s->retrig, &s->bipolar, &s->sync, &s->oscMode })
            button->addListener (this);
        s->phase.addListener (this);
        s->smooth.addListener (this);
        s->octave.addListener (this);
        s->display.setSmoothedDrawing (true);
        s->display.addEditListener (this);
        for (auto& row : s->rows)
            row.addTo (*this, this, this);
        ++side;
    }
    placeRows();
    setSize (1456, 312);
}

LFOComponent::~LFOComponent() = default;

// With the defaults firstRow = 20 and sourceOffset = 5, side A gets rows 20 to 23 with source 6,
// and side B rows 24 to 27 with source 7. Both fields are public and can change after
// construction, so refresh and buttonClicked repeat this before using the rows.
void LFOComponent::placeRows()
{
    for (int k = 0; k < 4; ++k)
    {
        a.rows[(size_t) k].setRow (firstRow + k);
        a.rows[(size_t) k].setSource (sourceOffset + 1);
        b.rows[(size_t) k].setRow (firstRow + 4 + k);
        b.rows[(size_t) k].setSource (sourceOffset + 2);
    }
}

// Changes only the titles; the rows and sources of the second pair come from firstRow and
// sourceOffset, which must be set separately.
void LFOComponent::setSecondPairTitles()
{
    a.title.setText ("LFO 3", juce::dontSendNotification);
    b.title.setText ("LFO 4", juce::dontSendNotification);
}

void LFOComponent::showDisplaySettings()
{
    for (auto* s : { &a, &b })
    {
        s->display.startPhase = (float) s->phase.getValue();
        // The display takes the opposite of the knob: Smooth at 0.25 gives an amount of 0.75.
        s->display.smoothingAmount = 1.0f - (float) s->smooth.getValue();
        s->display.drawCentreLine = s->bipolar.getToggleState();
        s->display.repaint();
    }
}

// A null state also clears the matrix, after which clicks and slider moves no longer reach the
// rows. refresh comes before publishRow, so the rows have their numbers and sources by then.
void LFOComponent::attach (calvet::PluginState* state)
{
    pluginState = state;
    matrix = state != nullptr ? state->getModulationMatrixState() : nullptr;
    refresh();
    for (auto* s : { &a, &b })
    {
        s->display.enableThumbnailMenu();
        for (auto& row : s->rows)
            row.publishRow();
    }
}

void LFOComponent::refresh()
{
    placeRows();
    if (matrix != nullptr)
        for (auto* s : { &a, &b })
            for (auto& row : s->rows)
                row.refresh (*matrix);
}

void LFOComponent::resized()
{
    int side = 0;
    for (auto* s : { &a, &b })
    {
        // Side B mostly repeats side A 736 pixels further right; the titles, Destinations labels
        // and Smooth labels have positions of their own.
        const int dx = side == 0 ? 0 : 736;
        if (side == 0)
        {
            s->title.setBounds (160, 24, 88, 16);
            s->destinationsLabel.setBounds (384, 24, 216, 16);
        }
        else
        {
            s->title.setBounds (888, 24, 112, 20);
            s->destinationsLabel.setBounds (1120, 24, 208, 20);
        }
        s->oscMode.setBounds (30 + dx, 24, 104, 32);
        s->display.setBounds (32 + dx, 56, 334, 88);
        s->phase.setBounds (32 + dx, 144, 334, 16);
        s->speed.setBounds (40 + dx, 168, 56, 56);
        s->speedLabel.setBounds (32 + dx, 224, 72, 24);
        // Shares the place of the Speed knob, since showOscMode shows one of the two and hides the
        // other.
        s->octave.setBounds (40 + dx, 184, 56, 32);
        s->octaveLabel.setBounds (32 + dx, 224, 72, 24);
        s->gain.setBounds (120 + dx, 168, 56, 56);
        s->gainLabel.setBounds (112 + dx, 224, 72, 24);
        s->smooth.setBounds (200 + dx, 168, 56, 56);
        s->smoothLabel.setBounds (side == 0 ? 188 : 928, 224, 80, 24);
        s->retrig.setBounds (280 + dx, 168, 88, 32);
        s->bipolar.setBounds (280 + dx, 216, 88, 32);
        s->sync.setBounds (32 + dx, 248, 80, 32);
        for (int k = 0; k < 4; ++k)
        {
            auto& row = s->rows[(size_t) k];
            row.destination.setBounds (392 + dx, 56 + 56 * k, 200, 40);
            row.amount.setBounds (600 + dx, 48 + 56 * k, 55, 55);
            row.onOff.setBounds (656 + dx, 56 + 56 * k, 40, 40);
        }
        ++side;
    }
    if (editor != nullptr)
        editor->setBounds (getLocalBounds());
}

void LFOComponent::showOscMode (Side& s, bool on)
{
    s.speedLabel.setVisible (! on);
    s.speed.setVisible (! on);
    s.sync.setVisible (! on);
    s.octave.setVisible (on);
    s.octaveLabel.setVisible (on);
}

void LFOComponent::buttonClicked (juce::Button* button)
{
    for (auto* s : { &a, &b })
    {
        // Nothing drawn on this page changes with these two, so the click ends here and is not
        // offered to the rows.
        if (button == &s->retrig || button == &s->sync)
            return;
        if (button == &s->bipolar)
        {
            s->display.drawCentreLine = s->bipolar.getToggleState();
            s->display.repaint();
            return;
        }
        if (button == &s->oscMode)
        {
            showOscMode (*s, s->oscMode.getToggleState());
            return;
        }
        if (matrix != nullptr)
        {
            // firstRow or sourceOffset may have changed since the rows were last numbered, so this
            // comes before a row handles the click. The first row that returns true ends the
            // search.
            placeRows();
            for (auto& row : s->rows)
                if (row.handleClick (button, *matrix))
                    return;
        }
    }
    button->repaint();
}

// Speed and Gain have no branch here: besides the rows, the constructor registers the page only
// with Phase and Smooth.
void LFOComponent::sliderValueChanged (juce::Slider* slider)
{
    for (auto* s : { &a, &b })
    {
        if (slider == &s->phase)
        {
            s->display.startPhase = (float) s->phase.getValue();
            s->display.repaint();
            return;
        }
        if (slider == &s->smooth)
        {
            s->display.smoothingAmount = 1.0f - (float) s->smooth.getValue();
            s->display.repaint();
            return;
        }
        if (matrix != nullptr)
            for (auto& row : s->rows)
                if (row.handleSlider (slider, *matrix))
                    return;
    }
}

// Compares whole IDs, so "l3Wa" gives 3 and "l5Wa" gives 0. Callers take 0 as a wave that belongs
// to no LFO and leave the shapes alone.
int LFOComponent::lfoOfWave (const juce::String& waveId)
{
    for (int lfo = 1; lfo <= 4; ++lfo)
        if (waveId == "l" + juce::String (lfo) + "Wa")
            return lfo;
    return 0;
}

// Overwrites the drawn shape with the wave's values. Without a state, or when either ID finds
// nothing, the shape stays as it was.
void LFOComponent::resampleWaveIntoShape (int lfo)
{
    if (pluginState == nullptr)
        return;
    auto* wave = pluginState->getWavetable ("l" + juce::String (lfo) + "Wa");
    auto* shape = pluginState->getFloatArrayParameter ("l" + juce::String (lfo) + "Edit");
    if (wave == nullptr || shape == nullptr)
        return;
    // Under the array's lock: a state save on another thread reads the array meanwhile.
    shape->writeAll ([wave] (float* values, int length)
    {
        wave->readCycle (values, length);
    });
}

void LFOComponent::editRequested (calvet::WaveDisplaySelector* display)
{
    const int lfo = display != nullptr && display->getWavetable() != nullptr ? lfoOfWave (display->getWavetable()->getId()) : 0;
    if (lfo != 0 && pluginState != nullptr)
    {
        const auto number = juce::String (lfo);
        auto* shape = pluginState->getFloatArrayParameter ("l" + number + "Edit");
        const bool edited = pluginState->getStringParameter ("l" + number + "WEdit") != "0";
        // "0" marks an LFO without a drawing, whose shape is first filled from its wave. This must
        // come before the editor is built, because the editor's constructor takes a snapshot of
        // the surface.
        if (! edited)
            resampleWaveIntoShape (lfo);
        // Detached first because the assignment below destroys the old editor.
        if (editor != nullptr)
            removeChildComponent (editor.get());
        editor = std::make_unique<LFOEditor> (shape, display->getWavetable(), "LFO " + number);
        // "X" leaves the pointer away from the display whose hover overlay opened it.
        editor->onClose = [safe = juce::Component::SafePointer<calvet::WaveDisplaySelector> (display)]
        {
            if (safe != nullptr)
                safe->clearHover();
        };
        addAndMakeVisible (*editor);
    }
    if (editor != nullptr)
    {
        editor->setBounds (getLocalBounds());
        // A new editor holds no plug-in state until this call, and without one it has no export
        // folder.
        editor->setPluginState (pluginState);
        repaint();
    }
}

// Unlike editRequested, this replaces the shape even when the LFO holds a drawing. An editor open
// on this LFO works on the same array, so it has to be repainted.
void LFOComponent::waveSelected (calvet::WaveDisplaySelector* display)
{
    const int lfo = display != nullptr && display->getWavetable() != nullptr ? lfoOfWave (display->getWavetable()->getId()) : 0;
    if (lfo != 0)
        resampleWaveIntoShape (lfo);
    if (editor != nullptr)
        editor->surface.repaint();
}
