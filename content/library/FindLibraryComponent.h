#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
#include <functional>

namespace calvet { class PluginState; }
struct SettingsHost;

/** The page that covers the main screen when no content folder was found: it explains,
    and offers a folder chooser. A folder holding "Settings.txt" and "Expansions" is
    written to the data-location file and the instrument and editor are pointed at it;
    any other folder gets a "Wrong Folder!" alert and changes nothing. */
class FindLibraryComponent : public juce::Component,
                             public juce::Button::Listener
{
public:
    FindLibraryComponent();
    ~FindLibraryComponent() override;

    void setPluginState (calvet::PluginState* newState) noexcept { state = newState; }
    void setHost (SettingsHost* newHost) noexcept { host = newHost; }

    /** The data-location file: <application folder>/"Vardex Data Location.txt". */
    static juce::File dataLocationFile (const juce::File& applicationFolder);
    /** Whether a folder holds the content ("Settings.txt" as a file, an "Expansions" folder). */
    static bool holdsContent (const juce::File& folder);

    /** Accepts (true) or refuses a chosen folder, as the chooser's answer does. */
    bool locate (const juce::File& folder);

    /** Opens the folder chooser and calls back with the chosen folder (none when
        cancelled); tests replace it. */
    std::function<void (std::function<void (const juce::File&)>)> chooseFolder;
    /** Shows the "Wrong Folder!" alert; tests replace it. */
    std::function<void (const juce::String& title, const juce::String& message)> showAlert;

    juce::TextButton& getButton() noexcept { return button; }

    void paint (juce::Graphics& g) override;
    void resized() override;
    void buttonClicked (juce::Button* clicked) override;

private:
    calvet::PluginState* state = nullptr;
    SettingsHost* host = nullptr;
    juce::TextButton button;
    std::unique_ptr<juce::FileChooser> chooser;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FindLibraryComponent)
};
