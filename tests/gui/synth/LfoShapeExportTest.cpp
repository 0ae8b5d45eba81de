// The exported LFO shape file, byte for byte, and replacing an existing file.
#include "gui/synth/LfoShapeExport.h"
#include "support/TestEnvironment.h"
#include <gtest/gtest.h>

namespace
{
// Decodes one little-endian signed 24-bit sample. The samples start at byte 104, after 12 bytes of
// RIFF header, 60 of JUNK chunk, 24 of fmt chunk and 8 of data header. Bit 23 is the sign, so a
// value with it set has 2^24 taken off: bytes 00 00 C0 read 12582912, and minus 16777216 that is
// -4194304.
int sampleAt (const juce::MemoryBlock& bytes, int frame)
{
    auto* p = static_cast<const juce::uint8*> (bytes.getData()) + 104 + 3 * frame;
    int v = p[0] | (p[1] << 8) | (p[2] << 16);
    return (v & 0x800000) != 0 ? v - 0x1000000 : v;
}
juce::uint32 u32 (const juce::MemoryBlock& b, int offset)
{
    return juce::ByteOrder::littleEndianInt (static_cast<const char*> (b.getData()) + offset);
}
}

TEST (LfoShapeExport, WritesThe6248ByteMono24BitFile)
{
    // 2048 frames of 3 bytes make 6144 data bytes, and the 104 bytes before them bring the file to
    // 6248. The four odd samples probe the range: 0.25 scales by 8388608 to 2097152, but 1.0 would
    // give 8388608, one more than 24 bits hold, so it must stop at 8388607.
    std::vector<float> shape (2048, 0.25f);
    shape[1] = 1.0f;
    shape[2] = -1.0f;
    shape[3] = 2.0f;
    shape[4] = -3.0f;
    const auto file = vardextest::makeTemporaryFolder ("export").getChildFile ("Shape.wav");
    ASSERT_TRUE (LfoShapeExport::write (shape.data(), 2048, file));

    juce::MemoryBlock bytes;
    ASSERT_TRUE (file.loadFileAsData (bytes));
    ASSERT_EQ (bytes.getSize(), 6248u);
    auto text = [&] (int offset) { return juce::String (static_cast<const char*> (bytes.getData()) + offset, 4); };
    EXPECT_EQ (text (0), "RIFF");
    // The RIFF size leaves out its own tag and size field: 6248 - 8 = 6240.
    EXPECT_EQ (u32 (bytes, 4), 6240u);
    EXPECT_EQ (text (8), "WAVE");
    EXPECT_EQ (text (12), "JUNK");
    EXPECT_EQ (u32 (bytes, 16), 52u);
    for (int i = 20; i < 72; ++i)
        ASSERT_EQ (static_cast<const char*> (bytes.getData())[i], 0) << i;
    EXPECT_EQ (text (72), "fmt ");
    EXPECT_EQ (u32 (bytes, 76), 16u);
    // Two 16-bit fields are read as one word, the earlier one in the low half.
    EXPECT_EQ (u32 (bytes, 80), 1u | (1u << 16));      // PCM, one channel
    EXPECT_EQ (u32 (bytes, 84), 44100u);
    EXPECT_EQ (u32 (bytes, 88), 132300u);
    EXPECT_EQ (u32 (bytes, 92), 3u | (24u << 16));     // 3 bytes a frame, 24 bits
    EXPECT_EQ (text (96), "data");
    EXPECT_EQ (u32 (bytes, 100), 6144u);

    EXPECT_EQ (sampleAt (bytes, 0), 2097152);           // bytes 00 00 20
    EXPECT_EQ (sampleAt (bytes, 1), 8388607);
    EXPECT_EQ (sampleAt (bytes, 2), -8388608);
    EXPECT_EQ (sampleAt (bytes, 3), 8388607);
    EXPECT_EQ (sampleAt (bytes, 4), -8388608);
    EXPECT_EQ (sampleAt (bytes, 2047), 2097152);
}

TEST (LfoShapeExport, AnExistingFileIsReplacedWhole)
{
    const auto folder = vardextest::makeTemporaryFolder ("replace");
    const auto file = folder.getChildFile ("Old.wav");
    // Longer than an export, so writing over the start without truncating would leave a tail that
    // shows in the size.
    juce::MemoryBlock big (20000);
    big.fillWith (0x5a);
    ASSERT_TRUE (file.replaceWithData (big.getData(), big.getSize()));

    std::vector<float> shape (2048, -0.5f);
    ASSERT_TRUE (LfoShapeExport::write (shape.data(), 2048, file));
    juce::MemoryBlock bytes;
    ASSERT_TRUE (file.loadFileAsData (bytes));
    EXPECT_EQ (bytes.getSize(), 6248u);
    EXPECT_EQ (sampleAt (bytes, 100), -4194304);
    EXPECT_EQ (folder.findChildFiles (juce::File::findFiles, false).size(), 1);   // no temporary left behind

    // A name without the extension gets it; a folder or an unwritable place writes nothing.
    EXPECT_EQ (LfoShapeExport::withWavExtension (folder.getChildFile ("Wobble")).getFileName(), "Wobble.wav");
    EXPECT_EQ (LfoShapeExport::withWavExtension (folder.getChildFile ("Wobble.WAV")).getFileName(), "Wobble.WAV");
    EXPECT_FALSE (LfoShapeExport::write (shape.data(), 2048, folder));
    EXPECT_FALSE (LfoShapeExport::write (shape.data(), 2048, juce::File ("/proc/no-such-dir/x.wav")));
}
