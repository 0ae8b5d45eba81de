#include "gui/frame/PictureDecoder.h"
#include "core/InputLimits.h"
#include "gui/frame/GifDecoder.h"
#include "gui/frame/JpegDecoder.h"
#include "gui/frame/PngDecoder.h"
#include <algorithm>

namespace calvet
{

juce::Image decodePicture (const void* data, std::size_t size, std::int64_t maxPixels, std::int64_t* declaredPixels)
{
    if (declaredPixels != nullptr)
        *declaredPixels = 0;
    if (data == nullptr || size > inputlimits::maxImageFileBytes)
        return {};
    maxPixels = std::min (maxPixels, inputlimits::maxImagePixels);
    if (isPng (data, size))
        return decodePng (data, size, maxPixels, declaredPixels);
    if (isJpeg (data, size))
        return decodeJpeg (data, size, maxPixels, declaredPixels);
    if (isGif (data, size))
        return decodeGif (data, size, maxPixels, declaredPixels);
    return {};
}

} // namespace calvet
