// The sound-pack page: new packs, the tile grid, and the zip and install jobs as the user
// drives them, with the message loop running as it does in the editor.
#include <gtest/gtest.h>
#include "content/library/Expansions.h"
#include "content/library/EmbeddedImages.h"
#include "core/PluginState.h"
#include "gui/frame/PictureDecoder.h"
#include "support/FakeMenuRunner.h"
#include "support/GuiTestHelpers.h"
#include "support/InstallReads.h"
#include "support/PictureFixtures.h"
#include "support/ReadFaults.h"
#include "support/TestEnvironment.h"
#include "support/ThreadStartRefusal.h"
#include "support/VirtualDisplay.h"
#include <cstdio>
#include <limits>
#include <new>
#include <stdexcept>

namespace ExpansionsTests
{

void writeText (const juce::File& file, const juce::String& text)
{
    file.getParentDirectory().createDirectory();
    ASSERT_TRUE (file.replaceWithText (text)) << file.getFullPathName();
}

juce::StringArray treeOf (const juce::File& folder)
{
    juce::StringArray paths;
    for (const auto& e : juce::RangedDirectoryIterator (folder, true, "*", juce::File::findFilesAndDirectories))
        paths.add (e.getFile().getRelativePathFrom (folder));
    paths.sort (false);
    return paths;
}

bool pumpUntil (const std::function<bool()>& done, int timeoutMs = 10000)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
    while (! done())
    {
        if (juce::Time::getMillisecondCounter() > end)
            return false;
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
    }
    return true;
}

struct RecordingListener : ExpansionList::Listener
{
    juce::StringArray clicked;
    int changes = 0;
    void expansionClicked (const juce::String& name) override { clicked.add (name); }
    void expansionListChanged() override { ++changes; }
};

/** A content folder with packs, a state pointing at it, and the page attached to it. */
struct PackPage : ::testing::Test
{
    juce::File content = vardextest::makeTemporaryFolder ("packPage");
    juce::File expansions = content.getChildFile ("Expansions");
    calvet::PluginState state { nullptr };
    std::unique_ptr<Expansions> page;
    juce::StringArray messages;
    RecordingListener listener;

    // Some cases write tile pictures of megabytes: each case empties its folder, so repeated
    // runs in one process do not fill the disk. The empty folder stays, so no later case gets
    // the same paths, which the image cache would still know.
    ~PackPage() override
    {
        page.reset();
        content.deleteRecursively();
        content.createDirectory();
    }

    void makePacks (std::initializer_list<const char*> names)
    {
        for (auto* name : names)
            expansions.getChildFile (name).createDirectory();
    }

    void attach()
    {
        expansions.createDirectory();
        state.setDataFolder (content);
        state.setPresetLocation (expansions, "vardexPreset");
        page = std::make_unique<Expansions>();
        page->attach (&state);
        page->addListener (&listener);
        page->getList().showMessage = [this] (const juce::String& m) { messages.add (m); };
        page->setBounds (0, 0, 880, 600);
    }

    ExpansionContent& grid() { return page->getList().getContent(); }

    juce::StringArray tileNames()
    {
        juce::StringArray names;
        for (int i = 0; i < grid().getNumTiles(); ++i)
            names.add (grid().getTile (i)->getName());
        return names;
    }

    /** Until the job has ended and the page has shown its outcome (the tiles of an install are
        made then): a job leaves the pool before its outcome reaches the message thread. */
    bool waitForJob()
    {
        return pumpUntil ([this]
        {
            auto& list = page->getList();
            return list.getProgressTile() == nullptr && ! list.getWorker().isBusy() && ! list.getWorker().hasOutcomeToShow();
        });
    }
};

TEST_F (PackPage, CreatingAPackMakesExactlyTheStandardLayoutAndATileWithTheDefaultPicture)
{
    makePacks ({ "Factory", "Zed" });
    attach();
    page->buttonClicked (&page->getCreateButton());
    ASSERT_TRUE (page->getNameEditor().isVisible());
    page->getNameEditor().setText ("My Sounds");
    page->textEditorReturnKeyPressed (page->getNameEditor());

    EXPECT_FALSE (page->getNameEditor().isVisible());
    EXPECT_EQ (treeOf (expansions.getChildFile ("My Sounds")).joinIntoString (","),
               "LFOs,Mod Env,My Sounds.png,Presets,Presets/BASS,Presets/LEAD,Presets/PAD,Presets/PLUCK,"
               "Samples,Sequencer,Skins,Wavetables");
    juce::MemoryBlock picture;
    expansions.getChildFile ("My Sounds/My Sounds.png").loadFileAsData (picture);
    EXPECT_EQ (picture, EmbeddedImages::defaultPackTilePng());

    EXPECT_EQ (tileNames().joinIntoString (","), "Factory,My Sounds,Zed");
    // Only the exact name "Factory" is protected from zipping.
    EXPECT_TRUE (grid().getTile (0)->getTooltip().startsWith ("Factory Expansion cannot be zipped"));
    EXPECT_EQ (grid().getTile (0)->buildMenu().getNumItems(), 0);
    EXPECT_TRUE (grid().getTile (1)->getNormalImage().isValid());
    EXPECT_EQ (listener.changes, 1);
}

