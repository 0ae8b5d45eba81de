// The oscillator and LFO wave display: what it draws (probed pixel by pixel), the position it
// shows for a slider, a modulation or a step, its menus and what a choice loads, the LFO
// shape scan over the sound packs, the hover buttons and its two listener calls.
#include "gui/synth/WaveDisplaySelector.h"
#include "gui/synth/WaveformDisplay.h"
#include "engine/wavetable/MultiBandlimitedWavetable.h"
#include "core/PluginState.h"
#include "MenuWalk.h"
#include "MouseEvents.h"
#include "support/TestEnvironment.h"
#include "support/GuiTestHelpers.h"
#include <juce_audio_formats/juce_audio_formats.h>
#include <gtest/gtest.h>
#include <cmath>

namespace WaveDisplaySelectorTests
{

namespace
{
constexpr int frameLength = 2048;

/** A multi-frame wavetable of hand-made frames: each frame is a level, or a square of +level
    over its first half and -level over its second. */
class FakeFrames : public calvet::Wavetable
{
public:
    explicit FakeFrames (std::vector<float> levels, bool square = false, juce::StringArray frameNames = {})
        : calvet::Wavetable ("o1Tab", frameLength)
    {
        multiFrame = true;
        for (size_t k = 0; k < levels.size(); ++k)
        {
            std::vector<float> samples (frameLength);
            for (int i = 0; i < frameLength; ++i)
                samples[(size_t) i] = square && i >= frameLength / 2 ? -levels[k] : levels[k];
            auto* frame = frames.add (std::make_unique<calvet::Wavetable> (frameLength));
            frame->setData (samples.data(), frameLength);
            if (frameNames.isEmpty())
                names.add ("Frame " + juce::String ((int) k + 1));
        }
        if (! frameNames.isEmpty())
            names = frameNames;
        setDisplayName ("Fake Table");
    }

    Wavetable* getFrame (int index) override { return frames[index]; }
    int getNumFrames() const override { return frames.size(); }
    void setProgress (float p) { progress.store (p); }
    void setBusy (bool b) { busy.store (b); }

    juce::OwnedArray<calvet::Wavetable> frames;
};

constexpr int displayWidth = 246, displayHeight = 96;

/** The y at which the display draws value v (drawing height = height - 4). */
float yOf (float v, bool inverted = false)
{
    return (0.5f - (inverted ? -v : v) / 2.0f) * (float) (displayHeight - 4) + 2.0f;
}

juce::Image paintOf (calvet::WaveDisplaySelector& display)
{
    juce::Image image (juce::Image::ARGB, display.getWidth(), display.getHeight(), true);
    juce::Graphics g (image);
    display.paintEntireComponent (g, false);
    return image;
}

/** The middle row of the solid accent stroke of the wave in column x, -1 when the column has
    none. The closed outline also strokes its base along the centre, so of the solid runs in
    the column the one farthest from the centre is the wave. */
float strokeRowAt (const juce::Image& image, int x)
{
    float best = -1.0f, bestDistance = -1.0f;
    const float centre = (float) image.getHeight() / 2.0f;
    for (int y = 0; y < image.getHeight();)
    {
        auto solid = [&] (int row)
        {
            const auto c = image.getPixelAt (x, row);
            return c.getAlpha() > 200 && c.getRed() > c.getGreen() + 80;
        };
        if (! solid (y)) { ++y; continue; }
        const int first = y;
        while (y < image.getHeight() && solid (y))
            ++y;
        const float middle = (float) (first + y - 1) / 2.0f + 0.5f;
        if (std::abs (middle - centre) > bestDistance)
        {
            bestDistance = std::abs (middle - centre);
            best = middle;
        }
    }
    return best;
}

bool isBlank (const juce::Image& image)
{
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt (x, y).getAlpha() != 0)
                return false;
    return true;
}

struct DisplayWithSlider
{
    explicit DisplayWithSlider (std::vector<float> levels, bool square = false, juce::StringArray names = {})
        : frames (std::move (levels), square, std::move (names))
    {
        slider.setRange (0.0, 1.0);
        display.setSize (displayWidth, displayHeight);
        display.setPositionSlider (&slider);
        display.setWavetable (&frames);
        display.stopTimer(); // the tests drive the timer themselves
    }

