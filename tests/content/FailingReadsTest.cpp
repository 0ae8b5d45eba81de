// Files that cannot be read to their end: the disk gives a read error part way (a failing
// drive, a dropped network share), or another program cuts the file short after it was opened
// (copying a file over it empties it first). Every loader of the plug-in ends, and either fails
// as it fails for an unreadable file or loads the whole file as it is: never part of it, and
// never waiting for bytes that never come. Waiting shows as reads of the file that give
// nothing, counted (see support/ReadFaults.c), so a regression fails at once, not by a timeout.
#include "support/ReadFaults.h"
#include "support/AudioFixtures.h"
#include "support/TestEnvironment.h"
#include <gtest/gtest.h>
#include "content/CalvetAudioFormat.h"
#include "content/library/PackArchive.h"
#include "core/FileInput.h"
#include "effects/reverb/ConvolutionReverb.h"
#include "engine/samples/SampleSource.h"
#include "engine/wavetable/MultiBandlimitedWavetable.h"
#include "gui/frame/SkinImages.h"
#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <string_view>

namespace FailingReadsTests
{
using namespace calvet;
using vardextest::ReadFault;

namespace
{
/** Reads that give nothing a loader may make once its file fails: a few per reader it tries.
    One that waits for the missing bytes makes them by the hundred thousand. */
constexpr long mostEmptyReads = 64;

/** Every offset of the first 64 bytes (the headers and chunk walks) and a few beyond, up to
    size: the file's size for a fault at a place in it, the bytes a whole load reads for a
    fault after an amount of reading (a load may read parts of the file more than once). */
std::vector<juce::int64> faultOffsets (juce::int64 size)
{
    std::vector<juce::int64> offsets;
    for (juce::int64 at = 0; at < 64 && at < size; ++at)
        offsets.push_back (at);
    for (const auto at : { (juce::int64) 100, size / 4, size / 2, size * 3 / 4, size - 1 })
        if (at >= 64 && at < size && std::find (offsets.begin(), offsets.end(), at) == offsets.end())
            offsets.push_back (at);
    return offsets;
}

juce::String fingerprint (const void* data, size_t bytes)
{
    const std::string_view view (static_cast<const char*> (data), bytes);
    return juce::String ((juce::uint64) bytes) + ":" + juce::String ((juce::uint64) std::hash<std::string_view>() (view));
}

juce::String fingerprint (const juce::AudioBuffer<float>& audio)
{
    juce::MemoryOutputStream bytes;
    bytes.writeInt (audio.getNumChannels());
    bytes.writeInt (audio.getNumSamples());
    for (int ch = 0; ch < audio.getNumChannels(); ++ch)
        bytes.write (audio.getReadPointer (ch), sizeof (float) * (size_t) audio.getNumSamples());
    return fingerprint (bytes.getData(), bytes.getDataSize());
}

juce::String fingerprintOfCycle (Wavetable& wave)
{
    juce::AudioBuffer<float> cycle (1, 2048);
    wave.readCycle (cycle.getWritePointer (0), 2048);
    return fingerprint (cycle);
}

/** What a load gave, one part per thing it loads (a zone, a frame): a part is a fingerprint
    of what loaded, or empty where the load failed or fell back to what it shows for an
    unreadable file. */
using Outcome = juce::StringArray;

/** A kind of file, the file to fail and how the plug-in loads it. */
struct Kind
{
    juce::String what;
    juce::File file;
    std::function<Outcome()> load;
    /** Checked after every failed load: what stays as it was (nothing written, say). */
    std::function<void (const juce::String& label)> afterFailure = nullptr;
};

/** Loads the intact file, then the file failing at every offset, three ways: a read error at
    a place, the file cut short there, and a read error once the load has read so much of it
    (what a reader that checks a file before it reads it again meets only the second time).
    Each load ends with few empty reads, and each part is what the intact file gives or a
    failure. */
void expectEveryFailingReadEndsTheLoad (const Kind& kind)
{
    juce::MemoryBlock intactBytes;
    ASSERT_TRUE (kind.file.loadFileAsData (intactBytes)) << kind.what;
    const auto modified = kind.file.getLastModificationTime();
    Outcome intact;
    juce::int64 bytesOfALoad = 0;
    {
        ReadFault counting (kind.file, ReadFault::Kind::errorAfterBytes, std::numeric_limits<juce::int64>::max());
        ASSERT_TRUE (counting.armed) << kind.what;
        intact = kind.load();
        bytesOfALoad = counting.bytesRead();
    }
    ASSERT_FALSE (intact.isEmpty()) << kind.what;
    for (const auto& part : intact)
        ASSERT_TRUE (part.isNotEmpty()) << kind.what << ": the intact file loads whole";

    int failures = 0;
    for (const auto mode : { ReadFault::Kind::error, ReadFault::Kind::cut, ReadFault::Kind::errorAfterBytes })
    {
        const bool afterReading = mode == ReadFault::Kind::errorAfterBytes;
        const char* modeName = mode == ReadFault::Kind::error ? "a read error at byte"
                             : mode == ReadFault::Kind::cut   ? "the file cut short at byte"
                                                              : "a read error after bytes read in all:";
        for (const auto offset : faultOffsets (afterReading ? bytesOfALoad : (juce::int64) intactBytes.getSize()))
        {
            const auto label = kind.what + " with " + modeName + " " + juce::String (offset);
            ASSERT_TRUE (kind.file.replaceWithData (intactBytes.getData(), intactBytes.getSize())) << label;
            kind.file.setLastModificationTime (modified);

            Outcome got;
            long emptyReads = 0;
            {
                ReadFault fault (kind.file, mode, offset);
                ASSERT_TRUE (fault.armed) << label;
                got = kind.load();
                emptyReads = fault.emptyReads();
            }

            EXPECT_LE (emptyReads, mostEmptyReads) << label;
            ASSERT_EQ (got.size(), intact.size()) << label;
            bool failed = false;
            for (int i = 0; i < got.size(); ++i)
            {
                failed = failed || got[i].isEmpty();
                if (got[i].isNotEmpty())
                {
                    EXPECT_EQ (got[i], intact[i]) << label << ": part " << i << " loaded, but not as the file is";
                }
            }
            if (failed)
            {
                ++failures;
                if (kind.afterFailure != nullptr)
                    kind.afterFailure (label);
            }
        }
    }
    kind.file.replaceWithData (intactBytes.getData(), intactBytes.getSize());
    // Reading the headers meets the fault at every early offset: the cases test something.
    EXPECT_GE (failures, 64) << kind.what;
}

/** A mono WAV whose labels ("LIST"/"adtl" entries) come before its audio: JUCE's reader walks
    those entries up to the end of their chunk, whatever a read gives. */
juce::MemoryBlock wavWithLabels (int frames)
{
    juce::MemoryOutputStream out;
    const auto id = [&out] (const char* name) { out.write (name, 4); };
    const int labels = 3, listBytes = 4 + labels * 16, dataBytes = frames * 2;
    id ("RIFF");
    out.writeInt (4 + 24 + 8 + listBytes + 8 + dataBytes);
    id ("WAVE");
    id ("fmt ");
    out.writeInt (16);
    out.writeShort (1);      // PCM
    out.writeShort (1);      // mono
    out.writeInt (44100);
    out.writeInt (44100 * 2);
    out.writeShort (2);
    out.writeShort (16);
    id ("LIST");
    out.writeInt (listBytes);
    id ("adtl");
    for (int i = 0; i < labels; ++i)
    {
        id ("labl");
        out.writeInt (8);
        out.writeInt (i + 1);
        id ("ab\0\0");
    }
    id ("data");
    out.writeInt (dataBytes);
    for (int i = 0; i < frames; ++i)
        out.writeShort ((short) std::lround (20000.0 * std::sin (2.0 * juce::MathConstants<double>::pi * i / frames)));
    return out.getMemoryBlock();
}

bool writeOgg (const juce::File& file, int frames)
{
    juce::OggVorbisAudioFormat ogg;
    juce::AudioBuffer<float> audio (1, frames);
    for (int i = 0; i < frames; ++i)
        audio.setSample (0, i, vardextest::fixtureValue (0, i));
    file.deleteFile();
    std::unique_ptr<juce::OutputStream> stream (file.createOutputStream());
    std::unique_ptr<juce::AudioFormatWriter> writer;
    if (stream != nullptr)
        writer.reset (ogg.createWriterFor (stream.get(), 44100.0, 1, 16, {}, 5));
    if (writer == nullptr)
        return false;
    stream.release();
    return writer->writeFromAudioSampleBuffer (audio, 0, frames);
}

Outcome loadSample (const juce::File& file)
{
    SampleSource source;
    source.loadSample (file.getFullPathName(), false);
    return { source.sample != nullptr ? fingerprint (*source.sample) : juce::String() };
}
} // namespace

TEST (FailingReads, AudioLoadsEndAndLoadTheWholeFileOrNothing)
{
    auto folder = vardextest::makeTemporaryFolder ("failing-audio");

    const auto sampleWav = folder.getChildFile ("Sample.wav");
    const auto labelledWav = folder.getChildFile ("Labelled.wav");
    const auto sampleAiff = folder.getChildFile ("Sample.aiff");
    const auto sampleCalvetx = folder.getChildFile ("Sample.calvetx");
    ASSERT_TRUE (vardextest::writeSampleFile (sampleWav, 1, 2048, 44100.0));
    const auto labelled = wavWithLabels (2048);
    ASSERT_TRUE (labelledWav.replaceWithData (labelled.getData(), labelled.getSize()));
    ASSERT_TRUE (vardextest::writeSampleFile (sampleAiff, 2, 1000, 44100.0));
    ASSERT_TRUE (vardextest::writeSampleFile (sampleCalvetx, 2, 3000, 44100.0));

    const auto responseWav = folder.getChildFile ("Hall.wav");
    const auto responseCalvetx = folder.getChildFile ("Hall.calvetx");
    const auto responseOgg = folder.getChildFile ("Hall.ogg");
    ASSERT_TRUE (vardextest::writeSampleFile (responseWav, 2, 4800, 48000.0));
    ASSERT_TRUE (vardextest::writeSampleFile (responseCalvetx, 1, 4800, 48000.0));
    ASSERT_TRUE (writeOgg (responseOgg, 9600));

    // An instrument of two zones, the second one failing.
    const auto instrument = folder.getChildFile ("Instrument");
    ASSERT_TRUE (instrument.createDirectory());
    ASSERT_TRUE (vardextest::writeSampleFile (instrument.getChildFile ("1.calvetx"), 1, 2000, 44100.0));
    ASSERT_TRUE (vardextest::writeSampleFile (instrument.getChildFile ("2.calvetx"), 1, 2500, 44100.0));

    // A wavetable of two frames, the second one failing; and a single-cycle wave (an LFO shape).
    const auto table = folder.getChildFile ("Table.wt");
    ASSERT_TRUE (table.createDirectory());
    ASSERT_TRUE (labelledWav.copyFileTo (table.getChildFile ("1.wav")));
    ASSERT_TRUE (vardextest::writeSampleFile (table.getChildFile ("2.wav"), 1, 2048, 44100.0));
    const auto cycle = folder.getChildFile ("Shape.wav");
    ASSERT_TRUE (vardextest::writeSampleFile (cycle, 1, 2048, 44100.0));

    // What a wave shows for a file it cannot read.
    const auto unreadable = folder.getChildFile ("Unreadable.wav");
    ASSERT_TRUE (unreadable.replaceWithText ("RIFF"));
    Wavetable fallback (2048);
    fallback.loadFromFile (unreadable);
    const auto fallbackCycle = fingerprintOfCycle (fallback);

    ConvolutionReverb reverb;
    reverb.prepare (48000.0, 512, 2);
    const auto loadResponse = [&reverb] (const juce::File& file) -> Outcome
    {
        const auto before = fingerprint (reverb.getPreparedImpulseResponse());
        if (reverb.loadImpulseResponse (file.getFullPathName()))
            return { fingerprint (reverb.getPreparedImpulseResponse()) };
        // A response that cannot be read keeps the one in use.
        EXPECT_EQ (fingerprint (reverb.getPreparedImpulseResponse()), before) << file.getFileName();
        return { juce::String() };
    };

    const Kind kinds[] = {
        { "a WAV sample", sampleWav, [&] { return loadSample (sampleWav); } },
        { "a WAV sample with labels", labelledWav, [&] { return loadSample (labelledWav); } },
        { "an AIFF sample", sampleAiff, [&] { return loadSample (sampleAiff); } },
        { "a .calvetx sample", sampleCalvetx, [&] { return loadSample (sampleCalvetx); } },
        { "a WAV impulse response", responseWav, [&] { return loadResponse (responseWav); } },
        { "a .calvetx impulse response", responseCalvetx, [&] { return loadResponse (responseCalvetx); } },
        { "an Ogg Vorbis impulse response", responseOgg, [&] { return loadResponse (responseOgg); } },
        { "an instrument's zone", instrument.getChildFile ("2.calvetx"), [&]() -> Outcome
          {
              SampleSource source;
              source.loadMultiSample (instrument.getFullPathName(), { 36, 12, 0 });
              EXPECT_TRUE (source.waitForLoads (-1));
              Outcome parts;
              for (int i = 0; i < 2; ++i)
              {
                  auto* zone = i < source.zones.size() ? source.zones[i] : nullptr;
                  parts.add (zone != nullptr && zone->sample != nullptr ? fingerprint (*zone->sample) : juce::String());
              }
              return parts;
          } },
        { "a single-cycle wave", cycle, [&]() -> Outcome
          {
              Wavetable wave (2048);
              wave.loadFromFile (cycle);
              const auto got = fingerprintOfCycle (wave);
              return { got == fallbackCycle ? juce::String() : got };
          } },
        { "a wavetable's frame", table.getChildFile ("2.wav"), [&]() -> Outcome
          {
              MultiBandlimitedWavetable wave ("failing");
              wave.loadFromFile (table);
              Outcome parts;
              for (int i = 0; i < 2; ++i)
              {
                  auto* frame = i < wave.getNumFrames() ? wave.getFrame (i) : nullptr;
                  const auto got = frame != nullptr ? fingerprintOfCycle (*frame) : juce::String();
                  parts.add (got == fallbackCycle ? juce::String() : got);
              }
              return parts;
          } },
    };

    for (const auto& kind : kinds)
        expectEveryFailingReadEndsTheLoad (kind);
    folder.deleteRecursively();
}

TEST (FailingReads, TextImagesAndArchivesEndAndTakeTheWholeFileOrNothing)
{
    auto folder = vardextest::makeTemporaryFolder ("failing-files");

    const auto preset = folder.getChildFile ("Bass.vardexPreset");
    ASSERT_TRUE (preset.replaceWithText ("<?xml version=\"1.0\"?>\n<PluginState name=\"Bass\">"
                                         + juce::String::repeatedString ("<P id=\"x\" v=\"0.5\"/>", 20)
                                         + "</PluginState>\n"));

    const auto picture = folder.getChildFile ("Knob.png");
    {
        juce::Image image (juce::Image::ARGB, 48, 32, true);
        juce::Graphics g (image);
        g.setGradientFill ({ juce::Colours::red, 0.0f, 0.0f, juce::Colours::blue, 48.0f, 32.0f, false });
        g.fillEllipse (2.0f, 2.0f, 44.0f, 28.0f);
        juce::MemoryOutputStream png;
        ASSERT_TRUE (juce::PNGImageFormat().writeImageToStream (image, png));
        ASSERT_TRUE (picture.replaceWithData (png.getData(), png.getDataSize()));
    }

    // A pack to zip (one of its files failing) and the archive made of it, to install.
    const auto packs = folder.getChildFile ("Packs");
    const auto packFile = packs.getChildFile ("Shared/Presets/BASS/Bass.vardexPreset");
    ASSERT_TRUE (packFile.getParentDirectory().createDirectory());
    ASSERT_TRUE (preset.copyFileTo (packFile));
    ASSERT_TRUE (packs.getChildFile ("Shared/Presets/PAD/Pad.vardexPreset").create());
    ASSERT_TRUE (packs.getChildFile ("Shared/Presets/PAD/Pad.vardexPreset").replaceWithText ("<PluginState/>"));
    std::atomic<double> progress { 0.0 };
    ASSERT_TRUE (PackArchive::zipPack (packs, "Shared", progress, {}).wasOk());
    const auto archive = folder.getChildFile ("Downloads/Shared.vardexExpansion");
    ASSERT_TRUE (archive.getParentDirectory().createDirectory());
    ASSERT_TRUE (PackArchive::archiveFor (packs, "Shared").moveFileTo (archive));
    const auto installRoot = folder.getChildFile ("Install");

    const auto filesBelow = [] (const juce::File& root)
    {
        juce::StringArray files;
        for (const auto& entry : juce::RangedDirectoryIterator (root, true, "*", juce::File::findFiles))
        {
            juce::MemoryBlock data;
            entry.getFile().loadFileAsData (data);
            files.add (entry.getFile().getRelativePathFrom (root) + " " + fingerprint (data.getData(), data.getSize()));
        }
        files.sort (false);
        return files.joinIntoString ("\n");
    };

    const Kind kinds[] = {
        { "a preset, state or settings file", preset, [&]() -> Outcome
          {
              juce::String text;
              return { calvet::readTextFile (preset, 1 << 20, text) ? text : juce::String() };
          } },
        { "a skin's picture", picture, [&]() -> Outcome
          {
              juce::ImageCache::releaseUnusedImages();
              const auto image = SkinImages::readCached (picture);
              if (! image.isValid())
                  return { juce::String() };
              const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readOnly);
              juce::MemoryOutputStream bytes;
              for (int y = 0; y < image.getHeight(); ++y)
                  bytes.write (pixels.getLinePointer (y), (size_t) image.getWidth() * (size_t) pixels.pixelStride);
              return { fingerprint (bytes.getData(), bytes.getDataSize()) };
          } },
        { "a sound-pack archive being installed", archive, [&]() -> Outcome
          {
              installRoot.deleteRecursively();
              installRoot.createDirectory();
              const auto result = PackArchive::unzipArchive (installRoot, archive, progress, {});
              return { result.wasOk() ? filesBelow (installRoot) : juce::String() };
          },
          [&] (const juce::String& label)
          {
              EXPECT_EQ (filesBelow (installRoot), juce::String()) << label << ": a file was written";
          } },
        { "a sound pack's file being zipped", packFile, [&]() -> Outcome
          {
              const auto zipped = PackArchive::archiveFor (packs, "Shared");
              zipped.deleteFile();
              const auto result = PackArchive::zipPack (packs, "Shared", progress, {});
              juce::MemoryBlock data;
              return { result.wasOk() && zipped.loadFileAsData (data) ? fingerprint (data.getData(), data.getSize())
                                                                      : juce::String() };
          },
          [&] (const juce::String& label)
          {
              EXPECT_FALSE (PackArchive::archiveFor (packs, "Shared").exists()) << label << ": an archive was written";
          } },
    };