TEST_F (PackPage, NamesThatAreNotOnePackFolderMakeNothing)
{
    makePacks ({ "Factory" });
    attach();
    // The expansions folder's parent must stay as it was, whatever is typed.
    const auto before = treeOf (content);

    for (auto* name : { "", "   ", ".", "..", "../Escaped", "a/b", "a\\b", "/tmp/abs", "Factory", "what?", "~Pad", "~" })
    {
        EXPECT_FALSE (page->createExpansion (name)) << name;
        EXPECT_EQ (treeOf (content), before) << name;
    }
    EXPECT_FALSE (content.getParentDirectory().getChildFile ("Escaped").exists());
    EXPECT_TRUE (page->createExpansion ("  Padded  "));
    EXPECT_TRUE (expansions.getChildFile ("Padded").isDirectory());
}

TEST_F (PackPage, CreationReportsFailureWhenThePackFolderCannotBeMade)
{
    attach();
    // The expansions "folder" is a file now: nothing can be made inside it.
    expansions.deleteRecursively();
    writeText (expansions, "not a folder");
    EXPECT_FALSE (page->createExpansion ("New"));
    EXPECT_TRUE (expansions.existsAsFile());
}

TEST_F (PackPage, GridOrderLayoutAndTooltips)
{
    makePacks ({ "Pack 10", "Beta", "alpha", "Pack 2", "factory", "Zeta" });
    attach();

    EXPECT_EQ (tileNames().joinIntoString (","), "alpha,Beta,factory,Pack 2,Pack 10,Zeta");
    EXPECT_EQ (grid().getBounds(), juce::Rectangle<int> (0, 0, 820, 332));
    EXPECT_EQ (grid().getTile (5)->getBounds(), juce::Rectangle<int> (15, 174, 120, 120));
    EXPECT_EQ (grid().getLabel (5)->getBounds(), juce::Rectangle<int> (0, 294, 150, 40));
    EXPECT_EQ (grid().getLabel (5)->getText(), "Zeta");

    // A lower-case "factory" is a pack like any other.
    EXPECT_TRUE (grid().getTile (2)->getTooltip().startsWith ("Right click to create a zip file"));
    EXPECT_EQ (grid().getTile (2)->buildMenu().getNumItems(), 1);

    // A click names the pack by position.
    page->getList().buttonClicked (grid().getTile (3));
    EXPECT_EQ (listener.clicked, juce::StringArray ("Pack 2"));
}

TEST_F (PackPage, RefreshGivesEveryFolderATileAndDropsTilesThatHaveNone)
{
    makePacks ({ "A", "B" });
    attach();
    makePacks ({ "C", "D" }); // added outside the page
    page->getList().refresh (false);
    EXPECT_EQ (tileNames().joinIntoString (","), "A,B,C,D");
    EXPECT_EQ (grid().getTile (3)->getBounds(), juce::Rectangle<int> (15 + 3 * 165, 8, 120, 120));

    expansions.getChildFile ("D").deleteRecursively();
    page->getList().refresh (false);
    EXPECT_EQ (tileNames().joinIntoString (","), "A,B,C");
}

