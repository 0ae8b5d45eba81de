// What decoding a skin's or a tile's picture costs against the work it is counted as
// (calvet::PictureWork): each case decodes one picture of a kind that loads one sort of work
// (bytes, JPEG data of each coding, JPEG blocks, inflated bytes, GIF codes, pixels) as heavily as
// a file can, and reports
// - nsPerUnit: the thread CPU nanoseconds per unit of work counted. The weights in
//   core/InputLimits.h are meant to keep it at or below 1 for every case on the machine they
//   were measured on, so that the work allowed to a skin or a page of tiles bounds its time;
// - units: the work counted for the picture, and the counts behind it.
//
// And what a whole skin, or a whole page of tiles, costs when every picture is of a costly
// kind, against the factory skin:
// - skin/<kind>: SkinImages::load of a skin whose 126 pictures all hold the picture <kind>
//   (hard links to one file), decoded afresh each time (JUCE's image cache and the memory of
//   pictures that gave none emptied first), as when the editor opens in a new process;
// - page/<kind>: the sound-pack page's grid built over 16 packs whose tiles all hold <kind>;
// reported: cpuMs (the thread's CPU), ratioToFactory (against skin/factory, the factory
// skin's own load, measured first), units (the work counted) and drawn (pictures given).
// VARDEX_BENCH_PICTURES_DIR=<folder> keeps the skins and packs there (see scratch()).
// The pictures are made by this project's own fixtures (tests/support/PictureFixtures.h).
#include "content/library/ExpansionContent.h"
#include "core/PluginState.h"
#include "gui/frame/PictureDecoder.h"
#include "gui/frame/SkinImages.h"
#include "support/PictureFixtures.h"
#include "tools/common/RunProcess.h"
#include <benchmark/benchmark.h>
#include <cstdlib>
#include <unistd.h>
#include <png.h>
#include <ctime>
#include <functional>

