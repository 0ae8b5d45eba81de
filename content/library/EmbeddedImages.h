#pragma once

#include <juce_core/juce_core.h>

/** The two pictures the content library carries inside the plug-in (drawn by
    "vardex-content library-images", kept in resources/). */
namespace EmbeddedImages
{
/** The tile picture of a new sound pack: a 168 x 168 PNG. */
juce::MemoryBlock defaultPackTilePng();
/** The About page's product logo: a 272 x 35 PNG with 16 bits per channel. */
juce::MemoryBlock aboutLogoPng();
}