    for (const auto& kind : kinds)
        expectEveryFailingReadEndsTheLoad (kind);
    folder.deleteRecursively();
}

// The stream under every loader: after a read error or a read that finds the end before the
// length the file had when it was opened, it is exhausted and failed for good; a file read to
// its real end is neither failed nor cut short. Skipping moves without reading.
TEST (FailingReads, AFileStreamThatCannotReadOnIsExhaustedAndSaysWhy)
{
    auto folder = vardextest::makeTemporaryFolder ("failing-stream");
    const auto file = folder.getChildFile ("data.bin");
    juce::MemoryBlock bytes (100);
    for (int i = 0; i < 100; ++i)
        static_cast<char*> (bytes.getData())[i] = (char) i;
    ASSERT_TRUE (file.replaceWithData (bytes.getData(), bytes.getSize()));

    struct Case { const char* what; std::optional<ReadFault::Kind> fault; int at; int readable; bool fails; };
    const Case cases[] = {
        { "intact", std::nullopt, 0, 100, false },
        { "a read error at byte 40", ReadFault::Kind::error, 40, 40, true },
        { "a read error at byte 0", ReadFault::Kind::error, 0, 0, true },
        { "cut to 40 bytes", ReadFault::Kind::cut, 40, 40, true },
        { "cut to nothing", ReadFault::Kind::cut, 0, 0, true },
    };
    for (const auto& c : cases)
    {
        ASSERT_TRUE (file.replaceWithData (bytes.getData(), bytes.getSize()));
        std::unique_ptr<ReadFault> fault;
        if (c.fault.has_value())
            fault = std::make_unique<ReadFault> (file, *c.fault, c.at);

        auto stream = calvet::openRegularFile (file);
        ASSERT_NE (stream, nullptr) << c.what;
        EXPECT_EQ (stream->getTotalLength(), 100) << c.what;

        char buffer[30];
        int total = 0;
        for (int got; (got = stream->read (buffer, (int) sizeof (buffer))) > 0;)
        {
            EXPECT_EQ (std::memcmp (buffer, static_cast<const char*> (bytes.getData()) + total, (size_t) got), 0) << c.what;
            total += got;
        }
        EXPECT_EQ (total, c.readable) << c.what;
        EXPECT_TRUE (stream->isExhausted()) << c.what;
        EXPECT_EQ (calvet::hasReadFailed (*stream), c.fails) << c.what;

        // Failed for good, wherever a reader goes next.
        EXPECT_TRUE (stream->setPosition (0)) << c.what;
        EXPECT_EQ (stream->isExhausted(), c.fails) << c.what;
        EXPECT_EQ (calvet::hasReadFailed (*stream), c.fails) << c.what;
    }

    // A skip is a seek: no byte is read, and it stops at the end.
    ASSERT_TRUE (file.replaceWithData (bytes.getData(), bytes.getSize()));
    {
        ReadFault fault (file, ReadFault::Kind::error, 0);
        auto stream = calvet::openRegularFile (file);
        ASSERT_NE (stream, nullptr);
        stream->skipNextBytes (60);
        EXPECT_EQ (stream->getPosition(), 60);
        EXPECT_FALSE (calvet::hasReadFailed (*stream));
        stream->skipNextBytes (1000);
        EXPECT_EQ (stream->getPosition(), 100);
        EXPECT_TRUE (stream->isExhausted());
        EXPECT_EQ (fault.emptyReads(), 0);
    }
    folder.deleteRecursively();
}
} // namespace FailingReadsTests
