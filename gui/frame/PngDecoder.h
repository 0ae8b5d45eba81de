#pragma once

#include <juce_graphics/juce_graphics.h>
#include "core/InputLimits.h"
#include <cstddef>
#include <cstdint>

namespace calvet
{

/** True when the bytes start with the PNG signature. */
bool isPng (const void* data, std::size_t size) noexcept;

/** Decodes a PNG held in memory into the image JUCE's PNG reader makes of it: ARGB with
    premultiplied alpha when the picture has transparency (an alpha channel or a tRNS chunk),
    RGB otherwise. An invalid image when the data is damaged, ends early or describes more than
    maxPixels pixels (see decodePicture). The rows are decoded straight into the image, and only
    the chunks that make the pixels (IHDR, PLTE, tRNS, IDAT, IEND) are read: every other chunk
    is passed over unread whatever length it claims, and libpng is given an allocator that
    refuses more than a row and inputlimits::pngWorkingBytes at once, so a decode takes the
    memory of the picture's pixels and a small constant. None of the chunks passed over changes
    the pixels: like JUCE's reader, this applies no gamma, primaries or colour profile.

    JUCE's own reader, built on the system's libpng, answers an error in the data by returning
    from libpng's error handler into a jump buffer whose frame is gone, which ends the process:
    every picture of a skin or a sound pack is outside input, so they are decoded here, where
    an error jumps back to a frame that is still there. */
juce::Image decodePng (const void* data, std::size_t size,
                       std::int64_t maxPixels = inputlimits::maxImagePixels, std::int64_t* declaredPixels = nullptr);

class PictureInput;

/** The same from a picture's input, read only as far as the decode gets, its work counted there
    (PictureInput::getWork: the bytes read, each row's inflated bytes and pixels, counted before
    the row is decoded); no picture once the work is spent. */
juce::Image decodePng (PictureInput& input, std::int64_t maxPixels, std::int64_t* declaredPixels);

} // namespace calvet
