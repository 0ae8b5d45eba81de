/*
 * Builds a five-column grid of picture tiles from the pack folders on disk and keeps the two
 * matched by position. setup and refresh re-read the folders into tileImages, add the tiles and
 * labels that are missing, and fill each from the image path at the same index. A tile's toggle
 * state marks the current pack, which paintOverChildren turns into a heavier frame. Between
 * addExpansionTile and the next refresh there are more tiles than image paths, so code that walks
 * the tiles must check the index before it reads a path.
 */
#include "content/library/ExpansionContent.h"
#include "core/PluginState.h"
#include "engine/wavetable/MultiBandlimitedWavetable.h"
#include "gui/frame/SkinImages.h"
#include "content/SampleLocation.h"

namespace
{
const char* const zipTooltip = "Right click to create a zip file from an expansion for easy sharing. The Zip file is saved "
                               "next to the expansion. You can also drag and drop these zip files onto an existing "
                               "expansion for easy installation of a 3rd party expansion.";
const char* const factoryTooltip = "Factory Expansion cannot be zipped. Add your created presets to your own expansion, "
                                   "then right click and zip for easy sharing with others.";

} // namespace

ExpansionContent::ExpansionContent() = default;
ExpansionContent::~ExpansionContent() = default;

namespace
{
/** A pack's tile picture, taken from the page's budget, unless it is a link leading out of
    the sound-pack root (the parent of the pack folder the picture lies in). */
juce::Image readTile (const juce::File& picture, SkinImages::PictureBudget& budget)
{
    // For Expansions/Foo/Foo.png this gives Expansions. A picture that leads outside it yields a
    // null image and takes nothing from the budget, since readCached is not called.
    const auto root = picture.getParentDirectory().getParentDirectory();
    return SampleLocation::staysInside (root, picture) ? SkinImages::readCached (picture, budget) : juce::Image();
}
} // namespace

juce::String ExpansionContent::packNameOf (const juce::File& file)
{
    // findExpansionImages names a picture after its folder plus ".png", so dropping the last
    // extension gives the folder name back even when it holds dots: "My.Pack.png" gives "My.Pack".
    return file.getFileNameWithoutExtension();
}

juce::Colour ExpansionContent::currentAccent() const
{
    return findColour (ImageDropButton::accentColourId);
}

void ExpansionContent::findExpansionImages()
{
    // Cleared before the early returns, so with no state or no Expansions folder the list is empty
    // and refresh then removes the tiles.
    tileImages.clear();
    if (state == nullptr)
        return;

    const auto expansions = state->getDataFolder().getChildFile ("Expansions");
    if (! expansions.isDirectory())
        return;

    // A pack folder, or a tile picture, that is a link leading out of the sound-pack root
    // is not shown: the tile is neither listed nor read from there.
    auto folders = SampleLocation::findChildrenInside (expansions, expansions, juce::File::findDirectories);
    struct Order
    {
        static int compareElements (const juce::File& a, const juce::File& b)
        {
            return calvet::FileNameWithoutExtensionComparator (a, b);
        }
    } order;
    // Tiles take their packs by index, so this order is the order on the page.
    folders.sort (order);

    // Joined by name: JUCE's getChildFile takes a name that begins with "~" for a home folder.
    for (const auto& folder : folders)
        tileImages.add (SampleLocation::childFile (folder, { folder.getFileName() + ".png" }));
}

ImageDropButton* ExpansionContent::appendTile()
{
    auto* tile = tiles.add (new ImageDropButton());
    tile->setTriggeredOnMouseDown (true);
    auto* label = labels.add (new juce::Label());
    label->setJustificationType (juce::Justification::centred);
    addAndMakeVisible (tile);
    addAndMakeVisible (label);
    if (buttonListener != nullptr)
        tile->addListener (buttonListener);
    tile->addFileListener (fileListener);
    return tile;
}

SkinImages::PictureBudget ExpansionContent::pageBudget() const
{
    // Each pass over the tiles starts from a fresh budget and hands it down by reference, so what
    // one tile uses is gone for those after it.
    return { pagePixels, tilePixels, tileWork, true };
}

void ExpansionContent::setPictureBudget (std::int64_t newPagePixels, std::int64_t newTilePixels, std::int64_t work)
{
    pagePixels = newPagePixels;
    tilePixels = newTilePixels;
    tileWork = work;
}

// The tile and label at this index must exist already: OwnedArray gives null for an index out of
// range.
void ExpansionContent::setTileFromImage (int index, juce::Colour accent, SkinImages::PictureBudget& budget)
{
    const auto name = packNameOf (tileImages[index]);
    labels[index]->setText (name, juce::dontSendNotification);
    auto* tile = tiles[index];
    tile->setTileImage (readTile (tileImages[index], budget), accent);
    tile->setTooltip (name == "Factory" ? factoryTooltip : zipTooltip);
    tile->setName (name);
}

void ExpansionContent::showCurrentPack()
{
    if (state == nullptr)
        return;
    const auto current = state->getCurrentPackFolder();
    bool changed = false;
    for (int i = 0; i < tiles.size(); ++i)
    {
        const bool isCurrent = i < tileImages.size() && tileImages[i].getParentDirectory() == current;
        changed = changed || tiles[i]->getToggleState() != isCurrent;
        tiles[i]->setToggleState (isCurrent, juce::dontSendNotification);
    }
    // A tile repaints itself, but the frame around it is drawn by this component and reaches
    // outside the tile.
    if (changed)
        repaint();
}

