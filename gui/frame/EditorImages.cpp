/*
 * Hands out three pictures compiled into the binary, each as PNG bytes copied into a block the
 * caller owns or as a decoded image from juce::ImageCache.
 */
#include "gui/frame/EditorImages.h"
#include "VardexBinaryData.h"

namespace EditorImages
{
juce::MemoryBlock makerWordMarkPng()
{
    return { VardexBinaryData::MakerWordMark_png, (size_t) VardexBinaryData::MakerWordMark_pngSize };
}

juce::MemoryBlock productWordMarkPng()
{
    return { VardexBinaryData::AboutLogo_png, (size_t) VardexBinaryData::AboutLogo_pngSize };
}

juce::MemoryBlock favouriteStarPng()
{
    return { VardexBinaryData::FavouriteStar_png, (size_t) VardexBinaryData::FavouriteStar_pngSize };
}

// The cached image shares its pixels with other users, so drawing into it would change theirs too.
juce::Image makerWordMark()
{
    return juce::ImageCache::getFromMemory (VardexBinaryData::MakerWordMark_png, VardexBinaryData::MakerWordMark_pngSize);
}

juce::Image productWordMark()
{
    return juce::ImageCache::getFromMemory (VardexBinaryData::AboutLogo_png, VardexBinaryData::AboutLogo_pngSize);
}

juce::Image favouriteStar()
{
    return juce::ImageCache::getFromMemory (VardexBinaryData::FavouriteStar_png, VardexBinaryData::FavouriteStar_pngSize);
}
}