// A page of many tiles holds at most its budget of decoded pixels (small tiles and a lowered
// budget stand for large ones): the packs listed first win, and a tile larger than one may be is
// held scaled down to fit. A refresh reads no tile that gave no picture again (counted: the
// bytes its file gives) until its file changes, or, for one refused for the page's budget,
// until the budget has room.
TEST_F (PackPage, APageOfTilesHoldsNoMoreThanItsBudgetAndRereadsNoTileThatGaveNone)
{
    using vardextest::ReadFault;
    const auto png = [] (int size)
    {
        juce::MemoryOutputStream out;
        juce::PNGImageFormat().writeImageToStream (juce::Image (juce::Image::ARGB, size, size, true), out);
        return out.getMemoryBlock();
    };
    // Writes over a tile where it is, so a ReadFault armed on it still counts.
    const auto overwrite = [] (const juce::File& file, const juce::MemoryBlock& data)
    {
        std::unique_ptr<std::FILE, int (*) (std::FILE*)> out (std::fopen (file.getFullPathName().toRawUTF8(), "wb"), &std::fclose);
        ASSERT_NE (out, nullptr);
        ASSERT_EQ (std::fwrite (data.getData(), 1, data.getSize(), out.get()), data.getSize());
    };
    const auto tileOf = [this] (int pack)
    {
        const auto name = "Pack " + juce::String (pack).paddedLeft ('0', 2);
        return expansions.getChildFile (name).getChildFile (name + ".png");
    };

    // Twelve packs with 10 x 10 tiles, but for one too large for a tile (held at 6 x 6), one
    // damaged and one whose header claims more pixels than any picture may have.
    const auto intact = png (10);
    const auto claimsTooMuch = vardextest::withJpegFrameSize (vardextest::writeJpeg (vardextest::drawnPicture (16, 16), 0.8f),
                                                              8192, 8192);
    for (int pack = 1; pack <= 12; ++pack)
    {
        ASSERT_TRUE (tileOf (pack).getParentDirectory().createDirectory());
        overwrite (tileOf (pack), pack == 3   ? png (13)
                                  : pack == 5 ? juce::MemoryBlock ("not a picture", 13)
                                  : pack == 7 ? claimsTooMuch
                                              : intact);
    }
    expansions.createDirectory();
    state.setDataFolder (content);

    ExpansionContent tiles;
    tiles.setPictureBudget (750, 150); // after the ninth tile, room for half a tile
    const auto shown = [&tiles]
    {
        juce::StringArray packs;
        std::int64_t pixels = 0;
        for (int i = 0; i < tiles.getNumTiles(); ++i)
        {
            const auto image = tiles.getTile (i)->getNormalImage();
            if (image.isValid())
            {
                packs.add (juce::String (i + 1));
                pixels += (std::int64_t) image.getWidth() * image.getHeight();
            }
        }
        return packs.joinIntoString (" ") + " (" + juce::String (pixels) + " pixels)";
    };
    tiles.setup (&state);
    ASSERT_EQ (tiles.getNumTiles(), 12);
    EXPECT_EQ (shown(), "1 2 3 4 6 8 9 10 (736 pixels)");
    EXPECT_EQ (tiles.getTile (2)->getNormalImage().getWidth(), 6);
    tiles.refresh (false);
    EXPECT_EQ (shown(), "1 2 3 4 6 8 9 10 (736 pixels)") << "tiles already decoded count as well";

    struct Case
    {
        const char* what;
        int pack;
        std::function<void()> change;
        const char* shownAfter;
    };
    const Case cases[] = {
        { "too large for any picture, touched", 7, [&]
          { ASSERT_TRUE (tileOf (7).setLastModificationTime (tileOf (7).getLastModificationTime() + juce::RelativeTime::seconds (10))); },
          "1 2 3 4 6 8 9 10 (736 pixels)" },
        { "damaged, mended", 5, [&] { overwrite (tileOf (5), intact); }, "1 2 3 4 5 6 8 9 (736 pixels)" },
        { "past the page's budget, then a budget with room", 11, [&] { tiles.setPictureBudget (1100, 150); },
          "1 2 3 4 5 6 8 9 10 11 12 (1036 pixels)" },
    };
    for (const auto& c : cases)
    {
        ReadFault counting (tileOf (c.pack), ReadFault::Kind::errorAfterBytes, std::numeric_limits<juce::int64>::max());
        ASSERT_TRUE (counting.armed) << c.what;
        tiles.refresh (false);
        EXPECT_EQ (counting.bytesRead(), 0) << c.what << ": read again unchanged";

        c.change();
        tiles.refresh (false);
        EXPECT_GT (counting.bytesRead(), 0) << c.what;
        EXPECT_EQ (shown(), c.shownAfter) << c.what;
    }
}

