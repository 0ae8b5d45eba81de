#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
#include <memory>

namespace calvet
{
class FloatArrayParameter;
class MultiFloatArrayParameter;
class Wavetable;
}

/** One tile of the wavetable editor's frame strip: a toggle button that draws the frame's
    editable values live, with the frame's 1-based number and an "X" that deletes the frame.
    The last tile of the strip is the add tile, a plus that appends a frame. */
class WavetableSelectorItem : public juce::ToggleButton
{
public:
    /** samples: the frame's editable values (not owned; null for the add tile). */
    WavetableSelectorItem (int number, bool isAddTile, const float* samples, int length = 2048);
    ~WavetableSelectorItem() override;

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void resized() override;

    /** The y of each x = 1 .. width - 1 of the drawn wave, before mapping to pixels: the
        frame read with a stride of floor(length / width) samples, interpolated by the
        remainder, starting one width of strides into the frame and wrapping to its start. */
    static void sampleForWidth (const float* samples, int length, int width, float* destination);

    juce::TextButton deleteButton { "X" };
    int number;
    const bool addTile;
    bool mouseOver = false;
    const float* samples;
    int length;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WavetableSelectorItem)
};

/** The strip of frame tiles in the wavetable editor: one tile per editable frame array in
    frame order, then the add tile. A click on a tile selects that frame; the add tile
    appends a copy of the last frame (to the arrays and, band-limited, to the wavetable,
    which its readers see only once a listener announces it); a tile's "X" removes the tile
    and asks the listeners to remove the frame. Message thread only. */
class WavetableSelector : public juce::Component,
                          public juce::Button::Listener
{
public:
    struct Listener
    {
        virtual ~Listener() = default;
        virtual void frameSelected (int index, calvet::FloatArrayParameter* frame, calvet::Wavetable* wave) = 0;
        virtual void frameAdded() = 0;
        virtual void frameDeleted (int index) = 0;
    };

    static constexpr int tileWidth = 200, tileHeight = 180;

    WavetableSelector (calvet::MultiFloatArrayParameter& arrays, calvet::Wavetable& wavetable, int selectedIndex);
    ~WavetableSelector() override;

    /** Appends the listener unless it is already there. */
    void addListener (Listener*);
    void removeListener (Listener*);

    /** Switches on the frame tile at index (clamped to the last frame tile), without
        notification. */
    void setSelectedFrame (int index);
    int getSelectedIndex() const noexcept { return selectedIndex; }

    int getNumFrameTiles() const noexcept { return tiles.size() - 1; }
    /** The frame tile at index, or null. */
    WavetableSelectorItem* getFrameTile (int index) const;
    WavetableSelectorItem& getAddTile() const noexcept { return *addTile; }

    /** What a click on the add tile does. */
    void addFrame();
    /** What a click on the "X" of the frame tile at index does. */
    void deleteFrame (int index);

    void buttonClicked (juce::Button*) override;
    void resized() override;
    void paintOverChildren (juce::Graphics&) override;

private:
    void listenTo (WavetableSelectorItem&);
    void updateSize();

    int selectedIndex = 0;
    juce::Array<Listener*> listeners;
    calvet::MultiFloatArrayParameter& arrays;
    calvet::Wavetable& wavetable;
    juce::OwnedArray<WavetableSelectorItem> tiles;
    WavetableSelectorItem* addTile = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WavetableSelector)
};
