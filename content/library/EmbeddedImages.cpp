/*
 * Copies PNG bytes compiled into the program into a new memory block on each call, which the
 * caller owns.
 */
#include "content/library/EmbeddedImages.h"
#include "VardexBinaryData.h"

namespace EmbeddedImages
{
juce::MemoryBlock defaultPackTilePng()
{
    return { VardexBinaryData::DefaultPackTile_png, (size_t) VardexBinaryData::DefaultPackTile_pngSize };
}

juce::MemoryBlock aboutLogoPng()
{
    return { VardexBinaryData::AboutLogo_png, (size_t) VardexBinaryData::AboutLogo_pngSize };
}
}
