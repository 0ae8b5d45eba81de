/*
 * Shows a wavetable's frames as a row of clickable tiles and turns clicks into selecting, adding
 * or deleting a frame. The strip owns its tiles and listens to each tile and its delete button, so
 * clicks arrive at buttonClicked, which updates the strip and then tells the listeners. A tile,
 * its frame array and its wavetable frame share one index, and the add tile stays last. Tiles draw
 * straight from the frame arrays' memory, which must outlive them. Adding changes the arrays and
 * the wavetable here, while deleting only drops the tile and leaves the frame data to the
 * listeners.
 */
#include "gui/synth/WavetableSelector.h"
#include "gui/synth/SynthColours.h"
#include "core/MultiFloatArrayParameter.h"
#include "engine/wavetable/Wavetable.h"
#include <algorithm>
#include <vector>

namespace
{
// Given to the frame tiles but not to the add tile: JUCE switches off siblings of the same group
// when one is switched on, so a single frame is lit at a time.
constexpr int frameRadioGroup = 1;
}

//==============================================================================
WavetableSelectorItem::WavetableSelectorItem (int frameNumber, bool isAddTile, const float* frameSamples, int frameLength)
    : number (frameNumber), addTile (isAddTile), samples (frameSamples), length (frameLength)
{
    addAndMakeVisible (deleteButton);
}

WavetableSelectorItem::~WavetableSelectorItem() = default;

void WavetableSelectorItem::mouseEnter (const juce::MouseEvent& e)
{
    juce::ToggleButton::mouseEnter (e);
    mouseOver = true;
    repaint();
}

void WavetableSelectorItem::mouseExit (const juce::MouseEvent& e)
{
    juce::ToggleButton::mouseExit (e);
    mouseOver = false;
    repaint();
}

void WavetableSelectorItem::resized()
{
    deleteButton.setBounds (getWidth() - 30, 5, 25, 25);
}

void WavetableSelectorItem::sampleForWidth (const float* values, int count, int width, float* destination)
{
    // Returning here leaves destination as the caller filled it; paint passes zeros, so a frame
    // too short to read is drawn as a flat middle line.
    if (values == nullptr || count <= 1 || width <= 1)
        return;

    // For 2048 samples and 200 pixels, step is 10, frac is 0.24 and p starts at 2000: x = 1 to 4
    // read samples 2010 to 2040, x = 5 wraps to sample 0 and x = 6 reads sample 10. The weight
    // frac is the same for every pixel, and width - 1 values are written.
    const int step = count / width;
    const float frac = (float) count / (float) width - (float) step;
    int p = step * width;
    for (int x = 1; x < width; ++x)
    {
        // A position at or past the end wraps to the start; so does its neighbour.
        p = p + step < count - 1 ? p + step : 0;
        const int q = p + step < count - 1 ? p + step : 0;
        const int safeP = juce::jlimit (0, count - 1, p);
        destination[x - 1] = (1.0f - frac) * values[safeP] + frac * values[q];
    }
}

void WavetableSelectorItem::paint (juce::Graphics& g)
{
    const auto c = calvet::accentColourOf (*this);
    const int w = getWidth(), h = getHeight();

    auto background = findColour (juce::PopupMenu::backgroundColourId);
    if (getToggleState())
        background = background.brighter (0.6f);
    else if (mouseOver)
        background = background.brighter (0.2f);
    g.fillAll (background);

    g.setColour (c);
    g.drawRect (getLocalBounds(), 2);

    if (addTile)
    {
        // The two bars cross in the centre: on a 200 by 180 tile they cover x 60 to 140 at y 80 to
        // 100, and x 90 to 110 at y 60 to 120.
        g.fillRect (60, h / 2 - 10, w - 120, 20);
        g.fillRect (w / 2 - 10, 60, 20, h - 120);
        return;
    }

    if (samples == nullptr || w <= 1)
        return;

    std::vector<float> values ((size_t) w, 0.0f);
    sampleForWidth (samples, length, w, values.data());

    juce::Path path;
    path.startNewSubPath (-3.0f, (float) h * 0.5f);
    // Maps 1 to the top edge, 0 to the middle and -1 to the bottom; in a tile 180 high, 0.5 lands
    // at y = 45.
    for (int x = 1; x < w; ++x)
        path.lineTo ((float) x, (0.5f - values[(size_t) (x - 1)] * 0.5f) * (float) h);
    g.setColour (c);
    g.strokePath (path, juce::PathStrokeType (3.0f));

    // Closed only after the stroke, so the outline follows the wave alone while the fill reaches
    // down or up to the middle line.
    path.lineTo ((float) w + 3.0f, (float) h * 0.5f);
    path.closeSubPath();
    g.setGradientFill (juce::ColourGradient (c.withAlpha (0.6f), 0.0f, 0.0f, c.withAlpha (0.1f), 0.0f, (float) h, false));
    g.fillPath (path);

    g.setColour (c);
    g.setFont (juce::Font (30.0f));
    g.drawSingleLineText (juce::String (number), w / 2, 40, juce::Justification::left);
}

