#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
#include <functional>
#include <optional>
#include <vector>

namespace calvet { class PluginState; }
struct SettingsHost;

/** The page that covers the main screen when the editor has nothing to show: no content
    folder was found, the content folder holds no sound packs (not installed yet, or moved
    away), or none of its packs holds a skin. It says which, and how to get it back, and
    offers a folder chooser. A folder holding "Settings.txt" and "Expansions" is written to
    the data-location file and the instrument and editor are pointed at it; any other folder
    gets a "Wrong Folder!" alert and changes nothing. Where the content folder was there all
    along, a folder that would leave the editor just as bare (the same folder, or one that
    lacks the packs or skins too) is refused with a message saying why: the page never leads
    back to itself. */
class FindLibraryComponent : public juce::Component,
                             public juce::Button::Listener
{
public:
    /** Why the page covers the main screen. */
    enum class Reason
    {
        /** No content folder at all: once one is located, the factory "Init" preset is loaded. */
        contentFolderMissing,
        /** The content folder is there, its sound packs are not: once they are found, the
            patch is kept as it was and its waves and samples load from them. */
        soundPacksMissing,
        /** The sound packs are there, but no skin in any of them: the Factory pack that
            brings the skins is to be installed again. A located folder keeps the patch. */
        skinsMissing
    };

    explicit FindLibraryComponent (Reason = Reason::contentFolderMissing);
    ~FindLibraryComponent() override;

    void setPluginState (calvet::PluginState* newState) noexcept { state = newState; repaint(); }
    void setHost (SettingsHost* newHost) noexcept { host = newHost; }
    void setReason (Reason newReason);
    Reason getReason() const noexcept { return reason; }

    /** One line of text the page paints: where (fractions of the page's width and height),
        how large and in which colour. */
    struct Line
    {
        juce::String text;
        juce::Colour colour;
        float fontHeight;
        juce::Rectangle<float> area;
    };
    /** The lines the page paints for its reason, top to bottom. */
    std::vector<Line> getLines() const;

    /** The data-location file: <application folder>/"Vardex Data Location.txt". */
    static juce::File dataLocationFile (const juce::File& applicationFolder);
    /** Whether a folder holds the content ("Settings.txt" as a file, an "Expansions" folder). */
    static bool holdsContent (const juce::File& folder);
    /** Whether a sound-pack root ("Expansions") holds a sound pack: any folder inside it. */
    static bool holdsSoundPacks (const juce::File& expansions);
    /** What a content folder lacks for the editor to be drawn with the skin at skinPath (or
        the one it falls back to): its sound packs or a skin; nothing when it lacks neither. */
    static std::optional<Reason> whatIsMissing (const juce::File& contentFolder, const juce::String& skinPath);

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
    /** Why a chosen content folder that the page would cover again is refused; empty when
        it is taken. */
    juce::String refusalFor (const juce::File& folder) const;

    Reason reason;
    calvet::PluginState* state = nullptr;
    SettingsHost* host = nullptr;
    juce::TextButton button;
    std::unique_ptr<juce::FileChooser> chooser;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FindLibraryComponent)
};
