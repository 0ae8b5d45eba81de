// vardex-snapshot: the picture every editor engineer looks at, and its arguments.
#include <gtest/gtest.h>
#include "core/VardexAudioProcessor.h"
#include "support/DrawnWaves.h"
#include "support/EditorPages.h"
#include "support/TestEnvironment.h"

namespace
{
juce::Image runSnapshot (juce::StringArray extraArguments, const juce::String& name, juce::String& output, int& exitCode)
{
    const auto png = vardextest::makeTemporaryFolder ("snapshot").getChildFile (name + ".png");
    juce::StringArray args { VARDEX_SNAPSHOT_PATH, "--out", png.getFullPathName() };
    args.addArray (extraArguments);
    exitCode = vardextest::runProcess (args, output);
    return juce::ImageFileFormat::loadFrom (png);
}

/** Nothing painted would leave the image transparent, or the editor's bare black fill;
    the editor's window (its resize corner at least) is never one flat colour. */
void expectPainted (const juce::Image& image, const juce::String& label, bool wholeWindow)
{
    juce::Colour first = image.getPixelAt (0, 0);
    bool allSame = true, allOpaque = true;
    int black = 0, probed = 0;
    for (int y = 0; y < image.getHeight(); y += 7)
        for (int x = 0; x < image.getWidth(); x += 7)
        {
            const auto pixel = image.getPixelAt (x, y);
            allSame = allSame && pixel == first;
            allOpaque = allOpaque && pixel.isOpaque();
            black += pixel == juce::Colour (0xff000000) ? 1 : 0;
            ++probed;
        }
    EXPECT_TRUE (allOpaque) << label;
    if (wholeWindow)
    {
        EXPECT_FALSE (allSame) << label;
    }
    EXPECT_LT (black, probed / 2) << label;
}
} // namespace

TEST (SnapshotTool, WritesAPictureOfTheEditorAtTheRequestedSize)
{
    ASSERT_TRUE (vardextest::installFactoryContent().isDirectory());
    struct Case
    {
        juce::StringArray arguments;
        int width, height;
    };
    const Case cases[] = {
        { {}, 1000, 600 },
        { { "--size", "2000x1200" }, 2000, 1200 },
        { { "--size", "666x400" }, 666, 400 },
        { { "--size", "1333x800", "--notes", "60,64,67", "--seconds", "0.5" }, 1333, 800 },
        { { "--page", "main" }, 1000, 600 },
        { { "--page", "centre:Effects", "--page", "racks:Effect Rack 2", "--page", "bottom:Matrix" }, 1000, 600 },
    };
    int index = 0;
    for (const auto& c : cases)
    {
        const auto label = c.arguments.joinIntoString (" ");
        juce::String output;
        int exitCode = -1;
        const auto image = runSnapshot (c.arguments, "case" + juce::String (index++), output, exitCode);
        ASSERT_EQ (exitCode, 0) << label << "\n" << output;
        ASSERT_TRUE (image.isValid()) << label;
        EXPECT_EQ (image.getWidth(), c.width) << label;
        EXPECT_EQ (image.getHeight(), c.height) << label;
        expectPainted (image, label, ! c.arguments.contains ("main"));
    }
}

