#pragma once

#include "content/library/SkinColours.h"
#include "gui/frame/TabbedScreen.h"
#include <juce_gui_extra/juce_gui_extra.h>

namespace calvet { class PluginState; }
struct SettingsHost;

/** The "GUI Colours" page: ten colours of the current skin, one colour selector each,
    applied at once to the product look-and-feel and kept per skin in the skin folder's
    "Skin Settings.txt" (written when the skin changes and when the page closes). */
class AdvanceUITab : public juce::Component,
                     public juce::ChangeListener,
                     public juce::Timer
{
public:
    AdvanceUITab();
    ~AdvanceUITab() override;

    /** skinPath is the General page's current value, read whenever the file is needed. */
    void setContext (const juce::String* skinPath, calvet::PluginState* state, SettingsHost* host);

    void applySkinSettings (bool repaint);
    std::unique_ptr<juce::XmlElement> loadSkinSettings() const;
    void saveSkinSettings();
    void applyColours();
    void setLogoImages (juce::Image* productLogo, juce::Image* makerLogo);
    void tintLogos();

    const SkinColours& getColours() const noexcept { return colours; }
    juce::Colour getMainColour() const noexcept { return colours.main; }
    juce::Colour getModulationColour() const noexcept { return colours.modulation; }
    juce::ColourSelector& getSelector (int index) { return *selectors[index]; }
    TabbedScreen& getTabs() noexcept { return tabs; }
    juce::File getSkinSettingsFile() const;

    void changeListenerCallback (juce::ChangeBroadcaster* source) override;
    void timerCallback() override {}
    void resized() override;

private:
    juce::LookAndFeel* productLookAndFeel() const;
    void repaintHost();

    SkinColours colours;
    juce::Image* logoA = nullptr;
    juce::Image* logoB = nullptr;
    juce::OwnedArray<juce::ColourSelector> selectors;
    const juce::String* skinPath = nullptr;
    calvet::PluginState* state = nullptr;
    SettingsHost* host = nullptr;
    std::unique_ptr<juce::XmlElement> skinSettings;
    TabbedScreen tabs;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AdvanceUITab)
};
