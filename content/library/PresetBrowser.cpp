#include "content/library/PresetBrowser.h"
#include "content/SampleLocation.h"
#include "core/FileInput.h"

namespace
{
constexpr int accentColourId = 0xd56d;

void sortIgnoringCase (juce::StringArray& names) { names.sort (true); }

juce::String nameAt (const juce::StringArray& names, int index)
{
    return juce::isPositiveAndBelow (index, names.size()) ? names[index] : juce::String();
}
} // namespace

//==============================================================================
BrowserSection::BrowserSection (const juce::StringArray* shownNames, PresetBrowser* browser)
    : calvet::QuixListBox ({}, nullptr), owner (browser), names (shownNames)
{
    setModel (this);
    setRowHeight (rowHeightPixels);
    setColour (juce::ListBox::backgroundColourId, juce::Colours::transparentBlack);
    // Presses below the last row land on the viewport: they reach mouseDown through this.
    getViewport()->addMouseListener (this, true);
}

BrowserSection::~BrowserSection()
{
    getViewport()->removeMouseListener (this);
}

int BrowserSection::getNumRows()
{
    return names != nullptr ? names->size() : 0;
}

void BrowserSection::selectByName (const juce::String& name)
{
    selectByRow (names != nullptr ? names->indexOf (name) : -1);
}

void BrowserSection::selectByRow (int row)
{
    lastRow = juce::isPositiveAndBelow (row, getNumRows()) ? row : -1;
    if (lastRow < 0)
        deselectAllRows();
    else
        selectRow (lastRow);
    repaintRow (lastRow);
}

void BrowserSection::paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool rowIsSelected)
{
    if (names == nullptr || ! juce::isPositiveAndBelow (row, names->size()))
        return;

    const auto c = findColour (accentColourId).withAlpha (1.0f);
    auto text = c;
    if (rowIsSelected)
    {
        g.fillAll (c);
        const auto brightness = std::sqrt (0.241 * c.getRed() * c.getRed() + 0.691 * c.getGreen() * c.getGreen()
                                           + 0.068 * c.getBlue() * c.getBlue()) / 255.0;
        text = brightness >= 0.5 ? juce::Colours::black : juce::Colours::white;
    }
    else if (row == getHoveredRow())
    {
        g.fillAll (c.withAlpha ((juce::uint8) 51));
    }

    const auto& name = names->getReference (row);
    if (owner != nullptr && owner->getFavouriteNames().contains (name))
        owner->drawStar (g, 4, 4, height);

    const auto fontHeight = 0.7f * (float) height;
    g.setColour (text);
    g.setFont (fontHeight);

    // The row of the presets with no category is set apart from the categories below it by a
    // rule, so it reads apart from every category, whatever a category is called.
    if (! presetColumn && row == 0 && owner != nullptr && owner->hasRootRow())
        g.fillRect (juce::Rectangle<float> (32.0f, (float) height - 2.0f, juce::jmax (0.0f, (float) width - 40.0f), 1.0f));
    g.drawText (name, juce::Rectangle<float> (32.0f, 0.0f, (float) width - 32.0f - fontHeight, (float) height),
                juce::Justification::centredLeft, true);
}

void BrowserSection::listBoxItemClicked (int row, const juce::MouseEvent&)
{
    if (presetColumn && row == lastRow && reclickFlag < 1.0f)
        return;

    reclickFlag = 0.0f;
    lastRow = row;
    if (owner == nullptr || names == nullptr)
        return;

    if (presetColumn)
        owner->selectPreset (nameAt (*names, row), true);
    else
        owner->selectFolder (owner->getFolderBank (row), true);
}

void BrowserSection::rowRightClicked (int row)
{
    if (! presetColumn || owner == nullptr || names == nullptr || ! owner->rootsDiffer())
        return;
    if (! juce::isPositiveAndBelow (row, names->size()))
        return;

    owner->toggleFavourite (names->getReference (row));
    repaintRow (row);
}

void BrowserSection::mouseDown (const juce::MouseEvent& event)
{
    // Only presses outside the rows re-arm the re-click: a row handles its own presses.
    if (dynamic_cast<calvet::QuixListBox::RowComponent*> (event.originalComponent) != nullptr)
        return;
    if (presetColumn && event.mods.isLeftButtonDown())
        reclickFlag = 1.0f;
}

