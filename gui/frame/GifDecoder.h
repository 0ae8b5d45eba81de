#pragma once

#include <juce_graphics/juce_graphics.h>
#include "core/InputLimits.h"
#include <cstddef>
#include <cstdint>

namespace calvet
{

/** True when the bytes start with a GIF87a or GIF89a signature. */
bool isGif (const void* data, std::size_t size) noexcept;

/** Decodes the first picture of a GIF held in memory, through the system's giflib, into the
    image JUCE's GIF reader makes of it: ARGB with premultiplied alpha when a graphic control
    extension before the picture names a transparent colour index (that colour fully
    transparent), RGB otherwise; the picture's own width and height (its place on the logical
    screen is ignored), interlaced rows put in their places, a local colour table replacing the
    global one's first entries. An invalid image when the data is damaged, ends before the
    first picture's last row, or describes more than maxPixels pixels (see decodePicture).

    JUCE's own GIF reader reads past its code tables on damaged data, which ends the process. */
juce::Image decodeGif (const void* data, std::size_t size,
                       std::int64_t maxPixels = inputlimits::maxImagePixels, std::int64_t* declaredPixels = nullptr);

} // namespace calvet
