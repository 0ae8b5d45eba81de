/*
 * Fills a corpus folder with starting inputs, one subfolder per target name, by letting the
 * parameter, envelope, matrix, sequencer and audio classes serialise small objects. Texts typed by
 * hand and valid pictures with altered bytes add inputs that those classes would not produce. The
 * helpers turn text, XML, audio or several parts into bytes, and the block form of writeSeed
 * stores them. writeSeeds then runs straight down, so the audio formats, the loop metadata and the
 * base pictures have to be made before the seeds that reuse them.
 */
#include "fuzz/support/SeedWriter.h"
#include "fuzz/support/FuzzSupport.h"
#include "content/CalvetAudioFormat.h"
#include "content/SampleLocation.h"
#include "core/FloatArrayParameter.h"
#include "core/InputLimits.h"
#include "core/MultiFloatArrayParameter.h"
#include "core/VardexAudioProcessor.h"
#include "effects/EffectRackOrder.h"
#include "engine/sequencer/SequencerSteps.h"
#include "engine/modulation/EnvelopeStages.h"
#include "engine/modulation/ModulationMatrixState.h"
#include "engine/modulation/ModulationNames.h"
#include "support/PictureFixtures.h"
#include <cmath>
#include <png.h>

namespace vardexfuzz
{
namespace
{
// The target must be spelled as the fuzz target is, since it becomes the folder name. Names must
// be unique within a target, because a second seed of the same name replaces the first. An empty
// block leaves no file at all: replaceWithData deletes the file when it is given zero bytes.
void writeSeed (const juce::File& corpus, const char* target, const juce::String& name, const juce::MemoryBlock& data)
{
    auto folder = corpus.getChildFile (target);
    folder.createDirectory();
    folder.getChildFile ("seed-" + name).replaceWithData (data.getData(), data.getSize());
}

// Stores the UTF-8 bytes without the terminating zero, so the text "0,1" becomes a file of three
// bytes.
void writeSeed (const juce::File& corpus, const char* target, const juce::String& name, const juce::String& text)
{
    writeSeed (corpus, target, name, juce::MemoryBlock (text.toRawUTF8(), text.getNumBytesAsUTF8()));
}

juce::String xmlText (const juce::XmlElement& xml)
{
    // Single-line output still begins with the XML declaration, so the root element is not at the
    // first character.
    return xml.toString (juce::XmlElement::TextFormat().singleLine());
}

/** An audio file in memory, written by a JUCE or project format writer. */
juce::MemoryBlock audioFile (juce::AudioFormat& format, int channels, int frames, int bits,
                             const juce::StringPairArray& metadata = {})
{
    juce::MemoryBlock block;
    // The stream is on the heap because a writer, once created, owns and deletes it. It refers to
    // the block, which therefore has to outlive the writer.
    auto* stream = new juce::MemoryOutputStream (block, false);
    std::unique_ptr<juce::AudioFormatWriter> writer (format.createWriterFor (stream, 44100.0, (unsigned) channels, bits, metadata, 0));
    if (writer == nullptr)
    {
        // A format that refuses these settings returns null and leaves the stream with the caller.
        // The empty block returned here then means no seed file is written.
        delete stream;
        return {};
    }
    juce::AudioBuffer<float> buffer (channels, frames);
    // Channel c carries c + 1 whole sine cycles with a peak of 0.5, so the channels differ. With
    // 1000 frames, frame 125 of the second channel is a quarter of the way through its first cycle
    // of 500 and holds 0.5.
    for (int c = 0; c < channels; ++c)
        for (int f = 0; f < frames; ++f)
            buffer.setSample (c, f, 0.5f * std::sin (juce::MathConstants<float>::twoPi * (float) ((c + 1) * f) / (float) frames));
    writer->writeFromAudioSampleBuffer (buffer, 0, frames);
    writer.reset(); // flushes the headers into the block
    return block;
}

juce::MemoryBlock joinParts (const juce::Array<juce::MemoryBlock>& parts)
{
    juce::MemoryBlock joined;
    for (int i = 0; i < parts.size(); ++i)
    {
        // The eight-byte separator goes between parts only, so three parts get two separators and
        // a single part is stored unchanged. Parts are not escaped; one that held the separator
        // itself would read as two.
        if (i > 0)
            joined.append ("\n--8<--\n", 8);
        joined.append (parts[i].getData(), parts[i].getSize());
    }
    return joined;
}
}

void writeSeeds (const juce::File& corpus)
{
    initialiseOnce();

    auto& processor = sharedProcessor();
    juce::MemoryBlock blob;
    processor.getStateInformation (blob);
    writeSeed (corpus, "state_blob", "default", blob);
    // The same state without its binary header. getXmlFromBinary returns null if the header is not
    // JUCE's own, and then the preset seed is left out.
    if (auto xml = juce::AudioProcessor::getXmlFromBinary (blob.getData(), (int) blob.getSize()))
        writeSeed (corpus, "preset_file", "default", xml->toString());

    // Two documents in one input, divided by the separator that joinParts also uses: first the
    // data location, then the settings.
    writeSeed (corpus, "settings_file", "redirected",
               "<Data Location=\"/tmp\"/>\n--8<--\n<Settings SkinName=\"Default\" Zoom=\"1.25\"/>");
    writeSeed (corpus, "settings_file", "relative", "<DATA Location=\"relative/folder\"/>");

    for (int shape : { 0, 4, 6 })
    {
        // The last constructor argument is true for 6 alone. The default shape is set before
        // saving, so the XML holds the points of that shape.
        calvet::EnvelopeStages stages ("env" + juce::String (shape), shape, shape == 6);
        stages.setDefaultShape (shape);
        writeSeed (corpus, "envelope_xml", "shape" + juce::String (shape), xmlText (*stages.createXml()));
    }

    {
        calvet::ModulationMatrixState matrix (calvet::createModulationSourceNameList(), calvet::createModulationDestinationNameList());
        // The names are read from the matrix's own lists at the same indices that are passed, so
        // number and name describe the same entry. Changing an index means changing it in both
        // places.
        matrix.setRow (0, 3, 10, matrix.getSourceNames()[3], matrix.getDestinationNames()[10]);
        matrix.setRow (5, 20, 125, matrix.getSourceNames()[20], matrix.getDestinationNames()[125]);
        matrix.getRow (5)->setAmount (-0.5f);
        writeSeed (corpus, "matrix_xml", "two-rows", xmlText (*matrix.createXml()));
    }

    {
        calvet::SequencerSteps steps;
        // The first arguments include 0 and 15, the two ends of the range that the 16 steps set
        // below allow.
        steps.addNote (0, 24, 0.5f, false);
        steps.addNote (4, 12, 1.5f, true);
        steps.addNote (15, 0, 0.25f, false);
        steps.steps = 16;
        steps.name = "Seed";
        writeSeed (corpus, "sequence_pattern", "three-notes", xmlText (*steps.createXml()));
    }

    // Both texts hold each number from 0 to 8 exactly once, so the second differs from the first
    // in order alone.
    writeSeed (corpus, "effect_order", "default", "0,1,2,3,4,5,6,7,8");
    writeSeed (corpus, "effect_order", "reordered", "8,3,1,0,2,4,5,6,7");

    juce::StringPairArray loop;
    // JUCE's WAV writer builds its sampler chunk from these keys, with NumSampleLoops telling how
    // many LoopN groups to read. The loop from 100 to 900 lies inside the 1000 frames of the files
    // that receive it.
    loop.set ("NumSampleLoops", "1");
    loop.set ("Loop0Type", "0");
    loop.set ("Loop0Start", "100");
    loop.set ("Loop0End", "900");
    loop.set ("MidiUnityNote", "60");
    juce::WavAudioFormat wav;
    juce::AiffAudioFormat aiff;
    CalvetAudioFormat calvet;
    writeSeed (corpus, "sample_wav", "stereo16-loop", audioFile (wav, 2, 1000, 16, loop));
    // At 32 bits JUCE's WAV writer stores floats, while 16 bits gives integers, so the two seeds
    // take different decoding paths.
    writeSeed (corpus, "sample_wav", "mono-float", audioFile (wav, 1, 500, 32));
    writeSeed (corpus, "sample_aiff", "stereo16", audioFile (aiff, 2, 1000, 16, loop));
    writeSeed (corpus, "sample_aiff", "mono24", audioFile (aiff, 1, 300, 24));
    writeSeed (corpus, "sample_calvetx", "stereo16-loop", audioFile (calvet, 2, 1000, 16, loop));
    writeSeed (corpus, "sample_calvetx", "mono24", audioFile (calvet, 1, 300, 24));

    {
        // The ramp runs from -0.5 at index 0 to 0.5 at index 15, so the divisor has to stay one
        // less than the length.
        calvet::FloatArrayParameter array ("lfoShape", 16, 0.0f, true);
        for (int i = 0; i < array.length; ++i)
            array.setValueAt (i, (float) i / 15.0f - 0.5f);
        writeSeed (corpus, "float_array", "ramp", array.toString());
        calvet::MultiFloatArrayParameter frames ("osc1Edit");
        // Only value 3 of the first frame is set; the second frame stays as addFrame made it. This
        // seed is XML and the ramp is plain text, the two forms the float_array target reads.
        frames.addFrame()->setValueAt (3, 0.75f);
        frames.addFrame();
        writeSeed (corpus, "float_array", "two-frames", xmlText (*frames.createXml()));
    }

    writeSeed (corpus, "impulse_response", "stereo16", audioFile (wav, 2, 600, 16));
    writeSeed (corpus, "impulse_response", "mono-float", audioFile (wav, 1, 300, 32));

    for (auto* attributes : { "stno=\"0.4\" sran=\"0.25\"", "stno=\"2\" sran=\"-1\"" })
    {
        juce::XmlElement instrument ("Instrument");
        // "Seed Keys" must match the folder the instrument_preset target creates, or the seed
        // never gets as far as loading zones.
        instrument.setAttribute ("intr", SampleLocation::descrambleText ("Seed Keys", processor.getInstrumentScrambleKey()));
        // The minus sign in the second attribute text selects its file name, so another text with
        // a minus would overwrite that seed. The attributes are spliced in as text right after the
        // tag name, which occurs once because the element has no children.
        writeSeed (corpus, "instrument_preset", juce::String (attributes).containsChar ('-') ? "out-of-range" : "seed-keys",
                   xmlText (instrument).replace ("<Instrument", "<Instrument " + juce::String (attributes)));
    }

    // Documents the XML parser must never see: nesting one level past the limit (inside a
    // state, and through an entity name parsed as elements), an entity that names itself,
    // a character reference running into the end of the text.
    {
        const auto depth = calvet::inputlimits::maxXmlNestingDepth + 1;
        // depth counts only the repeated elements; the element wrapped around them in each seed
        // adds one more level.
        const auto nested = juce::String::repeatedString ("<Matrix>", depth) + juce::String::repeatedString ("</Matrix>", depth);
        const auto state = "<PluginState exp=\"Deep\">" + nested + "</PluginState>";
        // The <a> run alone stops at the limit minus 7. The 16 <b> tags between the ampersand and
        // the semicolon bring the total to the limit plus 9, so it is passed only if counting goes
        // on inside the entity name.
        const auto entityNesting = "<PluginState>" + juce::String::repeatedString ("<a>", depth - 8) + "&"
                                   + juce::String::repeatedString ("<b>", 16) + ";</PluginState>";
        const auto selfEntity = juce::String ("<!DOCTYPE r [<!ENTITY a \"&aa;\">]><PluginState>&a;</PluginState>");
        const auto openReference = juce::String ("<PluginState exp=\"&#x");

        juce::MemoryBlock nestedBlob;
        {
            // The layout getXmlFromBinary reads: a four-byte marker, a little-endian length, then
            // the text. The length here includes the terminating zero, so 100 bytes of text give a
            // length of 101 and a blob of 109 bytes. The scope ends the stream before the blob is
            // used, because its destructor trims the block to the bytes written.
            juce::MemoryOutputStream out (nestedBlob, false);
            out.write ("VC2!", 4);
            out.writeInt ((int) state.getNumBytesAsUTF8() + 1);
            out.write (state.toRawUTF8(), state.getNumBytesAsUTF8() + 1);
        }
        writeSeed (corpus, "state_blob", "nested", nestedBlob);

        writeSeed (corpus, "preset_file", "nested", state);
        writeSeed (corpus, "preset_file", "entity-nested", entityNesting);
        writeSeed (corpus, "preset_file", "self-entity", selfEntity);
        writeSeed (corpus, "preset_file", "open-reference", openReference);
        writeSeed (corpus, "envelope_xml", "nested", "<env>" + nested + "</env>");
        // Both the opening and the closing tag are renamed, so the root still matches.
        writeSeed (corpus, "matrix_xml", "self-entity", selfEntity.replace ("PluginState", "Matrix"));
        writeSeed (corpus, "matrix_xml", "open-reference", "<Matrix><Row a=\"&#x4");
        writeSeed (corpus, "sequence_pattern", "nested", "<SeqPreset>" + nested + "</SeqPreset>");
        writeSeed (corpus, "instrument_preset", "nested", "<Instrument stno=\"0.5\">" + nested + "</Instrument>");
        writeSeed (corpus, "settings_file", "nested",
                   "<Data Location=\"/tmp\">" + nested + "</Data>\n--8<--\n<Settings SkinName=\"Deep\">" + nested + "</Settings>");
    }

    // Named pipes, endless devices and huge files where a file is expected
    // (see writeInputPart).
    writeSeed (corpus, "preset_file", "fifo", "VARDEX-FUZZ-FILE:fifo");
    writeSeed (corpus, "preset_file", "device", "VARDEX-FUZZ-FILE:device");
    writeSeed (corpus, "preset_file", "huge", "VARDEX-FUZZ-FILE:huge\n<PluginState exp=\"Huge\"/>");
    writeSeed (corpus, "settings_file", "fifo", "VARDEX-FUZZ-FILE:fifo\n--8<--\nVARDEX-FUZZ-FILE:fifo");
    writeSeed (corpus, "settings_file", "device", "VARDEX-FUZZ-FILE:device\n--8<--\nVARDEX-FUZZ-FILE:device");
    writeSeed (corpus, "settings_file", "huge",
               "VARDEX-FUZZ-FILE:huge\n<Data Location=\"/tmp\"/>\n--8<--\nVARDEX-FUZZ-FILE:huge\n<Settings/>");
    writeSeed (corpus, "sequence_pattern", "fifo", "VARDEX-FUZZ-FILE:fifo");
    writeSeed (corpus, "sequence_pattern", "huge", "VARDEX-FUZZ-FILE:huge\n<SeqPreset/>");
    writeSeed (corpus, "instrument_preset", "fifo", "VARDEX-FUZZ-FILE:fifo");
    writeSeed (corpus, "instrument_preset", "device", "VARDEX-FUZZ-FILE:device");
    writeSeed (corpus, "sample_wav", "fifo", "VARDEX-FUZZ-FILE:fifo");
    writeSeed (corpus, "sample_calvetx", "device", "VARDEX-FUZZ-FILE:device");
    writeSeed (corpus, "impulse_response", "fifo", "VARDEX-FUZZ-FILE:fifo");
    writeSeed (corpus, "impulse_response", "device", "VARDEX-FUZZ-FILE:device");
    writeSeed (corpus, "wavetable_wave", "fifo", "VARDEX-FUZZ-FILE:fifo");
    // A valid frame comes first, then the two markers. Their byte counts leave out the literal's
    // terminating zero: 17 for the prefix plus 4 for "fifo" or 6 for "device".
    writeSeed (corpus, "wavetable_folder", "pipe-and-device",
               joinParts ({ audioFile (wav, 1, 2048, 32), juce::MemoryBlock ("VARDEX-FUZZ-FILE:fifo", 21),
                            juce::MemoryBlock ("VARDEX-FUZZ-FILE:device", 23) }));

    // Pictures of each kind a skin or pack may hold, whatever their names, and damaged ones of
    // the kinds that ended the process, or took gigabytes, in JUCE's readers.
    {
        using namespace vardextest;
        // The image starts cleared and the ellipse misses its corners, so the PNG holds fully
        // transparent, partly transparent and nearly opaque pixels.
        juce::Image withAlpha (juce::Image::ARGB, 24, 16, true);
        {
            juce::Graphics g (withAlpha);
            g.setGradientFill ({ juce::Colours::red.withAlpha (0.2f), 0.0f, 0.0f, juce::Colours::blue, 24.0f, 16.0f, false });
            g.fillEllipse (1.0f, 1.0f, 22.0f, 14.0f);
        }
        juce::MemoryOutputStream png;
        juce::PNGImageFormat().writeImageToStream (withAlpha, png);
        writeSeed (corpus, "picture_file", "png", png.getMemoryBlock());

        // Also the base for the damaged JPEGs below. It must stay longer than 200 bytes for the
        // cut seed to lose anything.
        const auto jpeg = writeJpeg (drawnPicture (48, 32), 0.85f);
        writeSeed (corpus, "picture_file", "jpeg", jpeg);
        JpegKind progressive;
        progressive.progressive = true;
        writeSeed (corpus, "picture_file", "jpeg-progressive", writeJpegWithLibjpeg (drawnPicture (40, 24), progressive));
        JpegKind greyRestarts;
        greyRestarts.greyscale = true;
        greyRestarts.restartRows = 1;
        writeSeed (corpus, "picture_file", "jpeg-grey-restarts", writeJpegWithLibjpeg (drawnPicture (20, 20), greyRestarts));
        JpegKind arithmetic;
        arithmetic.arithmetic = true;
        arithmetic.noSubsampling = true;
        writeSeed (corpus, "picture_file", "jpeg-arithmetic", writeJpegWithLibjpeg (drawnPicture (20, 12), arithmetic));

        // Also the base for the damaged GIFs below; noise compresses badly, which keeps it well
        // over the 800 bytes that one of them is cut to.
        const auto gif = writeGif ({ "noise", 64, 48, 256, -1, false, false, false, false, true });
        writeSeed (corpus, "picture_file", "gif-transparent-interlaced", writeGif ({ "tile", 24, 16, 16, 3, true }));
        writeSeed (corpus, "picture_file", "gif-local-two-frames", writeGif ({ "frames", 12, 10, 8, -1, false, true, true }));
        writeSeed (corpus, "picture_file", "gif87", writeGif ({ "plain", 10, 6, 4, -1, false, false, false, true }));
        writeSeed (corpus, "picture_file", "gif-noise", gif);

        // Codes written one by one: pixels naming every index, past the colour tables too; a
        // picture written uncompressed, a clear code every second pixel; a table kept full
        // for a while before its clear code; a 1x1 picture of nothing but clear codes.
        std::vector<int> everyIndex;
        // 256 indices fill the 16 by 16 picture exactly. The number of pixels has to equal width
        // times height in the pictures below too.
        for (int i = 0; i < 256; ++i)
            everyIndex.push_back (i);
        GifCodes pastTheTables { 16, 16, 8, 2, 4, 1 };
        // With 8-bit pixels the first free code is 258 and codes stay 9 bits wide up to 511. A
        // clear code after 254 pixels comes before the table can outgrow that width.
        pastTheTables.codes = uncompressedGifCodes (everyIndex, 8, 254);
        writeSeed (corpus, "picture_file", "gif-indices-past-the-tables", writeGifOfCodes (pastTheTables));
        std::vector<int> twoColours, noise;
        // The fixed seed gives the same noise on each run, so regenerating the corpus does not
        // change this picture.
        juce::Random random (69);
        // Runs of three pixels alternate between the two colours, and i / 23, the row, shifts the
        // pattern: pixel 22 gives 7 + 0, colour 1, and pixel 23 gives 7 + 1, colour 0.
        for (int i = 0; i < 23 * 17; ++i)
            twoColours.push_back ((i / 3 + i / 23) % 2);
        // Every fifth pixel follows a slow ramp, such as 5 at i = 200, and the four between are
        // random.
        for (int i = 0; i < 96 * 64; ++i)
            noise.push_back (i % 5 == 0 ? i / 40 % 256 : random.nextInt (256));
        GifCodes uncompressed { 23, 17, 2, 2 };
        uncompressed.codes = uncompressedGifCodes (twoColours, 2, 2);
        writeSeed (corpus, "picture_file", "gif-uncompressed", writeGifOfCodes (uncompressed));
        GifCodes deferredClear { 96, 64, 8, 256 };
        deferredClear.codes = compressGifCodes (noise, 8, 500).codes;
        writeSeed (corpus, "picture_file", "gif-deferred-clear", writeGifOfCodes (deferredClear));
        GifCodes clearCodes;
        // For 8-bit pixels 256 is the clear code and 257 the end code, so the decoder reads 3000
        // codes without receiving a pixel.
        clearCodes.codes.assign (3000, 256);
        clearCodes.codes.push_back (257);
        writeSeed (corpus, "picture_file", "gif-clear-codes", writeGifOfCodes (clearCodes));

        writeSeed (corpus, "picture_file", "jpeg-cut-200", cutTo (jpeg, 200));
        writeSeed (corpus, "picture_file", "jpeg-markers-overwritten",
                   withMarkersOverwritten (jpeg, { 0xc0, 0xc4, 0xda, 0xdb, 0xdd, 0xd9 }, 6, 4));
        // A JPEG scan may name at most four components, so 40 goes far beyond the arrays a decoder
        // would size by the standard.
        writeSeed (corpus, "picture_file", "jpeg-scan-of-40-components", withScanComponents (jpeg, 40));
        // The header alone promises 900 million pixels, about 2.7 GB at three bytes each, while
        // the data remains that of a 48 by 32 picture.
        writeSeed (corpus, "picture_file", "jpeg-30000x30000", withJpegFrameSize (jpeg, 30000, 30000));
        writeSeed (corpus, "picture_file", "gif-cut-800", cutTo (gif, 800));
        writeSeed (corpus, "picture_file", "gif-cut-in-two", cutTo (gif, gif.getSize() / 2));
        writeSeed (corpus, "picture_file", "gif-65535x65535", withGifPictureSize (gif, 65535, 65535));
        // GIF allows a minimum code size of at most 8 and codes of at most 12 bits. A minimum of
        // 12 would make even the first code 13 bits wide.
        writeSeed (corpus, "picture_file", "gif-12-bit-codes", withByte (gif, findGifCodeSize (gif), 12));
        // PNGs of kinds JUCE's writer does not make, chunks claiming gigabytes of which a few
        // bytes follow (libpng's huge-chunk test files in small), and chunks holding megabytes
        // that draw nothing.
        writeSeed (corpus, "picture_file", "png-interlaced", writePngWithLibpng ({ "", PNG_COLOR_TYPE_RGB_ALPHA, 8, false, true }));
        writeSeed (corpus, "picture_file", "png-palette-transparent", writePngWithLibpng ({ "", PNG_COLOR_TYPE_PALETTE, 4, true }));
        writeSeed (corpus, "picture_file", "png-grey16-transparent", writePngWithLibpng ({ "", PNG_COLOR_TYPE_GRAY, 16, true }));
        writeSeed (corpus, "picture_file", "png-chunks-beside",
                   writePngWithLibpng ({ "", PNG_COLOR_TYPE_RGB_ALPHA, 8, false, false, true }));
        const auto smallPng = writeJucePng (drawnPicture (13, 7));
        // 0x7fffffff is the largest length a PNG chunk may claim. The cut at 57 keeps the
        // signature (8), the header chunk (25), this chunk's length and type (8) and its 16 data
        // bytes, so the file ends where the claimed data has barely begun.
        for (const auto* type : { "tEXt", "zTXt", "iTXt", "sPLT", "pCAL", "sCAL", "eXIf" })
            writeSeed (corpus, "picture_file", "png-" + juce::String (type) + "-claiming-2GiB",
                       cutTo (withPngChunk (smallPng, type, juce::MemoryBlock ("Comment\0claims 2", 16), 0x7fffffff), 57));
        // The profile name, its terminating zero and a compression method of 0. The explicit size
        // is needed because the literal contains zeros.
        juce::MemoryBlock profile ("ICC\0\0", 5);
        const auto profileStart = zlibCompressed (iccProfileStart (4000000));
        profile.append (profileStart.getData(), profileStart.getSize());
        writeSeed (corpus, "picture_file", "png-iCCP-claiming-4MB", withPngChunk (smallPng, "iCCP", profile));
        // Keyword, terminating zero and compression method take 9 bytes. The 4194304 equal letters
        // deflate to a few kilobytes, so a small file expands about a thousandfold when its text
        // is read.
        juce::MemoryBlock text ("Comment\0\0", 9), fourMiB (4u << 20);
        fourMiB.fillWith ('a');
        const auto deflated = zlibCompressed (fourMiB);
        text.append (deflated.getData(), deflated.getSize());
        writeSeed (corpus, "picture_file", "png-zTXt-of-4MiB", withPngChunk (smallPng, "zTXt", text));

        // JPEGs whose first scan comes again and again: with its data, and with none (each
        // would pass over every block again), refused as a band decoded again.
        writeSeed (corpus, "picture_file", "jpeg-first-scan-repeated",
                   withFirstScanRepeated (writeJpegWithLibjpeg (drawnPicture (40, 24), progressive), 20, false));
        JpegKind greyArithmetic;
        greyArithmetic.greyscale = greyArithmetic.progressive = greyArithmetic.arithmetic = true;
        // A 256 by 256 grey picture has 1024 blocks, so 100 empty scans ask for over 100000 block
        // visits in return for hardly any data.
        writeSeed (corpus, "picture_file", "jpeg-arithmetic-100-empty-scans",
                   withFirstScanRepeated (writeJpegWithLibjpeg (drawnPicture (256, 256), greyArithmetic), 100, true));

        // Scripts of a scan a coefficient, with a refinement of each, read to their end; camera
        // data and a comment the decoders pass over, counting its bytes; a PNG whose first chunk
        // is not its header.
        JpegKind everyCoefficient;
        everyCoefficient.greyscale = true;
        // 127 scans: one for each of the 64 coefficients of a block and 63 more for refinement.
        // Greyscale keeps this to a single component.
        everyCoefficient.progressiveScans = 64 + 63;
        writeSeed (corpus, "picture_file", "jpeg-a-scan-a-coefficient-refined",
                   writeJpegWithLibjpeg (drawnPicture (24, 16), everyCoefficient));
        writeSeed (corpus, "picture_file", "jpeg-camera-segments", withJpegAppSegments (jpeg, 2));
        // GIF stores a comment in sub-blocks of at most 255 bytes, so 100000 bytes take at least
        // 393 of them.
        writeSeed (corpus, "picture_file", "gif-comment-of-100KB", withGifComment (gif, 100000));
        // After the 8-byte signature come a length, a type and four more bytes, 20 in total. The
        // length reads as about 1.5 billion.
        writeSeed (corpus, "picture_file", "png-header-not-first",
                   juce::MemoryBlock ("\x89PNG\r\n\x1a\n\x5a\x5a\x5a\x5aZZZZ\x5a\x5a\x5a\x5a", 20));

        // 22 bytes are the marker and its newline without the terminating zero; the picture's
        // bytes follow directly.
        juce::MemoryBlock huge ("VARDEX-FUZZ-FILE:huge\n", 22);
        huge.append (jpeg.getData(), jpeg.getSize());
        writeSeed (corpus, "picture_file", "huge", huge);
        writeSeed (corpus, "picture_file", "fifo", "VARDEX-FUZZ-FILE:fifo");
    }

    // With one channel, audioFile writes exactly one sine cycle over the whole file, so each of
    // these is a single-cycle wave, at two lengths and sample formats.
    writeSeed (corpus, "wavetable_wave", "float2048", audioFile (wav, 1, 2048, 32));
    writeSeed (corpus, "wavetable_wave", "pcm1024", audioFile (wav, 1, 1024, 16));
    writeSeed (corpus, "wavetable_folder", "two-frames",
               joinParts ({ audioFile (wav, 1, 2048, 32), audioFile (wav, 1, 1024, 16) }));
}
}
