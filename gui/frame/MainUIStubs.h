#pragma once

// Stand-ins for the pages and panels the main screen hosts that are built elsewhere and
// not yet part of the program. Each has the calls the main screen makes and draws a
// plain framed panel; each is replaced by the real class as that class arrives.

#include <juce_gui_basics/juce_gui_basics.h>
#include "gui/frame/Knob.h"
#include "gui/frame/QuixComboBox.h"
#include "gui/frame/TabbedScreen.h"
#include "core/PluginState.h"
#include "gui/effects/MultiFXComponent.h"
#include "gui/synth/StepSequencerUI.h"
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


/** The filter panel of one filter: its knobs and its type and slope boxes. */
class FilterComponent : public mainui::StubPanel
{
public:
    explicit FilterComponent (const juce::String& panelTitle = "Filter") : StubPanel (panelTitle)
    {
        setInterceptsMouseClicks (false, true);
        int i = 0;
        for (auto* k : knobs())
        {
            addAndMakeVisible (*k);
            k->setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
            k->setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
            ++i;
        }
        addAndMakeVisible (typeCombo);
        addAndMakeVisible (slopeCombo);
    }

    juce::Array<calvet::Knob*> knobs()
    {
        return { &driveKnob, &cutoffKnob, &resonanceKnob, &keytrackKnob, &envelopeAmountKnob,
                 &attackKnob, &holdKnob, &decayKnob, &sustainKnob, &releaseKnob };
    }

    void resized() override
    {
        const int size = 62;
        const int top[] = { 60, 60, 60, 60, 200, 200, 200, 200, 200, 60 };
        const int left[] = { 60, 140, 220, 300, 20, 100, 180, 260, 340, 380 };
        int i = 0;
        for (auto* k : knobs())
        {
            k->setBounds (left[i], top[i], size, size);
            ++i;
        }
        typeCombo.setBounds (60, 140, 160, 30);
        slopeCombo.setBounds (240, 140, 100, 30);
    }

    void setAnimationsDisabled (bool disabled)
    {
        for (auto* k : knobs())
            k->setAnimationsDisabled (disabled);
    }

    void setDisplayCutoff (float) {}

    calvet::Knob driveKnob, cutoffKnob, resonanceKnob, keytrackKnob, envelopeAmountKnob,
                 attackKnob, holdKnob, decayKnob, sustainKnob, releaseKnob;
    calvet::QuixComboBox typeCombo, slopeCombo;
    juce::String typeName, slopeName;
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
    void setPositionModulation (const float* value) { positionModulation = value; }
    void setPosition (double value) { position = value; repaint(); }
    void setAnimationsDisabled (bool) {}

    calvet::PluginState* state = nullptr;
    juce::Slider* positionSlider = nullptr;
    calvet::Wavetable* wavetable = nullptr;
    const float* positionModulation = nullptr;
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

/** The preset browser page: categories of one sound pack and their presets. */
class PresetBrowser : public mainui::StubPanel
{
public:
    struct Listener
    {
        virtual ~Listener() = default;
        virtual void folderSelected (juce::File) = 0;
        virtual void presetSelected (juce::File) = 0;
        virtual void browserScrolled (double, double) {}
    };

    PresetBrowser (juce::File presetRoot, juce::File favouritesRoot, const juce::Image*, juce::String bank, juce::String preset)
        : StubPanel ("Browser"), root (presetRoot), favourites (favouritesRoot), folder (bank), currentPreset (preset)
    {
        setWantsKeyboardFocus (true);
    }

    void setFileExtension (const juce::String& e) { extension = e; }
    void addListener (Listener* l) { listeners.addIfNotAlreadyThere (l); }
    void removeListener (Listener* l) { listeners.removeFirstMatchingValue (l); }
    void setPresetRoot (const juce::File& f) { root = f; rescanPresets(); }
    void setFavouriteImage (const juce::Image&) {}
    juce::String getSelectedFolder() const { return folder; }
    const juce::StringArray& getPresetNames() const { return presetNames; }

    void selectFolder (const juce::String& name, bool notify)
    {
        folder = name;
        rescanPresets();
        if (notify)
            for (int i = listeners.size(); --i >= 0;)
                listeners[i]->folderSelected (root.getChildFile (name));
    }

    void selectPreset (const juce::String& name, bool notify)
    {
        currentPreset = name;
        if (notify)
            for (int i = listeners.size(); --i >= 0;)
                listeners[i]->presetSelected (root.getChildFile (folder).getChildFile (name + extension));
    }

    void rescanPresets()
    {
        presetNames.clear();
        for (const auto& f : sorted (root.getChildFile (folder), juce::File::findFiles, "*" + extension))
            presetNames.add (f.getFileNameWithoutExtension());
    }

    /** Up and down move to the previous or next preset, on into the neighbouring
        category at either end, and load it. */
    bool keyPressed (const juce::KeyPress& key) override
    {
        const int delta = key == juce::KeyPress::upKey ? -1 : key == juce::KeyPress::downKey ? 1 : 0;
        if (delta == 0)
            return false;

        int index = presetNames.indexOf (currentPreset) + delta;
        if (index < 0 || index >= presetNames.size())
        {
            juce::StringArray folders;
            for (const auto& f : sorted (root, juce::File::findDirectories, "*"))
                folders.add (f.getFileName());
            const int next = folders.indexOf (folder) + delta;
            if (next < 0 || next >= folders.size())
                return true;
            folder = folders[next];
            rescanPresets();
            index = delta > 0 ? 0 : presetNames.size() - 1;
        }
        if (juce::isPositiveAndBelow (index, presetNames.size()))
            selectPreset (presetNames[index], true);
        return true;
    }

    juce::File root, favourites;
    juce::String folder, currentPreset, extension { ".vardexPreset" };
    juce::StringArray presetNames;
    juce::Array<Listener*> listeners;

private:
    static juce::Array<juce::File> sorted (const juce::File& dir, int what, const juce::String& pattern)
    {
        auto files = dir.findChildFiles (what, false, pattern);
        struct Order { static int compareElements (const juce::File& a, const juce::File& b) { return a.getFileName().compareNatural (b.getFileName()); } } order;
        files.sort (order);
        return files;
    }
};

/** The settings page. */
class SettingsComponent : public mainui::StubPanel
{
public:
    SettingsComponent() : StubPanel ("Settings") {}
    void setup (calvet::PluginState* state, MainUI*)
    {
        if (auto settings = state->loadSettings())
            skinPath = settings->getStringAttribute ("SkinPath", skinPath);
    }
    juce::String getSkinPath() const { return skinPath; }
    void setLogoImages (juce::Image*, juce::Image*) {}
    bool isRainbowModeOn() const { return false; }
    juce::String skinPath { "Factory/Skins/01 Light" };
    bool rainbowActive = false;
};

/** The page that asks for the content folder when it is missing. */
class FindLibraryComponent : public mainui::StubPanel
{
public:
    FindLibraryComponent() : StubPanel ("Find the Vardex library") {}
    void setPluginState (calvet::PluginState*) {}
};

} // namespace mainui

// The stand-ins under the names the main screen uses; each line goes when its class arrives.
using mainui::FilterComponent;
using mainui::WaveDisplaySelector;
using mainui::OscPlusScreen;
using mainui::PresetBrowser;
using mainui::SettingsComponent;
using mainui::FindLibraryComponent;