// A tab inside another tab's page shows whether or not that page was asked for first: the
// centre area matches the picture taken after opening "Effects" by hand, and differs from
// the page the editor opens on.
TEST (SnapshotTool, PageRequestOpensTheTabsThatHoldIt)
{
    ASSERT_TRUE (vardextest::installFactoryContent().isDirectory());
    const juce::Rectangle<int> centre (280, 94, 440, 301); // the centre tab set at 1000 x 600

    auto centreDifference = [&centre] (const juce::Image& a, const juce::Image& b)
    {
        int differing = 0;
        for (int y = centre.getY(); y < centre.getBottom(); ++y)
            for (int x = centre.getX(); x < centre.getRight(); ++x)
                differing += a.getPixelAt (x, y) != b.getPixelAt (x, y) ? 1 : 0;
        return (double) differing / (double) (centre.getWidth() * centre.getHeight());
    };
    auto snapshot = [] (juce::StringArray arguments, const juce::String& name)
    {
        juce::String output;
        int exitCode = -1;
        auto image = runSnapshot (arguments, name, output, exitCode);
        EXPECT_EQ (exitCode, 0) << arguments.joinIntoString (" ") << "\n" << output;
        return image;
    };

    const auto opening = snapshot ({}, "opening");
    for (auto rack : { "racks:Effect Rack 1", "racks:Effect Rack 2" })
    {
        const auto byHand = snapshot ({ "--page", "centre:Effects", "--page", rack }, "by-hand");
        const auto direct = snapshot ({ "--page", rack }, "direct");
        ASSERT_TRUE (opening.isValid() && byHand.isValid() && direct.isValid()) << rack;
        EXPECT_LT (centreDifference (direct, byHand), 0.01) << rack;
        EXPECT_GT (centreDifference (direct, opening), 0.2) << rack;
    }
}

// The "main" page is the main screen as the window shows it: the same look-and-feel, skin
// and content as the editor's own picture at the same size, which differs from it only in
// the window's resize corner (built on its own, it once showed plain JUCE combo boxes,
// empty number boxes and other colours).
TEST (SnapshotTool, MainPageShowsWhatTheWindowShows)
{
    ASSERT_TRUE (vardextest::installFactoryContent().isDirectory());
    for (auto size : { "1000x600", "2000x1200" })
    {
        juce::String output;
        int exitCode = -1;
        const auto window = runSnapshot ({ "--size", size }, juce::String ("window") + size, output, exitCode);
        ASSERT_EQ (exitCode, 0) << output;
        const auto main = runSnapshot ({ "--size", size, "--page", "main" }, juce::String ("main") + size, output, exitCode);
        ASSERT_EQ (exitCode, 0) << output;
        ASSERT_TRUE (window.isValid() && main.isValid());
        ASSERT_EQ (main.getBounds(), window.getBounds());

        const auto corner = window.getBounds().removeFromBottom (20).removeFromRight (20);
        int differing = 0, compared = 0;
        for (int y = 0; y < window.getHeight(); ++y)
            for (int x = 0; x < window.getWidth(); ++x)
            {
                if (corner.contains (x, y))
                    continue;
                const auto a = window.getPixelAt (x, y), b = main.getPixelAt (x, y);
                const int delta = std::abs (a.getRed() - b.getRed()) + std::abs (a.getGreen() - b.getGreen())
                                + std::abs (a.getBlue() - b.getBlue());
                differing += delta > 12 ? 1 : 0;
                ++compared;
            }
        EXPECT_LT (differing, compared / 1000) << size << ": " << differing << " pixels differ";
    }
}

