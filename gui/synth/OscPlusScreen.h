#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
#include "core/QuixAudioParameter.h"
#include "engine/wavetable/Wavetable.h"
#include "gui/frame/TabbedScreen.h"
#include "gui/synth/GateComponent.h"
#include <array>

namespace calvet { class PluginState; }

/** The "Osc +" page: for each oscillator, six bar editors of its per-unison-voice settings
    (note offset, detune, pan, phase, level, wavetable position), one tab each, one bar per
    unison voice. Bars of voices not in use are drawn faded; with a single voice the editors
    are disabled and a hint asks for more voices. The position editors draw one grid row per
    frame boundary of their oscillator's wavetable.

    Message thread only: parameter notices arrive through the parameters' asynchronous
    update, wavetable notices on the message thread or under its lock. */
class OscPlusScreen : public juce::Component,
                      public calvet::QuixAudioParameter::Listener,
                      public calvet::Wavetable::Listener,
                      public TabbedScreen::Listener
{
public:
    /** The settings edited per voice, in tab order. */
    enum Setting { pitch, detune, stereo, phase, level, position, numSettings };

    OscPlusScreen();
    ~OscPlusScreen() override;

    /** Binds the editors to the state's arrays, follows the voice counts and wavetables and
        restores each oscillator's selected tab. Once, after construction. */
    void attach (calvet::PluginState*);

    /** The main screen hears the position editors, to preview the frame being chosen. */
    void addOscAMorphListener (GateComponent::Listener*);
    void addOscBMorphListener (GateComponent::Listener*);

    /** n voices in use: that many bars drawn fully; one voice disables the editors and shows the hint. */
    void setOscAVoiceCount (int n);
    void setOscBVoiceCount (int n);

    void parameterChanged (calvet::QuixAudioParameter*) override;
    void wavetableChanged (calvet::Wavetable*) override;
    void tabChanged (TabbedScreen*, int tabIndex) override;
    void resized() override;

    /** oscillator 0 (A) or 1 (B). */
    GateComponent& getEditor (int oscillator, Setting s) noexcept { return editors[(size_t) oscillator][(size_t) s]; }
    TabbedScreen& getTabs (int oscillator) noexcept { return oscillator == 0 ? oscATabs : oscBTabs; }
    juce::Label& getHint (int oscillator) noexcept { return oscillator == 0 ? oscAHint : oscBHint; }
    juce::Label& getTitle (int oscillator) noexcept { return oscillator == 0 ? oscATitle : oscBTitle; }

private:
    void setVoiceCount (int oscillator, int n);
    void setPositionRows (int oscillator, calvet::Wavetable*);

    calvet::PluginState* pluginState = nullptr;
    std::array<calvet::Wavetable*, 2> wavetables {};
    juce::Label oscAHint, oscBHint, oscATitle, oscBTitle;
    TabbedScreen oscATabs, oscBTabs;
    std::array<std::array<GateComponent, numSettings>, 2> editors;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OscPlusScreen)
};
