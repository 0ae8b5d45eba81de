#pragma once

#include "content/library/ExpansionList.h"

namespace calvet { class PluginState; }

/** The "Expansions" page: the sound-pack tiles, a "Create Exp" button that shows a name
    editor (Return creates a new, empty sound pack with the default tile picture) and a
    "Go to Folder" button that opens the expansions folder in the file browser. */
class Expansions : public juce::Component,
                   public juce::TextEditor::Listener,
                   public juce::Button::Listener
{
public:
    Expansions();
    ~Expansions() override;

    void attach (calvet::PluginState* state);
    void addListener (ExpansionList::Listener* listener);

    /** Makes a new sound pack named name (trimmed) in the state's expansions folder.
        Returns true only when the pack folder was made; a name that is not one legal
        file-name component, or names something that exists, makes nothing. */
    bool createExpansion (const juce::String& name);

    /** Writes the folders and the tile picture of a new pack into an existing or new
        folder; returns whether the pack folder exists afterwards. */
    static bool makePackLayout (const juce::File& packFolder);

    ExpansionList& getList() noexcept { return list; }
    juce::TextEditor& getNameEditor() noexcept { return nameEditor; }
    juce::Button& getCreateButton() noexcept { return createButton; }
    juce::Button& getFolderButton() noexcept { return folderButton; }

    void resized() override;
    void buttonClicked (juce::Button* button) override;
    void textEditorReturnKeyPressed (juce::TextEditor& editor) override;

private:
    calvet::PluginState* state = nullptr;
    juce::Label title;
    ExpansionList list;
    juce::TextButton createButton, folderButton;
    juce::TextEditor nameEditor;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Expansions)
};