// A page that the window shows is taken from the window: the "keys" page is the keyboard
// of the bottom tab set as the editor's own picture shows it with "bottom:Keys" open (skin
// keys and all), not a keyboard built apart from it.
TEST (SnapshotTool, PagesOfTheWindowShowTheWindowsOwnPicture)
{
    ASSERT_TRUE (vardextest::installFactoryContent().isDirectory());
    juce::String output;
    int exitCode = -1;
    const auto window = runSnapshot ({ "--page", "bottom:Keys" }, "window-keys", output, exitCode);
    ASSERT_EQ (exitCode, 0) << output;
    const auto page = runSnapshot ({ "--page", "keys" }, "keys", output, exitCode);
    ASSERT_EQ (exitCode, 0) << output;
    ASSERT_TRUE (window.isValid() && page.isValid());

    // The part lies centred on the page's plain background; find it.
    const juce::Colour background (0xffd9dadd);
    juce::Rectangle<int> part;
    for (int y = 0; y < page.getHeight(); ++y)
        for (int x = 0; x < page.getWidth(); ++x)
            if (page.getPixelAt (x, y) != background)
                part = part.isEmpty() ? juce::Rectangle<int> (x, y, 1, 1) : part.getUnion ({ x, y, 1, 1 });
    ASSERT_FALSE (part.isEmpty());

    // The bottom tab set's pages fill its lower 86.5 % (design 272, 872, 1456 x 328), at half scale.
    const juce::Point<int> expected (136, 458);
    int best = part.getWidth() * part.getHeight();
    for (int dy = -2; dy <= 2; ++dy)
        for (int dx = -2; dx <= 2; ++dx)
        {
            int differing = 0;
            for (int y = 0; y < part.getHeight(); y += 2)
                for (int x = 0; x < part.getWidth(); x += 2)
                {
                    const auto a = page.getPixelAt (part.getX() + x, part.getY() + y);
                    const auto b = window.getPixelAt (expected.x + dx + x, expected.y + dy + y);
                    differing += std::abs (a.getBrightness() - b.getBrightness()) > 0.1f ? 1 : 0;
                }
            best = juce::jmin (best, differing);
        }
    EXPECT_LT (best, part.getWidth() * part.getHeight() / 4 / 50) << part.toString();
}

TEST (SnapshotTool, ListsRegisteredPages)
{
    juce::String output;
    ASSERT_EQ (vardextest::runProcess ({ VARDEX_SNAPSHOT_PATH, "--list-pages" }, output), 0) << output;
    const auto pages = juce::StringArray::fromLines (output);
    // Registered pages, and the tabs of the main screen's named tabbed screens.
    for (auto page : { "main", "centre:Effects", "racks:Effect Rack 2", "bottom:Matrix" })
        EXPECT_TRUE (pages.contains (page)) << page << "\n" << output;
}

TEST (SnapshotTool, RefusesBadArgumentsWithOneLine)
{
    const auto folder = vardextest::makeTemporaryFolder ("snapshot-args");
    const auto out = folder.getChildFile ("x.png").getFullPathName();
    const juce::StringArray cases[] = {
        { "--bogus" },
        { "--size", "1000x600" },                          // no --out
        { "--out", out, "--size" },
        { "--out", out, "--size", "1000" },
        { "--out", out, "--size", "1000x500" },            // not 5:3
        { "--out", out, "--size", "500x300" },             // below the smallest
        { "--out", out, "--size", "4000x2400" },           // above the largest
        { "--out", out, "--size", "-1000x-600" },
        { "--out", out, "--notes", "60,x" },
        { "--out", out, "--notes", "128" },
        { "--out", out, "--notes", "" },
        { "--out", out, "--seconds", "0" },
        { "--out", out, "--seconds", "-1" },
        { "--out", out, "--seconds", "1e9" },
        { "--out", out, "--state-in", folder.getChildFile ("missing.state").getFullPathName() },
        { "--out", out, "--preset", folder.getChildFile ("missing.vardexPreset").getFullPathName() },
        { "--out", out, "--page", "no-such-page" },
        { "--out", out, "--page", "centre:No Such Tab" },
        { "--out", out, "--gallery", "--page", "main" },
        { "--out", out, "--state-out" },
    };
    for (const auto& arguments : cases)
    {
        juce::StringArray args { VARDEX_SNAPSHOT_PATH };
        args.addArray (arguments);
        juce::String output;
        EXPECT_EQ (vardextest::runProcess (args, output), 2) << arguments.joinIntoString (" ") << "\n" << output;
        EXPECT_EQ (juce::StringArray::fromLines (output.trim()).size(), 1) << output;
        EXPECT_FALSE (juce::File (out).exists()) << arguments.joinIntoString (" ");
    }
}

