#include "gui/frame/SkinImages.h"
#include "content/SampleLocation.h"
#include "core/FileInput.h"
#include "core/InputLimits.h"
#include "gui/frame/PictureDecoder.h"
#include <algorithm>
#include <mutex>

namespace SkinImages
{
namespace
{
const char* const factorySkins = "Factory/Skins";

/** The sub-folders of folder inside the sound-pack root, by name. Linux file systems list
    folders in hash order, so without sorting the keyboard-only "Light Skin" could come
    before "01 Light" and a missing skin would fall back to a folder with no images at all. */
juce::Array<juce::File> foldersByName (const juce::File& expansions, const juce::File& folder)
{
    juce::Array<juce::File> folders;
    SampleLocation::listSubFolders (expansions, folder, folders);
    std::sort (folders.begin(), folders.end(), [] (const juce::File& a, const juce::File& b)
    {
        const int order = a.getFileName().compareIgnoreCase (b.getFileName());
        return order != 0 ? order < 0 : a.getFileName() < b.getFileName();
    });
    return folders;
}

/** The skin a missing one falls back to: the first factory skin by name; with no factory
    skin at all, the first skin of the other packs (packs and skins by name), so that a
    skin left in any pack is drawn rather than nothing. */
juce::File fallbackSkin (const juce::File& expansions)
{
    const auto factory = foldersByName (expansions, expansions.getChildFile (factorySkins));
    if (! factory.isEmpty())
        return factory.getFirst();

    for (const auto& pack : foldersByName (expansions, expansions))
    {
        const auto skins = foldersByName (expansions, pack.getChildFile ("Skins"));
        if (! skins.isEmpty())
            return skins.getFirst();
    }
    return {};
}

/** The skin folder named by a saved path, only when it lies inside the sound-pack root. */
juce::File skinFolder (const juce::File& expansions, const juce::String& skinPath)
{
    if (skinPath.trim().isEmpty())
        return {};
    return SampleLocation::resolveInside (expansions, skinPath);
}

juce::File existingOr (const juce::File& preferred, const juce::File& fallback)
{
    return preferred.isDirectory() ? preferred : fallback;
}

/** A file inside a folder that may be unknown (no skin at all): then no file. */
juce::File in (const juce::File& folder, const char* name)
{
    return folder == juce::File() ? juce::File() : folder.getChildFile (name);
}
} // namespace

PictureBudget::PictureBudget (std::int64_t totalPixels, std::int64_t perPicturePixels, std::int64_t workAllowance,
                              bool scaleLargerPicturesDown)
    : perPicture (perPicturePixels), left (juce::jmax ((std::int64_t) 0, totalPixels)), work (workAllowance),
      scaleDown (scaleLargerPicturesDown)
{
}

std::int64_t PictureBudget::limitForNext() const noexcept
{
    return juce::jmax ((std::int64_t) 0, juce::jmin (left, perPicture));
}

bool PictureBudget::take (juce::int64 key, std::int64_t pixels)
{
    if (keys.count (key) != 0)
        return true;
    if (pixels > limitForNext())
        return false;
    left -= pixels;
    keys.insert (key);
    return true;
}

namespace
{
/** The pictures that gave no image, by path, with the version of the file they were read from,
    the pixels their header declared (0 when none could be read) and, for one whose decode ran
    out of work, the work it had: a refreshed pack page or a reloaded skin reads none of them
    again until the file changes, and one refused only for its size or its work is tried again
    when a budget leaves room for more. JUCE's image cache keeps only valid images, so without
    this every refresh would read and decode them all again.

    Bounded: past maxEntries the entry remembered first is forgotten, so at worst that picture is
    read once more. Pictures are read on the message thread, and by tests and tools on others:
    every use takes the lock, which is never held while a file is read or decoded. */
class Refusals
{
public:
    static Refusals& get()
    {
        static Refusals refusals;
        return refusals;
    }

