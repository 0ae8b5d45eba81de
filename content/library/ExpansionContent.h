#pragma once

#include "content/library/ImageDropButton.h"
#include "core/InputLimits.h"
#include "gui/frame/SkinImages.h"

namespace calvet { class PluginState; }

/** The grid of sound-pack tiles: one tile and one label per pack folder of the content
    folder's "Expansions", five to a row, in natural name order. Tile i, label i and tile
    image i always belong to the same pack. The current pack's tile is on (its toggle state)
    and framed more heavily. */
class ExpansionContent : public juce::Component
{
public:
    static constexpr int topMargin = 8, leftMargin = 15, columns = 5, tileSize = 120, rowPitch = 166,
                         columnPitch = 165, gridWidth = 820, currentFrameWidth = 4;

    ExpansionContent();
    ~ExpansionContent() override;

    /** The first build from the state's content folder. */
    void setup (calvet::PluginState* state);
    /** Re-reads the pack folders and gives every tile its pack again. With addTile one tile
        is appended first; in every case tiles are then added or removed so that there is
        exactly one per pack folder. */
    void refresh (bool addTile);
    /** Appends a tile (owned from now on) with a label but no pack yet: the placeholder of
        an archive being installed. */
    void addExpansionTile (const juce::String& name, ImageDropButton* tile);

    /** The decoded pixels the tiles of one page hold in all, and those of one tile, and the
        work of decoding them: each build or refresh reads the tiles in the page's order, and a
        tile past the page's pixels or work is drawn without its picture, as a damaged one is. A
        tile picture of more pixels than one tile holds is held scaled down to fit. */
    void setPictureBudget (std::int64_t pagePixels, std::int64_t tilePixels,
                         std::int64_t work = calvet::inputlimits::pictureWorkPerTilePage);

    /** Marks the tile of the sound pack the state's "exp" leads to (the pack presets are
        saved in) as the current one, and no other: a view of the state, it writes nothing. */
    void showCurrentPack();
    /** The tile marked as the current pack, or null. */
    ImageDropButton* getCurrentTile() const;

    void findExpansionImages();
    void updateHeight();
    void addListeners (juce::Button::Listener* buttonListener, ImageDropButton::FileListener* fileListener);

    int getNumTiles() const noexcept { return tiles.size(); }
    ImageDropButton* getTile (int index) const noexcept { return tiles[index]; }
    juce::Label* getLabel (int index) const noexcept { return labels[index]; }
    int indexOfTile (const juce::Component* tile) const;
    const juce::Array<juce::File>& getTileImages() const noexcept { return tileImages; }
    int getContentHeight() const noexcept { return contentHeight; }

    /** The pack name that an image or archive path gives: its file name without the last
        extension. */
    static juce::String packNameOf (const juce::File& file);

    void resized() override;
    void paintOverChildren (juce::Graphics& g) override;

private:
    juce::Colour currentAccent() const;
    ImageDropButton* appendTile();
    SkinImages::PictureBudget pageBudget() const;
    void setTileFromImage (int index, juce::Colour accent, SkinImages::PictureBudget& budget);

    juce::Colour seenAccent { 0u };
    juce::Array<juce::File> tileImages;
    calvet::PluginState* state = nullptr;
    juce::OwnedArray<juce::Label> labels;
    juce::OwnedArray<ImageDropButton> tiles;
    int contentHeight = rowPitch;
    std::int64_t pagePixels = calvet::inputlimits::maxTilePagePixels;
    std::int64_t tilePixels = calvet::inputlimits::maxTilePixels;
    std::int64_t tileWork = calvet::inputlimits::pictureWorkPerTilePage;
    juce::Button::Listener* buttonListener = nullptr;
    ImageDropButton::FileListener* fileListener = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ExpansionContent)
};