// Every cell of the widget sheet shows its widget: below the cell's label, some pixel
// differs from the cell's own background.
TEST (SnapshotTool, GalleryShowsEveryWidgetCell)
{
    ASSERT_TRUE (vardextest::installFactoryContent().isDirectory());
    for (auto size : { "1000x600", "2000x1200" })
    {
        juce::String output;
        int exitCode = -1;
        const auto image = runSnapshot ({ "--gallery", "--size", size }, juce::String ("gallery") + size, output, exitCode);
        ASSERT_EQ (exitCode, 0) << output;
        ASSERT_TRUE (image.isValid());
        const float scale = image.getWidth() / 2000.0f;

        int cells = 0;
        for (auto& line : juce::StringArray::fromLines (output))
        {
            if (! line.startsWith ("cell "))
                continue;
            ++cells;
            const auto cell = juce::Rectangle<int>::fromString (line.fromFirstOccurrenceOf ("cell ", false, false));
            ASSERT_TRUE (image.getBounds().contains (cell)) << size << " " << line;
            const auto background = image.getPixelAt (cell.getX() + cell.getWidth() / 2, cell.getY() + (int) (6 * scale));
            const auto widgetArea = cell.withTrimmedTop ((int) (40 * scale)).reduced ((int) (4 * scale));
            bool differs = false;
            for (int y = widgetArea.getY(); y < widgetArea.getBottom() && ! differs; ++y)
                for (int x = widgetArea.getX(); x < widgetArea.getRight() && ! differs; ++x)
                    differs = image.getPixelAt (x, y) != background;
            EXPECT_TRUE (differs) << size << " " << line;
        }
        EXPECT_GE (cells, 20) << output;
    }
}

// "--state-out" saves the patch as the editor leaves it after painting its pages: a long pad
// restored from a preset or a saved state comes out as a processor without an editor saves it
// (the window's size and the arrays its wave editors fill aside).
TEST (SnapshotTool, StateOutIsThePatchAsTheEditorLeavesIt)
{
    const auto content = vardextest::installFactoryContent();
    const auto preset = content.getChildFile ("Expansions/Factory/Presets/PAD/Glass Choir Pad.vardexPreset");
    ASSERT_TRUE (preset.existsAsFile());
    const auto folder = vardextest::makeTemporaryFolder ("snapshot-state");

    VardexAudioProcessor processor;
    ASSERT_TRUE (processor.getPluginState().loadPresetFile (preset));
    juce::MemoryBlock blob;
    processor.getStateInformation (blob);
    const auto expected = vardextest::withoutViewFields (vardextest::stateOfBlob (blob));
    ASSERT_NE (expected, nullptr);
    const auto stateIn = folder.getChildFile ("pad.state");
    ASSERT_TRUE (stateIn.replaceWithData (blob.getData(), blob.getSize()));

    const juce::StringArray pages { "--page", "centre:Sequencer", "--page", "bottom:Xpress", "--page", "lfo12",
                                    "--page", "rack1:Reverb", "--page", "wavetable-editor" };
    const std::pair<const char*, juce::StringArray> restores[] = {
        { "preset", { "--preset", preset.getFullPathName() } },
        { "saved state", { "--state-in", stateIn.getFullPathName() } },
    };
    for (const auto& [name, restore] : restores)
    {
        const auto stateOut = folder.getChildFile (juce::String (name) + ".out");
        juce::StringArray args (restore);
        args.addArray (pages);
        args.addArray ({ "--state-out", stateOut.getFullPathName() });
        juce::String output;
        int exitCode = 0;
        runSnapshot (args, name, output, exitCode);
        ASSERT_EQ (exitCode, 0) << output;

        juce::MemoryBlock written;
        ASSERT_TRUE (stateOut.loadFileAsData (written)) << name;
        const auto saved = vardextest::withoutViewFields (vardextest::stateOfBlob (written));
        ASSERT_NE (saved, nullptr) << name;
        EXPECT_TRUE (saved->isEquivalentTo (expected.get(), false)) << name << "\n" << saved->toString().substring (0, 600);
        EXPECT_EQ (saved->getChildByName ("maEn")->getStringAttribute ("times"), "0,1.5,0,1,3.5") << name;
    }
}
