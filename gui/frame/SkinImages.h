#pragma once

#include <juce_graphics/juce_graphics.h>
#include <map>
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

/** An image file read through juce::ImageCache, so an image still in use is not decoded
    again. Only a regular file is opened; a missing or unreadable one gives an empty image,
    and so does one that calvet::decodePicture cannot decode (damaged, or not PNG, JPEG or GIF). */
juce::Image readCached (const juce::File&);

/** Reads the images through juce::ImageCache, so reloading a skin that is still in use
    decodes nothing again. */
Images load (const Folders&);
} // namespace SkinImages