//==============================================================================
WavetableSelector::WavetableSelector (calvet::MultiFloatArrayParameter& frameArrays, calvet::Wavetable& table, int selected)
    : arrays (frameArrays), wavetable (table)
{
    const int count = arrays.getNumFrames();
    for (int i = 0; i < count; ++i)
    {
        // A missing frame still gets a tile, which keeps tile and frame indices aligned; with null
        // samples, paint stops after the border.
        auto* frame = arrays.getFrame (i);
        auto* tile = tiles.add (std::make_unique<WavetableSelectorItem> (i + 1, false, frame != nullptr ? frame->values : nullptr,
                                                                          frame != nullptr ? frame->length : 2048));
        tile->setRadioGroupId (frameRadioGroup);
        tile->setClickingTogglesState (true);
        // The first frame stays: a wavetable keeps at least one frame.
        if (i == 0)
            tile->deleteButton.setVisible (false);
        addAndMakeVisible (tile);
        listenTo (*tile);
    }

    // Must be added after the frame tiles, because getNumFrameTiles counts every tile but the last
    // and getFrameTile below depends on it.
    addTile = tiles.add (std::make_unique<WavetableSelectorItem> (count + 1, true, nullptr));
    addTile->deleteButton.setVisible (false);
    addTile->setClickingTogglesState (false);
    addAndMakeVisible (addTile);
    listenTo (*addTile);

    selectedIndex = juce::jlimit (0, juce::jmax (0, count - 1), selected);
    if (auto* tile = getFrameTile (selectedIndex))
        tile->setToggleState (true, juce::dontSendNotification);

    updateSize();
}

WavetableSelector::~WavetableSelector()
{
    for (auto* tile : tiles)
    {
        tile->removeListener (this);
        tile->deleteButton.removeListener (this);
    }
}

void WavetableSelector::listenTo (WavetableSelectorItem& tile)
{
    tile.addListener (this);
    tile.deleteButton.addListener (this);
}

void WavetableSelector::addListener (Listener* listener)
{
    if (listener != nullptr)
        listeners.addIfNotAlreadyThere (listener);
}

void WavetableSelector::removeListener (Listener* listener)
{
    listeners.removeFirstMatchingValue (listener);
}

WavetableSelectorItem* WavetableSelector::getFrameTile (int index) const
{
    return juce::isPositiveAndBelow (index, getNumFrameTiles()) ? tiles.getUnchecked (index) : nullptr;
}

void WavetableSelector::setSelectedFrame (int index)
{
    // With 4 frames, 9 becomes 3 and -1 becomes 0. The outer jmax also turns the -1 that an empty
    // strip would give into 0. Listeners hear nothing, as frameSelected is sent from buttonClicked
    // alone.
    selectedIndex = juce::jmax (0, juce::jmin (index, getNumFrameTiles() - 1));
    if (auto* tile = getFrameTile (selectedIndex))
        tile->setToggleState (true, juce::dontSendNotification);
}

void WavetableSelector::updateSize()
{
    // Three frames and the add tile give 800 by 180. setSize calls resized only when the size
    // changes, so the explicit call makes sure that new or shifted tiles are placed in any case.
    setSize (tileWidth * tiles.size(), tileHeight);
    resized();
}

void WavetableSelector::resized()
{
    for (int i = 0; i < tiles.size(); ++i)
        tiles.getUnchecked (i)->setBounds (i * tileWidth, 0, tileWidth, tileHeight);
}