    /** Whether the file, still at this version, is known to give no picture of at most limit
        pixels with this much work. */
    bool refuses (const juce::String& path, const calvet::FileVersion& version, std::int64_t limit, std::int64_t work)
    {
        const std::lock_guard<std::mutex> hold (lock);
        const auto found = entries.find (path);
        if (found == entries.end() || found->second.version != version)
            return false;
        const auto& entry = found->second;
        return entry.damaged || entry.declared > limit || (entry.workNeededAbove >= 0 && work <= entry.workNeededAbove);
    }

    /** workNeededAbove: the work a decode ran out of, or -1 when it did not run out. */
    void remember (const juce::String& path, const calvet::FileVersion& version, std::int64_t declared, bool damaged,
                   std::int64_t workNeededAbove)
    {
        const std::lock_guard<std::mutex> hold (lock);
        if (entries.find (path) == entries.end() && entries.size() >= maxEntries)
        {
            const auto oldest = std::min_element (entries.begin(), entries.end(), [] (const auto& a, const auto& b)
            {
                return a.second.order < b.second.order;
            });
            entries.erase (oldest);
        }
        entries[path] = { version, declared, damaged, workNeededAbove, ++count };
    }

    void forget (const juce::String& path)
    {
        const std::lock_guard<std::mutex> hold (lock);
        entries.erase (path);
    }

    void clear()
    {
        const std::lock_guard<std::mutex> hold (lock);
        entries.clear();
    }

private:
    /** Some thirty skins' pictures, or thousands of packs' tiles; each entry holds a path. */
    static constexpr std::size_t maxEntries = 4096;

    struct Entry
    {
        calvet::FileVersion version;
        std::int64_t declared = 0;
        bool damaged = false;
        std::int64_t workNeededAbove = -1;
        std::uint64_t order = 0;
    };

