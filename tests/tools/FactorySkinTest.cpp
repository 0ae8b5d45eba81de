// The factory skin drawn by the content tool: every picture the main screen loads, under its
// exact file name, at full and half size, the same bytes on every run, and pictures that show
// what they should (not blank, knobs sweeping the right way, states that differ).
#include <gtest/gtest.h>
#include "content/library/SettingsComponent.h"
#include "content/library/SettingsFiles.h"
#include "content/library/SkinColours.h"
#include "gui/frame/MainUILayout.h"
#include "gui/frame/SkinImages.h"
#include "support/SamePixels.h"
#include "support/TestEnvironment.h"

namespace FactorySkinTests
{

// Relative to the content folder. The fixture's load() and userFile() both build on it, so the
// tests read the same skin folder that holds the user's picture.
const juce::String skinPath = "Expansions/Factory/Skins/01 Light";

/** The skin is drawn once for the whole suite (and once more to check it comes out the same). */
class FactorySkin : public ::testing::Test
{
public:
    // GoogleTest calls this once, before the first test of the suite. It asserts nothing itself:
    // both exit statuses and outputs are stored, and SetUp() checks them ahead of each test.
    static void SetUpTestSuite()
    {
        first() = vardextest::makeTemporaryFolder ("skin");
        // Both folders must be set before userFile() is used, because that path is worked out from
        // second().
        second() = vardextest::makeTemporaryFolder ("skin");
        // a user's own picture in the second folder must survive the install
        userFile().getParentDirectory().createDirectory();
        userFile().replaceWithText ("the user's own picture");

        // The first folder starts empty and is the one load() reads; the second already holds the
        // user's picture, so comparing the two covers both repeatability and the kept file.
        statusFirst() = vardextest::runProcess ({ VARDEX_CONTENT_TOOL_PATH, "factory-skin", first().getFullPathName() }, outputFirst());
        statusSecond() = vardextest::runProcess ({ VARDEX_CONTENT_TOOL_PATH, "factory-skin", second().getFullPathName() }, outputSecond());
    }

    // Each accessor owns a static created on first use and returns a reference to it, which lets
    // SetUpTestSuite() assign through the call. The fixture object itself is new for every test,
    // so shared results cannot live in its ordinary members.
    static juce::File& first() { static juce::File f; return f; }
    static juce::File& second() { static juce::File f; return f; }
    // Starts at -1, which is not the success status, so SetUp() fails if the tool was never run.
    static int& statusFirst() { static int s = -1; return s; }
    static int& statusSecond() { static int s = -1; return s; }
    static juce::String& outputFirst() { static juce::String s; return s; }
    static juce::String& outputSecond() { static juce::String s; return s; }
    // Worked out anew on each call rather than kept in a static, so it follows second() once that
    // has been assigned.
    static juce::File userFile() { return second().getChildFile (skinPath + "/HD/Buttons/20_KEYS.png"); }

    // A fatal failure here makes GoogleTest skip the test body, so when the tool fails each test
    // reports its output instead of a run of missing pictures.
    void SetUp() override
    {
        ASSERT_EQ (statusFirst(), 0) << outputFirst();
        ASSERT_EQ (statusSecond(), 0) << outputSecond();
    }

