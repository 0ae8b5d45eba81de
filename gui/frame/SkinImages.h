#pragma once

#include <juce_graphics/juce_graphics.h>
#include "core/InputLimits.h"
#include "gui/frame/PictureWork.h"
#include <cstdint>
#include <map>
#include <set>
#include <vector>

/** The skin images of the main screen: where a skin's folders are, with their
    fallbacks, and which file goes to which control.

    A skin is a folder inside a sound pack, named by a path relative to the sound-pack
    root ("Expansions"), with one folder per resolution ("HD", "SD") that holds
    "Background", "Buttons", "Knobs" and "Other Elements", and a "Keyboard" folder beside
    them. The skin path comes from the settings file, so it is outside input: it is only
    ever resolved inside the sound-pack root, and a path that climbs out or is absolute
    counts as a missing skin (the factory skin is used instead). */
namespace SkinImages
{
struct Folders
{
    juce::File contentRoot;      // the sound-pack root: no image is read through a link leading out of it
    juce::File skinRoot, fallbackRoot;
    juce::File backgroundFile;   // the background tried first (it may not exist)
    juce::File background;       // the background actually read: the skin's, else the fallback's
    juce::File buttons, knobs, otherElements, keyboard;

    /** Whether a skin was found at all, the named one or one to fall back to. Without one
        no control has a picture to draw: the sound packs are not installed, or were moved. */
    bool hasSkin() const { return skinRoot.isDirectory(); }
};

/** Resolves the folders of the skin at skinPath ('/' or '\' separators) inside the
    sound-pack root expansions. highDensity picks "HD" over "SD"; a missing skin falls
    back to the first factory skin's "HD" folder, or, with no factory skin, to the first
    skin of the other packs. */
Folders resolve (const juce::File& expansions, const juce::String& skinPath, bool highDensity);

/** One row of the button table: the images of one image button or tab button. Targets
    are main-screen member names, or "bottomTab<n>" / "centreTab<n>" for tab buttons. */
struct ButtonFiles
{
    const char* target;
    const char* on;
    const char* off;
    const char* hover;
};
const std::vector<ButtonFiles>& buttonTable();

/** The film-strip groups; each knob of the main screen belongs to one. */
enum class Strip { bigLeft, bigRight, smallLeft, smallRight, macro, wheel, meter };
/** Whether a group's 101 frames are stacked top to bottom (else left to right). */
bool isVertical (Strip);

struct ButtonImages
{
    juce::Image on, off, hover;
};

/** Every image of a skin, read from resolved folders. A file that is missing or
    unreadable, or that leads out of the sound-pack root through a link, gives an empty
    image, which the receiving control draws as nothing. */
struct Images
{
    juce::Image background;
    std::map<juce::String, ButtonImages> buttons;
    std::map<Strip, juce::Image> strips;
    juce::Image favourite, keyboardBackground, blackKey;
};

/** What one skin, or one page of sound-pack tiles, may spend on its pictures: the decoded
    pixels it holds (a total, and a limit for any one picture) and the work of decoding them
    (calvet::PictureWork). readCached takes each picture's pixels from it in the order the
    pictures are read, so those read first win; a picture that no longer fits is missing, as a
    damaged one is. A picture already decoded (in juce::ImageCache) counts as well, since it is
    held all the same, but a file read again through the same budget (one knob strip for both
    sides) counts once. Every picture read spends work from it, whether it gives an image or
    not; once the work is spent, the pictures left are missing, unread. A budget that scales
    larger pictures down (a page of tiles, which draws them small) holds a picture of more than
    the limit for one at a reduced size instead of refusing it. One budget serves one thread. */
class PictureBudget
{
public:
    PictureBudget (std::int64_t totalPixels, std::int64_t perPicture = calvet::inputlimits::maxImagePixels,
                   std::int64_t work = calvet::inputlimits::pictureWorkPerSkin, bool scaleLargerPicturesDown = false);

    /** The most pixels the next picture may hold: what is left, at most the per-picture limit. */
    std::int64_t limitForNext() const noexcept;

    /** Takes the pixels of the picture read from the file of this cache key. A file already
        taken costs nothing again; false (and nothing taken) when they do not fit. */
    bool take (juce::int64 key, std::int64_t pixels);

    calvet::PictureWork& getWork() noexcept { return work; }
    bool scalesLargerPicturesDown() const noexcept { return scaleDown; }
    std::int64_t getPerPictureLimit() const noexcept { return perPicture; }

private:
    const std::int64_t perPicture;
    std::int64_t left;
    std::set<juce::int64> keys;
    calvet::PictureWork work;
    const bool scaleDown;
};

/** An image file read through juce::ImageCache, so an image still in use is not decoded
    again. Only a regular file is opened, and it is read only as far as its decoder gets; a
    missing or unreadable one gives an empty image, and so does one that calvet::decodePicture
    cannot decode (damaged, or not PNG, JPEG or GIF), one of more pixels than
    budget.limitForNext() (unless the budget scales it down) and one whose decode the budget's
    work runs out in; a picture given is taken from the budget.

    A picture that gave no image is remembered with its file's version (calvet::FileVersion),
    the pixels its header declared and, when the work ran out, the work it had: until the file
    changes it is neither read nor decoded again, unless it was refused only for its size or
    its work and the budget now leaves room for more. A file that could not be read is not
    remembered: a read error may pass. */
juce::Image readCached (const juce::File&, PictureBudget&);

/** The same with a budget of one picture of at most calvet::inputlimits::maxImagePixels and
    calvet::inputlimits::pictureWorkPerPicture of work. */
juce::Image readCached (const juce::File&);

/** Forgets every picture that gave no image, so each is read and decoded again: for a
    program that writes different pictures into one file faster than its version changes. */
void forgetPicturesThatGaveNoImage();

/** Reads the images through juce::ImageCache, so reloading a skin that is still in use
    decodes nothing again. Together they hold at most pixelBudget decoded pixels and cost at
    most workBudget of decoding work: the background first, then the knob strips, the
    keyboard, the favourite star, and last the buttons (every normal picture, then the pressed
    ones, then the hover ones), so a skin past either loses its least needed pictures. */
Images load (const Folders&, std::int64_t pixelBudget = calvet::inputlimits::maxSkinPixels,
             std::int64_t workBudget = calvet::inputlimits::pictureWorkPerSkin);

/** The same through a budget of the caller's, which then tells what the skin took. */
Images load (const Folders&, PictureBudget& budget);
} // namespace SkinImages
