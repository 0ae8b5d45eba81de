/*
 * Builds small WAV and AIFF files in memory whose chunk headers may claim more bytes than follow,
 * and checks how BoundedChunkInputStream presents them. The tests look at the raw bytes it
 * delivers, at the readers JUCE opens on top of it, and finally at SampleSource loading such files
 * from disk. The builders keep the outer RIFF or FORM size truthful, so a cut can only come from
 * an inner chunk.
 */
#include "content/BoundedChunkInputStream.h"
#include "engine/samples/SampleSource.h"
#include "support/TestEnvironment.h"
#include <gtest/gtest.h>
#include <juce_audio_formats/juce_audio_formats.h>

using calvet::BoundedChunkInputStream;

namespace
{
// The declared length is written as given and never compared with the body, which is how the tests
// make a chunk lie about its size. The padding byte follows the real body size, because RIFF
// chunks start on even offsets.
void appendChunk (juce::MemoryOutputStream& out, const char* id, juce::uint32 declaredLength, const juce::MemoryBlock& body)
{
    out.write (id, 4);
    out.writeInt ((int) declaredLength);
    out << body;
    if ((body.getSize() & 1) != 0)
        out.writeByte (0);
}

// A ramp from -15000 to 14700 in steps of 300, two bytes a frame. Only the frame count matters to
// the tests here, so the AIFF builder can use the same little-endian bytes.
juce::MemoryBlock pcmFrames (int frames)
{
    juce::MemoryOutputStream out;
    for (int i = 0; i < frames; ++i)
        out.writeShort ((short) ((i % 100) * 300 - 15000));
    return out.getMemoryBlock();
}

/** A 16-bit mono WAV whose chunks are "fmt ", `before`, "data" (100 frames), `after`. */
juce::MemoryBlock makeWav (const char* beforeId, juce::uint32 beforeLength, const char* afterId, juce::uint32 afterLength)
{
    juce::MemoryOutputStream format;
    format.writeShort (1);
    format.writeShort (1);
    format.writeInt (44100);
    format.writeInt (88200);
    format.writeShort (2);
    format.writeShort (16);

    juce::MemoryOutputStream body;
    body.write ("WAVE", 4);
    appendChunk (body, "fmt ", 16, format.getMemoryBlock());
    // Every count in it (loops, cue points) is huge: JUCE walks them up to the claimed size.
    juce::MemoryBlock metadata (60);
    // The body stays 60 bytes whatever length is declared, so 60 is the one value of
    // `beforeLength` that makes an intact chunk.
    metadata.fillWith (0x7f);
    if (beforeId != nullptr)
        appendChunk (body, beforeId, beforeLength, metadata);
    appendChunk (body, "data", 200, pcmFrames (100));
    if (afterId != nullptr)
    {
        // This body is 16 bytes: the list type, then one "labl" entry of an 8-byte header and 4
        // bytes of content. An `afterLength` of 16 is therefore the truthful one.
        juce::MemoryOutputStream list;
        list.write ("adtl", 4);
        list.write ("labl", 4);
        list.writeInt (4);
        list.writeInt (1);
        appendChunk (body, afterId, afterLength, list.getMemoryBlock());
    }

    juce::MemoryOutputStream file;
    file.write ("RIFF", 4);
    file.writeInt ((int) body.getDataSize());
    file << body.getMemoryBlock();
    return file.getMemoryBlock();
}

/** A 16-bit mono AIFF: "COMM", "SSND" (100 frames), then an "INST" chunk claiming `instLength`. */
juce::MemoryBlock makeAiff (juce::uint32 instLength)
{
    juce::MemoryOutputStream body;
    body.write ("AIFFCOMM", 8);
    // 18 is 2 bytes of channel count, 4 of frame count, 2 of bit depth and 10 of sample rate.
    body.writeIntBigEndian (18);
    body.writeShortBigEndian (1);
    body.writeIntBigEndian (100);
    body.writeShortBigEndian (16);
    const unsigned char rate44100[10] = { 0x40, 0x0e, 0xac, 0x44, 0, 0, 0, 0, 0, 0 };
    body.write (rate44100, 10);
    body.write ("SSND", 4);
    // The 8 extra bytes are the two zero words, offset and block size, that stand before the audio
    // in "SSND".
    body.writeIntBigEndian (8 + 200);
    body.writeIntBigEndian (0);
    body.writeIntBigEndian (0);
    body << pcmFrames (100);
    body.write ("INST", 4);
    body.writeIntBigEndian ((int) instLength);
    // 20 bytes are present whatever the header claims, so only an `instLength` of 20 is intact.
    body.writeRepeatedByte (0x7f, 20);

    juce::MemoryOutputStream file;
    file.write ("FORM", 4);
    file.writeIntBigEndian ((int) body.getDataSize());
    file << body.getMemoryBlock();
    return file.getMemoryBlock();
}

juce::MemoryBlock readAll (juce::InputStream& in)
{
    juce::MemoryBlock all;
    in.readIntoMemoryBlock (all);
    return all;
}
}

