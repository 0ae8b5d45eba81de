#pragma once

#include <juce_graphics/juce_graphics.h>
#include "core/InputLimits.h"
#include <cstddef>
#include <cstdint>

namespace calvet
{

/** True when the bytes start with a GIF87a or GIF89a signature. */
bool isGif (const void* data, std::size_t size) noexcept;

/** What decoding a GIF's first picture took: the LZW codes read, and the clear codes among
    them. Lets tests see that the work follows the picture, not the file. */
struct GifDecodeCost
{
    std::int64_t codes = 0;
    std::int64_t clearCodes = 0;
};

/** Decodes the first picture of a GIF held in memory into the image JUCE's GIF reader makes of
    it: ARGB with premultiplied alpha when a graphic control extension before the picture names
    a transparent colour index (that colour fully transparent), RGB otherwise; the picture's own
    width and height (its place on the logical screen is ignored), interlaced rows put in their
    places, a local colour table replacing the global one's first entries, and an index past
    both tables transparent black (black without transparency). An invalid image when the data
    is damaged, ends before the first picture's last pixel, describes more than maxPixels
    pixels (see decodePicture) or holds more clear codes than its pixels need
    (inputlimits::maxGifClearCodesPerPixel).

    giflib reads the file's records; the codes are expanded here, so that the work follows the
    picture's pixels however long its data is. JUCE's own GIF reader reads past its code tables
    on damaged data, which ends the process. When cost is given, it is set to what the decode
    took, whatever the outcome. */
juce::Image decodeGif (const void* data, std::size_t size,
                       std::int64_t maxPixels = inputlimits::maxImagePixels, std::int64_t* declaredPixels = nullptr,
                       GifDecodeCost* cost = nullptr);

class PictureInput;

/** The same from a picture's input, read only as far as the decode gets, its work counted there
    (PictureInput::getWork: the bytes read, the codes, each row's pixels before it is made); no
    picture once the work is spent. */
juce::Image decodeGif (PictureInput& input, std::int64_t maxPixels, std::int64_t* declaredPixels,
                       GifDecodeCost* cost = nullptr);

} // namespace calvet
