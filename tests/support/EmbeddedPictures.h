#pragma once

// Pictures embedded in the plug-in are checked against what the content tool draws now, so
// they never drift from their drawing code.
#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>
#include "support/TestEnvironment.h"

namespace vardextest
{
struct PngHeader { juce::uint32 width, height; int bitDepth, colourType; };

inline PngHeader pngHeaderOf (const juce::MemoryBlock& png)
{
    auto* b = static_cast<const juce::uint8*> (png.getData());
    auto be32 = [b] (int at) { return (juce::uint32) ((b[at] << 24) | (b[at + 1] << 16) | (b[at + 2] << 8) | b[at + 3]); };
    return { be32 (16), be32 (20), b[24], b[25] };
}

struct EmbeddedPicture { const char* file; juce::MemoryBlock embedded; PngHeader expected; };

/** Runs the content tool's command into a new folder and expects every embedded picture to
    equal the file the tool drew, with the promised size, depth and colour type (RGB with
    alpha), decoding to an image with an alpha channel. */
inline void expectEmbeddedPicturesEqualTheTool (const char* command, std::initializer_list<EmbeddedPicture> pictures)
{
    const auto folder = makeTemporaryFolder (command);
    juce::String output;
    ASSERT_EQ (runProcess ({ VARDEX_CONTENT_TOOL_PATH, command, folder.getFullPathName() }, output), 0) << output;

    for (const auto& c : pictures)
    {
        juce::MemoryBlock drawn;
        ASSERT_TRUE (folder.getChildFile (c.file).loadFileAsData (drawn)) << c.file;
        EXPECT_EQ (drawn, c.embedded) << c.file << ": run vardex-content " << command << " resources";

        const auto header = pngHeaderOf (c.embedded);
        EXPECT_EQ (header.width, c.expected.width) << c.file;
        EXPECT_EQ (header.height, c.expected.height) << c.file;
        EXPECT_EQ (header.bitDepth, c.expected.bitDepth) << c.file;
        EXPECT_EQ (header.colourType, c.expected.colourType) << c.file;

        const auto image = juce::ImageFileFormat::loadFrom (c.embedded.getData(), c.embedded.getSize());
        ASSERT_TRUE (image.isValid()) << c.file;
        EXPECT_EQ (image.getWidth(), (int) c.expected.width) << c.file;
        EXPECT_TRUE (image.hasAlphaChannel()) << c.file;
    }
}
} // namespace vardextest