    // Takes a path below the skin folder, such as HD/Knobs/Macro Knob.png. A file that is missing
    // or cannot be decoded comes back as an invalid image, not as an error, so a caller has to
    // check validity or rely on expectations that an empty image fails.
    static juce::Image load (const juce::String& relativePath)
    {
        return juce::ImageFileFormat::loadFrom (first().getChildFile (skinPath).getChildFile (relativePath));
    }
};

// One button's three pictures: on is the pressed state, off the plain one. They share one size,
// given for HD; the SD size is derived with half().
struct ButtonFiles
{
    const char* on;
    const char* off;
    const char* hover;
    int width, height; // full size
};

// The file names the main screen loads, the odd ones as they are.
const ButtonFiles buttons[] = {
    { "03-Sub-Osc-On-Pressed.png", "03-Sub-Osc-On.png", "03-Sub-Osc-On-Hover.png", 66, 56 },
    { "05_NOISE_OSC_ON_PRESSED.png", "05_NOISE_OSC_ON.png", "05_NOISE_OSC_ON_HOVER.png", 66, 56 },
    { "06_OSC1_INVERT_PRESSED.png", "06_OSC1_INVERT.png", "06_OSC1_INVERT_HOVER.png", 76, 42 },
    { "07_OSC1_RETRIGGER_PRESSED.png", "07_OSC1_RETRIGGER.png", "07_OSC1_RETRIGGER_HOVER.png", 76, 42 },
    { "08_OSC1_ON_PRESSED.png", "08_OSC1_ON.png", "08_OSC1_ON_HOVER.png", 76, 42 },
    { "09_OSC1_LOAD_WT_PRESSED.png", "09_OSC1_LOAD_WT.png", "09_OSC1_LOAD_WT_HOVER.png", 58, 38 },
    { "10_OSC2_INVERT_PRESSED.png", "10_OSC2_INVERT.png", "10_OSC2_INVERT_HOVER.png", 76, 42 },
    { "11_OSC2_RETRIGGER_PRESSED.png", "11_OSC2_RETRIGGER.png", "11_OSC2_RETRIGGER_HOVER.png", 76, 42 },
    { "12_OSC2_ON_PRESSED.png", "12_OSC2_ON.png", "12_OSC2_ON_HOVER.png", 76, 42 },
    { "13_OSC2_LOAD_WT_PRESSED.png", "13_OSC2_LOAD_WT.png", "13_OSC2_LOAD_WT_HOVER.png", 58, 38 },
    { "14_FILTER1_PRESSED.png", "14_FILTER1.png", "14_FILTER1_HOVER.png", 68, 56 },
    { "15_FILTER2_PRESSED.png", "15_FILTER2.png", "15_FILTER2_HOVER.png", 68, 56 },
    { "18_MONO_POLY2.png", "18_MONO_POLY1.png", "18_MONO_POLY_HOVER.png", 70, 58 },
    { "19_ALWAYS2.png", "19_ALWAYS1.png", "19_ALWAYS_HOVER.png", 70, 58 },
    { "20_KEYS_PRESSED.png", "20_KEYS.png", "20_KEYS_HOVER.png", 162, 44 },
    { "45_Xpress_Pressed.png", "45_Xpress_Normal.png", "45_Xpress_Hover.png", 162, 44 },
    { "21_ADSR12_PRESSED.png", "21_ADSR12.png", "21_ADSR12_HOVER.png", 162, 44 },
    { "22_MODENV_1_PRESSED.png", "22_MODENV_1.png", "22_MODENV_1_HOVER.png", 162, 44 },
    { "23_MODENV_2_PRESSED.png", "23_MODENV_2.png", "23_MODENV_2_HOVER.png", 162, 44 },
    { "24_MODENV_3_PRESSED.png", "24_MODENV_3.png", "24_MODENV_3_HOVER.png", 162, 44 },
    { "25_LFO12_PRESSED.png", "25_LFO12.png", "25_LFO12_HOVER.png", 162, 44 },
    { "26_LFO34_PRESSED.png", "26_LFO34.png", "26_LFO34_HOVER.png", 162, 44 },
    { "27_MATRIX_PRESSED.png", "27_MATRIX.png", "27_MATRIX_HOVER.png", 162, 44 },
    { "28_OSCPLUS_PRESSED.png", "28_OSCPLUS_.png", "28_OSCPLUS_HOVER.png", 176, 45 },
    { "29_SEQUENCER_PRESSED.png", "29_SEQUENCER_.png", "29_SEQUENCER_HOVER.png", 176, 45 },
    { "30Browser_PRESSED.png", "30Browser.png", "30Browser_HOVER.png", 176, 45 },
    { "31_EFFECTS_PRESSED.png", "31_EFFECTS.png", "31_EFFECTS_HOVER.png", 176, 45 },
    { "32_SETTINGS_PRESSED.png", "32_SETTINGS.png", "32_SETTINGS_HOVER.png", 176, 45 },
    { "34_PREVPRESET_PRESSED.png", "34_PREVPRESET.png", "34_PREVPRESET_HOVER.png", 68, 40 },
    { "35_NXTPRESET_PRESSED.png", "35_NXTPRESET.png", "35_NXTPRESET_HOVER.png", 68, 40 },
    { "36_SAVEPRESET_PRESSED.png", "36_SAVEPRESET.png", "36_SAVEPRESET_HOVER.png", 182, 40 },
    { "37_OSC1_PREV - PRESSED.png", "37_OSC1_PREV.png", "37_OSC1_PREV - HOVER.png", 24, 38 },
    { "38_OSC1_NXT - PRESSED.png", "38_OSC1_NXT.png", "38_OSC1_NXT - HOVER.png", 24, 38 },
    { "39_OSC2_PREV - PRESSED.png", "39_OSC2_PREV.png", "39_OSC2_PREV - HOVER.png", 24, 38 },
    { "40_OSC2_NXT - PRESSED.png", "40_OSC2_NXT.png", "40_OSC1_NXT - HOVER.png", 24, 38 },
    { "41_SAMPLER LOOP_Pressed.png", "41_SAMPLER LOOP.png", "41_SAMPLER LOOP_HOVER.png", 66, 56 },
    { "42_SAMPLER TRACK_PRESSED.png", "42_SAMPLER TRACK.png", "42_SAMPLER TRACK_HOVER.png", 66, 56 },
    { "43_SAMPLER COLOR_PRESSED.png", "43_SAMPLER COLOR.png", "43_SAMPLER COLOR_HOVER.png", 66, 56 },
    { "44_Velocity_Pressed.png", "44_Velocity.png", "44_Velocity_Hover.png", 70, 58 },
};

// A picture outside the button sets. Film strips write their size as frame size times 101, so the
// frame can be read off the table: 70 x 101 is a column of 101 square frames, 43 x 101 wide is a
// row of them.
struct SingleFile
{
    const char* path;
    int width, height; // full size
};

// With 101 frames a strip has one at each end and one exactly in the middle: 0 is the minimum, 50
// the centre and 100 the maximum, which the sweep tests below depend on.
const SingleFile singles[] = {
    { "Background/Background.png", 2000, 1200 },
    { "Knobs/Big Knob Left.png", 70, 70 * 101 },
    { "Knobs/Big Knob Right.png", 70, 70 * 101 },
    { "Knobs/Small Knob Left.png", 50, 50 * 101 },
    { "Knobs/Small Knob Right.png", 50, 50 * 101 },
    { "Knobs/Macro Knob.png", 50, 50 * 101 },
    { "Other Elements/Mod Pitch Wheel.png", 43 * 101, 182 },
    { "Other Elements/LED STRIP.png", 28 * 101, 126 },
    { "Other Elements/Favorites Icon.png", 26, 24 },
};

// Odd sizes land on a half, as 45 does with 22.5, so the result then depends on how roundToInt
// treats halves. The expected sizes are only right while the tool rounds the same way.
int half (int size) { return juce::roundToInt (size * 0.5f); }

// Strong red with little green and blue. The alpha limit leaves out the faint edge pixels of
// smoothed shapes, so a count of 0 means no solid accent, not that no trace of red exists.
bool isAccent (juce::Colour c) { return c.getAlpha() > 200 && c.getRed() > 190 && c.getGreen() < 90 && c.getBlue() < 90; }

// Luminance as the web accessibility guidelines define it: each channel is made linear, then
// weighted by how bright it looks, giving 0 for black and 1 for white. Alpha plays no part, so a
// fully transparent black pixel also gives 0.
float relativeLuminance (juce::Colour c)
{
    auto channel = [] (juce::uint8 v)
    {
        const float x = v / 255.0f;
        return x <= 0.03928f ? x / 12.92f : std::pow ((x + 0.055f) / 1.055f, 2.4f);
    };
    return 0.2126f * channel (c.getRed()) + 0.7152f * channel (c.getGreen()) + 0.0722f * channel (c.getBlue());
}

// The lighter colour always goes on top, so the order of the arguments does not matter. Equal
// colours give 1; black and white give (1 + 0.05) / (0 + 0.05) = 21. The tests ask for 4.5, the
// guidelines' minimum for normal text.
float contrast (juce::Colour a, juce::Colour b)
{
    const float la = relativeLuminance (a), lb = relativeLuminance (b);
    return (juce::jmax (la, lb) + 0.05f) / (juce::jmin (la, lb) + 0.05f);
}

// The right and bottom edges are exclusive. JUCE returns transparent black for a position outside
// the image, so an area that sticks out still gets its pixels tested, as transparent ones.
int countPixels (const juce::Image& image, juce::Rectangle<int> area, const std::function<bool (juce::Colour)>& test)
{
    int n = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            n += test (image.getPixelAt (x, y)) ? 1 : 0;
    return n;
}

/** Mean absolute difference of two same-sized images, per channel, 0..255. */
double meanDifference (const juce::Image& a, const juce::Image& b)
{
    double sum = 0;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
        {
            const auto p = a.getPixelAt (x, y), q = b.getPixelAt (x, y);
            // The channel getters return bytes that widen to int before the subtraction, so a
            // negative difference is kept and std::abs sees it.
            sum += std::abs (p.getRed() - q.getRed()) + std::abs (p.getGreen() - q.getGreen())
                 + std::abs (p.getBlue() - q.getBlue()) + std::abs (p.getAlpha() - q.getAlpha());
        }
    // Four channels share the mean: a change of 16 in red alone over the whole picture gives 4.
    // Two empty images give 0 / 0, which is not a number and fails every greater-than check, so
    // missing pictures do not pass as different.
    return sum / (4.0 * a.getWidth() * a.getHeight());
}

TEST_F (FactorySkin, HoldsEveryPictureAtFullAndHalfSize)
{
    struct Expected { juce::String path; int width, height; };
    std::vector<Expected> expected;
    for (const auto& b : buttons)
        for (auto* name : { b.on, b.off, b.hover })
            expected.push_back ({ juce::String ("Buttons/") + name, b.width, b.height });
    for (const auto& s : singles)
        expected.push_back ({ s.path, s.width, s.height });
    // 39 buttons with three states and nine single pictures make 126. The check stops a row lost
    // from either table from quietly shrinking what the test covers.
    ASSERT_EQ (expected.size(), 39u * 3u + 9u);

    for (const auto& e : expected)
    {
        // The two sizes share their relative paths, so one list of names serves both folders.
        const auto hd = load ("HD/" + e.path), sd = load ("SD/" + e.path);
        ASSERT_TRUE (hd.isValid()) << "HD/" << e.path;
        ASSERT_TRUE (sd.isValid()) << "SD/" << e.path;
        EXPECT_EQ (hd.getBounds(), juce::Rectangle<int> (e.width, e.height)) << e.path;
        // strips keep a whole number of frames at half size, so frames are half the frame size
        const bool vertical = e.path.startsWith ("Knobs/"), horizontal = e.path.startsWith ("Other Elements/") && ! e.path.contains ("Favorites");
        // Halving the whole strip could cut through a frame: 43 x 101 = 4343 halves to 2171.5,
        // which is not a multiple of 101. The frame is halved and rounded first and then
        // multiplied, so width / 101 stays exact for whoever picks out a frame.
        const int sdWidth = horizontal ? half (e.width / 101) * 101 : half (e.width);
        const int sdHeight = vertical ? half (e.height / 101) * 101 : half (e.height);
        EXPECT_EQ (sd.getBounds(), juce::Rectangle<int> (sdWidth, sdHeight)) << e.path;
    }

    // the keyboard's pictures, in the skin and in the fallback folder the main screen tries last
    for (auto* folder : { "Expansions/Factory/Skins/01 Light/Keyboard", "Expansions/Factory/Skins/Light Skin/Keyboard" })
    {
        // The keyboard has one size only and sits beside the HD and SD folders, so it is not in
        // the list above and is loaded without the fixture's load().
        const auto base = first().getChildFile (folder);
        EXPECT_EQ (juce::ImageFileFormat::loadFrom (base.getChildFile ("Background.png")).getBounds(), juce::Rectangle<int> (1456, 284)) << folder;
        EXPECT_EQ (juce::ImageFileFormat::loadFrom (base.getChildFile ("Black/Black_1.png")).getBounds(), juce::Rectangle<int> (36, 180)) << folder;
    }
}

TEST_F (FactorySkin, IsTheSameOnEveryRunAndKeepsTheUsersFiles)
{
    EXPECT_EQ (userFile().loadFileAsString(), "the user's own picture");
    EXPECT_TRUE (outputSecond().contains ("1 existing files kept")) << outputSecond();

    // "01 Light" and "Light Skin", each with both sizes and a keyboard
    const auto files = first().findChildFiles (juce::File::findFiles, true, "*.png");
    // Each skin has 126 pictures at two sizes plus two for the keyboard, 254 in all, and two skins
    // make 508. An unexpected extra picture fails here as well as a missing one.
    EXPECT_EQ (files.size(), ((39 * 3 + 9) * 2 + 2) * 2);
    for (const auto& file : files)
    {
        // The same relative path in the other folder. The user's picture is left out because it
        // differs on purpose; its text was checked above.
        const auto twin = second().getChildFile (file.getRelativePathFrom (first()));
        if (twin == userFile())
            continue;
        juce::MemoryBlock a, b;
        file.loadFileAsData (a);
        twin.loadFileAsData (b);
        EXPECT_TRUE (a == b) << file.getRelativePathFrom (first());
    }

    // a second install writes nothing and reports every file as kept
    juce::String output;
    // This writes into the folder the other tests read. That does not disturb them, whatever order
    // they run in, as long as existing files are kept, which is the very thing checked here.
    ASSERT_EQ (vardextest::runProcess ({ VARDEX_CONTENT_TOOL_PATH, "factory-skin", first().getFullPathName() }, output), 0);
    EXPECT_TRUE (output.contains ("0 files written")) << output;
}

TEST_F (FactorySkin, KnobFramesSweepFromMinimumToMaximum)
{
    // The frame member is the side of one square frame in the named file, so it is already halved
    // for SD: 50 becomes 25 for the small knob.
    struct Case { const char* path; int frame; };
    for (const auto& c : { Case { "HD/Knobs/Big Knob Left.png", 70 }, Case { "SD/Knobs/Small Knob Right.png", 25 },
                           Case { "HD/Knobs/Macro Knob.png", 50 } })
    {
        SCOPED_TRACE (c.path);
        const auto strip = load (c.path);
        // Fatal, because every position below is computed as frame number times frame size; with
        // another height those rows would belong to the wrong frames.
        ASSERT_EQ (strip.getHeight(), c.frame * 101);

        // the value arc grows with every step of the value
        int previous = -1;
        for (int f = 0; f < 101; f += 10)
        {
            // Frame f starts at row f * c.frame, so frame 30 of the big knob covers rows 2100 to
            // 2169. The minimum shows no accent at all, and after that each tenth frame must have
            // strictly more than the one before.
            const int red = countPixels (strip, { 0, f * c.frame, c.frame, c.frame }, isAccent);
            if (f == 0)
                EXPECT_EQ (red, 0);
            else
                EXPECT_GT (red, previous) << "frame " << f;
            previous = red;
        }

        // the pointer: lower left at the minimum, straight up in the middle, lower right at the maximum
        auto pointer = [&] (int f)
        {
            // Collects the offsets of the pointer's pixels from the frame's centre. Their mean
            // shows which way the pointer leans, with y growing downwards, so a negative y means
            // up.
            juce::Point<double> sum;
            int n = 0;
            const float centre = c.frame * 0.5f;
            for (int y = 0; y < c.frame; ++y)
                for (int x = 0; x < c.frame; ++x)
                {
                    const auto p = strip.getPixelAt (x, f * c.frame + y);
                    // Measured from pixel centres: in a 70 pixel frame the centre is 35, so
                    // columns 34 and 35 lie at -0.5 and +0.5. Without the half pixel the mean
                    // would lean to one side and spoil the symmetry check.
                    const float dx = (float) x + 0.5f - centre, dy = (float) y + 0.5f - centre;
                    // Only solid, nearly black pixels within 30% of the frame size from the centre
                    // count, 21 pixels for the big knob. Dark pixels farther out would otherwise
                    // pull the mean away from the pointer.
                    if (p.getAlpha() > 200 && relativeLuminance (p) < 0.05f && std::hypot (dx, dy) < c.frame * 0.3f)
                    {
                        sum += { dx, dy };
                        ++n;
                    }
                }
            // A frame without such pixels gives the origin, which fails the direction checks below
            // instead of dividing by zero.
            return n > 0 ? sum / (double) n : juce::Point<double>();
        };
        const auto atMin = pointer (0), atMid = pointer (50), atMax = pointer (100);
        EXPECT_LT (atMin.x, -1.0); EXPECT_GT (atMin.y, 0.5);
        EXPECT_NEAR (atMid.x, 0.0, 0.6); EXPECT_LT (atMid.y, -2.0);
        EXPECT_GT (atMax.x, 1.0); EXPECT_GT (atMax.y, 0.5);
        // Mirrored pointers have opposite x, so the minimum's is compared with the negated
        // maximum's, with 0.6 of a pixel allowed for smoothing.
        EXPECT_NEAR (atMin.x, -atMax.x, 0.6); // the sweep is symmetric
    }
}

TEST_F (FactorySkin, WheelAndMeterFramesFollowTheValue)
{
    for (auto* resolution : { "HD", "SD" })
    {
        SCOPED_TRACE (resolution);
        const auto wheel = load (juce::String (resolution) + "/Other Elements/Mod Pitch Wheel.png");
        // These strips run sideways, unlike the knobs: frame f covers columns f * fw up to, but
        // not including, (f + 1) * fw, at full height.
        const int fw = wheel.getWidth() / 101, fh = wheel.getHeight();
        // Gives the mean row of the accent pixels in one frame, or -1, which is no row of the
        // picture, if there are none.
        auto markerY = [&] (int f)
        {
            double sum = 0;
            int n = 0;
            for (int y = 0; y < fh; ++y)
                for (int x = f * fw; x < (f + 1) * fw; ++x)
                    if (isAccent (wheel.getPixelAt (x, y)))
                    {
                        sum += y;
                        ++n;
                    }
            return n > 0 ? sum / n : -1.0;
        };
        // Rows count downwards, so a higher value means a smaller row. In the HD wheel, 182 high,
        // the marker must lie within 9.1 rows of 91 at the middle, below row 136.5 at the minimum
        // and above row 45.5 at the maximum.
        EXPECT_NEAR (markerY (50), fh * 0.5, fh * 0.05);
        EXPECT_GT (markerY (0), fh * 0.75);
        EXPECT_LT (markerY (100), fh * 0.25);
        EXPECT_GT (markerY (0), markerY (25));

        const auto meter = load (juce::String (resolution) + "/Other Elements/LED STRIP.png");
        const int mw = meter.getWidth() / 101, mh = meter.getHeight();
        // Counts accent pixels between two rows of one frame, with bottom exclusive, so that parts
        // of the meter can be checked on their own.
        auto lit = [&] (int f, int top, int bottom) { return countPixels (meter, { f * mw, top, mw, bottom - top }, isAccent); };
        EXPECT_EQ (lit (0, 0, mh), 0);
        // The meter fills from the bottom. With 126 rows in HD, frame 50 must have light from row
        // 94 down and none in rows 0 to 30, while frame 100 must reach the top 15 rows.
        EXPECT_GT (lit (50, mh * 3 / 4, mh), 0);
        EXPECT_EQ (lit (50, 0, mh / 4), 0);
        EXPECT_GT (lit (100, 0, mh / 8), 0);
    }
}

TEST_F (FactorySkin, ButtonStatesDifferAtAGlance)
{
    for (auto* resolution : { "HD", "SD" })
        for (const auto& b : buttons)
        {
            SCOPED_TRACE (juce::String (resolution) + " " + b.off);
            const auto dir = juce::String (resolution) + "/Buttons/";
            const auto plain = load (dir + b.off), hover = load (dir + b.hover), pressed = load (dir + b.on);
            // meanDifference() walks the size of its first image only, so the sizes have to agree
            // before any comparison. Being fatal, a mismatch ends the whole test, not just this
            // button.
            ASSERT_TRUE (plain.getBounds() == hover.getBounds() && plain.getBounds() == pressed.getBounds());
            const auto all = plain.getBounds();

            // All three pairs are compared, since hover and pressed could each differ from plain
            // and still look alike.
            EXPECT_GT (meanDifference (plain, hover), 4.0);
            EXPECT_GT (meanDifference (plain, pressed), 4.0);
            EXPECT_GT (meanDifference (hover, pressed), 4.0);
            // the accent marks the pressed state only
            EXPECT_EQ (countPixels (plain, all, isAccent), 0);
            EXPECT_EQ (countPixels (hover, all, isAccent), 0);
            EXPECT_GT (countPixels (pressed, all, isAccent), 0);
            // a label or glyph shows in every state, in ink that reads on the button's own fill
            for (const auto* image : { &plain, &hover, &pressed })
            {
                // The darkest fully opaque pixel stands for the label's ink. Smoothed edges blend
                // towards the fill and would understate the contrast, and half-transparent pixels
                // do not show their final colour.
                juce::Colour ink = juce::Colours::white;
                for (int y = 0; y < image->getHeight(); ++y)
                    for (int x = 0; x < image->getWidth(); ++x)
                        if (const auto c = image->getPixelAt (x, y); c.getAlpha() == 255 && relativeLuminance (c) < relativeLuminance (ink))
                            ink = c;
                // the fill above the label, inside the outline
                const auto fill = image->getPixelAt (juce::jmax (3, image->getWidth() / 8), juce::jmax (3, image->getHeight() / 4));
                // The fill is taken an eighth in from the left and a quarter down: (8, 14) on a 66
                // x 56 button. On the smallest, 12 x 19 in SD, an eighth would be column 1, so the
                // minimum of 3 keeps the sample clear of the outline.
                EXPECT_GE (contrast (ink, fill), 4.5f);
            }
        }
}

TEST_F (FactorySkin, BackgroundPanelsSitOnTheDesignCoordinates)
{
    for (auto* resolution : { "HD", "SD" })
    {
        SCOPED_TRACE (resolution);
        const auto image = load (juce::String (resolution) + "/Background/Background.png");
        // Positions below are in the 2000 x 1200 design; the scale is 1 for HD and 0.5 for SD, so
        // the same numbers probe both pictures.
        const float s = image.getWidth() / 2000.0f;
        auto at = [&] (float x, float y) { return image.getPixelAt (juce::roundToInt (x * s), juce::roundToInt (y * s)); };

        // Three points on one row: outside the panel, inside it and on its edge. In SD they fall
        // on columns 2, 15 and 4, so the outline must still be visible there after halving.
        const auto background = at (4, 300), panel = at (30, 300), outline = at (8, 300);
        EXPECT_GT (relativeLuminance (panel), relativeLuminance (background));
        EXPECT_LT (relativeLuminance (outline), relativeLuminance (background)); // oscillator A's left edge

        // screens under the pages, the wave displays, the filter and the envelope display; fields under the combos
        struct Probe { float x, y; };
        // One point for each screen or field, a spot check at places written out by hand; a later
        // test covers whole areas taken from the layout.
        for (auto p : { Probe { 1000, 450 }, Probe { 157, 262 }, Probe { 157, 566 }, Probe { 1700, 340 }, Probe { 1650, 600 },
                        Probe { 930, 155 }, Probe { 454, 38 }, Probe { 1000, 1100 } })
            EXPECT_LT (relativeLuminance (at (p.x, p.y)), 0.05f) << p.x << "," << p.y;

        // labels sit under their knobs in dark ink that reads on the panel
        struct LabelArea { int x, y, w, h; };
        for (auto l : { LabelArea { 1480, 755, 64, 16 }, LabelArea { 330, 430, 60, 16 }, LabelArea { 1895, 641, 58, 16 } })
        {
            // The label area in picture pixels: 330, 430, 60 x 16 becomes 165, 215, 30 x 8 in SD.
            const juce::Rectangle<int> area (juce::roundToInt (l.x * s), juce::roundToInt (l.y * s),
                                             juce::roundToInt (l.w * s), juce::roundToInt (l.h * s));
            // Looks for the label's darkest pixel, as most pixels of small text are smoothed and
            // lie between ink and panel. An area that holds nothing but panel yields the panel
            // colour, a contrast of 1, and fails.
            float darkest = 1.0f;
            juce::Colour ink;
            for (int y = area.getY(); y < area.getBottom(); ++y)
                for (int x = area.getX(); x < area.getRight(); ++x)
                    if (relativeLuminance (image.getPixelAt (x, y)) < darkest)
                    {
                        darkest = relativeLuminance (image.getPixelAt (x, y));
                        ink = image.getPixelAt (x, y);
                    }
            EXPECT_GE (contrast (ink, panel), 4.5f) << l.x << "," << l.y;
        }
        // and nowhere under a knob face: the face area of oscillator A's position knob is plain panel
        EXPECT_EQ (countPixels (image, juce::Rectangle<int> (325, 357, 70, 70) * s,
                                [panel] (juce::Colour c) { return c != panel; }), 0);
    }
}

TEST_F (FactorySkin, StarAndKeyboardAreDrawn)
{
    for (auto* path : { "HD/Other Elements/Favorites Icon.png", "SD/Other Elements/Favorites Icon.png" })
    {
        const auto star = load (path);
        // The accent test also demands a nearly opaque pixel, so the star's middle must be filled,
        // while the lower left corner must be fully clear for the star to sit on any background.
        EXPECT_TRUE (isAccent (star.getPixelAt (star.getWidth() / 2, star.getHeight() / 2))) << path;
        EXPECT_EQ (star.getPixelAt (0, star.getHeight() - 1).getAlpha(), 0) << path;
    }

    const auto keys = load ("Keyboard/Background.png");
    const auto black = load ("Keyboard/Black/Black_1.png");
    // the key bed is dark where the white keys leave gaps; the space above the keys is light
    EXPECT_LT (relativeLuminance (keys.getPixelAt (700, 200)), 0.2f);
    EXPECT_GT (relativeLuminance (keys.getPixelAt (700, 2)), 0.8f);
    EXPECT_LT (relativeLuminance (black.getPixelAt (18, 90)), 0.05f);
    // Luminance ignores alpha, so the dark check above would also pass for a transparent pixel or
    // a missing picture. This one proves that the key is really drawn at its centre.
    EXPECT_EQ (black.getPixelAt (18, 90).getAlpha(), 255);
}

TEST_F (FactorySkin, BackgroundFitsEveryControlOfTheMainScreen)
{
    using Kind = MainUILayout::Kind;
    for (auto* resolution : { "HD", "SD" })
    {
        SCOPED_TRACE (resolution);
        const auto image = load (juce::String (resolution) + "/Background/Background.png");
        // The scale comes from the layout's own design width, so the control bounds, given in
        // design units, can be laid over either picture.
        const float s = image.getWidth() / (float) MainUILayout::designWidth;
        // One point of plain panel serves as the reference for every knob, which again relies on
        // all panels having exactly the same colour.
        const auto panel = image.getPixelAt (juce::roundToInt (30 * s), juce::roundToInt (300 * s));
        // Position and size are rounded separately, so in SD a right or bottom edge can differ by
        // a pixel from that edge rounded by itself.
        auto scaledArea = [s] (juce::Rectangle<int> r)
        {
            return juce::Rectangle<int> (juce::roundToInt (r.getX() * s), juce::roundToInt (r.getY() * s),
                                         juce::roundToInt (r.getWidth() * s), juce::roundToInt (r.getHeight() * s));
        };
        auto isDark = [] (juce::Colour c) { return relativeLuminance (c) < 0.05f; };

        // Counts the controls that were really checked, starting afresh for each size. Together
        // with the limit after the loop it stops the test from passing when the layout lists few
        // or no controls with bounds.
        int checked = 0;
        for (const auto& child : MainUILayout::children())
        {
            if (! child.hasBounds())
                continue;
            SCOPED_TRACE (child.name);
            const auto area = scaledArea (child.bounds);
            // There is no default case, so a compiler that warns about unhandled enum values
            // points out a newly added kind, and someone has to decide what the background owes
            // it.
            switch (child.kind)
            {
                case Kind::knob:
                case Kind::macroKnob:
                case Kind::wheelKnob:
                case Kind::meterKnob:
                {
                    // knob faces, wheels and meters rest on plain panel: no label, outline or field under them
                    const auto face = scaledArea (child.bounds.reduced (child.filmStripMargin));
                    // The film strip margin is in design units and comes off before scaling, so
                    // only the knob itself must be on bare panel; a label may reach into the
                    // margin around it.
                    EXPECT_EQ (countPixels (image, face, [panel] (juce::Colour c) { return c != panel; }), 0);
                    ++checked;
                    break;
                }
                case Kind::comboBox:
                case Kind::sampleCombo:
                case Kind::numberSlider:
                case Kind::curveSlider:
                case Kind::macroNameEditor:
                case Kind::waveDisplay:
                case Kind::envelopePanel:
                case Kind::filterPanel:
                {
                    // everything that draws in the editor's light colours sits on a dark field or screen
                    const auto inner = area.reduced (juce::jmax (2, juce::roundToInt (3 * s)));
                    // The edge is left out because a field's border need not be dark: 3 pixels in
                    // HD and 2 in SD, where 1.5 cannot round to more than the minimum. Inside it,
                    // a single light pixel fails.
                    EXPECT_EQ (countPixels (image, inner, [&] (juce::Colour c) { return ! isDark (c); }), 0);
                    ++checked;
                    break;
                }
                case Kind::centreTabs:
                case Kind::bottomTabs:
                    // Only the centre of the tab area is probed here, not every pixel as for the
                    // fields above.
                    EXPECT_TRUE (isDark (image.getPixelAt (area.getCentreX(), area.getCentreY())));
                    ++checked;
                    break;
                // These kinds ask nothing of the background here and are not counted as checked.
                case Kind::toggleButton:
                case Kind::pushButton:
                case Kind::hiddenSlider:
                    break;
            }
        }
        EXPECT_GT (checked, 50);
    }
}

// Every skin that the settings page's skin menu offers in the installed Factory pack is whole:
// chosen, it shows its own pictures at both sizes and its own keyboard, every one present, and
// its own colours, all ten of them. Nothing comes from another skin through a fallback (those
// are for a skin that is gone) and no colour from the built-in defaults.
TEST (InstalledFactorySkins, EverySkinTheMenuOffersIsWhole)
{
    const auto content = vardextest::installFactoryContent();
    const auto expansions = content.getChildFile ("Expansions");
    juce::Array<juce::File> offered;
    // Fills offered with the skin folders behind the menu's entries, so the test follows what a
    // user can choose instead of scanning the disk for itself.
    GeneralTab::buildSkinMenu (expansions, {}, offered);

    juce::StringArray factorySkins;
    for (const auto& skin : offered)
        if (skin.getParentDirectory() == expansions.getChildFile ("Factory/Skins"))
            factorySkins.add (skin.getFileName());
    // Sorted so that the expected text does not depend on the menu's order. The fatal check on the
    // names also keeps the loop below from running over an empty list.
    factorySkins.sort (true);
    ASSERT_EQ (factorySkins.joinIntoString (", "), "01 Light, Light Skin");

    for (const auto& name : factorySkins)
    {
        SCOPED_TRACE (name);
        const auto skin = expansions.getChildFile ("Factory/Skins").getChildFile (name);
        const auto chosenPath = "Factory\\Skins\\" + name; // as the menu's choice is saved

        for (const bool highDensity : { true, false })
        {
            SCOPED_TRACE (highDensity ? "HD" : "SD");
            const auto own = skin.getChildFile (highDensity ? "HD" : "SD");
            const auto folders = SkinImages::resolve (expansions, chosenPath, highDensity);
            auto path = [&expansions] (const juce::File& f) { return f.getRelativePathFrom (expansions); };
            // Each resolved path is compared with the skin's own folder, because a fallback would
            // still give a picture that loads. Paths relative to Expansions keep the temporary
            // folder out of the failure text.
            EXPECT_EQ (path (folders.skinRoot), path (own));
            EXPECT_EQ (path (folders.background), path (own.getChildFile ("Background/Background.png")));
            EXPECT_EQ (path (folders.buttons), path (own.getChildFile ("Buttons")));
            EXPECT_EQ (path (folders.knobs), path (own.getChildFile ("Knobs")));
            EXPECT_EQ (path (folders.otherElements), path (own.getChildFile ("Other Elements")));
            EXPECT_EQ (path (folders.keyboard), path (skin.getChildFile ("Keyboard")));

            // Decoded afresh, each time: the skin takes a small part of the work a skin may.
            juce::ImageCache::releaseUnusedImages();
            // A new budget for each size, so the work measured for SD does not include what HD has
            // used.
            SkinImages::PictureBudget budget (calvet::inputlimits::maxSkinPixels);
            const auto images = SkinImages::load (folders, budget);
            EXPECT_LT (budget.getWork().getSpent(), calvet::inputlimits::pictureWorkPerSkin / 5);
            int missing = 0;
            auto count = [&missing] (const juce::Image& image, const juce::String& what)
            {
                // Reports each missing picture by name and carries on, so one run lists them all;
                // the count is checked once at the end.
                if (! image.isValid())
                {
                    ++missing;
                    ADD_FAILURE() << what << " is missing";
                }
            };
            count (images.background, "the background");
            for (const auto& [target, button] : images.buttons)
            {
                count (button.on, target + " pressed");
                count (button.off, target + " plain");
                count (button.hover, target + " hover");
            }
            // The same 39 buttons as in the table above. The seven strips are its nine single
            // pictures without the background and the star, which are counted separately.
            EXPECT_EQ (images.buttons.size(), 39u);
            for (const auto& [strip, image] : images.strips)
                count (image, "film strip " + juce::String ((int) strip));
            EXPECT_EQ (images.strips.size(), 7u);
            count (images.favourite, "the favourite star");
            count (images.keyboardBackground, "the keyboard");
            count (images.blackKey, "the black key");
            EXPECT_EQ (missing, 0);
        }

        const auto colours = SettingsFiles::loadXmlFile (SettingsFiles::skinSettingsFile (content, chosenPath));
        ASSERT_NE (colours, nullptr) << "no Skin Settings.txt: the built-in colours would show over the pictures";
        // Looks at the attributes in the file rather than at the resulting colours, since a
        // default filled in for an absent attribute could not be told from a chosen colour.
        for (const auto& target : SkinColours::targets())
            EXPECT_TRUE (colours->hasAttribute (target.attribute)) << target.attribute;
    }
}

} // namespace FactorySkinTests

