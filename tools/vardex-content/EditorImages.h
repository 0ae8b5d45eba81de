#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace vardexcontent
{
/** The maker's word mark the editor carries: "HALVERN AUDIO", a 250 x 29 PNG with alpha. */
juce::MemoryBlock makeMakerWordMarkPng();

/** The favourite star the preset browser starts with: a 13 x 12 PNG with alpha, the same
    star as the factory skin's "Favorites Icon.png" at half size. */
juce::MemoryBlock makeFavouriteStarPng();

/** Writes MakerWordMark.png and FavouriteStar.png into folder (the project keeps them in
    resources/, where the build embeds them; the product's word mark is AboutLogo.png). */
int writeEditorImages (const juce::File& folder, juce::String& error);
}
