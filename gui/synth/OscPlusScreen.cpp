/*
 * Builds a page with two tabbed sets of per-voice bar editors, one set per oscillator, from a
 * single settings table. The constructor lays out and configures everything without any plugin
 * state; attach() then binds the editors to the state's arrays and registers the page for
 * parameter, wavetable and tab notices. From then on a voice count change enables or fades bars, a
 * wavetable change resets the position editor's rows, and a tab change is stored in the state. The
 * page keeps plain pointers to the state and its wavetables and uses them again in its destructor,
 * so both must outlive it.
 */
#include "gui/synth/OscPlusScreen.h"
#include "core/PluginState.h"

namespace
{
// One row per tab. The table is indexed by the Setting enum, so its rows must stay in the enum's
// order; a swapped row would bind an editor to another setting's array and range.
struct SettingInfo
{
    const char* tabName;
    const char* helpText;
    const char* arraySuffix; // "o1" / "o2" + suffix
    float start, end, resolution;
    bool bipolar;
};

// Resolution is the number of edit steps across the range: whole semitones for the offset,
// 0.46 dB steps for the level.
const SettingInfo settingInfo[OscPlusScreen::numSettings] = {
    { "Pitch",  "Set the note offset per voice of the oscillator",             "Oar",  -48.0f, 48.0f, 96.0f,   true },
    { "Detune", "Set detune amount per voice of the oscillator",               "Dar",  -1.0f,  1.0f,  100.0f,  true },
    { "Stereo", "Set pan per voice of the oscillator",                         "Pnar", 0.0f,   1.0f,  1000.0f, true },
    { "Phase",  "Set phase per voice of the oscillator",                       "Par",  0.0f,   1.0f,  1000.0f, false },
    { "Level",  "Set Level per voice of the oscillator",                       "Lar",  -46.0f, 0.0f,  100.0f,  false },
    { "WT Pos", "Set wavetable position (Morph) per voice of the oscillator", "War",  0.0f,   1.0f,  1000.0f, false },
};

// The parameters whose changes redraw the page.
const char* const listenedParameters[] = { "o1Vo", "o2Vo", "o1De", "o2De", "o1Sp", "o2Sp", "osPit",
                                           "o2pit", "o1Ph", "o2Ph", "o1Mor", "o2Mor", "o1Le", "o2Le" };

const char* const tableIds[2] = { "o1Tab", "o2Tab" };
const char* const tabProperties[2] = { "osc1VoicesTab", "osc2VoicesTab" };

// Builds the state's ID for one array from a zero-based oscillator: oscillator 1 with detune gives
// "o2Dar".
juce::String arrayId (int oscillator, int setting)
{
    return "o" + juce::String (oscillator + 1) + settingInfo[setting].arraySuffix;
}

// A table of n frames has n - 1 boundaries between frames, so 256 frames give 255 rows. One frame,
// an empty table or no table gives 0, never -1.
int rowsFor (const calvet::Wavetable* table)
{
    return table != nullptr ? juce::jmax (0, table->getNumFrames() - 1) : 0;
}
} // namespace

OscPlusScreen::OscPlusScreen()
{
    oscAHint.setText ("Increase Osc A Voices to edit each voice...", juce::dontSendNotification);
    oscBHint.setText ("Increase Osc B Voices to edit each voice...", juce::dontSendNotification);
    for (auto* hint : { &oscAHint, &oscBHint })
    {
        hint->setFont (juce::Font (30.0f, juce::Font::plain));
        hint->setJustificationType (juce::Justification::centred);
        // The hint lies over the faded editors; it must not take their clicks.
        hint->setInterceptsMouseClicks (false, false);
    }

    oscATitle.setText (juce::translate ("Oscillator A Voices"), juce::dontSendNotification);
    oscBTitle.setText (juce::translate ("Oscillator B Voices"), juce::dontSendNotification);
    for (auto* title : { &oscATitle, &oscBTitle })
    {
        title->setName ("new label");
        title->setFont (juce::Font (30.0f, juce::Font::plain));
        title->setJustificationType (juce::Justification::centredLeft);
        title->setEditable (false, false, false);
        addAndMakeVisible (title);
    }

    for (int osc = 0; osc < 2; ++osc)
    {
        auto& tabs = getTabs (osc);
        tabs.layout = 1;
        tabs.barProportion = 0.13f;
        for (int s = 0; s < numSettings; ++s)
        {
            const auto& info = settingInfo[s];
            auto& editor = editors[(size_t) osc][(size_t) s];
            editor.range = juce::NormalisableRange<float> (info.start, info.end);
            // The interval holds the table's number of steps, 96 for pitch, and not the size of
            // one step, which is how JUCE's own snapping would read it.
            editor.range.interval = info.resolution;
            editor.bipolar = info.bipolar;
            tabs.addTab (info.tabName, &editor, false);
        }
        auto& pitchEditor = editors[(size_t) osc][pitch];
        pitchEditor.ceilingDisplay = true;
        pitchEditor.numRows = 8; // a line every octave
        editors[(size_t) osc][level].decibelMode = true;
        auto& positionEditor = editors[(size_t) osc][position];
        positionEditor.setComponentID (osc == 0 ? "wave1" : "wave2");
        positionEditor.showAsFrameNumber = true;

        // Selected before addListener, so this first choice does not reach tabChanged.
        tabs.setCurrentTab (0);
        addAndMakeVisible (tabs);
        tabs.addListener (this);
    }

    // Added last so each hint draws over its oscillator's editors.
    addChildComponent (oscAHint);
    // addChildComponent leaves the hints hidden until setVoiceCount() is given a count of 1.
    addChildComponent (oscBHint);

    // Comes last because it triggers resized(), which places the children set up above.
    setSize (448, 320);
}

