/*
 * Picks a decoder by a picture's leading bytes, runs it under a pixel limit and a work budget, and
 * shrinks the result when the caller asks for fewer pixels. The in-memory entry wraps its data in
 * a stream with a fresh budget and goes through the stream entry. Reading and scaling draw on the
 * same PictureWork, whose state is judged once, at the end.
 */
#include "gui/frame/PictureDecoder.h"
#include "core/InputLimits.h"
#include "gui/frame/GifDecoder.h"
#include "gui/frame/JpegDecoder.h"
#include "gui/frame/PngDecoder.h"
#include <algorithm>
#include <cmath>

namespace calvet
{

juce::Image decodePicture (const void* data, std::size_t size, std::int64_t maxPixels, std::int64_t* declaredPixels)
{
    if (declaredPixels != nullptr)
        *declaredPixels = 0;
    if (data == nullptr || size > inputlimits::maxImageFileBytes)
        return {};
    juce::MemoryInputStream stream (data, size, false);
    PictureWork work (inputlimits::pictureWorkPerPicture);
    // fitPixels is 0, so this entry never scales down. The unreadable and outOfWork flags are not
    // passed on: either case reaches the caller as an invalid image.
    auto decoded = decodePicture (stream, { maxPixels, 0 }, work);
    if (declaredPixels != nullptr)
        *declaredPixels = decoded.declaredPixels;
    return decoded.image;
}

DecodedPicture decodePicture (juce::InputStream& stream, const PictureRequest& request, PictureWork& work)
{
    DecodedPicture decoded;
    const auto length = stream.getTotalLength();
    // A stream of unknown length reports a negative total and passes here.
    if (length > (juce::int64) inputlimits::maxImageFileBytes)
        return decoded;

    PictureInput input (stream, work);
    const auto maxPixels = std::min (request.maxPixels, inputlimits::maxImagePixels);
    // Peeking consumes nothing, so the chosen decoder still starts at the first byte; shorter data
    // gives a held below 8.
    const auto held = input.peek (8);
    juce::Image image;
    if (isPng (input.held(), held))
        image = decodePng (input, maxPixels, &decoded.declaredPixels);
    else if (isJpeg (input.held(), held))
        image = decodeJpeg (input, { maxPixels, request.fitPixels }, &decoded.declaredPixels);
    else if (isGif (input.held(), held))
        image = decodeGif (input, maxPixels, &decoded.declaredPixels);

    if (image.isValid() && request.fitPixels > 0)
        image = scaledDownToFit (image, request.fitPixels, work);

    // Tested after the scaling, so a budget used up there drops the picture too. A failed read
    // takes precedence, so the two flags are never both set.
    decoded.unreadable = input.hasReadFailed();
    decoded.outOfWork = ! decoded.unreadable && work.isSpent();
    if (! decoded.unreadable && ! decoded.outOfWork)
        decoded.image = image;
    return decoded;
}

juce::Image scaledDownToFit (const juce::Image& picture, std::int64_t maxPixels, PictureWork& work)
{
    const int width = picture.getWidth(), height = picture.getHeight();
    if (maxPixels <= 0 || (std::int64_t) width * height <= maxPixels)
        return picture;

    // The least whole factor that fits: each side shrinks by it, rounded down, at least to one.
    auto factor = (int) std::ceil (std::sqrt ((double) width * (double) height / (double) maxPixels));
    const auto fits = [&] (int f) { return (std::int64_t) std::max (1, width / f) * std::max (1, height / f) <= maxPixels; };
    // The square root ignores the rounding down of each side. For 5 x 5 pixels and maxPixels 4 it
    // gives 2.5, so factor starts at 3, yet 2 already fits (2 x 2 = 4).
    while (factor > 1 && fits (factor - 1))
        --factor;
    // A side held at one pixel defeats the estimate: 1 x 100 with maxPixels 10 starts at 4 (1 x
    // 25) and grows to 10 (1 x 10). The loop ends because a large enough factor gives 1 x 1.
    while (! fits (factor))
        ++factor;

    const int newWidth = std::max (1, width / factor), newHeight = std::max (1, height / factor);
    const bool alpha = picture.hasAlphaChannel();
    work.spendMemory ((std::int64_t) newWidth * newHeight * (alpha ? 4 : 3));
    juce::Image scaled (alpha ? juce::Image::ARGB : juce::Image::RGB, newWidth, newHeight, false);
    const juce::Image::BitmapData from (picture, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData to (scaled, juce::Image::BitmapData::writeOnly);
    // A side shorter than the factor (a picture one pixel wide) takes what it has.
    const int rowsFrom = std::min (factor, height), columnsFrom = std::min (factor, width);
    // The same for every output pixel: rows and columns left over by the division are not read,
    // such as the fifth of 5 at factor 2.
    const auto count = (std::uint32_t) (rowsFrom * columnsFrom);
    std::vector<std::uint32_t> sums ((size_t) newWidth * 4);
    for (int y = 0; y < newHeight; ++y)
    {
        work.spendPixels ((std::int64_t) count * newWidth);
        std::fill (sums.begin(), sums.end(), 0u);
        for (int dy = 0; dy < rowsFrom; ++dy)
        {
            const auto* line = from.getLinePointer (y * factor + dy);
            for (int x = 0; x < newWidth; ++x)
            {
                auto* sum = &sums[(size_t) x * 4];
                for (int dx = 0; dx < columnsFrom; ++dx)
                {
                    // Premultiplied, as JUCE holds them, so a mean of them is the mean colour.
                    juce::PixelARGB pixel;
                    const auto* source = line + (x * factor + dx) * from.pixelStride;
                    if (alpha)
                        pixel.set (*reinterpret_cast<const juce::PixelARGB*> (source));
                    else
                        pixel.set (*reinterpret_cast<const juce::PixelRGB*> (source));
                    sum[0] += pixel.getAlpha();
                    sum[1] += pixel.getRed();
                    sum[2] += pixel.getGreen();
                    sum[3] += pixel.getBlue();
                }
            }
        }
        auto* destination = to.getLinePointer (y);
        for (int x = 0; x < newWidth; ++x, destination += to.pixelStride)
        {
            const auto* sum = &sums[(size_t) x * 4];
            // Adding half of count rounds to nearest: a total of 10 over 4 pixels gives (10 + 2) /
            // 4 = 3.
            const auto mean = [count] (std::uint32_t total) { return (juce::uint8) ((total + count / 2) / count); };
            juce::PixelARGB pixel;
            pixel.setARGB (mean (sum[0]), mean (sum[1]), mean (sum[2]), mean (sum[3]));
            if (alpha)
                reinterpret_cast<juce::PixelARGB*> (destination)->set (pixel);
            else
                reinterpret_cast<juce::PixelRGB*> (destination)->set (pixel);
        }
    }
    return scaled;
}

} // namespace calvet