bool BrowserSection::keyPressed (const juce::KeyPress& key)
{
    calvet::QuixListBox::keyPressed (key);

    const bool down = key.isKeyCode (juce::KeyPress::downKey), up = key.isKeyCode (juce::KeyPress::upKey);
    if ((down || up) && owner != nullptr && names != nullptr)
    {
        lastRow += down ? 1 : -1;
        reclickFlag = 0.0f;
        owner->stepPreset (this, nameAt (*names, getSelectedRow()), lastRow);
    }
    return true;
}

//==============================================================================
PresetBrowser::PresetBrowser (const juce::File& root, const juce::File& favourites, const juce::Image* starImage,
                              const juce::String& folder, const juce::String& preset)
    : presetRoot (root), favouritesRoot (favourites), currentPreset (preset), currentFolder (folder)
{
    if (starImage != nullptr)
        favouriteImage = *starImage;

    scanFavourites();
    scanFolders (presetRoot, false);
    scanPresets (folderFile (currentFolder), false);

    folderColumn = std::make_unique<BrowserSection> (&folderNames, this);
    presetColumn = std::make_unique<BrowserSection> (&presetNames, this);
    addAndMakeVisible (*folderColumn);
    addAndMakeVisible (*presetColumn);
    presetColumn->setPresetColumn (true);
    folderColumn->selectByRow (getFolderRow (currentFolder));
    presetColumn->selectByName (currentPreset);
    folderColumn->getViewport()->getVerticalScrollBar().addListener (this);
    presetColumn->getViewport()->getVerticalScrollBar().addListener (this);
}

PresetBrowser::~PresetBrowser()
{
    folderColumn->getViewport()->getVerticalScrollBar().removeListener (this);
    presetColumn->getViewport()->getVerticalScrollBar().removeListener (this);
}

void PresetBrowser::addListener (Listener* listener)
{
    if (listener != nullptr)
        listeners.addIfNotAlreadyThere (listener);
}

void PresetBrowser::setFavouriteImage (const juce::Image& image)
{
    favouriteImage = image;
    repaint();
}

bool PresetBrowser::rootsDiffer() const
{
    return ! presetRoot.getFullPathName().equalsIgnoreCase (favouritesRoot.getFullPathName());
}

juce::File PresetBrowser::contentRoot() const
{
    // Both roots lie two levels below the sound-pack root: <root>/<pack>/"Presets" and
    // <root>/"Favorites"/"Presets".
    return presetRoot.getParentDirectory().getParentDirectory();
}

juce::Array<juce::File> PresetBrowser::presetFilesIn (const juce::File& folder) const
{
    return SampleLocation::findChildrenInside (contentRoot(), folder, juce::File::findFiles, "*" + fileExtension);
}

bool PresetBrowser::namesPresetRoot (const juce::String& bank) const
{
    // A preset lying in the "Presets" folder itself names no category: its bank is the empty
    // name, which no folder can have. States saved before named that folder instead; such a
    // name still means it where no category is called so.
    if (bank.isEmpty())
        return true;
    return bank == presetRoot.getFileName() && ! SampleLocation::resolveInside (presetRoot, bank).isDirectory();
}

juce::File PresetBrowser::folderFile (const juce::String& name) const
{
    // Folder names come from the state's bank name too: only a folder inside the root counts.
    return namesPresetRoot (name) ? presetRoot : SampleLocation::resolveInside (presetRoot, name);
}

juce::String PresetBrowser::getFolderBank (int row) const
{
    return rootRow && row == 0 ? juce::String() : nameAt (folderNames, row);
}

int PresetBrowser::getFolderRow (const juce::String& bank) const
{
    if (namesPresetRoot (bank))
        return rootRow ? 0 : -1;
    // Only a category row: the head row may show the same name.
    for (int row = rootRow ? 1 : 0; row < folderNames.size(); ++row)
        if (folderNames[row] == bank)
            return row;
    return -1;
}

juce::File PresetBrowser::favouritesFolderOf (const juce::String& bank) const
{
    // A category keeps its favourites in the favourites folder named after it; the presets in
    // the "Presets" folder itself keep theirs in the favourites' own "Presets" folder, which is
    // no category's, so a category named "Presets" never shares them (and the favourites pack
    // lists them under its own row of presets with no category).
    if (namesPresetRoot (bank))
        return favouritesRoot;
    const auto folder = SampleLocation::resolveInside (favouritesRoot, bank);
    return folder == favouritesRoot ? juce::File() : folder;
}

juce::String PresetBrowser::labelOf (const juce::String& bank) const
{
    return namesPresetRoot (bank) ? juce::String (noCategoryLabel) : bank;
}