    FakeFrames frames;
    juce::Slider slider;
    calvet::WaveDisplaySelector display;
};

/** Records the listener calls, in order, under its own tag. */
struct RecordingListener : calvet::WaveDisplaySelector::EditListener
{
    RecordingListener (std::vector<juce::String>& log, juce::String tagToUse) : calls (log), tag (std::move (tagToUse)) {}
    void editRequested (calvet::WaveDisplaySelector*) override { calls.push_back (tag + " edit"); }
    void waveSelected (calvet::WaveDisplaySelector*) override { calls.push_back (tag + " wave"); }
    std::vector<juce::String>& calls;
    juce::String tag;
};

/** A single-cycle ".wav" of 2048 samples at a constant level. */
void writeCycle (const juce::File& file, float level)
{
    file.getParentDirectory().createDirectory();
    file.deleteFile();
    juce::AudioBuffer<float> buffer (1, 2048);
    for (int i = 0; i < 2048; ++i)
        buffer.setSample (0, i, level);
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (new juce::FileOutputStream (file), 44100.0, 1, 24, {}, 0));
    ASSERT_NE (writer, nullptr);
    writer->writeFromAudioSampleBuffer (buffer, 0, 2048);
}
} // namespace

//==============================================================================
TEST (WaveDisplaySelector, DrawsTheFrameAtThePositionAndMorphsBetweenNeighbours)
{
    struct Case { float position; float expectedValue; };
    const Case cases[] = {
        { 0.0f, 0.8f },                 // frame 0
        { 0.5f, 0.0f },                 // half way from 0.8 to -0.8
        { 1.0f, -0.8f },                // frame 1
        { 1.5f, -0.2f },                // half way from -0.8 to 0.4
        { 2.0f, 0.4f },                 // the last frame
        { 7.0f, 0.4f },                 // a position past the end shows the last frame
        { -3.0f, 0.8f },                // one before the start shows the first
    };
    DisplayWithSlider d ({ 0.8f, -0.8f, 0.4f });
    for (const auto& c : cases)
    {
        d.display.position = c.position;
        const auto image = paintOf (d.display);
        for (int x : { 40, 120, 200 })
            EXPECT_NEAR (strokeRowAt (image, x), yOf (c.expectedValue), 1.5f) << "position " << c.position << " x " << x;
    }

    // Inverted, frame 0 is drawn below the centre.
    d.display.position = 0.0f;
    d.display.inverted = true;
    EXPECT_NEAR (strokeRowAt (paintOf (d.display), 120), yOf (0.8f, true), 1.5f);
}

TEST (WaveDisplaySelector, TheOutlinesOfBothNeighboursFadeAcrossTheWay)
{
    // Frame 0 at 0.8 (row ~11), frame 1 at -0.8 (row ~85): the outline rows hold only grey.
    struct Case { float position; float frame0Alpha, frame1Alpha; };
    const Case cases[] = {
        { 0.0f, 1.0f, 0.0f },
        { 0.25f, 0.5f, 0.0f },
        { 0.5f, 0.0f, 0.0f },
        { 0.75f, 0.0f, 0.5f },
    };
    DisplayWithSlider d ({ 0.8f, -0.8f });
    const int row0 = (int) yOf (0.8f), row1 = (int) yOf (-0.8f);
    for (const auto& c : cases)
    {
        d.display.position = c.position;
        const auto image = paintOf (d.display);
        const auto at0 = image.getPixelAt (120, row0), at1 = image.getPixelAt (120, row1);
        if (c.position > 0.0f) // at 0 the main stroke lies on frame 0's outline
        {
            EXPECT_NEAR (at0.getFloatAlpha(), c.frame0Alpha, 0.12f) << c.position;
        }
        EXPECT_NEAR (at1.getFloatAlpha(), c.frame1Alpha, 0.12f) << c.position;
        if (c.frame1Alpha > 0.0f)
        {
            EXPECT_EQ (at1.getRed(), at1.getGreen()) << "the outline is grey";
        }
    }
}