void WavetableSelector::paintOverChildren (juce::Graphics& g)
{
    // The tiles cover the whole strip, so a border drawn in paint would be hidden beneath them.
    g.setColour (calvet::accentColourOf (*this));
    g.drawRect (getLocalBounds(), 1);
}

//==============================================================================
void WavetableSelector::buttonClicked (juce::Button* button)
{
    if (button == addTile)
    {
        addFrame();
        return;
    }

    for (int i = 0; i < getNumFrameTiles(); ++i)
    {
        auto* tile = tiles.getUnchecked (i);
        if (button == &tile->deleteButton)
        {
            // This destroys the tile that owns the clicked button, so neither tile nor button may
            // be used afterwards.
            deleteFrame (i);
            return;
        }
        if (button == tile)
        {
            // A click on another tile turns this selected one off, and it announces that too:
            // that is no choice of it (it would light again beside the chosen one, and its
            // frame would be chosen first).
            if (i == selectedIndex && ! tile->getToggleState())
                return;
            selectedIndex = i;
            tile->setToggleState (true, juce::dontSendNotification);
            // Counting down lets a listener remove itself during its callback without another
            // being skipped.
            for (int k = listeners.size(); --k >= 0;)
                if (auto* l = listeners[k])
                    l->frameSelected (i, arrays.getFrame (i), wavetable.getFrame (i));
            return;
        }
    }
}

void WavetableSelector::addFrame()
{
    // The new frame repeats the last one, values and all.
    auto* previous = arrays.getFrame (arrays.getNumFrames() - 1);
    // The last frame is fetched before this call, since afterwards the last one is the new frame
    // itself. The copy below stops at the shorter of the two lengths.
    auto* frame = arrays.addFrame();
    if (previous != nullptr)
        frame->writeAll ([previous] (float* values, int count)
        {
            std::copy (previous->values, previous->values + juce::jmin (count, previous->length), values);
        });

    const int count = arrays.getNumFrames();
    // Inserted just before the add tile: with 3 frames the new tile takes index 3 and number 4,
    // and the add tile moves to index 4 and shows 5 as its number.
    auto* tile = tiles.insert (tiles.size() - 1, new WavetableSelectorItem (count, false, frame->values, frame->length));
    addTile->number = count + 1;

    // Built aside: the voices read the new frame only after a listener announces it.
    if (auto* wave = wavetable.addFrame())
        wave->setData (frame->values, frame->length);
    auto names = wavetable.getNames();
    // A wavetable of 4 frames gives "z1004". The offset keeps the number at four digits up to 8999
    // frames, so these names sort as text in frame order.
    names.add ("z" + juce::String (wavetable.getNumFrames() + 1000));
    wavetable.setNames (names);

    tile->setRadioGroupId (frameRadioGroup);
    tile->setClickingTogglesState (true);
    addAndMakeVisible (tile);
    listenTo (*tile);

    updateSize();
    for (int k = listeners.size(); --k >= 0;)
        if (auto* l = listeners[k])
            l->frameAdded();
}

void WavetableSelector::deleteFrame (int index)
{
    // Frame 1 has no "X": a wavetable keeps at least one frame.
    if (index <= 0 || index >= getNumFrameTiles())
        return;

    auto* tile = tiles.getUnchecked (index);
    // Listeners and parent let go of the tile first, because tiles.remove deletes it.
    tile->removeListener (this);
    tile->deleteButton.removeListener (this);
    removeChildComponent (tile);
    tiles.remove (index);

    for (int i = 0; i < getNumFrameTiles(); ++i)
        tiles.getUnchecked (i)->number = i + 1;
    addTile->number = getNumFrameTiles() + 1;

    // The selection stays on the same frame when one before it goes.
    if (index < selectedIndex)
        --selectedIndex;

    updateSize();
    repaint();
    // Told last, when no tile points at the frame's values any more. The index is the position
    // before removal; the listeners have to take that frame out of both the arrays and the
    // wavetable, or later indices no longer match the tiles.
    for (int k = listeners.size(); --k >= 0;)
        if (auto* l = listeners[k])
            l->frameDeleted (index);
}