// A photo dropped in as a pack's tile (a phone's 4032 x 3024 JPEG, a tall PNG or GIF) is more
// than a tile needs: it is drawn, held at a reduced size that fits a tile's pixels (a JPEG
// decoded at a reduced scale, the others scaled down at once), its colours kept.
TEST_F (PackPage, APhotoSizedTileIsDrawnScaledDownToFitATile)
{
    using namespace vardextest;
    const auto solid = [] (juce::Image::PixelFormat format, int width, int height, juce::Colour colour)
    {
        juce::Image picture (format, width, height, false);
        picture.clear (picture.getBounds(), colour);
        return picture;
    };
    const auto orange = juce::Colour (0xffe07020), seeThrough = juce::Colour (0x80306090);
    GifKind tallGif { "tall", 1080, 2160 };

    struct Row
    {
        const char* pack;
        juce::MemoryBlock picture;
        int width, height;        // as the tile holds it
        juce::Colour centre;      // its colour there, when the picture is one colour
    };
    const Row rows[] = {
        { "Phone", writeJpeg (solid (juce::Image::RGB, 4032, 3024, orange), 0.95f), 1008, 756, orange },
        { "Tall PNG", writeJucePng (solid (juce::Image::ARGB, 1100, 2100, seeThrough)), 550, 1050, seeThrough },
        { "Tall GIF", writeGif (tallGif), 540, 1080, {} },
        { "Small", writeJucePng (solid (juce::Image::RGB, 64, 48, orange)), 64, 48, orange },
    };
    for (const auto& row : rows)
    {
        const auto tile = expansions.getChildFile (row.pack).getChildFile (juce::String (row.pack) + ".png");
        ASSERT_TRUE (tile.getParentDirectory().createDirectory());
        ASSERT_TRUE (tile.replaceWithData (row.picture.getData(), row.picture.getSize()));
    }
    attach();
    ASSERT_EQ (tileNames().joinIntoString (","), "Phone,Small,Tall GIF,Tall PNG");

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.pack);
        const auto index = tileNames().indexOf (row.pack);
        const auto image = grid().getTile (index)->getNormalImage();
        ASSERT_TRUE (image.isValid());
        EXPECT_EQ (image.getWidth(), row.width);
        EXPECT_EQ (image.getHeight(), row.height);
        EXPECT_LE ((std::int64_t) image.getWidth() * image.getHeight(), calvet::inputlimits::maxTilePixels);
        if (! row.centre.isTransparent())
        {
            const auto centre = image.getPixelAt (image.getWidth() / 2, image.getHeight() / 2);
            EXPECT_NEAR (centre.getRed(), row.centre.getRed(), 3);
            EXPECT_NEAR (centre.getGreen(), row.centre.getGreen(), 3);
            EXPECT_NEAR (centre.getBlue(), row.centre.getBlue(), 3);
            EXPECT_NEAR (centre.getAlpha(), row.centre.getAlpha(), 1);
        }
    }
}

// Scaling a picture down by a whole factor: each pixel the mean of the square it stands for,
// premultiplied as JUCE holds them, so a half-transparent edge does not darken; a side shorter
// than the factor keeps one pixel.
TEST (ScaledDownToFit, EachPixelIsTheMeanOfTheSquareItStandsFor)
{
    juce::Image picture (juce::Image::ARGB, 4, 2, true);
    picture.setPixelAt (0, 0, juce::Colour (0xffff0000));
    picture.setPixelAt (1, 0, juce::Colour (0xffff0000));
    picture.setPixelAt (0, 1, juce::Colour (0x00000000));
    picture.setPixelAt (1, 1, juce::Colour (0x00000000));
    for (int x = 2; x < 4; ++x)
        for (int y = 0; y < 2; ++y)
            picture.setPixelAt (x, y, juce::Colour (0xff00ff00));

    calvet::PictureWork work;
    const auto half = calvet::scaledDownToFit (picture, 2, work);
    ASSERT_EQ (half.getWidth(), 2);
    ASSERT_EQ (half.getHeight(), 1);
    const juce::Image::BitmapData pixels (half, juce::Image::BitmapData::readOnly);
    EXPECT_EQ (reinterpret_cast<const juce::PixelARGB*> (pixels.getPixelPointer (0, 0))->getNativeARGB(),
               juce::PixelARGB (128, 128, 0, 0).getNativeARGB())
        << "half red, half transparent: red at half its alpha, as JUCE holds it";
    EXPECT_EQ (half.getPixelAt (1, 0), juce::Colour (0xff00ff00));
    EXPECT_EQ (work.getCounts().pixels, 8);

    const juce::Image line (juce::Image::RGB, 1, 9, true);
    const auto shorter = calvet::scaledDownToFit (line, 3, work);
    EXPECT_EQ (shorter.getWidth(), 1);
    EXPECT_EQ (shorter.getHeight(), 3);

    EXPECT_EQ (calvet::scaledDownToFit (picture, 8, work).getPixelData(), picture.getPixelData()) << "fits already";
}

TEST (ImageDropButton, AcceptsOnlyArchivesByTheFirstFilesExactExtension)
{
    struct Case { juce::StringArray files; bool accepted; };
    const Case cases[] = {
        { { "/x/Bass Pack.zip" }, true },
        { { "/x/Bass.vardexExpansion", "/x/notes.txt" }, true },
        { { "/x/notes.txt", "/x/Bass.zip" }, false },
        { { "/x/BASS.ZIP" }, false },
        { { "/x/zip" }, false },
        { { "/x.zip/archive" }, false },
        { {}, false },
    };
    ImageDropButton tile;
    for (const auto& c : cases)
        EXPECT_EQ (tile.isInterestedInFileDrag (c.files), c.accepted) << c.files.joinIntoString (";");
}