TEST (WaveDisplaySelector, StartPhaseSkipsIntoTheCycleAndTheCentreLineIsOptional)
{
    DisplayWithSlider d ({ 0.8f }, true);   // +0.8 for the first half of the cycle, -0.8 after
    EXPECT_NEAR (strokeRowAt (paintOf (d.display), 30), yOf (0.8f), 1.5f);
    d.display.startPhase = 0.5f;
    EXPECT_NEAR (strokeRowAt (paintOf (d.display), 30), yOf (-0.8f), 1.5f);

    // The centre line shows at the right edge, beyond the wave's closing stroke.
    EXPECT_EQ (paintOf (d.display).getPixelAt (displayWidth - 1, displayHeight / 2).getAlpha(), 0);
    d.display.drawCentreLine = true;
    const auto line = paintOf (d.display).getPixelAt (displayWidth - 1, displayHeight / 2);
    EXPECT_NEAR (line.getFloatAlpha(), 0.3f, 0.05f);
    EXPECT_EQ (line.getRed(), line.getBlue());
}

TEST (WaveDisplaySelector, NoFramesDrawsNothingAndOneFrameNeverDividesByZero)
{
    // Without frames: nothing drawn, whatever the position, and no step goes anywhere.
    DisplayWithSlider empty (std::vector<float> {});
    empty.slider.setValue (0.7, juce::sendNotificationSync);
    EXPECT_EQ (empty.display.position, 0.0f);
    empty.display.position = 3.0f;
    EXPECT_TRUE (isBlank (paintOf (empty.display)));
    empty.display.position = 0.0f;
    empty.display.buttonClicked (&empty.display.getNextButton());
    EXPECT_EQ (empty.display.position, 0.0f);
    EXPECT_EQ (empty.display.sliderValueForPosition (0.0f), 0.0);

    // The real wavetable emptied of its frames draws nothing too.
    calvet::MultiBandlimitedWavetable table ("o1Tab");
    table.clearFrames();
    calvet::WaveDisplaySelector real;
    real.setSize (displayWidth, displayHeight);
    real.setWavetable (&table);
    real.setPosition (1.0);
    EXPECT_TRUE (isBlank (paintOf (real)));

    // One frame: every slider value shows it, the slider value for it is finite, ">" stays.
    DisplayWithSlider single ({ 0.8f });
    for (double value : { 0.0, 0.5, 1.0 })
    {
        single.slider.setValue (value, juce::sendNotificationSync);
        EXPECT_EQ (single.display.position, 0.0f) << value;
        EXPECT_NEAR (strokeRowAt (paintOf (single.display), 120), yOf (0.8f), 1.5f) << value;
    }
    EXPECT_TRUE (std::isfinite (single.display.sliderValueForPosition (0.0f)));
    single.slider.setValue (0.0, juce::sendNotificationSync);
    single.display.buttonClicked (&single.display.getNextButton());
    single.display.buttonClicked (&single.display.getPreviousButton());
    EXPECT_EQ (single.display.position, 0.0f);
    EXPECT_EQ (single.slider.getValue(), 0.0);
}

TEST (WaveDisplaySelector, WhileLoadingOnlyTheProgressBarShows)
{
    DisplayWithSlider d ({ 0.8f, -0.8f });
    d.frames.setProgress (0.5f);
    const auto image = paintOf (d.display);
    EXPECT_GT (image.getPixelAt (displayWidth / 4, displayHeight / 2).getAlpha(), 150);
    EXPECT_EQ (image.getPixelAt (displayWidth * 3 / 4, displayHeight / 2).getAlpha(), 0);
    EXPECT_EQ (image.getPixelAt (displayWidth / 4, (int) yOf (0.8f)).getAlpha(), 0);
}

