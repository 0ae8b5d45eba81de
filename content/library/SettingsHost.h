#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
#include <memory>

class PresetBrowser;
class SettingsComponent;

/** What the settings page, its colours tab and the content-folder finder ask of the main
    screen. The main screen implements it, so the pages compile and test without it. */
struct SettingsHost
{
    virtual ~SettingsHost() = default;

    /** The component the About page and repaints go to (the main screen itself). */
    virtual juce::Component* getHostComponent() = 0;
    virtual void setAnimationsDisabled (bool disabled) = 0;
    /** Reloads the skin images from a skin folder relative to <content>/Expansions. */
    virtual void loadSkinImages (const juce::String& skinPath) = 0;
    /** The macro-name editors take the look-and-feel's new colours. */
    virtual void refreshMacroNames() = 0;
    /** Switches the editor's tooltip window on or off (and its delay). */
    virtual void setTooltipsDisabled (bool disabled) = 0;

    // What the content-folder finder re-points once a content folder was accepted.
    virtual PresetBrowser* getPresetBrowser() { return nullptr; }
    virtual SettingsComponent* getSettingsPage() { return nullptr; }
    virtual void setWavetableList (std::unique_ptr<juce::Array<juce::File>>) {}
    /** Builds the sample menu anew from the content folder. */
    virtual void buildSampleMenu() {}
    /** Called once a located folder was taken and the finder page has removed itself. */
    virtual void contentLocated() {}
};