namespace
{
double threadCpuNanoseconds()
{
    timespec now {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &now);
    return (double) now.tv_sec * 1e9 + (double) now.tv_nsec;
}

/** A PNG through libpng: 16-bit samples, interlacing or a 1-bit palette, which JUCE's writer
    does not make. */
juce::MemoryBlock writePng (int width, int height, int colourType, int bitDepth, bool interlaced, juce::int64 seed)
{
    juce::MemoryBlock out;
    png_structp png = png_create_write_struct (PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct (png);
    png_set_write_fn (png, &out, [] (png_structp p, png_bytep data, png_size_t length)
                      { static_cast<juce::MemoryBlock*> (png_get_io_ptr (p))->append (data, length); },
                      nullptr);
    png_set_IHDR (png, info, (png_uint_32) width, (png_uint_32) height, bitDepth, colourType,
                  interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                  PNG_FILTER_TYPE_DEFAULT);
    if (colourType == PNG_COLOR_TYPE_PALETTE)
    {
        png_color palette[2] = { { 0, 0, 0 }, { 255, 255, 255 } };
        png_set_PLTE (png, info, palette, 2);
    }
    png_write_info (png, info);
    const int channels = colourType == PNG_COLOR_TYPE_RGB_ALPHA ? 4 : colourType == PNG_COLOR_TYPE_RGB ? 3 : 1;
    std::vector<png_byte> row ((size_t) (width * channels * bitDepth + 7) / 8);
    juce::Random random (seed);
    const int passes = interlaced ? png_set_interlace_handling (png) : 1;
    for (int pass = 0; pass < passes; ++pass)
        for (int y = 0; y < height; ++y)
        {
            for (auto& b : row)
                b = (png_byte) random.nextInt (256);
            png_write_row (png, row.data());
        }
    png_write_end (png, info);
    png_destroy_write_struct (&png, &info);
    return out;
}

struct Kind
{
    const char* name;
    std::function<juce::MemoryBlock()> make;
    std::int64_t fitPixels = 0;
};

void decode (benchmark::State& state, const Kind& kind)
{
    const juce::ScopedJuceInitialiser_GUI gui;
    const auto data = kind.make();
    double cpu = 0, units = 0;
    calvet::PictureWork::Counts counts;
    bool drawn = false;
    for (auto _ : state)
    {
        juce::MemoryInputStream stream (data, false);
        calvet::PictureWork work (std::int64_t (1) << 50);
        const auto started = threadCpuNanoseconds();
        const auto decoded = calvet::decodePicture (stream, { calvet::inputlimits::maxImagePixels, kind.fitPixels }, work);
        cpu += threadCpuNanoseconds() - started;
        units += (double) work.getSpent();
        counts = work.getCounts();
        drawn = decoded.image.isValid();
        benchmark::DoNotOptimize (decoded.image);
    }
    state.counters["nsPerUnit"] = cpu / units;
    state.counters["units"] = units / (double) state.iterations();
    state.counters["bytes"] = (double) counts.bytesRead;
    state.counters["jpegBytes"] = (double) counts.jpegBytes;
    state.counters["blocks"] = (double) counts.jpegBlocks;
    state.counters["inflated"] = (double) counts.inflatedBytes;
    state.counters["codes"] = (double) counts.gifCodes;
    state.counters["pixels"] = (double) counts.pixels;
    state.counters["memory"] = (double) counts.memoryBytes;
    state.counters["drawn"] = drawn ? 1 : 0;
}

juce::MemoryBlock jpeg (const juce::Image& picture, vardextest::JpegKind kind)
{
    return vardextest::writeJpegWithLibjpeg (picture, kind);
}

const std::vector<Kind>& kinds()
{
    using namespace vardextest;
    static const std::vector<Kind> all {
        { "jpeg/huffman-noise-444-q100", [] { JpegKind k; k.noSubsampling = true; k.quality = 100; return jpeg (noisePicture (2048, 2048, 1), k); } },
        { "jpeg/huffman-noise-420-q80", [] { return jpeg (noisePicture (2048, 2048, 2), {}); } },
        { "jpeg/arithmetic-noise-444-q100", [] { JpegKind k; k.noSubsampling = true; k.quality = 100; k.arithmetic = true; return jpeg (noisePicture (1024, 1024, 3), k); } },
        { "jpeg/progressive-noise-444-q100", [] { JpegKind k; k.noSubsampling = true; k.quality = 100; k.progressive = true; return jpeg (noisePicture (2048, 2048, 4), k); } },
        { "jpeg/progressive-arithmetic-noise", [] { JpegKind k; k.noSubsampling = true; k.quality = 100; k.progressive = true; k.arithmetic = true; return jpeg (noisePicture (1024, 1024, 5), k); } },
        { "jpeg/64-scans-smooth-grey", [] { JpegKind k; k.greyscale = true; k.progressiveScans = 64; return jpeg (drawnPicture (2048, 2048), k); } },
        { "jpeg/128-scans-flat-grey", [] { JpegKind k; k.greyscale = true; k.progressiveScans = 128; return jpeg (juce::Image (juce::Image::RGB, 2048, 2048, true), k); } },
        { "jpeg/128-scans-flat-grey-8192x4096", [] { JpegKind k; k.greyscale = true; k.progressiveScans = 128; return jpeg (juce::Image (juce::Image::RGB, 8192, 4096, true), k); } },
        { "jpeg/128-scans-flat-grey-arithmetic-8192x4096", [] { JpegKind k; k.greyscale = true; k.progressiveScans = 128; k.arithmetic = true; return jpeg (juce::Image (juce::Image::RGB, 8192, 4096, true), k); } },
        { "jpeg/128-scans-flat-grey-arithmetic", [] { JpegKind k; k.greyscale = true; k.progressiveScans = 128; k.arithmetic = true; return jpeg (juce::Image (juce::Image::RGB, 2048, 2048, true), k); } },
        { "jpeg/empty-scans-5792", [] { JpegKind k; k.progressive = true; return withFirstScanRepeated (jpeg (juce::Image (juce::Image::RGB, 5792, 5792, true), k), 500, true); } },
        { "jpeg/smooth-photo-like", [] { return jpeg (drawnPicture (2000, 1200), {}); } },
        { "jpeg/photo-tile-scaled-1-8", [] { return jpeg (drawnPicture (4032, 3024), {}); }, std::int64_t (1) << 20 },
        { "png/noise-rgba", [] { return writeJucePng (noisePicture (2048, 2048, 6, true)); } },
        { "png/noise-rgb-16bit", [] { return writePng (1024, 1024, PNG_COLOR_TYPE_RGB_ALPHA, 16, false, 7); } },
        { "png/noise-rgb-interlaced", [] { return writePng (2048, 2048, PNG_COLOR_TYPE_RGB, 8, true, 8); } },
        { "png/noise-palette-1bit", [] { return writePng (4096, 4096, PNG_COLOR_TYPE_PALETTE, 1, false, 9); } },
        { "png/flat-rgba", [] { return writeJucePng (juce::Image (juce::Image::ARGB, 4096, 4096, true)); } },
        { "png/flat-rgb", [] { return writeJucePng (juce::Image (juce::Image::RGB, 4096, 4096, true)); } },
        { "png/text-chunk-64MB", [] { return withPngChunk (writeJucePng (drawnPicture (16, 16)), "tEXt", juce::MemoryBlock (64u << 20, true)); } },
        { "png/tile-scaled", [] { return writeJucePng (noisePicture (2048, 2048, 10, true)); }, std::int64_t (1) << 20 },
        { "gif/noise-256", [] { GifKind k { "noise" , 2048, 2048 }; k.colours = 256; k.noise = true; return writeGif (k); } },
        { "gif/noise-2-colours", [] { GifKind k { "noise" , 4096, 4096 }; k.colours = 2; k.noise = true; return writeGif (k); } },
        { "gif/uncompressed-2-colours", [] {
              GifCodes g;
              g.width = 2048;
              g.height = 2048;
              g.codeSize = 2;
              g.globalColours = 4;
              std::vector<int> indices ((size_t) g.width * (size_t) g.height);
              juce::Random random (11);
              for (auto& i : indices)
                  i = random.nextInt (2);
              g.codes = uncompressedGifCodes (indices, 2, 1);
              return writeGifOfCodes (g); } },
    };
    return all;
}

/** A folder of the temporary folder for this process's skins and packs, removed at the end;
    or, when VARDEX_BENCH_PICTURES_DIR names one, that folder, kept, so that the skins and
    packs can be tried in the real window (an "Expansions" folder of packs "Bench" and "Page
    <kind>/Expansions/Pack n"). */
const juce::File& scratch()
{
    static const juce::TemporaryFile temporary ("vardex-bench-pictures");
    static const auto folder = [] {
        const auto* kept = std::getenv ("VARDEX_BENCH_PICTURES_DIR");
        return kept != nullptr && *kept != 0 ? juce::File (kept) : temporary.getFile();
    }();
    folder.createDirectory();
    return folder;
}

/** Every picture of a skin at once: the background, the knob strips, the keyboard, the star
    and every button's three pictures, each a hard link to one file holding picture. */
juce::String makeSkin (const juce::String& name, const juce::MemoryBlock& picture)
{
    const auto expansions = scratch().getChildFile ("Expansions");
    const auto skin = expansions.getChildFile ("Bench/Skins").getChildFile (name);
    const auto original = scratch().getChildFile (name + ".picture");
    original.replaceWithData (picture.getData(), picture.getSize());
    juce::StringArray files { "HD/Background/Background.png", "HD/Knobs/Big Knob.png", "HD/Knobs/Small Knob.png",
                              "HD/Knobs/Macro Knob.png", "HD/Other Elements/Mod Pitch Wheel.png",
                              "HD/Other Elements/LED STRIP.png", "HD/Other Elements/Favorites Icon.png",
                              "Keyboard/Background.png", "Keyboard/Black/Black_1.png" };
    for (const auto& row : SkinImages::buttonTable())
        for (auto* file : { row.on, row.off, row.hover })
            files.add (juce::String ("HD/Buttons/") + file);
    for (const auto& file : files)
    {
        const auto target = skin.getChildFile (file);
        target.getParentDirectory().createDirectory();
        if (::link (original.getFullPathName().toRawUTF8(), target.getFullPathName().toRawUTF8()) != 0)
            target.replaceWithData (picture.getData(), picture.getSize());
    }
    return "Bench/Skins/" + name;
}

void forgetDecodedPictures()
{
    juce::ImageCache::releaseUnusedImages();
    SkinImages::forgetPicturesThatGaveNoImage();
}

double factoryMs = 0;

void loadSkin (benchmark::State& state, const std::function<juce::String()>& make)
{
    const juce::ScopedJuceInitialiser_GUI gui;
    const auto path = make();
    const auto folders = SkinImages::resolve (scratch().getChildFile ("Expansions"), path, true);
    double cpu = 0, units = 0;
    int drawn = 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        forgetDecodedPictures();
        state.ResumeTiming();
        SkinImages::PictureBudget budget (calvet::inputlimits::maxSkinPixels);
        const auto started = threadCpuNanoseconds();
        const auto images = SkinImages::load (folders, budget);
        cpu += threadCpuNanoseconds() - started;
        units += (double) budget.getWork().getSpent();
        drawn = images.background.isValid() ? 1 : 0;
        for (const auto& button : images.buttons)
            drawn += (button.second.on.isValid() ? 1 : 0) + (button.second.off.isValid() ? 1 : 0)
                     + (button.second.hover.isValid() ? 1 : 0);
    }
    const auto ms = cpu / 1e6 / (double) state.iterations();
    if (path.endsWith ("Factory/Skins/01 Light"))
        factoryMs = ms;
    state.counters["cpuMs"] = ms;
    state.counters["ratioToFactory"] = factoryMs > 0 ? ms / factoryMs : 0;
    state.counters["units"] = units / (double) state.iterations();
    state.counters["drawn"] = drawn;
}

void buildPage (benchmark::State& state, const juce::String& name, const std::function<juce::MemoryBlock()>& make)
{
    const juce::ScopedJuceInitialiser_GUI gui;
    const auto content = scratch().getChildFile ("Page " + name);
    const auto original = scratch().getChildFile (name + ".tile");
    const auto picture = make();
    original.replaceWithData (picture.getData(), picture.getSize());
    for (int pack = 1; pack <= 16; ++pack)
    {
        const auto packName = "Pack " + juce::String (pack);
        const auto tile = content.getChildFile ("Expansions").getChildFile (packName).getChildFile (packName + ".png");
        tile.getParentDirectory().createDirectory();
        if (::link (original.getFullPathName().toRawUTF8(), tile.getFullPathName().toRawUTF8()) != 0)
            tile.replaceWithData (picture.getData(), picture.getSize());
    }
    calvet::PluginState pluginState { nullptr };
    pluginState.setDataFolder (content);
    double cpu = 0;
    int drawn = 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        forgetDecodedPictures();
        ExpansionContent tiles;
        state.ResumeTiming();
        const auto started = threadCpuNanoseconds();
        tiles.setup (&pluginState);
        cpu += threadCpuNanoseconds() - started;
        drawn = 0;
        for (int i = 0; i < tiles.getNumTiles(); ++i)
            drawn += tiles.getTile (i)->getNormalImage().isValid() ? 1 : 0;
    }
    const auto ms = cpu / 1e6 / (double) state.iterations();
    state.counters["cpuMs"] = ms;
    state.counters["ratioToFactory"] = factoryMs > 0 ? ms / factoryMs : 0;
    state.counters["drawn"] = drawn;
}