void PresetBrowser::scanFavourites()
{
    favouriteNames.clear();
    if (! rootsDiffer())
        return;

    const auto folder = favouritesFolderOf (currentFolder);
    if (folder == juce::File() || ! folder.isDirectory())
        return;
    for (const auto& f : presetFilesIn (folder))
        favouriteNames.add (f.getFileNameWithoutExtension());
    sortIgnoringCase (favouriteNames);
}

void PresetBrowser::scanFolders (const juce::File& root, bool update)
{
    folderNames.clear();
    presetNames.clear();
    // A category that is a link leading out of the sound-pack root is not listed.
    for (const auto& f : SampleLocation::findChildrenInside (contentRoot(), root, juce::File::findDirectories))
        folderNames.add (f.getFileName());
    sortIgnoringCase (folderNames);

    // Presets saved in the "Presets" folder itself (where a Save with no category chosen
    // puts them) are listed under a first row of their own, labelled so that no category
    // reads the same (and drawn apart from them): the rows stand for banks, not for names.
    rootRow = ! presetFilesIn (root).isEmpty();
    if (rootRow)
        folderNames.insert (0, noCategoryLabel);

    favouritesHint = root.getParentDirectory().getFileName() == "Favorites" && folderNames.isEmpty();

    if (update && folderColumn != nullptr)
    {
        folderColumn->updateContent();
        folderColumn->selectByRow (getFolderRow (currentFolder));
    }
}

void PresetBrowser::scanPresets (const juce::File& folder, bool update)
{
    presetNames.clear();
    ++presetListReads;
    if (folder != juce::File())
        for (const auto& f : presetFilesIn (folder))
            presetNames.add (f.getFileNameWithoutExtension());
    sortIgnoringCase (presetNames);

    if (update && presetColumn != nullptr)
    {
        presetColumn->updateContent();
        presetColumn->selectByName (currentPreset);
        presetColumn->repaint();
    }
}

void PresetBrowser::setRoots (const juce::File& newPresetRoot, const juce::File& newFavouritesRoot)
{
    presetRoot = newPresetRoot;
    favouritesRoot = newFavouritesRoot;
    scanFavourites();
    scanFolders (presetRoot, true);
    repaint();
}

void PresetBrowser::setPresetRoot (const juce::File& newPresetRoot)
{
    presetRoot = newPresetRoot;
    scanFavourites();
    scanFolders (presetRoot, true);
    repaint();
}

void PresetBrowser::rescanPresets()
{
    scanPresets (folderFile (currentFolder), true);
}

void PresetBrowser::selectFolder (const juce::String& name, bool notify)
{
    const auto folder = folderFile (name);
    currentFolder = name;
    folderColumn->selectByRow (getFolderRow (name));
    scanPresets (folder, true);
    scanFavourites();
    repaint();

    if (notify && folder != juce::File())
        for (int i = 0; i < listeners.size(); ++i)
            listeners.getUnchecked (i)->folderSelected (folder);
}

void PresetBrowser::selectPreset (const juce::String& name, bool notify)
{
    const auto folder = folderFile (currentFolder);
    auto preset = folder == juce::File() ? juce::File() : SampleLocation::resolveInside (folder, name + fileExtension);
    // Only a preset the list could show is loaded: none through a link leading out of the
    // sound-pack root.
    if (preset != juce::File() && ! SampleLocation::staysInside (contentRoot(), preset))
        preset = juce::File();
    currentPreset = name;
    presetColumn->selectByName (name);

    if (notify && preset != juce::File())
        for (int i = 0; i < listeners.size(); ++i)
            listeners.getUnchecked (i)->presetSelected (preset);
}

juce::String PresetBrowser::getSelectedFolder() const
{
    const int row = folderColumn->getSelectedRow();
    const bool category = juce::isPositiveAndBelow (row, folderNames.size()) && ! (rootRow && row == 0);
    const auto name = category ? folderNames[row] : presetRoot.getFileName();
    return name.containsChar ('.') ? name.upToLastOccurrenceOf (".", false, false) : name;
}

bool PresetBrowser::hasSelectedFolder() const
{
    return juce::isPositiveAndBelow (folderColumn->getSelectedRow(), folderNames.size());
}

