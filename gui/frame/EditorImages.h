#pragma once

#include <juce_graphics/juce_graphics.h>

/** The pictures the editor carries inside the plug-in, whatever skin is installed (drawn by
    "vardex-content editor-images" and "library-images", kept in resources/). */
namespace EditorImages
{
/** The maker's word mark: a 250 x 29 PNG with alpha. */
juce::MemoryBlock makerWordMarkPng();
/** The product's word mark: a 272 x 35 PNG with 16 bits per channel and alpha (the About page's logo). */
juce::MemoryBlock productWordMarkPng();
/** The favourite star of the preset browser: a 13 x 12 PNG with alpha. */
juce::MemoryBlock favouriteStarPng();

/** The same pictures decoded, through juce::ImageCache (decoded once per process). */
juce::Image makerWordMark();
juce::Image productWordMark();
juce::Image favouriteStar();
}