// Every picture the installed content holds (skins at both sizes, keyboards, the pack's tile)
// draws through the skins' own decoders, read a piece at a time within a skin's budget of
// work, exactly as JUCE's reader draws it.
TEST (InstalledFactorySkins, EveryPictureDrawsAsJucesReaderDrawsIt)
{
    const auto expansions = vardextest::installFactoryContent().getChildFile ("Expansions");
    // Drops cached images that nothing else holds, so pictures left over from earlier tests do not
    // stand in for a fresh read.
    juce::ImageCache::releaseUnusedImages();
    SkinImages::forgetPicturesThatGaveNoImage();
    int pictures = 0;
    for (const auto& entry : juce::RangedDirectoryIterator (expansions, true, "*.png;*.jpg;*.jpeg;*.gif"))
    {
        const auto file = entry.getFile();
        // Each picture gets its own budget, so what one costs does not count against the next and
        // the result does not depend on the order in which the folder is listed.
        SkinImages::PictureBudget budget (calvet::inputlimits::maxImagePixels);
        vardextest::expectSamePixels (SkinImages::readCached (file, budget), juce::ImageFileFormat::loadFrom (file),
                                      file.getRelativePathFrom (expansions));
        ++pictures;
    }
    // Without a lower limit the test would pass on an empty folder, having compared nothing.
    EXPECT_GT (pictures, 250);
}
