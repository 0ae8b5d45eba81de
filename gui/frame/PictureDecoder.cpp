#include "gui/frame/PictureDecoder.h"
#include "core/InputLimits.h"
#include "gui/frame/GifDecoder.h"
#include "gui/frame/JpegDecoder.h"
#include "gui/frame/PngDecoder.h"

namespace calvet
{

juce::Image decodePicture (const void* data, std::size_t size)
{
    if (data == nullptr || size > inputlimits::maxImageFileBytes)
        return {};
    if (isPng (data, size))
        return decodePng (data, size);
    if (isJpeg (data, size))
        return decodeJpeg (data, size);
    if (isGif (data, size))
        return decodeGif (data, size);
    return {};
}

} // namespace calvet
