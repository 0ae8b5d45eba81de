#pragma once

#include "content/library/AboutPage.h"
#include "content/library/AdvanceUITab.h"
#include "content/library/SettingsFiles.h"
#include "gui/frame/ImageToggleButton.h"

struct SettingsHost;

/** The "General" settings page: the skin chosen among the skin folders of all packs, the
    switches "Rainbow Mode", "MPE Mode", "Disable Tooltips", "Disable All Animations", the
    About page and the online manual. Its choices are kept in "Settings.txt" (every click
    of a switch or skin choice rewrites all five keys). */
class GeneralTab : public juce::Component,
                   public juce::Button::Listener
{
public:
    GeneralTab();
    ~GeneralTab() override;

    void loadSettings (calvet::PluginState* state, SettingsHost* host);
    void setColoursPage (AdvanceUITab* page) noexcept { coloursPage = page; }

    /** The skin menu: a sub-menu per pack with skins, an item per skin folder (IDs from 1
        across sub-menus, ticked when its name is current, and so are their packs); paths
        receives each item's folder at index ID - 1. */
    static juce::PopupMenu buildSkinMenu (const juce::File& expansionsRoot, const juce::String& currentSkinName,
                                          juce::Array<juce::File>& paths);
    /** Makes a chosen skin folder current (nothing when it is missing or outside the
        expansions folder). */
    void applySkinChoice (const juce::File& chosen);
    void writeSettings();

    const juce::String& getSkinPath() const noexcept { return settings.skinPath; }
    const SettingsFiles::GeneralSettings& getSettings() const noexcept { return settings; }
    const juce::String* getSkinPathPointer() const noexcept { return &settings.skinPath; }
    AboutPage* getAboutPage() const noexcept { return aboutPage.get(); }

    juce::TextButton skinButton, manualButton;
    juce::Label skinLabel;
    calvet::ImageToggleButton mpeButton, rainbowButton, aboutButton, tooltipsButton, animationsButton;

    void buttonClicked (juce::Button* button) override;
    void resized() override;

private:
    void showSkinMenu();
    void fitAboutPage();

    calvet::PluginState* state = nullptr;
    SettingsHost* host = nullptr;
    std::unique_ptr<juce::XmlElement> settingsElement;
    SettingsFiles::GeneralSettings settings;
    AdvanceUITab* coloursPage = nullptr;
    std::unique_ptr<AboutPage> aboutPage;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GeneralTab)
};

/** The "Settings" page of the main screen: the General page and the GUI-colours page on
    two tabs. */
class SettingsComponent : public juce::Component
{
public:
    SettingsComponent();
    ~SettingsComponent() override;

    void setup (calvet::PluginState* state, SettingsHost* host);
    /** "SkinPath" with every "/" turned into "\". */
    juce::String getSkinPath() const;
    void setLogoImages (juce::Image* productLogo, juce::Image* makerLogo);

    /** What the main screen's rainbow timer reads. */
    bool isRainbowModeOn() const noexcept { return generalTab.rainbowButton.getToggleState(); }
    juce::Colour getMainColour() const noexcept { return coloursTab.getMainColour(); }
    juce::Colour getModulationColour() const noexcept { return coloursTab.getModulationColour(); }

    GeneralTab& getGeneralTab() noexcept { return generalTab; }
    AdvanceUITab& getColoursTab() noexcept { return coloursTab; }
    TabbedScreen& getTabs() noexcept { return tabs; }

    /** Written and read only by the main screen's rainbow timer. */
    bool rainbowActive = false;

    void resized() override;

private:
    // Destroyed in reverse: the colours page first (it saves and reads the General page's
    // skin path), then the General page, then the tabs.
    TabbedScreen tabs;
    GeneralTab generalTab;
    AdvanceUITab coloursTab;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SettingsComponent)
};
