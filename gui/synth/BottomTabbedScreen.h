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
#include <memory>

namespace calvet { class PluginState; }

/** The main screen's bottom pages: keyboard, expression sources, the two ADSRs, the three
    modulation envelopes, the four LFOs and the free matrix rows. It owns and binds the pages,
    keeps them in step with the modulation matrix and stores the modulation-envelope zooms
    as editor properties. */
class BottomTabbedScreen : public TabbedScreen,
                           public calvet::ModulationMatrixState::Listener,
                           public juce::Slider::Listener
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

    void setAnimationsDisabled (bool) {}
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

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BottomTabbedScreen)
};