ImageDropButton* ExpansionContent::getCurrentTile() const
{
    for (auto* tile : tiles)
        if (tile->getToggleState())
            return tile;
    return nullptr;
}

void ExpansionContent::setup (calvet::PluginState* newState)
{
    state = newState;
    findExpansionImages();
    const auto accent = currentAccent();
    auto budget = pageBudget();
    for (int i = 0; i < tileImages.size(); ++i)
    {
        if (i >= tiles.size())
            appendTile();
        setTileFromImage (i, accent, budget);
    }
    showCurrentPack();
    updateHeight();
    setBounds (0, 0, gridWidth, contentHeight);
    // Remembers the accent the tiles were just tinted with, so paintOverChildren reads the
    // pictures again only after a change.
    seenAccent = accent;
}

void ExpansionContent::refresh (bool addTile)
{
    findExpansionImages();
    if (addTile)
        appendTile();

    // Tiles are matched to pack folders by position: one tile for every folder found,
    // and none left over (a placeholder whose archive made no pack goes away).
    while (tiles.size() < tileImages.size())
        appendTile();
    // Label and tile go as a pair to keep the indices matched. OwnedArray deletes them, so a
    // pointer to a tile held elsewhere must be one that notices the deletion, such as a
    // SafePointer.
    while (tiles.size() > tileImages.size())
    {
        labels.removeLast();
        tiles.removeLast();
    }

    const auto accent = currentAccent();
    auto budget = pageBudget();
    for (int i = 0; i < tileImages.size(); ++i)
        setTileFromImage (i, accent, budget);
    showCurrentPack();

    updateHeight();
    setBounds (0, 0, gridWidth, contentHeight);
    // setBounds calls resized only when the size changes. Going from two packs to three keeps one
    // row and the same bounds, so without this call the new tile would not be placed.
    resized();
}

// The tile goes last and has no entry in tileImages. No listener is added here;
// ExpansionList::refresh does that for the tiles that remain.
void ExpansionContent::addExpansionTile (const juce::String& name, ImageDropButton* tile)
{
    tile->setTriggeredOnMouseDown (true);
    tiles.add (tile);
    auto* label = labels.add (new juce::Label ({}, name));
    label->setJustificationType (juce::Justification::centred);
    addAndMakeVisible (tile);
    addAndMakeVisible (label);
    updateHeight();
    setBounds (0, 0, gridWidth, contentHeight);
    resized();
    repaint();
}

void ExpansionContent::updateHeight()
{
    // Rounds up to whole rows: 6 tiles give (6 + 4) / 5 = 2 rows, 332 pixels high. An empty grid
    // keeps one row of 166.
    if (tiles.size() > columns)
        contentHeight = ((tiles.size() + columns - 1) / columns) * rowPitch;
    else
        contentHeight = rowPitch;
}

// Stores both listeners so that appendTile can give them to later tiles. It may be called again
// for the same tiles: JUCE's listener list ignores a button listener it already holds.
void ExpansionContent::addListeners (juce::Button::Listener* newButtonListener, ImageDropButton::FileListener* newFileListener)
{
    buttonListener = newButtonListener;
    fileListener = newFileListener;
    for (auto* tile : tiles)
    {
        if (buttonListener != nullptr)
            tile->addListener (buttonListener);
        tile->addFileListener (fileListener);
    }
}

int ExpansionContent::indexOfTile (const juce::Component* tile) const
{
    for (int i = 0; i < tiles.size(); ++i)
        if (tiles.getUnchecked (i) == tile)
            return i;
    return -1;
}

void ExpansionContent::resized()
{
    const juce::Font labelFont (22.0f);
    for (int i = 0; i < tiles.size(); ++i)
    {
        const int c = i % columns, r = i / columns;
        tiles[i]->setBounds (leftMargin + columnPitch * c, topMargin + rowPitch * r, tileSize, tileSize);
        auto* label = labels[i];
        // Starts at the tile's lower edge (8 + 120) and is centred under it: the middle of 150 is
        // 75, as is 15 + 120 / 2.
        label->setBounds (columnPitch * c, 128 + rowPitch * r, 150, 40);
        label->setColour (juce::Label::textColourId, juce::Colours::white);
        if (label->getFont() != labelFont)
            label->setFont (labelFont);
    }
}

void ExpansionContent::paintOverChildren (juce::Graphics& g)
{
    const auto accent = currentAccent();
    if (accent != seenAccent)
    {
        // The colours page changed the accent while the editor is open: retint the tiles.
        seenAccent = accent;
        auto budget = pageBudget();
        for (int i = 0; i < juce::jmin (tiles.size(), tileImages.size()); ++i)
            tiles[i]->setTileImage (readTile (tileImages[i], budget), accent);
    }

    g.setColour (accent);
    for (int i = 0; i < tiles.size(); ++i)
    {
        const int c = i % columns, r = i / columns;
        const juce::Rectangle<int> frame (leftMargin + columnPitch * c, topMargin + rowPitch * r, tileSize, tileSize);
        // The heavier frame grows outwards: expanded by 3 and drawn 4 thick, it covers 3 pixels
        // around the tile and the same one-pixel edge as the plain frame.
        if (tiles[i]->getToggleState())
            g.drawRect (frame.expanded (currentFrameWidth - 1), currentFrameWidth);
        else
            g.drawRect (frame, 1);
    }
}
