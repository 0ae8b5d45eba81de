#pragma once

#include <juce_graphics/juce_graphics.h>
#include "core/InputLimits.h"
#include "gui/frame/PictureInput.h"
#include <cstddef>
#include <cstdint>

namespace calvet
{

/** Decodes a picture read from outside (a skin's pictures, a sound pack's tile) by what its
    bytes are, whatever its file is called: PNG (decodePng), JPEG (decodeJpeg) or GIF (decodeGif),
    the kinds JUCE's readers know, giving the image JUCE's reader gives for an intact picture.
    Anything else, data larger than inputlimits::maxImageFileBytes, a picture of more than
    inputlimits::maxImagePixels pixels and damaged data give an invalid image; nothing in the
    data can end the process. What a decode costs is bounded by the picture's size, not by what
    the file claims: the memory of its pixels and a small constant (a PNG's chunks that draw
    nothing are never read into memory), and a few passes over its pixels (a JPEG's scans past
    their budget of passes are refused as damage before they are decoded).

    maxPixels lowers the pixel limit for one call (what is left of a skin's or a page's
    budget): a picture of more pixels is refused from its header, before any pixel memory is
    taken. When declaredPixels is given, it is set to the width times the height that the
    picture's header declares, or 0 when no header could be read, whatever the outcome, so a
    caller can tell a picture refused for its size from a damaged one. The work is bounded by
    inputlimits::pictureWorkPerPicture. */
juce::Image decodePicture (const void* data, std::size_t size,
                           std::int64_t maxPixels = inputlimits::maxImagePixels, std::int64_t* declaredPixels = nullptr);

/** What became of a picture read from a stream. */
struct DecodedPicture
{
    juce::Image image;              // invalid when no picture came
    std::int64_t declaredPixels = 0; // as decodePicture's
    bool unreadable = false;        // a read of the stream failed: not the picture's fault
    bool outOfWork = false;         // the work was spent before the picture was whole
};

/** The same from a stream, read only as far as the decoder gets (its header first), every
    step counted in work, which the picture stops at once it is spent: see PictureWork. A
    picture of more than request.fitPixels pixels (when not 0) is decoded at a reduced scale
    where its format allows (JPEG) and scaled down to at most fitPixels at once. */
DecodedPicture decodePicture (juce::InputStream& stream, const PictureRequest& request, PictureWork& work);

/** The picture made smaller by a whole factor, each pixel the mean of the square of pixels it
    stands for, so that it holds at most maxPixels pixels (each side at least one); the picture
    itself when it already does. Every pixel read counts as work. */
juce::Image scaledDownToFit (const juce::Image& picture, std::int64_t maxPixels, PictureWork& work);

} // namespace calvet