TEST_F (PackPage, ZipShowsProgressThenTheSuccessScreenOverTheWholeWindow)
{
    makePacks ({ "Factory" });
    writeText (expansions.getChildFile ("Mine/Presets/BASS/Sub.vardexPreset"), "<sub/>");
    attach();
    juce::Component window;
    window.setSize (1234, 777);
    window.addAndMakeVisible (*page);

    auto* tile = grid().getTile (1);
    ASSERT_EQ (tile->getName(), "Mine");
    calvet::FakeMenuRunner menus;
    menus.choose = [] (const juce::PopupMenu& m) { return calvet::MenuRunner::findItemId (m, "Make into single file for sharing..."); };
    calvet::MenuRunner::ScopedOverride useFake (menus);
    tile->mouseDown (vardextest::rightMouseAt (*tile, 10, 10));
    EXPECT_EQ (tile->getProgress(), 0.0);
    ASSERT_TRUE (waitForJob());

    EXPECT_EQ (tile->getProgress(), 1.0);
    EXPECT_EQ (juce::ZipFile (expansions.getChildFile ("Mine.vardexExpansion")).getNumEntries(), 1);
    auto* screen = page->getList().getSuccessScreen();
    ASSERT_NE (screen, nullptr);
    EXPECT_EQ (screen->getParentComponent(), &window);
    EXPECT_EQ (screen->getBounds(), window.getLocalBounds());
    EXPECT_TRUE (messages.isEmpty());
    EXPECT_EQ (tileNames().joinIntoString (","), "Factory,Mine"); // the archive is no pack
}

TEST_F (PackPage, FailedZipShowsNoSuccessScreenButSaysWhyAndClearsTheTile)
{
    writeText (expansions.getChildFile ("Mine/a.txt"), "a");
    writeText (expansions.getChildFile ("Mine.vardexExpansion/blocked.txt"), "x"); // a folder holds the name
    attach();

    page->getList().zipRequested ("Mine", grid().getTile (0));
    ASSERT_TRUE (waitForJob());
    EXPECT_EQ (page->getList().getSuccessScreen(), nullptr);
    EXPECT_EQ (messages.size(), 1);
    EXPECT_EQ (grid().getTile (0)->getProgress(), 1.0);
}

TEST_F (PackPage, DroppedArchiveInstallsAPackAndACorruptOneLeavesNoTileNoFolderAndOneMessage)
{
    makePacks ({ "Factory" });
    attach();
    const auto drop = vardextest::makeTemporaryFolder ("drops");

    {
        juce::ZipFile::Builder builder;
        builder.addEntry (new juce::MemoryInputStream ("<p/>", 4, false), 0, "Good\\Presets\\LEAD\\Lead.vardexPreset",
                          juce::Time::getCurrentTime());
        juce::FileOutputStream out (drop.getChildFile ("Good.zip"));
        builder.writeToStream (out, nullptr);
    }
    page->getList().fileDropped (drop.getChildFile ("Good.zip").getFullPathName());
    EXPECT_EQ (tileNames().size(), 2); // the placeholder shows at once
    ASSERT_TRUE (waitForJob());
    EXPECT_EQ (tileNames().joinIntoString (","), "Factory,Good");
    EXPECT_TRUE (expansions.getChildFile ("Good/Presets/LEAD/Lead.vardexPreset").existsAsFile());
    EXPECT_TRUE (expansions.getChildFile ("Good/Wavetables").isDirectory());
    EXPECT_TRUE (messages.isEmpty());

    writeText (drop.getChildFile ("Broken.zip"), "this is no archive");
    page->getList().fileDropped (drop.getChildFile ("Broken.zip").getFullPathName());
    ASSERT_TRUE (waitForJob());
    EXPECT_EQ (tileNames().joinIntoString (","), "Factory,Good");
    EXPECT_FALSE (expansions.getChildFile ("Broken").exists());
    ASSERT_EQ (messages.size(), 1);
    EXPECT_TRUE (messages[0].contains ("Broken.zip"));

    // An archive named like an existing pack (any case) is ignored without a job.
    writeText (drop.getChildFile ("factory.zip"), "x");
    page->getList().fileDropped (drop.getChildFile ("factory.zip").getFullPathName());
    EXPECT_EQ (tileNames().size(), 2);
    EXPECT_FALSE (page->getList().getWorker().isBusy());
}

