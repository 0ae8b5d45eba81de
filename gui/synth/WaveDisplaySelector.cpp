/*
 * A button that draws the current wave of a Wavetable and lets the user pick another from a popup
 * menu, by the previous and next buttons or, for a multi-frame table, with a slider. The shared
 * place is position: a fractional frame number for a multi-frame table, otherwise an index into
 * the wave names or LFO files. A choice moves the slider or loads into the wavetable, and the
 * callbacks of both bring name, position and drawing up to date. buildClickMenu has to run before
 * applyMenuChoice, because lastMenu gives the item ids their meaning. A 40 ms timer follows load
 * progress and modulation.
 */
#include "gui/synth/WaveDisplaySelector.h"
#include "gui/frame/DisplayName.h"
#include "gui/synth/SynthColours.h"
#include "gui/frame/MenuRunner.h"
#include "core/PluginState.h"
#include "content/SampleLocation.h"
#include "engine/wavetable/MultiBandlimitedWavetable.h"
#include <algorithm>
#include <vector>

namespace calvet
{

/** What the menu built last offers. Its thumbnail items share it, so the samples they draw
    stay alive as long as the menu does, even when the selector or the wave's frames go first. */
struct WaveDisplaySelector::MenuContents
{
    // Set by the build method that ran and read by applyMenuChoice to interpret an item id. It
    // stays none when there is no wavetable to list, and a choice then loads nothing.
    enum class Kind { none, thumbnails, names, lfoFiles };

    Kind kind = Kind::none;
    bool multiFrame = false;
    juce::StringArray names;                      // item k + 1 offers names[k]
    juce::String nameBefore;                      // the current name when the menu was built
    int indexBefore = -1;                         // plain name menu: the current name's index
    int tickedItem = 0;
    juce::StringArray lfoFiles;                   // LFO menu: item r offers lfoFiles[r - 1]
    std::vector<std::vector<float>> frameCopies;  // thumbnails of a multi-frame wavetable
    juce::OwnedArray<Wavetable> temporaryWaves;   // thumbnails of single-cycle waves
};

namespace
{
/** A thumbnail as a popup-menu item: a WaveformDisplay filling the item. */
class ThumbnailItem : public juce::PopupMenu::CustomComponent
{
public:
    // The samples are borrowed, so keepAlive must own them for as long as the item draws. Passing
    // true to CustomComponent lets the menu itself turn a click on the item into a choice.
    ThumbnailItem (std::shared_ptr<const void> keepAlive, const float* samples, int length, bool ticked,
                   int idealWidth, int idealHeight)
        : juce::PopupMenu::CustomComponent (true), contents (std::move (keepAlive)),
          width (idealWidth), height (idealHeight)
    {
        display.samples = samples;
        display.length = length;
        display.ticked = ticked;
        addAndMakeVisible (display);
    }

    void getIdealSize (int& idealWidth, int& idealHeight) override
    {
        idealWidth = width;
        idealHeight = height;
    }

