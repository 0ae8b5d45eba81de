#pragma once

#include <juce_graphics/juce_graphics.h>
#include "core/InputLimits.h"
#include <cstddef>
#include <cstdint>

namespace calvet
{

/** True when the bytes start as JPEG data does (a start-of-image marker and another marker). */
bool isJpeg (const void* data, std::size_t size) noexcept;

/** Decodes a JPEG held in memory into the image JUCE's JPEG reader makes of it: RGB, with the
    system's libjpeg converting every colour space it can to RGB. An invalid image when the data
    is damaged or ends before its end-of-image marker, describes more than
    maxPixels pixels (see decodePicture), or is a progressive picture of more than
    inputlimits::maxJpegScans scans.

    JUCE's own reader, on the system's libjpeg, answers an error in the data by returning from
    libjpeg's error handler, and libjpeg goes on with what it could not read (a division by a
    zero it refused, a table written past its end); its source also "suspends" at the end of
    the data, which nothing checks. Here an error, and running out of data, jump back to a frame
    that is still there. */
juce::Image decodeJpeg (const void* data, std::size_t size,
                        std::int64_t maxPixels = inputlimits::maxImagePixels, std::int64_t* declaredPixels = nullptr);

} // namespace calvet