// A browser's second download of a pack, "Night Drive 2", holding "Night Drive": dropped, it
// adds its files to that pack and the page shows the packs there are, with no tile for a pack
// named after the archive.
TEST_F (PackPage, ARenamedDownloadAddsToThePackItHoldsAndShowsNoTileForItsName)
{
    makePacks ({ "Factory" });
    writeText (expansions.getChildFile ("Night Drive/Presets/BASS/Mine.vardexPreset"), "<mine/>");
    attach();
    const auto archive = vardextest::makeTemporaryFolder ("renamedDrops").getChildFile ("Night Drive 2.vardexExpansion");
    {
        juce::ZipFile::Builder builder;
        for (auto* name : { "Night Drive\\Presets\\BASS\\Mine.vardexPreset", "Night Drive\\Presets\\LEAD\\New.vardexPreset" })
            builder.addEntry (new juce::MemoryInputStream ("<p/>", 4, false), 0, name, juce::Time::getCurrentTime());
        juce::FileOutputStream out (archive);
        ASSERT_TRUE (builder.writeToStream (out, nullptr));
    }

    page->getList().fileDropped (archive.getFullPathName());
    EXPECT_EQ (tileNames().size(), 3); // the placeholder, named after the archive, shows at once
    ASSERT_TRUE (waitForJob());
    EXPECT_TRUE (messages.isEmpty()) << messages.joinIntoString ("\n");
    EXPECT_EQ (tileNames().joinIntoString (","), "Factory,Night Drive");
    EXPECT_FALSE (expansions.getChildFile ("Night Drive 2").exists());
    EXPECT_EQ (expansions.getChildFile ("Night Drive/Presets/BASS/Mine.vardexPreset").loadFileAsString(), "<mine/>");
    EXPECT_TRUE (expansions.getChildFile ("Night Drive/Presets/LEAD/New.vardexPreset").existsAsFile());
    EXPECT_TRUE (expansions.getChildFile ("Night Drive/Wavetables").isDirectory());
}

// A dropped archive that stops being readable part way through unpacking, after its check
// pass: whichever entry it was writing, the folder holds exactly what it held before, the
// page shows no tile for a half pack and says nothing was installed; the same archive,
// readable again, then installs whole and gets its tiles.
TEST_F (PackPage, AnInstallThatFailsPartWayLeavesNoHalfPackAndTheSameArchiveThenInstalls)
{
    makePacks ({ "Factory" });
    writeText (expansions.getChildFile ("Factory/Presets/BASS/Mine.vardexPreset"), "<mine/>");
    attach();
    const auto drop = vardextest::makeTemporaryFolder ("partDrops");
    const auto archive = vardextest::writeInstallArchive (drop.getChildFile ("P.vardexExpansion"));
    ASSERT_NE (archive, juce::File());
    const auto halfWay = vardextest::bytesReadHalfWayThroughEachWrittenEntry (archive, drop.getChildFile ("scratch"));
    ASSERT_EQ (halfWay.size(), 5u);
    const auto before = vardextest::treeWithContents (content);

    for (const size_t entry : { (size_t) 0, (size_t) 2, (size_t) 4 })
    {
        const auto label = "failing at entry " + juce::String ((int) entry);
        messages.clear();
        {
            vardextest::ReadFault fault (archive, vardextest::ReadFault::Kind::errorAfterBytes, halfWay[entry]);
            ASSERT_TRUE (fault.armed);
            page->getList().fileDropped (archive.getFullPathName());
            ASSERT_TRUE (waitForJob()) << label;
        }
        EXPECT_EQ (vardextest::treeWithContents (content), before) << label;
        EXPECT_EQ (tileNames().joinIntoString (","), "Factory") << label;
        ASSERT_EQ (messages.size(), 1) << label;
        EXPECT_TRUE (messages[0].contains ("P.vardexExpansion") && messages[0].contains ("Nothing was installed"))
            << label << ": " << messages[0];

        messages.clear();
        page->getList().fileDropped (archive.getFullPathName());
        ASSERT_TRUE (waitForJob()) << label;
        EXPECT_TRUE (messages.isEmpty()) << label << ": " << messages.joinIntoString ("\n");
        EXPECT_EQ (tileNames().joinIntoString (","), "Factory,P,Q") << label;
        EXPECT_EQ (expansions.getChildFile ("P/Presets/BASS/3.vardexPreset").getSize(), 3014) << label;
        EXPECT_EQ (expansions.getChildFile ("Q/4.bin").getSize(), 3000) << label;

        // Removed again by hand for the next case.
        expansions.getChildFile ("P").deleteRecursively();
        expansions.getChildFile ("Q").deleteRecursively();
        page->getList().refresh (false);
        ASSERT_EQ (vardextest::treeWithContents (content), before) << label;
    }
}

/** A pack big enough that packing it takes a while. */
void writeBigPack (const juce::File& folder)
{
    ASSERT_TRUE (folder.getChildFile ("Samples").createDirectory());
    juce::MemoryBlock block (8 * 1024 * 1024, true);
    for (int i = 0; i < 12; ++i)
        ASSERT_TRUE (folder.getChildFile ("Samples/" + juce::String (i) + ".wav").replaceWithData (block.getData(), block.getSize()));
}