    void resized() override { display.setBounds (getLocalBounds()); }

private:
    // Held for its ownership and not read. The erased type still destroys the right object,
    // because a shared_ptr keeps the deleter it was created with.
    std::shared_ptr<const void> contents;
    int width, height;
    WaveformDisplay display;
};

// Adapts the comparison function to the object with compareElements that juce::Array::sort asks
// for.
struct NaturalFileOrder
{
    static int compareElements (const juce::File& a, const juce::File& b)
    {
        return FileNameWithoutExtensionComparator (a, b);
    }
};

// Natural order puts "Saw 2" before "Saw 10". Names that differ in case alone compare as equal,
// and the stable sort leaves them in their incoming order.
void sortNaturallyIgnoringCase (juce::StringArray& names)
{
    std::stable_sort (names.begin(), names.end(), [] (const juce::String& a, const juce::String& b)
    {
        return a.compareNatural (b, false) < 0;
    });
}

// Handed to chooseName in place of a wave name when the thumbnail menu closes without a valid
// item.
const juce::String dismissedName ("-1");
} // namespace

//==============================================================================
WaveDisplaySelector::WaveDisplaySelector() : juce::Button ("display")
{
    for (auto* b : { &editButton, &previousButton, &nextButton })
    {
        // addChildComponent leaves the buttons hidden until the pointer enters. As mouse listener
        // on each of them, the selector also gets their enter and exit events, so hovering covers
        // the display and its buttons together.
        addChildComponent (b);
        b->addListener (this);
        b->addMouseListener (this, false);
    }
    // The selector listens to itself, so its own clicks arrive in buttonClicked along with those
    // of the three child buttons.
    addListener (this);
    startTimer (40);
}

WaveDisplaySelector::~WaveDisplaySelector()
{
    stopTimer();
    // AsyncUpdater asserts in its destructor when an update is still pending, so a repaint asked
    // for by wavetableChanged is dropped here.
    cancelPendingUpdate();
    if (wavetable != nullptr)
        wavetable->removeListener (this);
    // The slider normally goes with the same owner; one that outlives us must not call back.
    if (auto* slider = positionSlider.getComponent())
        slider->removeListener (this);
    for (auto* b : { &editButton, &previousButton, &nextButton })
        b->removeMouseListener (this);
}

void WaveDisplaySelector::addEditListener (EditListener* listener)
{
    // A listener added twice is still called once per event.
    if (listener != nullptr)
        editListeners.addIfNotAlreadyThere (listener);
}

void WaveDisplaySelector::setPluginState (PluginState* state)
{
    pluginState = state;
    // The LFO file list comes from the preset folder of the state, so it is stale now. With a null
    // state the scan leaves it empty.
    if (lfoFileMode)
        scanLfoWaveFiles();
}

void WaveDisplaySelector::enableThumbnailMenu()
{
    thumbnailMenu = true;
    repaint();
}

// Null is ignored and the previous wave stays. The order at the end counts: placeOnCurrentWave
// finds a single-cycle wave by its name, then an attached slider has the last word on position.
void WaveDisplaySelector::setWavetable (Wavetable* wave)
{
    if (wave == nullptr)
        return;
    if (wavetable != nullptr)
        wavetable->removeListener (this);
    wavetable = wave;
    wavetable->addListener (this);
    setCurrentName (wavetable->getDisplayName());
    placeOnCurrentWave();
    followSlider();
}

// Finds the list index of the wave now held, so that a step goes to its neighbour: in a list of A,
// B and C, the wave B gives position 1. A multi-frame table is left out because its position is a
// frame. A name that is not found leaves position as it was.
void WaveDisplaySelector::placeOnCurrentWave()
{
    if (wavetable == nullptr || wavetable->isMultiFrame())
        return;

    const auto name = wavetable->getDisplayName();
    if (lfoFileMode)
    {
        // The file last stepped to or chosen stays the place while the wave is still its
        // (several packs may hold a file of one name); a wave that is no file of the list
        // (one that failed to load) leaves the place where the last step put it.
        if (juce::File::isAbsolutePath (currentLfoFile) && juce::File (currentLfoFile).getFileNameWithoutExtension() == name)
            return;
        // The first file with this stem wins, even when a later pack holds another of the same
        // name.
        for (int i = 0; i < lfoFiles.size(); ++i)
            if (juce::File (lfoFiles[i]).getFileNameWithoutExtension() == name)
            {
                currentLfoFile = lfoFiles[i];
                position = (float) i;
                return;
            }
        return;
    }

    const int index = wavetable->getNames().indexOf (name);
    if (index >= 0)
        position = (float) index;
}

// Null detaches the slider. The position is not taken from the new slider here; it follows with
// the slider's next change or a call to followSlider.
void WaveDisplaySelector::setPositionSlider (juce::Slider* slider)
{
    if (auto* previous = positionSlider.getComponent())
        previous->removeListener (this);
    positionSlider = slider;
    if (slider != nullptr)
        slider->addListener (this);
}

// Takes a slider value and not a frame number.
void WaveDisplaySelector::setPosition (double value)
{
    position = positionForSliderValue (value);
    repaint();
}

int WaveDisplaySelector::frameCount() const
{
    return wavetable != nullptr ? wavetable->getNumFrames() : 0;
}

// Maps 0 .. 1 onto the first to the last frame: with 256 frames, 1.0 gives 255 and 0.5 gives
// 127.5, halfway between two frames. With one frame or none the result is 0. Values outside 0 .. 1
// are not limited here; paintButton does that before it picks frames.
float WaveDisplaySelector::positionForSliderValue (double value) const
{
    return (float) (juce::jmax (0, frameCount() - 1) * value);
}

// The inverse of positionForSliderValue: with 256 frames, position 51 gives 51 / 255 = 0.2. The
// divisor is at least 1, so one frame or none does not divide by zero.
double WaveDisplaySelector::sliderValueForPosition (float shownPosition) const
{
    return (double) shownPosition / (double) juce::jmax (frameCount() - 1, 1);
}

void WaveDisplaySelector::followSlider()
{
    if (auto* slider = positionSlider.getComponent())
        position = positionForSliderValue (slider->getValue());
}

// currentName holds the raw name, the one the name lists are searched for. The text made by
// displayName is for showing and must not find its way back into currentName.
void WaveDisplaySelector::setCurrentName (const juce::String& name)
{
    currentName = name;
    setButtonText (displayName (name));
}

//==============================================================================
juce::Array<juce::File> WaveDisplaySelector::soundPackFolders() const
{
    // Stays empty without a plugin state. scanLfoWaveFiles relies on this, as its loop uses
    // pluginState unchecked.
    juce::Array<juce::File> packs;
    if (pluginState == nullptr)
        return packs;

    const auto root = pluginState->getPresetFolder();
    // A pack folder that is a link leading out of the content folder offers nothing.
    juce::Array<juce::File> folders;
    SampleLocation::listSubFolders (root, root, folders);
    NaturalFileOrder order;
    folders.sort (order);
    for (const auto& folder : folders)
        if (folder.getFileName() != "FAVORITES")
            packs.add (folder);
    return packs;
}

// Rebuilds the list pack by pack, sorted within each pack. buildLfoWaveMenu needs this grouping to
// cut the list into submenus, and step walks it in the same order. placeOnCurrentWave comes last
// because it searches the new list.
void WaveDisplaySelector::scanLfoWaveFiles()
{
    lfoFiles.clear();
    for (const auto& pack : soundPackFolders())
    {
        auto files = SampleLocation::findChildrenInside (pluginState->getPresetFolder(), pack.getChildFile ("LFOs"),
                                                         juce::File::findFiles, "*.wav");
        NaturalFileOrder order;
        files.sort (order);
        for (const auto& file : files)
            lfoFiles.add (file.getFullPathName());
    }
    placeOnCurrentWave();
}

//==============================================================================
juce::PopupMenu WaveDisplaySelector::buildClickMenu()
{
    // Each menu gets a new object, so an earlier menu's items keep their own samples and
    // showClickMenu can tell by the pointer which menu a result belongs to. lastMenu is set before
    // building, because the build methods take the thumbnails' shared ownership from it.
    auto contents = std::make_shared<MenuContents>();
    lastMenu = contents;

    if (lfoFileMode)
        return buildLfoWaveMenu (*contents);
    if (wavetable == nullptr)
        return {};

    contents->multiFrame = wavetable->isMultiFrame();
    contents->names = wavetable->getNames();
    // A position between two frames names the lower one: 2.7 is cut to 2 and gives names[2].
    // juce::StringArray returns an empty string for an index past its end.
    if (contents->multiFrame)
        setCurrentName (contents->names[juce::jmax (0, (int) position)]);
    // Taken after the frame has been named, so that chooseName can tell a new choice from the
    // frame already shown.
    contents->nameBefore = currentName;
    return thumbnailMenu ? buildThumbnailMenu (*contents) : buildNameMenu (*contents);
}

juce::PopupMenu WaveDisplaySelector::buildThumbnailMenu (MenuContents& c)
{
    c.kind = MenuContents::Kind::thumbnails;
    // The sort affects the menu alone: chooseName looks the chosen name up again in the
    // wavetable's own list.
    sortNaturallyIgnoringCase (c.names);
    const int tickedIndex = c.names.indexOf (currentName);
    // A name that is not listed gives -1 + 1 = 0, which is no item: ids start at 1, and
    // juce::PopupMenu reports 0 for a dismissed menu.
    c.tickedItem = tickedIndex + 1;

    std::vector<const float*> samples ((size_t) c.names.size(), nullptr);
    std::vector<int> lengths ((size_t) c.names.size(), 2048);
    if (c.multiFrame)
    {
        // Copies: a background load may replace the frames while the menu is open.
        c.frameCopies.resize ((size_t) c.names.size());
        // The outer vector already has its full size, so the pointers taken into its elements stay
        // valid. A frame without data keeps the null pointer and the length 2048 set above.
        for (int j = 0; j < c.names.size(); ++j)
            if (auto* frame = wavetable->getFrame (j); frame != nullptr && frame->getData() != nullptr)
            {
                const auto* data = frame->getData();
                c.frameCopies[(size_t) j].assign (data, data + frame->getLength());
                samples[(size_t) j] = c.frameCopies[(size_t) j].data();
                lengths[(size_t) j] = frame->getLength();
            }
    }
    else if (pluginState != nullptr)
    {
        // The temporary tables live in the menu's contents, not in the selector. Both lists are
        // sorted by the same rule and paired by index, which requires them to name the same waves.
        auto waveNames = pluginState->getWaveNames();
        sortNaturallyIgnoringCase (waveNames);
        for (int j = 0; j < waveNames.size(); ++j)
        {
            auto* temporary = c.temporaryWaves.add (std::make_unique<Wavetable>());
            temporary->setFolder (pluginState->getWaveFolder().getFullPathName());
            temporary->loadByName (waveNames[j], false);
            // Keeps a wave list longer than the menu from writing past the two arrays.
            if (j < c.names.size())
            {
                samples[(size_t) j] = temporary->getData();
                lengths[(size_t) j] = temporary->getLength();
            }
        }
    }

    juce::PopupMenu menu;
    const auto keepAlive = std::static_pointer_cast<const void> (lastMenu);
    for (int j = 0; j < c.names.size(); ++j)
    {
        juce::PopupMenu::Item item (c.names[j]);
        item.itemID = j + 1;
        item.isTicked = j == tickedIndex;
        // The menu item holds the component in a reference-counted pointer, so nothing here
        // deletes it.
        item.customComponent = new ThumbnailItem (keepAlive, samples[(size_t) j], lengths[(size_t) j], item.isTicked,
                                                  juce::roundToInt (thumbnailWidth), juce::roundToInt (thumbnailHeight));
        menu.addItem (std::move (item));
    }
    return menu;
}

// Keeps the wavetable's own order, so an item id minus 1 is the index of the wave. A current name
// that is not listed makes indexBefore and position -1 and ticks nothing; the next button then
// leads to the first wave, as -1 + 1 = 0.
juce::PopupMenu WaveDisplaySelector::buildNameMenu (MenuContents& c)
{
    c.kind = MenuContents::Kind::names;
    c.indexBefore = c.names.indexOf (currentName);
    position = (float) c.indexBefore;
    c.tickedItem = c.indexBefore + 1;

    juce::PopupMenu menu;
    for (int k = 0; k < c.names.size(); ++k)
        menu.addItem (k + 1, c.names[k], true, k == c.indexBefore);
    return menu;
}

juce::PopupMenu WaveDisplaySelector::buildLfoWaveMenu (MenuContents& c)
{
    c.kind = MenuContents::Kind::lfoFiles;
    scanLfoWaveFiles();
    // A copy, so the item ids still lead to the files shown if a later scan changes lfoFiles while
    // the menu is open.
    c.lfoFiles = lfoFiles;

    // One table per path in the same order, so temporaryWaves[i] belongs to lfoFiles[i]. A file
    // that fails to load still takes its slot.
    for (const auto& path : c.lfoFiles)
        c.temporaryWaves.add (std::make_unique<Wavetable>())->loadFromFile (juce::File (path), false);

    // The wave the LFO plays, by the name its wavetable holds (a restore may have changed it).
    const auto currentStem = wavetable != nullptr ? wavetable->getDisplayName() : juce::String();
    const auto keepAlive = std::static_pointer_cast<const void> (lastMenu);
    juce::PopupMenu menu;
    int index = 0;
    for (const auto& pack : soundPackFolders())
    {
        // The scan lists each pack's files together, in pack order.
        const auto packPrefix = pack.getFullPathName() + juce::File::getSeparatorString();
        // The separator that ends the prefix keeps a pack "Bass" from claiming the files of a pack
        // "Bass 2".
        juce::PopupMenu packMenu;
        // The index runs on from pack to pack, which keeps ids unique across the submenus: after a
        // first pack of 3 files, the second pack starts at id 4.
        while (index < c.lfoFiles.size() && c.lfoFiles[index].startsWith (packPrefix))
        {
            const juce::File file (c.lfoFiles[index]);
            auto* wave = c.temporaryWaves[index];
            juce::PopupMenu::Item item (file.getFileNameWithoutExtension());
            item.itemID = index + 1;
            item.isTicked = currentStem.isNotEmpty() && file.getFileNameWithoutExtension() == currentStem;
            if (item.isTicked)
                c.tickedItem = item.itemID;
            item.customComponent = new ThumbnailItem (keepAlive, wave->getData(), wave->getLength(), item.isTicked, 200, 100);
            packMenu.addItem (std::move (item));
            ++index;
        }
        if (packMenu.getNumItems() > 0)
            menu.addSubMenu (pack.getFileName(), packMenu);
    }
    return menu;
}

int WaveDisplaySelector::getMenuTickedItem() const noexcept
{
    // 0 means that no item is ticked or no menu has been built yet.
    return lastMenu != nullptr ? lastMenu->tickedItem : 0;
}

void WaveDisplaySelector::applyMenuChoice (int itemId)
{
    // This copy of the shared pointer keeps the names, which are passed on by reference, alive
    // even if another menu is built during the load.
    const auto contents = lastMenu;
    if (contents == nullptr)
        return;

    switch (contents->kind)
    {
        // Id 0 from a dismissed menu fails the range check, so the current file goes on playing.
        case MenuContents::Kind::lfoFiles:
            if (itemId >= 1 && itemId <= contents->lfoFiles.size())
            {
                currentLfoFile = contents->lfoFiles[itemId - 1];
                position = (float) (itemId - 1);
                loadLfoFile (currentLfoFile);
            }
            break;

        case MenuContents::Kind::thumbnails:
            chooseName (itemId >= 1 && itemId <= contents->names.size() ? contents->names[itemId - 1] : dismissedName,
                        contents->nameBefore);
            break;

        // Closing this menu without a choice passes on the name that was current. A multi-frame
        // table sees no change and keeps its frame, while a single-cycle wave is loaded again by
        // that name.
        case MenuContents::Kind::names:
            chooseName (itemId >= 1 && itemId <= contents->names.size() ? contents->names[itemId - 1]
                                                                         : contents->names[contents->indexBefore],
                        contents->nameBefore);
            break;

        case MenuContents::Kind::none:
            break;
    }

    // The cases break instead of returning, so the hover look also ends after a dismissed menu.
    mouseOver = false;
    previousButton.setVisible (false);
    nextButton.setVisible (false);
    repaint();
}

void WaveDisplaySelector::chooseName (const juce::String& chosen, const juce::String& nameBefore)
{
    // A dismissed menu, or a plain menu whose current name was not in the list, loads nothing.
    if (wavetable == nullptr || chosen == dismissedName || chosen.isEmpty())
        return;

    setCurrentName (chosen);
    const int index = wavetable->getNames().indexOf (chosen);
    if (wavetable->isMultiFrame())
    {
        // Choosing the frame already named leaves the slider alone: one that stands between frames
        // 2 and 3 does not snap back to 2.
        if (chosen != nameBefore && index >= 0)
        {
            position = (float) index;
            setSliderForPosition();
        }
        return;
    }

    position = (float) index;
    wavetable->loadByName (chosen, false);
}

void WaveDisplaySelector::setSliderForPosition()
{
    // A step or a name the user chose: the knob moves as a turn of it would, so the host
    // hears its parameter's begin, value and end.
    if (auto* slider = positionSlider.getComponent())
    {
        const juce::Slider::ScopedDragNotification gesture (*slider);
        // Sent synchronously, so the listeners hear the value before the gesture ends; an
        // asynchronous message would arrive after it.
        slider->setValue (sliderValueForPosition (position), juce::sendNotificationSync);
    }
}

void WaveDisplaySelector::loadLfoFile (const juce::String& path)
{
    // A path that is not absolute is ignored, since juce::File asserts on relative ones.
    if (wavetable != nullptr && juce::File::isAbsolutePath (path))
        wavetable->loadFromFile (juce::File (path), false);
}

void WaveDisplaySelector::showClickMenu()
{
    // Has to come first: the ticked item and lastMenu read below belong to the menu built here.
    auto menu = buildClickMenu();
    menu.setLookAndFeel (&getLookAndFeel());
    const auto options = juce::PopupMenu::Options().withTargetComponent (this)
                                                   .withItemThatMustBeVisible (getMenuTickedItem());
    juce::Component::SafePointer<WaveDisplaySelector> self (this);
    const auto contents = lastMenu;
    MenuRunner::show (menu, options, [self, contents] (int chosen)
    {
        // Applies only the menu it was shown for, to a selector that still exists.
        if (self != nullptr && self->lastMenu == contents)
            self->applyMenuChoice (chosen);
    });
}

//==============================================================================
void WaveDisplaySelector::step (int delta)
{
    if (wavetable == nullptr)
        return;

    if (wavetable->isMultiFrame())
    {
        // The fraction survives a step: from 1.25 the next button leads to 2.25 and the previous
        // one to 0.25. A step that would fall below 0 or reach frameCount() is dropped, not
        // shortened.
        const float target = position + (float) delta;
        if (target < 0.0f || target >= (float) frameCount())
            return;
        position = target;
        // The slider's callback sets the position again and repaints, so this branch can return at
        // once.
        if (positionSlider != nullptr)
        {
            setSliderForPosition();
            return;
        }
        repaint();
        return;
    }

    // There is no wrapping: a step past either end of the list does nothing.
    const int target = juce::roundToInt (position) + delta;
    if (target < 0)
        return;
    if (lfoFileMode)
    {
        if (target >= lfoFiles.size())
            return;
        // Position and file are set before the load, so that placeOnCurrentWave, if a change is
        // reported meanwhile, keeps this file and not one of the same name in another pack.
        position = (float) target;
        currentLfoFile = lfoFiles[target];
        loadLfoFile (currentLfoFile);
    }
    else
    {
        const auto names = wavetable->getNames();
        if (target >= names.size())
            return;
        position = (float) target;
        setCurrentName (names[target]);
        wavetable->loadByName (currentName, false);
    }
    repaint();
}

void WaveDisplaySelector::buttonClicked (juce::Button* button)
{
    if (button == &editButton)
    {
        // Runs backwards, so an entry removed during its own call does not shift those still to
        // come.
        for (int i = editListeners.size(); --i >= 0;)
            editListeners.getUnchecked (i)->editRequested (this);
        return;
    }
    if (button == this)
    {
        showClickMenu();
        return;
    }
    if (button == &previousButton)
        step (-1);
    else if (button == &nextButton)
        step (1);
}

//==============================================================================
void WaveDisplaySelector::showButtons (bool shouldShow)
{
    for (auto* b : { &editButton, &previousButton, &nextButton })
        b->setVisible (shouldShow);
}

// Also called for the child buttons. The base class hears of the display's own events alone, or
// else a pointer over a child would alter the display's button state.
void WaveDisplaySelector::mouseEnter (const juce::MouseEvent& e)
{
    if (e.eventComponent == this)
        juce::Button::mouseEnter (e);
    setButtonText (displayName (currentName));
    mouseOver = true;
    showButtons (true);
    repaint();
}

void WaveDisplaySelector::clearHover()
{
    mouseOver = false;
    showButtons (false);
    repaint();
}

void WaveDisplaySelector::mouseExit (const juce::MouseEvent& e)
{
    // Moving between the display and its buttons leaves the pointer inside the display.
    if (getLocalBounds().contains (e.getEventRelativeTo (this).getPosition()))
        return;
    if (e.eventComponent == this)
        juce::Button::mouseExit (e);
    mouseOver = false;
    showButtons (false);
    repaint();
}

// If a press on an arrow reached the base class, the display could count it as a click of its own
// and open the menu. mouseUp and mouseDrag filter for the same reason.
void WaveDisplaySelector::mouseDown (const juce::MouseEvent& e)
{
    if (e.eventComponent == this)
        juce::Button::mouseDown (e);
}

void WaveDisplaySelector::mouseUp (const juce::MouseEvent& e)
{
    if (e.eventComponent == this)
        juce::Button::mouseUp (e);
}

void WaveDisplaySelector::mouseDrag (const juce::MouseEvent& e)
{
    if (e.eventComponent == this)
        juce::Button::mouseDrag (e);
}

void WaveDisplaySelector::resized()
{
    const int w = getWidth(), h = getHeight();
    previousButton.setBounds (8, h / 2 - 12, 30, 30);
    // 38 is the button's width of 30 plus the margin of 8 that the previous button has on the
    // left.
    nextButton.setBounds (w - 38, h / 2 - 12, 30, 30);
    // Scales with the display, and paintButton reads its left edge to place the title.
    editButton.setBoundsRelative (0.79f, 0.02f, 0.2f, 0.3f);
}

//==============================================================================
void WaveDisplaySelector::paintButton (juce::Graphics& g, bool, bool)
{
    const auto colour = accentColourOf (*this);
    const int width = getWidth(), height = getHeight();
    const int W = width - 4;
    drawingHeight = height - 4;
    const float H = (float) drawingHeight;
    const float sign = inverted ? -1.0f : 1.0f;
    const float middle = (float) height / 2.0f;
    // Maps a sample to a y with 2 pixels free at the top and bottom. For a height of 104, H is
    // 100, so 1 lands on 2, 0 on 52 and -1 on 102. With inverted set, 1 and -1 change places.
    auto yFor = [H, sign] (float v) { return (0.5f - sign * v / 2.0f) * H + 2.0f; };

    // With W below 3 the single-cycle loop, which runs from x = 2 up to W, would have no column to
    // draw.
    if (wavetable == nullptr || W < 3)
        return;

    const float progress = wavetable->getProgress();
    // A progress other than exactly 1 counts as loading. The bar is drawn and the method returns
    // before it reads any samples.
    if (progress != 1.0f)
    {
        g.setColour (colour.withAlpha (0.8f));
        g.fillRect (0.0f, middle - 10.0f, (float) width * progress, 20.0f);
        return;
    }

    const bool multiFrame = wavetable->isMultiFrame();
    const int count = multiFrame ? frameCount() : 0;
    if (multiFrame && count <= 0)
        return; // a wavetable without frames shows nothing

    if (drawCentreLine)
    {
        g.setColour (juce::Colours::grey.withAlpha (0.3f));
        g.drawHorizontalLine (height / 2, 0.0f, (float) width);
    }

    auto startOffsetFor = [this, W] (int length)
    {
        // The offset is in samples: if stepFor gives 8 per column and W is 256, a startPhase of
        // 0.25 starts the reading at sample 512.
        return (int) std::floor ((float) W * (float) StridedWaveReader::stepFor (length, W) * startPhase);
    };

    juce::Path wave;
    wave.startNewSubPath (2.0f, middle);

    if (multiFrame)
    {
        // The shown position stays inside the frames, whatever a slider or a stale value says.
        const float shown = juce::jlimit (0.0f, (float) (count - 1), position);
        // Position 2.25 gives m = 2, n = 3 and f = 0.25. On the last frame n wraps to 0 to stay a
        // valid index, but f is 0 there, so frame 0 adds nothing to the curve.
        const int m = (int) std::floor (shown);
        const float f = shown - (float) m;
        const int n = m + 1 < count ? m + 1 : 0;
        auto* frameM = wavetable->getFrame (m);
        auto* frameN = wavetable->getFrame (n);
        if (frameM == nullptr || frameN == nullptr || frameM->getData() == nullptr || frameN->getData() == nullptr)
            return;

        const int lengthM = frameM->getLength(), lengthN = frameN->getLength();
        auto outline = [&] (Wavetable& frame, int length, float opacity)
        {
            if (opacity <= 0.0f)
                return;
            StridedWaveReader reader (frame.getData(), length, W, startOffsetFor (length));
            juce::Path path;
            path.startNewSubPath (2.0f, yFor (reader.next()));
            for (int x = 3; x < W; ++x)
                path.lineTo ((float) x, yFor (reader.next()));
            g.setColour (juce::Colours::lightgrey.withAlpha (opacity));
            g.strokePath (path, juce::PathStrokeType (1.5f));
        };
        // The grey outlines show how near a frame is. At f = 0.25 frame m has opacity 0.5 and n
        // none, at 0.5 both are gone, and at 0.75 frame n has 0.5.
        outline (*frameM, lengthM, 1.0f - juce::jmin (2.0f * f, 1.0f));
        outline (*frameN, lengthN, juce::jlimit (0.0f, 1.0f, 2.0f * f - 1.0f));

        // New readers, because next() has already moved those of the outlines along.
        StridedWaveReader readerM (frameM->getData(), lengthM, W, startOffsetFor (lengthM));
        StridedWaveReader readerN (frameN->getData(), lengthN, W, startOffsetFor (lengthN));
        // A linear blend of both frames: at f = 0.25, samples 0.8 and 0.4 give 0.75 * 0.8 + 0.25 *
        // 0.4 = 0.7.
        for (int x = 1; x < W; ++x)
            wave.lineTo ((float) x, yFor ((1.0f - f) * readerM.next() + f * readerN.next()));
    }
    else
    {
        const int length = wavetable->getLength();
        StridedWaveReader reader (wavetable->getData(), length, W, startOffsetFor (length));
        float smoothed = 0.0f;
        for (int x = 2; x < W; ++x)
        {
            float value = reader.next();
            if (smoothing)
            {
                // A one-pole low-pass over the pixel columns, for the picture alone. With an
                // amount of 0.25, a jump from 0 to 1 shows as 0.25, then 0.4375, and so on; an
                // amount of 1 changes nothing.
                smoothed = (1.0f - smoothingAmount) * smoothed + smoothingAmount * value;
                value = smoothed;
            }
            wave.lineTo ((float) x, yFor (value));
        }
        g.setColour (colour);
        g.drawRect (getLocalBounds(), 1);
    }

    // Returns to the middle before closing, so the fill lies between the curve and the centre
    // line.
    wave.lineTo ((float) W + 1.0f, middle);
    wave.closeSubPath();
    g.setGradientFill (juce::ColourGradient (colour.withAlpha (0.6f), 0.0f, 0.0f,
                                             colour.withAlpha (0.1f), 0.0f, (float) height, false));
    g.fillPath (wave);
    g.setColour (mouseOver ? colour.brighter (0.2f) : colour.withAlpha (0.9f));
    g.strokePath (wave, juce::PathStrokeType (3.0f));

    if (mouseOver && hoverShade)
    {
        g.fillAll (juce::Colours::black.withAlpha (0.3f));
        if (multiFrame)
        {
            g.setColour (juce::Colours::white);
            g.setFont (20.0f);
            // Centred between the edges the "Edit" button leaves free, so the two never overlap.
            const int margin = width - editButton.getX();
            // The same margin on both sides keeps the title centred: at width 200 the edit button
            // starts at 158, so the margin is 42 and the title gets 116 pixels.
            g.drawText (wavetableTitle, juce::Rectangle<int> (margin, 4, juce::jmax (0, width - 2 * margin), 20),
                        juce::Justification::centred, true);
        }
    }
}

//==============================================================================
void WaveDisplaySelector::wavetableChanged (Wavetable* wave)
{
    if (wave == nullptr)
        return;

    // A multi-frame display names its table (in the title too), as when it was given the
    // table; its menu names the frame it opens on.
    if (wave->isMultiFrame())
        wavetableTitle = displayName (wave->getDisplayName());
    setCurrentName (wave->getDisplayName());
    placeOnCurrentWave();
    followSlider();

    // Called after name and position are set, so the listeners can read the new state from the
    // selector.
    for (int i = editListeners.size(); --i >= 0;)
        editListeners.getUnchecked (i)->waveSelected (this);

    // Changes that follow closely are merged into one repaint by the AsyncUpdater.
    triggerAsyncUpdate();
}

void WaveDisplaySelector::wavetableFramesChanged (Wavetable*)
{
    if (positionSlider == nullptr)
        return;
    // The position counts frames, so a new frame count moves it even when the slider stands still:
    // at 0.5, going from 5 to 9 frames moves it from 2 to 4.
    followSlider();
    repaint();
}

void WaveDisplaySelector::sliderValueChanged (juce::Slider* slider)
{
    if (wavetable == nullptr || slider == nullptr)
        return;
    position = positionForSliderValue (slider->getValue());
    repaint();
}

void WaveDisplaySelector::timerCallback()
{
    if (wavetable == nullptr)
        return;

    const float progress = wavetable->getProgress();
    if (progress != 1.0f)
    {
        // The bar is redrawn when the load has moved on since the last tick.
        if (progress != lastLoadProgress)
        {
            lastLoadProgress = progress;
            repaint();
        }
        return;
    }
    // The previous tick still saw a load, so this one replaces the bar with the wave, once.
    if (lastLoadProgress < 1.0f)
    {
        lastLoadProgress = 1.0f;
        repaint();
    }

    auto* slider = positionSlider.getComponent();
    if (modulationValue == nullptr || slider == nullptr || wavetable->isBusy())
        return;

    const float top = (float) juce::jmax (0, frameCount() - 1);
    const float sliderValue = (float) slider->getValue();
    // Relaxed is enough for a single number that is drawn and orders no other data.
    const float modulation = modulationValue->load (std::memory_order_relaxed);
    // Repaints only on ticks that move the shown frame, as the knobs do.
    auto show = [this] (float newPosition)
    {
        if (newPosition != position)
        {
            position = newPosition;
            repaint();
        }
    };
    if (modulation != 0.0f)
    {
        // Modulation is in slider units and is added before scaling. With 5 frames and the slider
        // at 0.5, a modulation of 0.25 shows frame 4 * 0.75 = 3, while 0.75 would give 5 and is
        // limited to 4.
        show (juce::jlimit (0.0f, top, top * (sliderValue + modulation)));
        modulated = true;
    }
    else if (modulated)
    {
        // Modulation has just ended. This one return to the slider's frame is needed because the
        // branch below reacts to a moved slider and would miss it.
        show (top * sliderValue);
        modulated = false;
    }
    else
    {
        // Compared with the last value seen, so a position set by other means, such as
        // setPosition, is not overwritten on the next tick while the slider rests.
        if (sliderValue != lastSliderValue)
            show (top * sliderValue);
        lastSliderValue = sliderValue;
    }
}

void WaveDisplaySelector::handleAsyncUpdate()
{
    repaint();
}

} // namespace calvet
