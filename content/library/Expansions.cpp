/*
 * Puts a title, a name editor and two buttons above the pack list and connects the list to the
 * plug-in state. attach has to run before packs can be shown or created. A typed name goes from
 * textEditorReturnKeyPressed through createExpansion to makePackLayout, and the list is refreshed
 * only if the pack folder was made.
 */
#include "content/library/Expansions.h"
#include "content/library/DesktopOpener.h"
#include "content/library/PackName.h"
#include "core/PluginState.h"
#include "content/library/EmbeddedImages.h"

Expansions::Expansions()
    : title ({}, TRANS ("Expansions")),
      createButton (TRANS ("Create Exp")),
      folderButton (TRANS ("Go to Folder"))
{
    title.setFont (juce::Font (juce::Font::getDefaultSansSerifFontName(), 26.0f, juce::Font::bold));
    title.setJustificationType (juce::Justification::centred);
    addAndMakeVisible (title);
    addAndMakeVisible (list);
    addAndMakeVisible (createButton);
    addAndMakeVisible (folderButton);
    createButton.addListener (this);
    folderButton.addListener (this);

    nameEditor.setMultiLine (false);
    nameEditor.setReturnKeyStartsNewLine (false);
    nameEditor.setReadOnly (false);
    nameEditor.setScrollbarsShown (true);
    nameEditor.setCaretVisible (true);
    nameEditor.setPopupMenuEnabled (true);
    nameEditor.setFont (juce::Font (24.0f));
    nameEditor.setColour (juce::TextEditor::textColourId, juce::Colours::white);
    nameEditor.setTextToShowWhenEmpty (TRANS ("Enter name, then hit Enter..."), juce::Colour (0xff808080));
    nameEditor.addListener (this);
    // Added hidden and after the title, so that once visible it lies over the title, whose area it
    // covers.
    addChildComponent (nameEditor);

    setSize (880, 600);
}

Expansions::~Expansions() = default;

void Expansions::attach (calvet::PluginState* newState)
{
    // On the first call setup makes the tiles before a listener is known, so addListeners has to
    // follow it. Tiles made later by appendTile get the stored listeners.
    list.getContent().setup (newState);
    list.getContent().addListeners (&list, &list);
    list.getWorker().setExpansionsRoot (newState != nullptr ? newState->getPresetFolder() : juce::File());
    list.getWorker().setOwner (&list);
    list.getWorker().setProgress (&list.getProgressValue());
    state = newState;
}

void Expansions::addListener (ExpansionList::Listener* listener)
{
    list.addListener (listener);
}

bool Expansions::makePackLayout (const juce::File& packFolder)
{
    PackArchive::makeStandardSubFolders (packFolder);
    const auto picture = EmbeddedImages::defaultPackTilePng();
    // For a folder "Foo" this writes Foo/Foo.png, the path findExpansionImages builds for the
    // tile.
    packFolder.getChildFile (packFolder.getFileName() + ".png").replaceWithData (picture.getData(), picture.getSize());
    for (auto* category : { "BASS", "LEAD", "PAD", "PLUCK" })
        packFolder.getChildFile ("Presets").getChildFile (category).createDirectory();
    return packFolder.isDirectory();
}

bool Expansions::createExpansion (const juce::String& name)
{
    if (state == nullptr)
        return false;

    const auto packFolder = PackName::resolvePackFolder (state->getPresetFolder(), name.trim());
    // An empty File is taken as a refused name. A file or folder already at the path is left as it
    // is.
    if (packFolder == juce::File() || packFolder.exists())
        return false;

    return makePackLayout (packFolder);
}

void Expansions::resized()
{
    title.setBounds (294, 8, 216, 35);
    // The width of 840 is the grid's 820 plus the 20 of the scroll bar, so the tiles need no
    // sideways scrolling.
    list.setBounds (0, 48, 840, 490);
    createButton.setBounds (8, 8, 200, 32);
    nameEditor.setBounds (216, 8, 392, 32);
    folderButton.setBounds (624, 8, 216, 32);
}

void Expansions::buttonClicked (juce::Button* button)
{
    if (button == &createButton)
    {
        // Runs on both presses, so a second press hides the editor and discards what was typed.
        nameEditor.clear(); // setting the text also clears its undo history
        nameEditor.setVisible (! nameEditor.isVisible());
        // The name is typed at once: without the focus the keys would go to this button,
        // which a Return clicks, hiding the field again with nothing made.
        if (nameEditor.isVisible())
            nameEditor.grabKeyboardFocus();
    }
    else if (button == &folderButton && state != nullptr)
    {
        DesktopOpener::openFolder (state->getPresetFolder());
    }
}

void Expansions::textEditorReturnKeyPressed (juce::TextEditor& editor)
{
    if (&editor != &nameEditor)
        return;

    const auto text = nameEditor.getText();
    // Empty text or a refused name makes nothing, and the editor is hidden below in either case.
    if (text.isNotEmpty() && createExpansion (text))
        list.refresh (true);
    nameEditor.setVisible (false);
}