TEST_F (PackPage, ARequestWhileAJobRunsIsRefusedAndLeavesItsTileAlone)
{
    writeBigPack (expansions.getChildFile ("Big"));
    makePacks ({ "Small" });
    attach();

    page->getList().zipRequested ("Big", grid().getTile (0));
    page->getList().zipRequested ("Small", grid().getTile (1));
    EXPECT_EQ (grid().getTile (1)->getProgress(), 1.0);
    EXPECT_EQ (page->getList().getProgressTile(), grid().getTile (0));
    ASSERT_EQ (messages.size(), 1);
    EXPECT_TRUE (messages[0].contains ("Try again"));
    ASSERT_TRUE (waitForJob());
}

/** An archive holding the pack "Good" with one preset. */
void writeGoodArchive (const juce::File& file)
{
    juce::ZipFile::Builder builder;
    builder.addEntry (new juce::MemoryInputStream ("<p/>", 4, false), 0, "Good\\Presets\\LEAD\\Lead.vardexPreset",
                      juce::Time::getCurrentTime());
    juce::FileOutputStream out (file);
    builder.writeToStream (out, nullptr);
}

// An install or a zip whose work throws (memory running out, a failing disk) ends as a failed
// job: the user is told which, the tile stops waiting, nothing of it is left behind (no
// placeholder tile, no pack folder, no partial or temporary archive), and the page takes the
// next job.
TEST_F (PackPage, AJobThatThrowsIsReportedAsFailedAndThePageTakesTheNextOne)
{
    writeText (expansions.getChildFile ("Mine/a.txt"), "a");
    attach();
    const auto archive = vardextest::makeTemporaryFolder ("throwingDrops").getChildFile ("Good.zip");
    writeGoodArchive (archive);
    auto mineTile = [this] { return grid().getTile (tileNames().indexOf ("Mine")); };

    struct Case { bool install; bool outOfMemory; };
    for (const auto c : { Case { true, true }, Case { true, false }, Case { false, true }, Case { false, false } })
    {
        SCOPED_TRACE (juce::String (c.install ? "install" : "zip") + (c.outOfMemory ? ", out of memory" : ", another exception"));
        messages.clear();
        const auto request = [&]
        {
            if (c.install)
                page->getList().fileDropped (archive.getFullPathName());
            else
                page->getList().zipRequested ("Mine", mineTile());
        };

        page->getList().getWorker().setStopCheckHook ([outOfMemory = c.outOfMemory]
        {
            if (outOfMemory)
                throw std::bad_alloc();
            throw std::runtime_error ("disk failed");
        });
        request();
        const bool ended = waitForJob();
        page->getList().getWorker().setStopCheckHook ({});
        ASSERT_TRUE (ended);

        ASSERT_EQ (messages.size(), 1);
        EXPECT_TRUE (messages[0].startsWith (c.install ? "Installing \"Good.zip\" stopped on an error"
                                                       : "Packing \"Mine\" stopped on an error")) << messages[0];
        EXPECT_EQ (tileNames().joinIntoString (","), "Mine");
        EXPECT_EQ (mineTile()->getProgress(), 1.0);
        EXPECT_EQ (treeOf (expansions).joinIntoString (","), "Mine,Mine/a.txt");
        EXPECT_EQ (page->getList().getSuccessScreen(), nullptr);

        request();
        ASSERT_TRUE (waitForJob());
        EXPECT_EQ (messages.size(), 1);
        if (c.install)
            EXPECT_TRUE (expansions.getChildFile ("Good/Presets/LEAD/Lead.vardexPreset").existsAsFile());
        else
            EXPECT_EQ (juce::ZipFile (expansions.getChildFile ("Mine.vardexExpansion")).getNumEntries(), 1);

        expansions.getChildFile ("Good").deleteRecursively();
        expansions.getChildFile ("Mine.vardexExpansion").deleteFile();
        attach();
    }
}

