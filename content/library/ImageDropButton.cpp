/*
 * Draws one clickable picture tile that also takes dropped archives and offers a popup menu, and
 * reports both to registered listeners. A drop goes from the drag callbacks to fileDropped, and a
 * menu choice goes from mouseDown through applyMenuChoice to zipRequested. The drag flag set by
 * the drag callbacks also decides whether mouseDown accepts a left press.
 */
#include "content/library/ImageDropButton.h"
#include "gui/frame/MenuRunner.h"

namespace
{
constexpr int zipItemId = 1;
}

ImageDropButton::ImageDropButton() : juce::ImageButton (juce::String()) {}

void ImageDropButton::addFileListener (FileListener* listener)
{
    // The list holds raw pointers and has no removal, so a listener must outlive the tile's calls
    // to it.
    if (listener != nullptr)
        fileListeners.addIfNotAlreadyThere (listener);
}

bool ImageDropButton::isArchivePath (const juce::String& path)
{
    // Cutting at both separators first keeps a dot in a folder name out of the test:
    // "a.zip/readme" leaves "readme", which is refused.
    const auto name = path.fromLastOccurrenceOf ("/", false, false).fromLastOccurrenceOf ("\\", false, false);
    const int dot = name.lastIndexOfChar ('.');
    if (dot < 0)
        return false;
    const auto extension = name.substring (dot);
    return extension == ".zip" || extension == ".vardexExpansion";
}

juce::PopupMenu ImageDropButton::buildMenu() const
{
    juce::PopupMenu menu;
    if (getName() != "Factory")
        menu.addItem (zipItemId, "Make into single file for sharing...");
    return menu;
}

void ImageDropButton::applyMenuChoice (int itemId)
{
    if (itemId != zipItemId || getName() == "Factory")
        return;

    juce::Component::SafePointer<ImageDropButton> safe (this);
    // A listener may delete this tile, so the pointer is tested before each use of the members.
    for (int i = fileListeners.size(); --i >= 0 && safe != nullptr;)
        fileListeners.getUnchecked (i)->zipRequested (getName(), this);
}

void ImageDropButton::setTileImage (const juce::Image& image, juce::Colour accent)
{
    // The flags keep the tile's size, rescale the picture and ignore its proportions; threshold 0
    // makes transparent pixels clickable too.
    setImages (false, true, false,
               image, 1.0f, juce::Colours::transparentBlack,
               {}, 1.0f, accent.withAlpha ((juce::uint8) 64),
               {}, 1.0f, juce::Colours::transparentBlack,
               0.0f);
}

void ImageDropButton::mouseDown (const juce::MouseEvent& event)
{
    if (event.mods.isPopupMenu())
    {
        auto menu = buildMenu();
        if (menu.getNumItems() == 0)
            return;
        juce::Component::SafePointer<ImageDropButton> safe (this);
        calvet::MenuRunner::show (menu, this, [safe] (int id) { if (safe != nullptr) safe->applyMenuChoice (id); });
        return;
    }

    if (event.mods.isLeftButtonDown() && ! dragOver)
        juce::ImageButton::mouseDown (event);
}

bool ImageDropButton::isInterestedInFileDrag (const juce::StringArray& files)
{
    // Only the first path counts: "a.zip" then "b.txt" is accepted, the reverse is not.
    return ! files.isEmpty() && isArchivePath (files[0]);
}

void ImageDropButton::fileDragEnter (const juce::StringArray&, int, int)
{
    dragOver = true;
    setState (juce::Button::buttonOver);
}

void ImageDropButton::fileDragExit (const juce::StringArray&)
{
    dragOver = false;
    setState (juce::Button::buttonNormal);
}

void ImageDropButton::filesDropped (const juce::StringArray& files, int, int)
{
    // Cleared before the early return, or left presses would stay blocked.
    dragOver = false;
    if (! isInterestedInFileDrag (files))
        return;

    const auto path = files[0];
    juce::Component::SafePointer<ImageDropButton> safe (this);
    for (int i = fileListeners.size(); --i >= 0 && safe != nullptr;)
        fileListeners.getUnchecked (i)->fileDropped (path);
}

void ImageDropButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    juce::ImageButton::paintButton (g, highlighted, down);

    if (progress >= 1.0)
        return;

    const auto w = (float) getWidth(), h = (float) getHeight();
    g.setColour (findColour (accentColourId));
    // At progress 0.25 a tile 200 wide gets a bar 50 wide.
    g.fillRect (0.0f, 0.0f, w * (float) juce::jlimit (0.0, 1.0, progress), h * 0.1f);
    g.setFont (24.0f);
    g.drawText ("Processing...", juce::Rectangle<int> (0, (int) (h * 0.1f), getWidth(), getHeight()),
                juce::Justification::centredTop, true);
}
