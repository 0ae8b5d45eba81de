#pragma once

// Stand-ins for the pages and panels the main screen hosts that are built elsewhere and
// not yet part of the program. Each has the calls the main screen makes and draws a
// plain framed panel; each is replaced by the real class as that class arrives.

#include <juce_gui_basics/juce_gui_basics.h>
#include "gui/frame/TabbedScreen.h"
#include "gui/synth/BottomTabbedScreen.h"

namespace calvet { class PluginState; class Wavetable; }
class MainUI;

namespace mainui
{
/** A framed panel with its name, in the look-and-feel's colours. */
class StubPanel : public juce::Component,
                  public juce::SettableTooltipClient
{
public:
    explicit StubPanel (const juce::String& panelTitle) : title (panelTitle) { setInterceptsMouseClicks (false, true); }

    void paint (juce::Graphics& g) override
    {
        const auto area = getLocalBounds().toFloat().reduced (2.0f);
        g.setColour (juce::Colours::white.withAlpha (0.92f));
        g.fillRoundedRectangle (area, 6.0f);
        g.setColour (juce::Colour (0xffb8bcc4));
        g.drawRoundedRectangle (area, 6.0f, 2.0f);
        g.setColour (juce::Colour (0xff30343c));
        g.setFont (juce::Font (juce::jlimit (14.0f, 28.0f, (float) getHeight() * 0.08f)));
        g.drawText (title, getLocalBounds().reduced (14, 10), juce::Justification::topLeft);
    }

    juce::String title;
};


/** The clickable wave display of an oscillator. */
class WaveDisplaySelector : public mainui::StubPanel
{
public:
    struct EditListener
    {
        virtual ~EditListener() = default;
        virtual void editRequested (WaveDisplaySelector*) = 0;
        virtual void waveSelected (WaveDisplaySelector*) = 0;
    };

    WaveDisplaySelector() : StubPanel ("Wavetable") {}
    void addEditListener (EditListener* l) { editListeners.addIfNotAlreadyThere (l); }
    void setPluginState (calvet::PluginState* s) { state = s; }
    void setPositionSlider (juce::Slider* s) { positionSlider = s; }
    void enableThumbnailMenu() {}
    void setWavetable (calvet::Wavetable* w) { wavetable = w; }
    void setPositionModulation (const std::atomic<float>* value) { positionModulation = value; }
    void setPosition (double value) { position = value; repaint(); }
    void setAnimationsDisabled (bool) {}

    calvet::PluginState* state = nullptr;
    juce::Slider* positionSlider = nullptr;
    calvet::Wavetable* wavetable = nullptr;
    const std::atomic<float>* positionModulation = nullptr;
    double position = 0.0, rememberedPosition = 0.0;
    double startPhase = 0.0;
    bool inverted = false;
    juce::Array<EditListener*> editListeners;
};

/** The Osc+ page. */
class OscPlusScreen : public mainui::StubPanel
{
public:
    OscPlusScreen() : StubPanel ("Osc +") {}
    void attach (calvet::PluginState*) {}
    void setOscAVoiceCount (int n) { oscAVoices = n; }
    void setOscBVoiceCount (int n) { oscBVoices = n; }
    int oscAVoices = 0, oscBVoices = 0;
};

} // namespace mainui

// The stand-ins under the names the main screen uses; each line goes when its class arrives.
using mainui::WaveDisplaySelector;
using mainui::OscPlusScreen;
