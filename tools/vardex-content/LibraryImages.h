#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace vardexcontent
{
/** The picture a new sound pack gets as its tile: 168 x 168 PNG, 8 bits per channel
    with alpha. */
juce::MemoryBlock makePackTilePng();

/** The product logo of the About page: 272 x 35 PNG, 16 bits per channel with alpha,
    drawn eight times larger and averaged down so its edges use the extra depth. */
juce::MemoryBlock makeAboutLogoPng();

/** Writes DefaultPackTile.png and AboutLogo.png into folder (the project keeps them in
    resources/, where the build embeds them). */
int writeLibraryImages (const juce::File& folder, juce::String& error);
}