TEST (BoundedChunkInputStream, IntactFilesAndOtherStreamsPassThroughByteForByte)
{
    const juce::MemoryBlock intact = makeWav ("smpl", 60, "LIST", 16);
    // The literal is split so that the "A" is not taken as another hex digit of the escape before
    // it. Its outer length claims far more than 12 bytes, yet no cut is expected.
    const juce::MemoryBlock notWav ("FORM\xff\xff\xff\xff" "AIFF", 12);
    for (const auto& bytes : { intact, notWav })
    {
        BoundedChunkInputStream in (std::make_unique<juce::MemoryInputStream> (bytes, false));
        EXPECT_FALSE (in.hasCutLength());
        EXPECT_EQ (readAll (in), bytes);
    }
}

TEST (BoundedChunkInputStream, ChunksClaimingMoreThanTheFileAreCutToIt)
{
    // A "smpl" chunk claiming 1.1 GB before the audio, a "LIST" claiming 4 GB after it,
    // and a "data" chunk longer than the file (a truncated recording: left as it is).
    struct Case { const char* before; juce::uint32 beforeLength; const char* after; juce::uint32 afterLength; bool cut; int frames; };
    // Zero frames are expected where the overlong chunk comes first: 268 bytes follow the "smpl"
    // header, its own 60 and the 208 of the "data" chunk, so a chunk cut to the file's end still
    // covers the audio. An overlong chunk after the audio leaves all 100 frames.
    const Case cases[] = {
        { "smpl", 0x4649523cu, nullptr, 0, true, 0 },
        { "cue ", 0xffffffffu, nullptr, 0, true, 0 },
        { nullptr, 0, "LIST", 0xfffffff0u, true, 100 },
        { "smpl", 60, "LIST", 16, false, 100 },
    };
    for (const auto& c : cases)
    {
        const auto bytes = makeWav (c.before, c.beforeLength, c.after, c.afterLength);
        auto in = std::make_unique<BoundedChunkInputStream> (std::make_unique<juce::MemoryInputStream> (bytes, false));
        // This has to be asked before release() hands the stream to the reader.
        EXPECT_EQ (in->hasCutLength(), c.cut) << c.beforeLength << " " << c.afterLength;

        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (in.release(), true));
        ASSERT_NE (reader, nullptr);
        EXPECT_EQ (reader->lengthInSamples, c.frames);
    }

    // AIFF likewise: an "INST" chunk claiming 3 GB after the audio.
    for (juce::uint32 instLength : { 20u, 0xc0000000u })
    {
        // The memory stream keeps its own copy here, since the block from makeAiff is a temporary
        // that is gone after this statement.
        auto in = std::make_unique<BoundedChunkInputStream> (std::make_unique<juce::MemoryInputStream> (makeAiff (instLength), true));
        EXPECT_EQ (in->hasCutLength(), instLength != 20u);
        juce::AiffAudioFormat aiff;
        std::unique_ptr<juce::AudioFormatReader> reader (aiff.createReaderFor (in.release(), true));
        ASSERT_NE (reader, nullptr);
        EXPECT_EQ (reader->lengthInSamples, 100);
    }

    // The cut length is exactly what the file holds after it.
    const auto bytes = makeWav (nullptr, 0, "LIST", 0xfffffff0u);
    BoundedChunkInputStream in (std::make_unique<juce::MemoryInputStream> (bytes, false));
    const auto read = readAll (in);
    // 24 is the 8-byte "LIST" header plus its 16-byte body; the file has 268 bytes, so the chunk
    // starts at 244.
    const auto listAt = (int) bytes.getSize() - 24;
    ASSERT_EQ (std::memcmp (static_cast<const char*> (read.getData()) + listAt, "LIST", 4), 0);
    EXPECT_EQ (juce::ByteOrder::littleEndianInt (static_cast<const char*> (read.getData()) + listAt + 4), 16u);
}

TEST (BoundedChunkInputStream, SamplesWithOverlongMetadataLoadPromptly)
{
    // Through JUCE alone the first allocates and walks a gigabyte, the second never ends.
    auto folder = vardextest::makeTemporaryFolder ("riff");
    const auto smpl = folder.getChildFile ("smpl.wav");
    const auto list = folder.getChildFile ("list.wav");
    const auto smplBytes = makeWav ("smpl", 0x4649523cu, nullptr, 0);
    const auto listBytes = makeWav (nullptr, 0, "LIST", 0xfffffff0u);
    smpl.replaceWithData (smplBytes.getData(), smplBytes.getSize());
    list.replaceWithData (listBytes.getData(), listBytes.getSize());

    SampleSource source;
    source.loadSample (smpl.getFullPathName(), false);
    EXPECT_EQ (source.sample, nullptr); // the claimed chunk swallows the audio: nothing to play
    // The same source is used again, so this also shows that a load that found nothing does not
    // block the next one.
    source.loadSample (list.getFullPathName(), false);
    ASSERT_NE (source.sample, nullptr);
    EXPECT_EQ (source.length, 100);
}