// An install or a zip that no thread can take (the system has none to give, or memory runs
// short) is reported as a failed job at once and the next one runs. Before, the job waited
// for good for a thread that only a later job would start, and every later one was refused
// as long as it waited.
TEST_F (PackPage, AJobNoThreadCanTakeIsReportedAndTheNextOneRuns)
{
    using Failure = vardextest::ThreadStartRefusal::Failure;
    writeText (expansions.getChildFile ("Mine/a.txt"), "a");
    const auto archive = vardextest::makeTemporaryFolder ("threadlessDrops").getChildFile ("Good.zip");
    writeGoodArchive (archive);

    for (const auto failure : { Failure::refused, Failure::outOfMemory })
    {
        SCOPED_TRACE (failure == Failure::refused ? "start refused" : "out of memory");
        attach(); // a page of its own: a worker whose thread once started keeps it
        messages.clear();
        {
            vardextest::ThreadStartRefusal refusal (failure);
            page->getList().fileDropped (archive.getFullPathName());
            ASSERT_TRUE (waitForJob());
            page->getList().zipRequested ("Mine", grid().getTile (tileNames().indexOf ("Mine")));
            ASSERT_TRUE (waitForJob());
            EXPECT_EQ (refusal.failures(), 2);
        }
        ASSERT_EQ (messages.size(), 2);
        EXPECT_EQ (messages[0], "Installing \"Good.zip\" could not be started (the computer may be short of memory or threads).");
        EXPECT_EQ (messages[1], "Packing \"Mine\" could not be started (the computer may be short of memory or threads).");
        EXPECT_EQ (tileNames().joinIntoString (","), "Mine");
        EXPECT_EQ (grid().getTile (0)->getProgress(), 1.0);
        EXPECT_EQ (treeOf (expansions).joinIntoString (","), "Mine,Mine/a.txt");

        page->getList().fileDropped (archive.getFullPathName());
        ASSERT_TRUE (waitForJob());
        EXPECT_EQ (messages.size(), 2);
        EXPECT_EQ (tileNames().joinIntoString (","), "Good,Mine");
        EXPECT_TRUE (expansions.getChildFile ("Good/Presets/LEAD/Lead.vardexPreset").existsAsFile());
        expansions.getChildFile ("Good").deleteRecursively();
    }
}

TEST_F (PackPage, ClosingThePageDuringAJobStopsItPromptlyAndLeavesNoPartialArchive)
{
    writeBigPack (expansions.getChildFile ("Big"));
    attach();

    page->getList().zipRequested ("Big", grid().getTile (0));
    juce::Thread::sleep (5);
    const auto start = juce::Time::getMillisecondCounterHiRes();
    page.reset();
    EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - start, 3000.0);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);

    for (const auto& f : expansions.findChildFiles (juce::File::findFiles, false))
        EXPECT_TRUE (f.getFileName() == "Big.vardexExpansion") << f.getFileName(); // only a whole archive
    if (expansions.getChildFile ("Big.vardexExpansion").exists())
    {
        EXPECT_EQ (juce::ZipFile (expansions.getChildFile ("Big.vardexExpansion")).getNumEntries(), 12);
    }
}

// "Create Exp" clicked and a name typed straight away, as a musician does, in a real window
// where keys go to the component with the keyboard focus. The click gave the focus to the
// button, so the name went nowhere and the Return clicked the button again: the field went
// away and no pack was made. The field takes the focus when it appears.
TEST (PackPageOnDisplay, ANameTypedRightAfterCreateExpMakesThePack)
{
    if (! vardextest::isOnVirtualDisplay())
        return vardextest::runTestOnVirtualDisplay ("PackPageOnDisplay.ANameTypedRightAfterCreateExpMakesThePack", false);

    vardextest::tolerateXErrors();
    const auto content = vardextest::makeTemporaryFolder ("packPageOnDisplay");
    const auto expansions = content.getChildFile ("Expansions");
    ASSERT_TRUE (expansions.getChildFile ("Factory").createDirectory());
    calvet::PluginState state { nullptr };
    state.setDataFolder (content);
    state.setPresetLocation (expansions, "vardexPreset");

    Expansions page;
    page.attach (&state);
    page.setBounds (0, 0, 880, 600);
    page.addToDesktop (juce::ComponentPeer::windowIsTemporary);
    page.setVisible (true);
    auto* peer = page.getPeer();
    ASSERT_NE (peer, nullptr);
    // The window has the keyboard focus, as after any click into it (the server maps the
    // window in its own time, hence the deadline).
    ASSERT_TRUE (pumpUntil ([peer] { peer->grabFocus(); return peer->isFocused(); }));

    // A press and release on the button, sent together so that nothing of the server's own
    // pointer comes between them.
    auto& create = page.getCreateButton();
    const auto centre = page.getLocalPoint (&create, create.getLocalBounds().getCentre()).toFloat();
    for (auto mods : { juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier), juce::ModifierKeys() })
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, centre, mods,
                                juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                                juce::Time::currentTimeMillis());
    ASSERT_TRUE (page.getNameEditor().isVisible()) << "one click shows the field";

    for (auto c : juce::String ("My Sounds"))
        peer->handleKeyPress (juce::KeyPress ((int) c, {}, c));
    EXPECT_EQ (page.getNameEditor().getText(), "My Sounds");
    peer->handleKeyPress (juce::KeyPress (juce::KeyPress::returnKey));

    // The field tells its listener of the Return through the message loop.
    EXPECT_TRUE (pumpUntil ([&] { return expansions.getChildFile ("My Sounds").isDirectory(); }));
    EXPECT_FALSE (page.getNameEditor().isVisible());
    EXPECT_EQ (page.getList().getContent().getNumTiles(), 2);
    page.removeFromDesktop();
}

} // namespace ExpansionsTests