    std::mutex lock;
    std::map<juce::String, Entry> entries;
    std::uint64_t count = 0;
};

std::int64_t pixelsOf (const juce::Image& image)
{
    return (std::int64_t) image.getWidth() * image.getHeight();
}
} // namespace

juce::Image readCached (const juce::File& file, PictureBudget& budget)
{
    // Cached as JUCE's own file cache keys them; an image in the cache is held all the same,
    // so it is taken from the budget too.
    const auto key = file.hashCode64();
    if (auto cached = juce::ImageCache::getFromHashCode (key); cached.isValid())
        return budget.take (key, pixelsOf (cached)) ? cached : juce::Image();

    // Every picture has a pixel and costs work, so with nothing left no file is read.
    auto& work = budget.getWork();
    const auto limit = budget.limitForNext();
    const auto workLeft = work.getLeft();
    if (limit <= 0 || workLeft <= 0 || ! file.existsAsFile())
        return {};

    // A budget that scales pictures down, while it has room for a whole picture, decodes any
    // picture within the general limit and holds it at no more than its limit for one; with
    // less room left, only a picture that fits as it is (none is squeezed into what is left).
    const bool scaling = budget.scalesLargerPicturesDown() && limit >= budget.getPerPictureLimit();
    const auto decodeLimit = scaling ? calvet::inputlimits::maxImagePixels : limit;

    // The version is taken before the read: a file changed meanwhile gets a version of its
    // own, so what is remembered of it never stands for what it holds now.
    auto& refusals = Refusals::get();
    const auto path = file.getFullPathName();
    const auto version = calvet::fileVersion (file);
    if (refusals.refuses (path, version, decodeLimit, workLeft))
        return {};

    // Only regular files are opened; the file is read only as far as its decoder gets, and one
    // whose read fails midway is unreadable, not damaged.
    const auto stream = calvet::openRegularFile (file);
    if (stream == nullptr)
        return {};

    // Decoded by what the bytes are, where damaged data cannot end the process; a picture of
    // more pixels than the budget leaves is refused from its header.
    const calvet::PictureRequest request { decodeLimit, scaling ? budget.getPerPictureLimit() : 0 };
    auto decoded = calvet::decodePicture (*stream, request, work);
    if (! decoded.image.isValid())
    {
        if (decoded.outOfWork)
            refusals.remember (path, version, decoded.declaredPixels, false, workLeft);
        else if (! decoded.unreadable)
            refusals.remember (path, version, decoded.declaredPixels, decoded.declaredPixels <= decodeLimit, -1);
        return {};
    }

    refusals.forget (path);
    juce::ImageCache::addImageToCache (decoded.image, key);
    return budget.take (key, pixelsOf (decoded.image)) ? decoded.image : juce::Image();
}

juce::Image readCached (const juce::File& file)
{
    PictureBudget budget (calvet::inputlimits::maxImagePixels, calvet::inputlimits::maxImagePixels,
                          calvet::inputlimits::pictureWorkPerPicture);
    return readCached (file, budget);
}

void forgetPicturesThatGaveNoImage()
{
    Refusals::get().clear();
}

Folders resolve (const juce::File& expansions, const juce::String& skinPath, bool highDensity)
{
    Folders f;
    if (expansions == juce::File())
        return f;

    f.contentRoot = expansions;

    const juce::String resolution = highDensity ? "HD" : "SD";
    const auto skin = skinFolder (expansions, skinPath);

    f.skinRoot = skin == juce::File() ? juce::File() : skin.getChildFile (resolution);
    f.fallbackRoot = expansions.getChildFile ("Factory/Skins/01 Light").getChildFile (resolution);

    if (! f.skinRoot.isDirectory())
    {
        const auto first = fallbackSkin (expansions);
        f.skinRoot = first == juce::File() ? juce::File() : first.getChildFile ("HD");
        f.fallbackRoot = f.skinRoot;
    }

    if (f.skinRoot != juce::File())
    {
        f.backgroundFile = f.skinRoot.getChildFile ("Background/Background.png");
        f.background = f.backgroundFile.existsAsFile() ? f.backgroundFile
                                                       : f.fallbackRoot.getChildFile ("Background/Background.png");
        f.buttons = existingOr (f.skinRoot.getChildFile ("Buttons"), f.fallbackRoot.getChildFile ("Buttons"));
        f.knobs = existingOr (f.skinRoot.getChildFile ("Knobs"), f.fallbackRoot.getChildFile ("Knobs"));
        f.otherElements = existingOr (f.skinRoot.getChildFile ("Other Elements"),
                                      f.fallbackRoot.getChildFile ("Other Elements"));
    }

    f.keyboard = skin == juce::File() ? juce::File() : skin.getChildFile ("Keyboard");
    if (! f.keyboard.isDirectory())
    {
        const auto first = fallbackSkin (expansions);
        f.keyboard = first == juce::File() ? juce::File() : first.getChildFile ("Keyboard");
        if (! f.keyboard.isDirectory())
            f.keyboard = expansions.getChildFile ("Factory/Skins/Light Skin/Keyboard");
    }
    return f;
}

const std::vector<ButtonFiles>& buttonTable()
{
    static const std::vector<ButtonFiles> table {
        { "subOnButton", "03-Sub-Osc-On-Pressed.png", "03-Sub-Osc-On.png", "03-Sub-Osc-On-Hover.png" },
        { "sampleOnButton", "05_NOISE_OSC_ON_PRESSED.png", "05_NOISE_OSC_ON.png", "05_NOISE_OSC_ON_HOVER.png" },
        { "oscAInvertButton", "06_OSC1_INVERT_PRESSED.png", "06_OSC1_INVERT.png", "06_OSC1_INVERT_HOVER.png" },
        { "oscARetrigButton", "07_OSC1_RETRIGGER_PRESSED.png", "07_OSC1_RETRIGGER.png", "07_OSC1_RETRIGGER_HOVER.png" },
        { "oscAOnButton", "08_OSC1_ON_PRESSED.png", "08_OSC1_ON.png", "08_OSC1_ON_HOVER.png" },
        { "oscAWavetableMenuButton", "09_OSC1_LOAD_WT_PRESSED.png", "09_OSC1_LOAD_WT.png", "09_OSC1_LOAD_WT_HOVER.png" },
        { "oscBInvertButton", "10_OSC2_INVERT_PRESSED.png", "10_OSC2_INVERT.png", "10_OSC2_INVERT_HOVER.png" },
        { "oscBRetrigButton", "11_OSC2_RETRIGGER_PRESSED.png", "11_OSC2_RETRIGGER.png", "11_OSC2_RETRIGGER_HOVER.png" },
        { "oscBOnButton", "12_OSC2_ON_PRESSED.png", "12_OSC2_ON.png", "12_OSC2_ON_HOVER.png" },
        { "oscBWavetableMenuButton", "13_OSC2_LOAD_WT_PRESSED.png", "13_OSC2_LOAD_WT.png", "13_OSC2_LOAD_WT_HOVER.png" },
        { "filter1TabButton", "14_FILTER1_PRESSED.png", "14_FILTER1.png", "14_FILTER1_HOVER.png" },
        { "filter2TabButton", "15_FILTER2_PRESSED.png", "15_FILTER2.png", "15_FILTER2_HOVER.png" },
        { "monoButton", "18_MONO_POLY2.png", "18_MONO_POLY1.png", "18_MONO_POLY_HOVER.png" },
        { "glideAlwaysButton", "19_ALWAYS2.png", "19_ALWAYS1.png", "19_ALWAYS_HOVER.png" },
        { "bottomTab0", "20_KEYS_PRESSED.png", "20_KEYS.png", "20_KEYS_HOVER.png" },
        { "bottomTab1", "45_Xpress_Pressed.png", "45_Xpress_Normal.png", "45_Xpress_Hover.png" },
        { "bottomTab2", "21_ADSR12_PRESSED.png", "21_ADSR12.png", "21_ADSR12_HOVER.png" },
        { "bottomTab3", "22_MODENV_1_PRESSED.png", "22_MODENV_1.png", "22_MODENV_1_HOVER.png" },
        { "bottomTab4", "23_MODENV_2_PRESSED.png", "23_MODENV_2.png", "23_MODENV_2_HOVER.png" },
        { "bottomTab5", "24_MODENV_3_PRESSED.png", "24_MODENV_3.png", "24_MODENV_3_HOVER.png" },
        { "bottomTab6", "25_LFO12_PRESSED.png", "25_LFO12.png", "25_LFO12_HOVER.png" },
        { "bottomTab7", "26_LFO34_PRESSED.png", "26_LFO34.png", "26_LFO34_HOVER.png" },
        { "bottomTab8", "27_MATRIX_PRESSED.png", "27_MATRIX.png", "27_MATRIX_HOVER.png" },
        { "centreTab0", "28_OSCPLUS_PRESSED.png", "28_OSCPLUS_.png", "28_OSCPLUS_HOVER.png" },
        { "centreTab1", "29_SEQUENCER_PRESSED.png", "29_SEQUENCER_.png", "29_SEQUENCER_HOVER.png" },
        { "centreTab2", "30Browser_PRESSED.png", "30Browser.png", "30Browser_HOVER.png" },
        { "centreTab3", "31_EFFECTS_PRESSED.png", "31_EFFECTS.png", "31_EFFECTS_HOVER.png" },
        { "centreTab5", "32_SETTINGS_PRESSED.png", "32_SETTINGS.png", "32_SETTINGS_HOVER.png" },
        { "previousPresetButton", "34_PREVPRESET_PRESSED.png", "34_PREVPRESET.png", "34_PREVPRESET_HOVER.png" },
        { "nextPresetButton", "35_NXTPRESET_PRESSED.png", "35_NXTPRESET.png", "35_NXTPRESET_HOVER.png" },
        { "savePresetButton", "36_SAVEPRESET_PRESSED.png", "36_SAVEPRESET.png", "36_SAVEPRESET_HOVER.png" },
        { "oscAPreviousWavetableButton", "37_OSC1_PREV - PRESSED.png", "37_OSC1_PREV.png", "37_OSC1_PREV - HOVER.png" },
        { "oscANextWavetableButton", "38_OSC1_NXT - PRESSED.png", "38_OSC1_NXT.png", "38_OSC1_NXT - HOVER.png" },
        { "oscBPreviousWavetableButton", "39_OSC2_PREV - PRESSED.png", "39_OSC2_PREV.png", "39_OSC2_PREV - HOVER.png" },
        // The hover file name of this one really is the oscillator-1 name: skins ship it so.
        { "oscBNextWavetableButton", "40_OSC2_NXT - PRESSED.png", "40_OSC2_NXT.png", "40_OSC1_NXT - HOVER.png" },
        { "sampleLoopButton", "41_SAMPLER LOOP_Pressed.png", "41_SAMPLER LOOP.png", "41_SAMPLER LOOP_HOVER.png" },
        { "sampleKeytrackButton", "42_SAMPLER TRACK_PRESSED.png", "42_SAMPLER TRACK.png", "42_SAMPLER TRACK_HOVER.png" },
        { "sampleColourButton", "43_SAMPLER COLOR_PRESSED.png", "43_SAMPLER COLOR.png", "43_SAMPLER COLOR_HOVER.png" },
        { "velocityButton", "44_Velocity_Pressed.png", "44_Velocity.png", "44_Velocity_Hover.png" },
    };
    return table;
}

bool isVertical (Strip strip)
{
    return strip != Strip::wheel && strip != Strip::meter;
}

Images load (const Folders& f, std::int64_t pixelBudget, std::int64_t workBudget)
{
    PictureBudget budget (pixelBudget, calvet::inputlimits::maxImagePixels, workBudget);
    return load (f, budget);
}

Images load (const Folders& f, PictureBudget& budget)
{
    // Every picture is a file of the skin's own: one that is a link leading out of the
    // sound-pack root is not read. Pictures are taken from the skin's budget in the order
    // they are read, the most needed first.
    const auto readOwn = [&f, &budget] (const juce::File& file)
    {
        return SampleLocation::staysInside (f.contentRoot, file) ? SkinImages::readCached (file, budget) : juce::Image();
    };

    Images images;
    images.background = readOwn (f.background);

    // A skin may draw one strip for both sides of a size; then it replaces the pair.
    const auto big = in (f.knobs, "Big Knob.png");
    const auto small = in (f.knobs, "Small Knob.png");
    images.strips[Strip::bigLeft] = readOwn (big.existsAsFile() ? big : in (f.knobs, "Big Knob Left.png"));
    images.strips[Strip::bigRight] = readOwn (big.existsAsFile() ? big : in (f.knobs, "Big Knob Right.png"));
    images.strips[Strip::smallLeft] = readOwn (small.existsAsFile() ? small : in (f.knobs, "Small Knob Left.png"));
    images.strips[Strip::smallRight] = readOwn (small.existsAsFile() ? small : in (f.knobs, "Small Knob Right.png"));
    images.strips[Strip::macro] = readOwn (in (f.knobs, "Macro Knob.png"));
    images.strips[Strip::wheel] = readOwn (in (f.otherElements, "Mod Pitch Wheel.png"));
    images.strips[Strip::meter] = readOwn (in (f.otherElements, "LED STRIP.png"));

    images.keyboardBackground = readOwn (in (f.keyboard, "Background.png"));
    images.blackKey = readOwn (in (f.keyboard, "Black/Black_1.png"));
    images.favourite = readOwn (in (f.otherElements, "Favorites Icon.png"));

    // A button without its pressed or hover picture still shows its normal one.
    for (const auto& row : buttonTable())
        images.buttons[row.target].off = readOwn (in (f.buttons, row.off));
    for (const auto& row : buttonTable())
        images.buttons[row.target].on = readOwn (in (f.buttons, row.on));
    for (const auto& row : buttonTable())
        images.buttons[row.target].hover = readOwn (in (f.buttons, row.hover));
    return images;
}
} // namespace SkinImages
