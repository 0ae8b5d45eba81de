#pragma once

#include "gui/frame/TabbedScreen.h"
#include "gui/synth/CalvetKeyboard.h"
#include "gui/synth/EnvComponent.h"
#include "gui/synth/LFOComponent.h"
#include "gui/synth/ModEnvComponent.h"
#include "gui/synth/ModMatrixComponent.h"
#include "gui/synth/XpressComponent.h"
#include "engine/modulation/ModulationMatrixState.h"
#include <array>
#include <functional>
#include <memory>

namespace calvet { class PluginState; }

/** The main screen's bottom pages: keyboard, expression sources, the two ADSRs, the three
    modulation envelopes, the four LFOs and the free matrix rows. It owns and binds the pages,
    keeps them in step with the modulation matrix and stores the modulation-envelope zooms
    as editor properties.

    It also serves the modulation-envelope editors' preset row: a menu of the ".modEnv"
    files of every sound pack (one sub-menu per pack), stepping through that list with
    "<" and ">", and saving into the current pack's "Mod Env" folder. Pack folders come
    from the content folder and the saved state, so each is taken only when it stays
    inside the "Expansions" folder. */
class BottomTabbedScreen : public TabbedScreen,
                           public calvet::ModulationMatrixState::Listener,
                           public juce::Slider::Listener,
                           public calvet::ModulationEnvelopeComponent::Listener
{
public:
    BottomTabbedScreen();
    ~BottomTabbedScreen() override;

    /** Creates, binds and adds every page; mainScreen listens to the drag handles. Once. */
    void setupTabs (calvet::PluginState*, juce::MouseListener* mainScreen);

    void matrixRowChanged (calvet::ModulationMatrixState::Row*, bool) override {}
    void modulationSourceUsageChanged (int, bool, bool) override {}
    /** Refreshes every page that shows matrix rows. */
    void matrixReloaded (bool) override;
    /** Refreshes only the pages that show this row. */
    void matrixRowUpdated (calvet::ModulationMatrixState::Row*) override;

    /** A modulation-envelope zoom knob moved: stores it as an editor property. */
    void sliderValueChanged (juce::Slider*) override;

    //==============================================================================
    // Modulation-envelope presets
    /** Re-reads every pack's ".modEnv" files: packs sorted by path ignoring case,
        "FAVORITES" skipped, files of each pack's "Mod Env" folder sorted the same way. */
    void refreshModEnvPresetList();
    const juce::Array<juce::File>& getModEnvPresetFiles() const noexcept { return modEnvPresetFiles; }
    /** Envelope k's (0..2) position in the preset list. */
    int getModEnvPresetIndex (int k) const noexcept { return modEnvPresetIndex[(size_t) k]; }
    /** Puts each envelope's position on the first file named as the preset the envelope
        holds (0 when none is): at set-up and after every state load, so that "<" and ">"
        step on from the restored preset, not from one chosen before. */
    void findModEnvPresets();
    /** The preset menu of envelope k (0..2): item i loads list entry i - 1. */
    juce::PopupMenu buildModEnvPresetMenu (int k) const;
    /** Loads the chosen item's file into envelope k; 0 (dismissed) does nothing. */
    void applyModEnvPresetChoice (int k, int itemId);
    /** Where "Save" starts: the current pack's "Mod Env" folder (the "Factory" pack's when
        the saved pack name is not a folder inside "Expansions"), made on the first save into
        a pack without one. When it cannot be made, "Save" says why through showAlert and
        asks for no file. */
    juce::File modEnvSaveFolder() const;
    /** Writes envelope k as file (extension made ".modEnv") and lists it. */
    bool saveModEnvPreset (int k, const juce::File& chosen);

    /** Asks for the file to save to, starting in a folder; calls back with it, or not at all
        when cancelled. Unset: the native save dialog. Tests replace it. */
    using SaveFileChooser = std::function<void (const juce::File& startFolder, std::function<void (const juce::File&)> onChosen)>;
    SaveFileChooser chooseSaveFile;
    /** Tells the user why "Save" cannot go ahead (the "Mod Env" folder cannot be made): a
        message box; tests replace it. */
    std::function<void (const juce::String& title, const juce::String& message)> showAlert;

    void presetButtonClicked (calvet::ModulationEnvelopeComponent*) override;
    void saveClicked (calvet::ModulationEnvelopeComponent*) override;
    void previousClicked (calvet::ModulationEnvelopeComponent*) override;
    void nextClicked (calvet::ModulationEnvelopeComponent*) override;

    /** "Disable All Animations": stops the keyboard's and the three modulation-envelope
        displays' timers, or restarts them at 100 ms. */
    void setAnimationsDisabled (bool disabled);
    void setKeysBackgroundImage (const juce::Image&);
    void setBlackKeyImage (const juce::Image&);

    Keys* getKeysPage() const noexcept { return keysPage.get(); }
    XpressComponent* getXpressPage() const noexcept { return xpressPage.get(); }
    EnvComponent* getAdsrPage() const noexcept { return adsrPage.get(); }
    ModEnvComponent* getModEnvPage (int k) const noexcept { return modEnvPages[(size_t) k].get(); }
    LFOComponent* getLfoPage (int k) const noexcept { return k == 0 ? lfoPage12.get() : lfoPage34.get(); }
    ModMatrixComponent* getMatrixPage() const noexcept { return matrixPage.get(); }

private:
    void attachEnvelopePages();
    void attachLfoPages();
    /** The envelope number (0..2) of an editor of this tab set, or -1. */
    int envelopeIndexOf (calvet::ModulationEnvelopeComponent*) const noexcept;
    void loadModEnvPresetAt (int k, int index);

    calvet::PluginState* pluginState = nullptr;
    calvet::ModulationMatrixState* matrix = nullptr;
    std::unique_ptr<Keys> keysPage;
    std::unique_ptr<XpressComponent> xpressPage;
    std::unique_ptr<juce::Viewport> xpressView;
    std::unique_ptr<EnvComponent> adsrPage;
    std::unique_ptr<LFOComponent> lfoPage12, lfoPage34;
    std::unique_ptr<ModMatrixComponent> matrixPage;
    std::array<std::unique_ptr<ModEnvComponent>, 3> modEnvPages;
    juce::Image keysBackground, blackKey;
    juce::Array<juce::File> modEnvPresetFiles;
    std::array<int, 3> modEnvPresetIndex { 0, 0, 0 };
    std::unique_ptr<juce::FileChooser> saveChooser;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BottomTabbedScreen)
};
