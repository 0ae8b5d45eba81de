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
    is damaged or ends before its end-of-image marker, describes more than maxPixels pixels (see
    decodePicture), or has more than inputlimits::maxJpegScans scans or scans that would pass
    over the picture's blocks more often than its budget allows (JpegPassBudget): each scan
    decodes every block of the components it covers, so the work is bounded by the picture's
    size and a scan past the budget is refused before any of its blocks is decoded.

    JUCE's own reader, on the system's libjpeg, answers an error in the data by returning from
    libjpeg's error handler, and libjpeg goes on with what it could not read (a division by a
    zero it refused, a table written past its end); its source also "suspends" at the end of
    the data, which nothing checks. Here an error, and running out of data, jump back to a frame
    that is still there. */
juce::Image decodeJpeg (const void* data, std::size_t size,
                        std::int64_t maxPixels = inputlimits::maxImagePixels, std::int64_t* declaredPixels = nullptr);

/** The work a JPEG decode may do, in blocks decoded: passesPerBlock times the blocks of all
    the picture's components, or leastBlockPasses when that is more (see InputLimits.h). */
struct JpegPassBudget
{
    int passesPerBlock = inputlimits::maxJpegPassesPerBlock;
    std::int64_t leastBlockPasses = inputlimits::minJpegBlockPasses;
};

/** What a JPEG decode did, counted rather than timed. */
struct JpegWork
{
    int scans = 0;                  // scans begun, the refused one too
    std::int64_t pictureBlocks = 0; // the blocks of all the picture's components
    std::int64_t budget = 0;        // the blocks its scans could decode in all
    std::int64_t blocksDecoded = 0; // the blocks its scans decoded, each once a scan
    bool repeatedBand = false;      // refused for a scan that decodes a band again
};

/** decodeJpeg with the budget given and the work reported (the tests count it on small
    pictures with a lowered budget). */
juce::Image decodeJpeg (const void* data, std::size_t size, std::int64_t maxPixels, std::int64_t* declaredPixels,
                        const JpegPassBudget& budget, JpegWork* work);

class PictureInput;
struct PictureRequest;

/** The same from a picture's input, read only as far as the decode gets, its work counted there
    (PictureInput::getWork: the bytes read, arithmetic-coded ones again at their weight, each
    scan's blocks before any is decoded, each row's pixels before it is made); no picture once
    the work is spent. A picture of more than request.fitPixels pixels (when not 0) is decoded
    at the largest of libjpeg's cheap scales (1/2, 1/4, 1/8) that fits, or at 1/8. */
juce::Image decodeJpeg (PictureInput& input, const PictureRequest& request, std::int64_t* declaredPixels,
                        const JpegPassBudget& budget = {}, JpegWork* work = nullptr);

} // namespace calvet