void PresetBrowser::stepPreset (BrowserSection* column, const juce::String& name, int row)
{
    if (column == folderColumn.get())
    {
        // The row's bank, not its name: the head row may show a category's name.
        selectFolder (getFolderBank (folderColumn->getSelectedRow()), true);
        return;
    }

    if (row >= 0 && row < presetNames.size())
    {
        selectPreset (name, true);
        return;
    }

    // Past the last (or before the first) preset of the category: on to the nearest category
    // that holds a preset, or round within this one at the end of the list. Selecting a
    // category moves the state's bank, so with no preset to step to nothing is selected.
    const bool forward = row >= 0;
    const int current = forward ? folderColumn->getSelectedRow() : juce::jmax (0, folderColumn->getSelectedRow());
    int target = -1;
    for (int f = current + (forward ? 1 : -1); juce::isPositiveAndBelow (f, folderNames.size()) && target < 0;
         f += forward ? 1 : -1)
        if (holdsPresets (getFolderBank (f)))
            target = f;
    if (target < 0 && juce::isPositiveAndBelow (current, folderNames.size()) && holdsPresets (getFolderBank (current)))
        target = current;

    if (target < 0)
    {
        // The key moved the column's row past its end: put it back on the current preset.
        column->selectByName (currentPreset);
        return;
    }

    selectFolder (getFolderBank (target), true);
    selectPreset (nameAt (presetNames, forward ? 0 : presetNames.size() - 1), true);
}

bool PresetBrowser::holdsPresets (const juce::String& bank) const
{
    const auto folder = folderFile (bank);
    return folder != juce::File() && ! presetFilesIn (folder).isEmpty();
}

bool PresetBrowser::toggleFavourite (const juce::String& name)
{
    if (name.isEmpty())
        return false;

    const auto sourceFolder = folderFile (currentFolder);
    const auto favouritesFolder = favouritesFolderOf (currentFolder);
    if (sourceFolder == juce::File() || favouritesFolder == juce::File())
        return false;

    const auto source = SampleLocation::resolveInside (sourceFolder, name + fileExtension);
    const auto favourite = SampleLocation::resolveInside (favouritesFolder, name + fileExtension);
    if (source == juce::File() || favourite == juce::File() || favourite.getParentDirectory() != favouritesFolder)
        return false;
    // Neither the preset read nor the copy written goes through a link leading out of the
    // sound-pack root (a "Favorites" folder that is such a link would take the copy elsewhere).
    if (! SampleLocation::staysInside (contentRoot(), source) || ! SampleLocation::staysInside (contentRoot(), favourite))
        return false;

    if (favouriteNames.contains (name))
    {
        if (favourite.exists() && ! favourite.deleteFile())
            return false;
        favouriteNames.removeString (name);
        // Only an empty folder goes, and never the favourites' own "Presets" folder.
        if (favouriteNames.isEmpty() && favouritesFolder != favouritesRoot)
            favouritesFolder.deleteFile();
        return true;
    }

    const bool folderWasThere = favouritesFolder.isDirectory();
    if (! folderWasThere && ! favouritesFolder.createDirectory())
        return false;
    if (! calvet::isRegularFile (source) || ! source.copyFileTo (favourite))
    {
        if (! folderWasThere)
            favouritesFolder.deleteFile();
        return false;
    }

    favouriteNames.add (name);
    sortIgnoringCase (favouriteNames);
    return true;
}

void PresetBrowser::drawStar (juce::Graphics& g, int x, int y, int rowHeight) const
{
    if (favouriteImage.isValid())
    {
        g.drawImageAt (favouriteImage, x, y);
        return;
    }

    const float size = (float) rowHeight - 2.0f * (float) y;
    juce::Path star;
    star.addStar ({ (float) x + size * 0.5f, (float) y + size * 0.5f }, 5, size * 0.2f, size * 0.5f);
    g.setColour (findColour (accentColourId).withAlpha (1.0f));
    g.fillPath (star);
}

void PresetBrowser::resized()
{
    const int w = getWidth(), h = getHeight();
    folderColumn->setBounds (0, 8, w / 2 - 4, h - 32);
    presetColumn->setBounds (w / 2, 8, w / 2 - 4, h - 32);
}

void PresetBrowser::paintOverChildren (juce::Graphics& g)
{
    if (! favouritesHint)
        return;
    g.setColour (findColour (accentColourId));
    g.setFont (30.0f);
    g.drawFittedText ("Right Click a preset to add it to your favorites...", 0, 0, getWidth(), getHeight() / 2,
                      juce::Justification::centred, 2);
}

void PresetBrowser::scrollBarMoved (juce::ScrollBar*, double)
{
    const auto folderStart = folderColumn->getViewport()->getVerticalScrollBar().getCurrentRangeStart();
    const auto presetStart = presetColumn->getViewport()->getVerticalScrollBar().getCurrentRangeStart();
    for (int i = 0; i < listeners.size(); ++i)
        listeners.getUnchecked (i)->browserScrolled (folderStart, presetStart);
}