juce::MemoryBlock progressiveNoise (int width, int height, bool arithmetic)
{
    vardextest::JpegKind k;
    k.noSubsampling = true;
    k.quality = 100;
    k.progressive = true;
    k.arithmetic = arithmetic;
    return jpeg (vardextest::noisePicture (width, height, 12), k);
}
} // namespace

int main (int argc, char** argv)
{
    using namespace vardextest;
    for (const auto& kind : kinds())
        benchmark::RegisterBenchmark (kind.name, [&kind] (benchmark::State& state) { decode (state, kind); })
            ->Unit (benchmark::kMillisecond)
            ->MinTime (0.3);

    const auto skin = [] (const char* name, std::function<juce::String()> make)
    {
        benchmark::RegisterBenchmark ((juce::String ("skin/") + name).toRawUTF8(),
                                      [make] (benchmark::State& state) { loadSkin (state, make); })
            ->Unit (benchmark::kMillisecond)
            ->Iterations (2);
    };
    skin ("factory", [] {
        juce::String output;
        vardextools::runProcess ({ VARDEX_CONTENT_TOOL_PATH, "factory-skin", scratch().getFullPathName() }, output);
        return juce::String ("Factory/Skins/01 Light");
    });
    skin ("jpeg-64-scans-4096-grey", [] {
        JpegKind k;
        k.greyscale = true;
        k.progressiveScans = 64;
        return makeSkin ("64 scans", jpeg (drawnPicture (4096, 4096), k));
    });
    skin ("jpeg-128-scans-5792-flat", [] {
        JpegKind k;
        k.greyscale = true;
        k.progressiveScans = 128;
        return makeSkin ("128 scans", jpeg (juce::Image (juce::Image::RGB, 5792, 5792, true), k));
    });
    skin ("jpeg-empty-scans-5792", [] {
        JpegKind k;
        k.progressive = true;
        return makeSkin ("empty scans", withFirstScanRepeated (jpeg (juce::Image (juce::Image::RGB, 5792, 5792, true), k), 500, true));
    });
    skin ("jpeg-arithmetic-noise-4096x2048", [] { return makeSkin ("arithmetic", progressiveNoise (4096, 2048, true)); });
    skin ("png-8192x3840-end-missing", [] {
        const auto png = writeJucePng (juce::Image (juce::Image::RGB, 8192, 3840, true));
        return makeSkin ("end missing", cutTo (png, png.getSize() - 12));
    });
    skin ("png-noise-4096-end-missing", [] {
        const auto png = writeJucePng (noisePicture (4096, 4096, 13, true));
        return makeSkin ("noise end missing", cutTo (png, png.getSize() - 12));
    });
    skin ("photo-background-2000x1200", [] { return makeSkin ("photo", jpeg (drawnPicture (2000, 1200), {})); });

    const auto page = [] (const char* name, std::function<juce::MemoryBlock()> make)
    {
        benchmark::RegisterBenchmark ((juce::String ("page/") + name).toRawUTF8(),
                                      [name, make] (benchmark::State& state) { buildPage (state, name, make); })
            ->Unit (benchmark::kMillisecond)
            ->Iterations (2);
    };
    page ("progressive-noise-1024", [] { return progressiveNoise (1024, 1024, false); });
    page ("arithmetic-noise-1024", [] { return progressiveNoise (1024, 1024, true); });
    page ("phone-photo-4032x3024", [] { return jpeg (drawnPicture (4032, 3024), {}); });
    page ("png-150MB-text-chunk", [] {
        return withPngChunk (writeJucePng (drawnPicture (168, 168)), "tEXt", juce::MemoryBlock ((size_t) 150 << 20, true)); });

    benchmark::Initialize (&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
