// A skin's picture or a sound pack's tile, read from its file and decoded by what its bytes
// are (PNG, JPEG or GIF), whatever the file is called.
#include "fuzz/support/FuzzSupport.h"
#include "core/InputLimits.h"
#include "gui/frame/SkinImages.h"

VARDEX_FUZZ_TARGET (picture_file)
{
    vardexfuzz::initialiseOnce();
    const auto file = vardexfuzz::writeInputFile ("Background.png", data, size);

    // The cache would give the previous input's picture for the same file, and an input
    // that gave none is remembered by the file's version, which a next one written within
    // the same tick of the clock, of the same size, may share.
    juce::ImageCache::releaseUnusedImages();
    SkinImages::forgetPicturesThatGaveNoImage();
    const auto image = SkinImages::readCached (file);
    if (! image.isValid())
        return;

    // A picture within the limits, in a format the editor draws, whose colours are no brighter
    // than their alpha where there is one (premultiplied, as JUCE draws them); every one of
    // those pixels is read, so ASan reports a picture smaller than its bounds.
    FUZZ_CHECK (image.getWidth() > 0 && image.getHeight() > 0);
    FUZZ_CHECK ((juce::int64) image.getWidth() * image.getHeight() <= calvet::inputlimits::maxImagePixels);
    FUZZ_CHECK (image.getFormat() == juce::Image::RGB || image.getFormat() == juce::Image::ARGB);
    if (image.getFormat() != juce::Image::ARGB)
        return;
    const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readOnly);
    bool premultiplied = true;
    for (int y = 0; y < pixels.height; ++y)
    {
        const auto* line = pixels.getLinePointer (y);
        for (int x = 0; x < pixels.width; ++x, line += pixels.pixelStride)
        {
            const auto& pixel = *reinterpret_cast<const juce::PixelARGB*> (line);
            const auto alpha = pixel.getAlpha();
            premultiplied = premultiplied && pixel.getRed() <= alpha && pixel.getGreen() <= alpha && pixel.getBlue() <= alpha;
        }
    }
    FUZZ_CHECK (premultiplied);
}
