#pragma once

#include <juce_graphics/juce_graphics.h>
#include <cstddef>

namespace calvet
{

/** Decodes a picture read from outside (a skin's pictures, a sound pack's tile) by what its
    bytes are, whatever its file is called: PNG (decodePng), JPEG (decodeJpeg) or GIF (decodeGif),
    the kinds JUCE's readers know, giving the image JUCE's reader gives for an intact picture.
    Anything else, data larger than inputlimits::maxImageFileBytes, a picture of more than
    inputlimits::maxImagePixels pixels and damaged data give an invalid image; nothing in the
    data can end the process. */
juce::Image decodePicture (const void* data, std::size_t size);

} // namespace calvet