TEST (WaveDisplaySelector, ThePositionFollowsTheSliderAndTheSetters)
{
    DisplayWithSlider d ({ 0.1f, 0.2f, 0.3f, 0.4f, 0.5f });
    d.slider.setValue (0.75, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (d.display.position, 3.0f);
    d.display.setPosition (0.5);
    EXPECT_FLOAT_EQ (d.display.position, 2.0f);
    EXPECT_DOUBLE_EQ (d.display.sliderValueForPosition (3.0f), 0.75);

    // A new wave takes the slider's position at once; its announcement tells the listeners.
    FakeFrames other ({ 0.0f, 0.0f, 0.0f });
    d.slider.setValue (0.5, juce::dontSendNotification);
    d.display.setWavetable (&other);
    EXPECT_FLOAT_EQ (d.display.position, 1.0f);
    d.display.setWavetable (nullptr);   // ignored
    EXPECT_EQ (d.display.getWavetable(), &other);
    other.setDisplayName ("Other Table");
    other.sendChangeMessage();
    EXPECT_EQ (d.display.getWavetableTitle(), "Other Table");
    d.frames.sendChangeMessage();       // the wave no longer shown does not reach the display
    EXPECT_EQ (d.display.getWavetableTitle(), "Other Table");
}

TEST (WaveDisplaySelector, TheTimerFollowsTheLiveModulation)
{
    DisplayWithSlider d ({ 0.1f, 0.2f, 0.3f, 0.4f, 0.5f });
    std::atomic<float> modulation { 0.0f };
    d.display.modulationValue = &modulation;
    d.slider.setValue (0.75, juce::dontSendNotification);

    struct Step { float modulation; bool busy; float progress; float expected; };
    const Step steps[] = {
        { 0.0f, false, 1.0f, 3.0f },    // the slider moved without notice: the tick catches up
        { 0.5f, false, 1.0f, 4.0f },    // 4 x (0.75 + 0.5), clamped to the last frame
        { 0.1f, false, 1.0f, 3.4f },
        { -1.0f, false, 1.0f, 0.0f },   // clamped to the first frame
        { 0.2f, true, 1.0f, 0.0f },     // frames being swapped in: left alone
        { 0.2f, false, 0.5f, 0.0f },    // still loading: left alone
        { 0.0f, false, 1.0f, 3.0f },    // modulation gone: back to the slider
    };
    for (const auto& s : steps)
    {
        modulation = s.modulation;
        d.frames.setBusy (s.busy);
        d.frames.setProgress (s.progress);
        d.display.timerCallback();
        EXPECT_NEAR (d.display.position, s.expected, 1.0e-5f) << "modulation " << s.modulation;
    }

    // Without a modulation pointer the timer leaves the position to the slider's own calls.
    d.display.modulationValue = nullptr;
    d.display.position = 1.0f;
    d.display.timerCallback();
    EXPECT_EQ (d.display.position, 1.0f);
}

// Every 100 ms tick reads the load progress, the modulation and the slider; it redraws only
// when what is shown moves: the progress bar, or the shown frame position.
TEST (WaveDisplaySelector, TimerRepaintsOnlyWhenTheShownFrameOrTheProgressMoves)
{
    DisplayWithSlider d ({ 0.1f, 0.2f, 0.3f, 0.4f, 0.5f });
    std::atomic<float> modulation { 0.0f };
    d.display.modulationValue = &modulation;
    d.slider.setValue (0.75, juce::dontSendNotification);
    d.display.position = 3.0f;
    auto& repaints = vardextest::countRepaints (d.display);

    struct Step { float modulation; float progress; int expectedRepaints; };
    const Step steps[] = {
        { 0.0f, 1.0f, 1 },                      // the first tick clears the bar it never saw
        { 0.0f, 1.0f, 1 }, { 0.0f, 1.0f, 1 },   // at rest
        { 0.5f, 1.0f, 2 }, { 0.5f, 1.0f, 2 },   // modulated, then held
        { 0.6f, 1.0f, 2 },                      // clamped to the same last frame
        { 0.0f, 1.0f, 3 },                      // back to the slider's frame
        { 0.0f, 0.5f, 4 }, { 0.0f, 0.5f, 4 },   // a load: the bar moves, then waits
        { 0.0f, 0.7f, 5 },
        { 0.0f, 1.0f, 6 }, { 0.0f, 1.0f, 6 },   // loaded: the bar goes once
    };
    for (const auto& s : steps)
    {
        modulation = s.modulation;
        d.frames.setProgress (s.progress);
        d.display.timerCallback();
        EXPECT_EQ (repaints.count, s.expectedRepaints) << "modulation " << s.modulation << ", progress " << s.progress;
    }
}

TEST (WaveDisplaySelector, StepsThroughTheFramesAndStopsAtBothEnds)
{
    DisplayWithSlider d ({ 0.1f, 0.2f, 0.3f, 0.4f, 0.5f });
    auto& previous = d.display.getPreviousButton();
    auto& next = d.display.getNextButton();

    d.display.buttonClicked (&previous);            // at the first frame: nothing
    EXPECT_EQ (d.display.position, 0.0f);
    EXPECT_EQ (d.slider.getValue(), 0.0);
    d.display.buttonClicked (&next);
    EXPECT_EQ (d.display.position, 1.0f);
    EXPECT_DOUBLE_EQ (d.slider.getValue(), 0.25);   // the oscillator's parameter moves
    d.slider.setValue (1.0, juce::sendNotificationSync);
    d.display.buttonClicked (&next);                // at the last frame: nothing
    EXPECT_EQ (d.display.position, 4.0f);
    EXPECT_DOUBLE_EQ (d.slider.getValue(), 1.0);
    d.display.buttonClicked (&previous);
    EXPECT_EQ (d.display.position, 3.0f);
    EXPECT_DOUBLE_EQ (d.slider.getValue(), 0.75);
}

TEST (WaveDisplaySelector, FrameMenusListTheFramesAndAChoiceMovesThePosition)
{
    DisplayWithSlider d ({ 0.1f, 0.2f, 0.3f }, false, { "b 10", "B 2", "a" });
    d.slider.setValue (0.5, juce::sendNotificationSync);   // frame 1, "B 2"

    // Thumbnails: sorted naturally ignoring case, the current frame ticked and kept visible.
    d.display.enableThumbnailMenu();
    {
        menuwalk::ScopedChoice choose ({ "a" });
        d.display.buttonClicked (&d.display);
        ASSERT_EQ (choose.shown, 1);
        ASSERT_EQ (choose.lastItems.size(), 3u);
        EXPECT_EQ (choose.lastItems[0].path[0], "a");
        EXPECT_EQ (choose.lastItems[1].path[0], "B 2");
        EXPECT_EQ (choose.lastItems[2].path[0], "b 10");
        EXPECT_TRUE (choose.lastItems[1].ticked);
        EXPECT_EQ (menuwalk::ticked (choose.lastItems).size(), 1u);
        EXPECT_EQ (choose.lastItemToShow, 2);
        EXPECT_EQ (choose.lastTarget, &d.display);
    }
    // "a" is frame 2 of the table's own order: the slider moves to its end.
    EXPECT_EQ (d.display.position, 2.0f);
    EXPECT_DOUBLE_EQ (d.slider.getValue(), 1.0);
    EXPECT_EQ (d.display.getCurrentName(), "a");
    EXPECT_FALSE (d.display.getPreviousButton().isVisible());

    // Dismissed: nothing moves.
    {
        menuwalk::ScopedChoice dismiss ({});
        d.display.buttonClicked (&d.display);
    }
    EXPECT_DOUBLE_EQ (d.slider.getValue(), 1.0);

    // Plain names: the table's own order, the current frame ticked.
    d.display.thumbnailMenu = false;
    {
        menuwalk::ScopedChoice choose ({ "b 10" });
        d.display.buttonClicked (&d.display);
        ASSERT_EQ (choose.lastItems.size(), 3u);
        EXPECT_EQ (choose.lastItems[0].path[0], "b 10");
        EXPECT_TRUE (choose.lastItems[2].ticked);
    }
    EXPECT_DOUBLE_EQ (d.slider.getValue(), 0.0);
    EXPECT_EQ (d.display.position, 0.0f);
}

TEST (WaveDisplaySelector, ThumbnailsDrawTheirWave)
{
    std::vector<float> samples (2048, 0.8f);
    calvet::WaveformDisplay thumbnail;
    thumbnail.setSize (200, 100);
    juce::Image blank (juce::Image::ARGB, 200, 100, true);
    {
        juce::Graphics g (blank);
        thumbnail.paintEntireComponent (g, false);
    }
    thumbnail.samples = samples.data();
    juce::Image drawn (juce::Image::ARGB, 200, 100, true);
    {
        juce::Graphics g (drawn);
        thumbnail.paintEntireComponent (g, false);
    }
    const int row = (int) ((0.5f - 0.4f) * 100.0f);    // y of 0.8
    EXPECT_EQ (blank.getPixelAt (100, row), blank.getPixelAt (100, 70));
    EXPECT_NE (drawn.getPixelAt (100, row), drawn.getPixelAt (100, 70));
    EXPECT_EQ (drawn.getPixelAt (100, 70), blank.getPixelAt (100, 70));

    // A strided read of fewer points than samples wraps instead of leaving the table.
    std::vector<float> ramp (100);
    for (int i = 0; i < 100; ++i)
        ramp[(size_t) i] = (float) i;
    calvet::StridedWaveReader reader (ramp.data(), 100, 10, 95);
    for (int k = 0; k < 30; ++k)
    {
        const float v = reader.next();
        EXPECT_GE (v, 0.0f);
        EXPECT_LE (v, 99.0f);
    }
    calvet::StridedWaveReader nothing (ramp.data(), 1, 10, 0);
    EXPECT_EQ (nothing.next(), 0.0f);
}

//==============================================================================
namespace
{
/** Sound packs with LFO shapes: Factory (three), FAVORITES (left out), Favorites (one), a
    pack without shapes, a pack with only a text file, and a pack that links out of the
    content folder. */
struct LfoPacks
{
    LfoPacks()
    {
        writeCycle (expansions.getChildFile ("Factory/LFOs/Tri 10.wav"), 0.3f);
        writeCycle (expansions.getChildFile ("Factory/LFOs/Saw.wav"), 0.1f);
        writeCycle (expansions.getChildFile ("Factory/LFOs/Tri 2.wav"), 0.2f);
        writeCycle (expansions.getChildFile ("FAVORITES/LFOs/Hidden.wav"), 0.9f);
        writeCycle (expansions.getChildFile ("Favorites/LFOs/Kept.wav"), 0.4f);
        expansions.getChildFile ("Alpha/Presets").createDirectory();
        expansions.getChildFile ("Zeta/LFOs").createDirectory();
        expansions.getChildFile ("Zeta/LFOs/notes.txt").replaceWithText ("not a shape");
        writeCycle (outside.getChildFile ("LFOs/Escaped.wav"), 0.5f);
        outside.createSymbolicLink (expansions.getChildFile ("Linked"), true);
        // Links whose names hold a "\" lead out all the same: a shape and a pack.
        outside.getChildFile ("LFOs/Escaped.wav").createSymbolicLink (expansions.getChildFile ("Factory/LFOs/a\\Escaped.wav"), true);
        outside.createSymbolicLink (expansions.getChildFile ("Linked\\Pack"), true);
        state.setPresetLocation (expansions, "vardexPreset");
    }

    juce::File root = vardextest::makeTemporaryFolder ("lfo-packs");
    juce::File expansions = root.getChildFile ("Expansions");
    juce::File outside = root.getChildFile ("Elsewhere");
    calvet::PluginState state { nullptr };
};
} // namespace

TEST (WaveDisplaySelector, LfoFileModeScansTheShapesOfEveryPack)
{
    LfoPacks packs;
    calvet::WaveDisplaySelector display;
    display.setPluginState (&packs.state);
    EXPECT_TRUE (display.getLfoFiles().isEmpty());     // not in LFO file mode: no scan

    display.lfoFileMode = true;
    display.setPluginState (&packs.state);
    juce::StringArray expected;
    for (auto* path : { "Factory/LFOs/Saw.wav", "Factory/LFOs/Tri 2.wav", "Factory/LFOs/Tri 10.wav", "Favorites/LFOs/Kept.wav" })
        expected.add (packs.expansions.getChildFile (path).getFullPathName());
    EXPECT_EQ (display.getLfoFiles(), expected);

    // Without a state there is nothing to scan.
    calvet::WaveDisplaySelector stateless;
    stateless.lfoFileMode = true;
    stateless.scanLfoWaveFiles();
    EXPECT_TRUE (stateless.getLfoFiles().isEmpty());
}

TEST (WaveDisplaySelector, TheLfoMenuLoadsTheChosenShapeAndTheButtonsStepThroughAllPacks)
{
    LfoPacks packs;
    calvet::Wavetable wave ("l1Wa", 2048);
    calvet::WaveDisplaySelector display;
    std::vector<juce::String> calls;
    RecordingListener listener (calls, "page");
    display.addEditListener (&listener);
    display.lfoFileMode = true;
    display.setWavetable (&wave);
    display.setPluginState (&packs.state);

    {
        menuwalk::ScopedChoice choose ({ "Factory", "Tri 10" });
        display.buttonClicked (&display);
        std::vector<juce::String> paths;
        for (const auto& item : choose.lastItems)
            paths.push_back (item.path.joinIntoString ("/") + "=" + juce::String (item.itemId));
        const std::vector<juce::String> expectedPaths { "Factory/Saw=1", "Factory/Tri 2=2", "Factory/Tri 10=3", "Favorites/Kept=4" };
        EXPECT_EQ (paths, expectedPaths);
        EXPECT_TRUE (menuwalk::ticked (choose.lastItems).empty());
    }
    EXPECT_EQ (wave.getDisplayName(), "Tri 10");
    EXPECT_NEAR (wave.getData()[100], 0.3f, 1.0e-3f);
    EXPECT_EQ (display.getCurrentLfoFile(), packs.expansions.getChildFile ("Factory/LFOs/Tri 10.wav").getFullPathName());
    EXPECT_EQ (display.position, 2.0f);
    EXPECT_EQ (calls, (std::vector<juce::String> { "page wave" }));
    EXPECT_EQ (display.getCurrentName(), "Tri 10");

    // Shown again: the current shape is ticked and kept visible. Dismissing loads nothing.
    {
        menuwalk::ScopedChoice dismiss ({});
        display.buttonClicked (&display);
        ASSERT_EQ (menuwalk::ticked (dismiss.lastItems).size(), 1u);
        EXPECT_EQ (menuwalk::ticked (dismiss.lastItems)[0].itemId, 3);
        EXPECT_EQ (dismiss.lastItemToShow, 3);
    }
    EXPECT_EQ (calls.size(), 1u);
    EXPECT_EQ (wave.getDisplayName(), "Tri 10");

    // ">" crosses into the next pack, then stops at the end; "<" goes back.
    display.buttonClicked (&display.getNextButton());
    EXPECT_EQ (wave.getDisplayName(), "Kept");
    display.buttonClicked (&display.getNextButton());
    EXPECT_EQ (wave.getDisplayName(), "Kept");
    EXPECT_EQ (display.position, 3.0f);
    display.buttonClicked (&display.getPreviousButton());
    EXPECT_EQ (wave.getDisplayName(), "Tri 10");
    EXPECT_EQ (calls.size(), 3u);
}

// A shape loaded into the LFO's wave behind the display's back (a restore, or another page)
// is what its menu ticks and where "<" and ">" step from, not the file picked before.
TEST (WaveDisplaySelector, AShapeLoadedElsewhereIsTickedAndSteppedFrom)
{
    LfoPacks packs;
    calvet::Wavetable wave ("l1Wa", 2048);
    calvet::WaveDisplaySelector display;
    display.lfoFileMode = true;
    display.setWavetable (&wave);
    display.setPluginState (&packs.state);
    display.setSize (displayWidth, 100);
    display.resized();
    {
        menuwalk::ScopedChoice choose ({ "Factory", "Saw" });
        display.buttonClicked (&display);
    }
    ASSERT_EQ (wave.getDisplayName(), "Saw");

    wave.loadFromFile (packs.expansions.getChildFile ("Factory/LFOs/Tri 10.wav"), false);
    EXPECT_EQ (display.getCurrentName(), "Tri 10");
    {
        menuwalk::ScopedChoice dismiss ({});
        display.buttonClicked (&display);
        ASSERT_EQ (menuwalk::ticked (dismiss.lastItems).size(), 1u);
        EXPECT_EQ (menuwalk::ticked (dismiss.lastItems)[0].itemId, 3);
    }

    // The pointer comes over the display, which shows its step buttons, and clicks ">".
    display.mouseEnter (mouse::at (display, 100.0f, 40.0f));
    juce::Component& next = display.getNextButton();
    next.mouseDown (mouse::at (next, 5.0f, 5.0f));
    next.mouseUp (mouse::at (next, 5.0f, 5.0f));
    EXPECT_EQ (wave.getDisplayName(), "Kept");
    EXPECT_EQ (display.getCurrentLfoFile(), packs.expansions.getChildFile ("Favorites/LFOs/Kept.wav").getFullPathName());
}

TEST (WaveDisplaySelector, ListenersHearEditsAndNewWavesLastRegisteredFirst)
{
    std::vector<juce::String> calls;
    RecordingListener first (calls, "first"), second (calls, "second");
    DisplayWithSlider d ({ 0.1f, 0.2f });
    d.display.addEditListener (&first);
    d.display.addEditListener (&second);
    d.display.addEditListener (&first);     // already there
    d.display.addEditListener (nullptr);

    d.display.buttonClicked (&d.display.getEditButton());
    EXPECT_EQ (calls, (std::vector<juce::String> { "second edit", "first edit" }));
    calls.clear();
    d.frames.sendChangeMessage();
    EXPECT_EQ (calls, (std::vector<juce::String> { "second wave", "first wave" }));
    calls.clear();

    // Stepping and frame choices move the position without announcing a new wave.
    d.display.buttonClicked (&d.display.getNextButton());
    EXPECT_TRUE (calls.empty());
}

TEST (WaveDisplaySelector, ButtonsShowWhileTheMouseIsOverTheDisplayOrItsButtons)
{
    DisplayWithSlider d ({ 0.1f, 0.2f });
    auto& display = d.display;
    display.resized();
    EXPECT_EQ (display.getPreviousButton().getBounds(), juce::Rectangle<int> (8, 36, 30, 30));
    EXPECT_EQ (display.getNextButton().getBounds(), juce::Rectangle<int> (displayWidth - 38, 36, 30, 30));
    EXPECT_FALSE (display.getEditButton().isVisible());

    display.mouseEnter (mouse::at (display, 100.0f, 40.0f));
    EXPECT_TRUE (display.isMouseOverSelector());
    EXPECT_TRUE (display.getPreviousButton().isVisible() && display.getNextButton().isVisible()
                 && display.getEditButton().isVisible());

    // Onto "<": the display's own exit happens inside it; the buttons stay.
    auto& previous = display.getPreviousButton();
    display.mouseExit (mouse::at (display, 20.0f, 48.0f));
    display.mouseEnter (mouse::at (previous, 5.0f, 5.0f));
    EXPECT_TRUE (previous.isVisible());
    // Off "<" back onto the display: still inside.
    display.mouseExit (mouse::at (previous, 40.0f, 5.0f));
    EXPECT_TRUE (previous.isVisible());
    EXPECT_TRUE (display.isMouseOverSelector());
    // Out of the display: everything hides.
    display.mouseExit (mouse::at (display, -5.0f, 40.0f));
    EXPECT_FALSE (display.isMouseOverSelector());
    EXPECT_FALSE (previous.isVisible() || display.getNextButton().isVisible() || display.getEditButton().isVisible());

    // The hover shade darkens the whole display.
    display.mouseEnter (mouse::at (display, 100.0f, 40.0f));
    EXPECT_GT (paintOf (display).getPixelAt (120, 2).getAlpha(), 60);
    display.hoverShade = false;
    EXPECT_EQ (paintOf (display).getPixelAt (120, 2).getAlpha(), 0);
}

} // namespace WaveDisplaySelectorTests
