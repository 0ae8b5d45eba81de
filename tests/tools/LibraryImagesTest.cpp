// The pictures the plug-in carries are the ones the content tool draws, in the promised
// formats, and JUCE decodes them.
#include <gtest/gtest.h>
#include "content/library/EmbeddedImages.h"
#include "support/EmbeddedPictures.h"
#include <juce_gui_basics/juce_gui_basics.h>

TEST (LibraryImages, EmbeddedPicturesEqualWhatTheContentToolDrawsAndDecode)
{
    vardextest::expectEmbeddedPicturesEqualTheTool ("library-images", {
        { "DefaultPackTile.png", EmbeddedImages::defaultPackTilePng(), { 168, 168, 8, 6 } },
        { "AboutLogo.png", EmbeddedImages::aboutLogoPng(), { 272, 35, 16, 6 } },
    });
}