OscPlusScreen::~OscPlusScreen()
{
    oscATabs.removeListener (this);
    oscBTabs.removeListener (this);
    // Mirrors attach(): a page that was never attached has no state and two null tables, and so
    // nothing to unregister.
    if (pluginState != nullptr)
        for (auto* id : listenedParameters)
            pluginState->removeParameterListener (id, this);
    for (auto* table : wavetables)
        if (table != nullptr)
            table->removeListener (this);
}

void OscPlusScreen::attach (calvet::PluginState* state)
{
    // A null state or a second call stops debug builds and is ignored in release builds, so no
    // listener is registered twice.
    jassert (state != nullptr && pluginState == nullptr);
    if (state == nullptr || pluginState != nullptr)
        return;

    pluginState = state;
    for (auto* id : listenedParameters)
        state->addParameterListener (id, this);

    for (int osc = 0; osc < 2; ++osc)
    {
        auto* table = state->getWavetable (tableIds[osc]);
        // Kept to recognise the table in wavetableChanged() and to unregister from it in the
        // destructor.
        wavetables[(size_t) osc] = table;
        if (table != nullptr)
            table->addListener (this);
        setPositionRows (osc, table);
        editors[(size_t) osc][position].showAsFrameNumber = true;

        for (int s = 0; s < numSettings; ++s)
        {
            // A missing array would leave the editor unbound; it then draws empty bars and writes nothing.
            if (state->getFloatArrayParameter (arrayId (osc, s)) != nullptr)
                editors[(size_t) osc][(size_t) s].attach (*state, arrayId (osc, s));
        }

        auto& tabs = getTabs (osc);
        // A property that was never stored is a void var, which converts to 0 and selects the
        // first tab. If the selection is reported to tabChanged(), the same index is written back.
        tabs.setCurrentTab ((int) state->getProperty (tabProperties[osc]));
        for (int s = 0; s < numSettings && s < tabs.getNumTabs(); ++s)
            tabs.getTabButton (s)->setTooltip (settingInfo[s].helpText);
    }
}

void OscPlusScreen::addOscAMorphListener (GateComponent::Listener* l)
{
    editors[0][position].addListener (l);
}

void OscPlusScreen::addOscBMorphListener (GateComponent::Listener* l)
{
    editors[1][position].addListener (l);
}

void OscPlusScreen::setOscAVoiceCount (int n) { setVoiceCount (0, n); }
void OscPlusScreen::setOscBVoiceCount (int n) { setVoiceCount (1, n); }

// The test is for exactly 1: that count disables the six editors and shows the hint. With 4 voices
// the editors are enabled, four columns are active and the hint is hidden.
void OscPlusScreen::setVoiceCount (int oscillator, int n)
{
    for (auto& editor : editors[(size_t) oscillator])
    {
        editor.setEnabled (n != 1);
        editor.numActiveColumns = n;
        editor.repaint();
    }
    getHint (oscillator).setVisible (n == 1);
    repaint();
}

void OscPlusScreen::setPositionRows (int oscillator, calvet::Wavetable* table)
{
    auto& editor = editors[(size_t) oscillator][position];
    editor.numRows = rowsFor (table);
    editor.repaint();
}

void OscPlusScreen::parameterChanged (calvet::QuixAudioParameter* parameter)
{
    if (parameter == nullptr)
        return;

    // Rounded rather than cut, so a count that arrives as 2.9999 gives 3 voices. The other
    // listened parameters pass through here too, but their value goes unused and they just cause a
    // repaint.
    const int n = juce::roundToInt (parameter->getRealValue());
    if (parameter->getID() == "o1Vo")
        setOscAVoiceCount (n);
    else if (parameter->getID() == "o2Vo")
        setOscBVoiceCount (n);

    if (isVisible())
        repaint();
}

void OscPlusScreen::wavetableChanged (calvet::Wavetable* table)
{
    if (table == nullptr)
        return;
    // Does not stop at the first match, so a table used by both oscillators would update both
    // position editors.
    for (int osc = 0; osc < 2; ++osc)
        if (table == wavetables[(size_t) osc])
            setPositionRows (osc, table);
}

// Stores the index under the property attach() reads back. Before attach() there is nowhere to
// store it, so the notice is dropped.
void OscPlusScreen::tabChanged (TabbedScreen* tabs, int tabIndex)
{
    if (pluginState == nullptr)
        return;
    for (int osc = 0; osc < 2; ++osc)
        if (tabs == &getTabs (osc))
            pluginState->setProperty (tabProperties[osc], juce::var (tabIndex));
}

void OscPlusScreen::resized()
{
    // The titles keep a fixed size and are centred, while the tabs and hints scale with the page.
    // At 448 by 320 the first title starts at x = 124 and the upper tabs span y from about 19 to
    // 157.
    const int w = getWidth(), h = getHeight();
    oscATitle.setBounds (w / 2 - 100, 0, 200, 40);
    oscBTitle.setBounds (w / 2 - 100, h / 2 - 10, 200, 40);
    oscATabs.setBoundsRelative (0.01f, 0.06f, 0.98f, 0.43f);
    oscAHint.setBoundsRelative (0.01f, 0.06f, 0.98f, 0.43f);
    oscBTabs.setBoundsRelative (0.01f, 0.54f, 0.98f, 0.43f);
    oscBHint.setBoundsRelative (0.01f, 0.52f, 0.98f, 0.43f);
}
