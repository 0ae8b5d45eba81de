// The drawing surface and its palette: what each tool writes into the drawn shape, how the
// mouse maps to grid cells, and what a commit stores into the wave and the state.
#include "gui/synth/WaveformDraw.h"
#include "core/VardexAudioProcessor.h"
#include "core/PluginState.h"
#include <gtest/gtest.h>
#include <cmath>

namespace WaveformDrawTests
{

namespace
{
// The order of the members matters: the state belongs to the processor, shape and wave are looked
// up in that state, and the surface is built on both, so each is made before what needs it. At
// 1024 x 256 pixels an 8 x 8 grid gives cells of 128 x 32 pixels, and a row is 0.25 high in a
// range of -1 to 1.
struct Surface
{
    explicit Surface (const char* arrayId = "l3Edit", const char* waveId = "l3Wa")
        : state (processor.getPluginState()),
          shape (state.getFloatArrayParameter (arrayId)),
          wave (state.getWavetable (waveId)),
          draw (shape, wave, "LFO 3")
    {
        draw.pluginState = &state;
        draw.setBounds (0, 0, 1024, 256);
        draw.gridColumns = 8;
        draw.gridRows = 8;
    }

    // The same point serves as the current and the mouse-down position, so a drag event made here
    // reports no distance from its own start. The size of a drag can come only from what the
    // surface kept at the press.
    juce::MouseEvent event (juce::Point<float> p, juce::ModifierKeys mods, int clicks = 1)
    {
        const auto now = juce::Time::getCurrentTime();
        return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), p, mods, 1.0f, 0.0f, 0.0f,
                                 0.0f, 0.0f, &draw, &draw, now, p, now, clicks, false);
    }
    void press (float x, float y, juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier, int clicks = 1)
    {
        draw.mouseDown (event ({ x, y }, mods, clicks));
    }
    void drag (float x, float y, juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier)
    {
        draw.mouseDrag (event ({ x, y }, mods));
    }
    void release (float x, float y) { draw.mouseUp (event ({ x, y }, {})); }

    float at (int i) const { return shape->values[i]; }

    VardexAudioProcessor processor;
    calvet::PluginState& state;
    calvet::FloatArrayParameter* shape;
    calvet::Wavetable* wave;
    WaveformDraw draw;
};

void fill (calvet::FloatArrayParameter& array, float value)
{
    for (int i = 0; i < array.length; ++i)
        array.setValueAt (i, value);
}
} // namespace

TEST (WaveformDraw, EachToolWritesItsCurveIntoTheCell)
{
    Surface s;
    ASSERT_NE (s.shape, nullptr);
    // The sample numbers below rest on this length: 2048 / 8 columns is 256 samples, so column 2
    // is 512 to 767 and column 5 is 1280 to 1535.
    ASSERT_EQ (s.shape->length, 2048);

    // Ramp up in column 2, row 3 of an 8 x 8 grid: the row spans 0 .. 0.25.
    s.draw.shapeSelected (WaveformDrawShapeSelector::rampUp);
    s.draw.drawShapeInCell (2, 3, 1.0f, 0.2f, 0.08f);
    EXPECT_FLOAT_EQ (s.at (512), 0.0f);
    // The ramp divides by the 256 samples of the column, so its last sample stops one step short
    // of the row's top: 0.25 * 255 / 256, about 0.249.
    EXPECT_NEAR (s.at (767), 0.25f - 0.25f / 256.0f, 1.0e-5f);
    for (int j = 513; j < 768; ++j)
        EXPECT_GT (s.at (j), s.at (j - 1));
    // Samples 511 and 768 lie just outside the cell and must keep their zeros.
    EXPECT_FLOAT_EQ (s.at (511), 0.0f);
    EXPECT_FLOAT_EQ (s.at (768), 0.0f);

    // Peak with 256 samples a column rises to its top at sample i + 129, then falls.
    s.draw.shapeSelected (WaveformDrawShapeSelector::peak);
    s.draw.drawShapeInCell (0, 4, 1.0f, 0.2f, 0.08f);
    int top = 0;
    for (int j = 0; j < 256; ++j)
        if (s.at (j) > s.at (top))
            top = j;
    EXPECT_EQ (top, 129);
    // Row 4 spans -0.25 to 0. At 129/128 of the row's height the top sample overshoots that row by
    // a little, to about 0.00195.
    EXPECT_NEAR (s.at (129), -0.25f + 129.0f / 128.0f * 0.25f, 1.0e-5f);

    // The cosine and curve tools start at the row's bottom and stay within the row.
    struct Case { int tool; float first; float lastNear; };
    // Valley and smoothFall begin at the row's top, 0.25, the others at 0. The last sample gets a
    // wider tolerance because a curve may end a step before its final value.
    const Case cases[] = {
        { WaveformDrawShapeSelector::bump,       0.0f, 0.0f },
        { WaveformDrawShapeSelector::smoothRise, 0.0f, 0.25f },
        { WaveformDrawShapeSelector::valley,     0.25f, 0.25f },
        { WaveformDrawShapeSelector::smoothFall, 0.25f, 0.0f },
        { WaveformDrawShapeSelector::curveUp,    0.0f, 0.25f },
    };
    for (const auto& c : cases)
    {
        s.draw.shapeSelected (c.tool);
        s.draw.drawShapeInCell (5, 3, 1.0f, 0.2f, 0.08f);
        EXPECT_NEAR (s.at (1280), c.first, 1.0e-4f) << c.tool;
        EXPECT_NEAR (s.at (1535), c.lastNear, 0.01f) << c.tool;
        for (int j = 1280; j < 1536; ++j)
            ASSERT_TRUE (s.at (j) >= -1.0e-4f && s.at (j) <= 0.25f + 1.0e-4f) << c.tool << " at " << j;
    }
}

TEST (WaveformDraw, MirrorWritesThePointSymmetricColumn)
{
    Surface s;
    s.draw.gridColumns = 4;
    s.draw.mirror = true;
    s.draw.shapeSelected (WaveformDrawShapeSelector::rampUp);
    // Column 0 of 4 holds samples 0 to 511 and row 1 spans 0.5 to 0.75. The mirrored column runs
    // backwards with the sign turned: sample 0 at 0.5 puts -0.5 into sample 2047.
    s.draw.drawShapeInCell (0, 1, 1.0f, 0.2f, 0.08f);
    for (int k = 0; k < 512; ++k)
        ASSERT_FLOAT_EQ (s.at (2047 - k), -s.at (k)) << k;
}

TEST (WaveformDraw, MouseMapsToCellsAndLevelSnapsToGridLines)
{
    Surface s;
    s.draw.shapeSelected (WaveformDrawShapeSelector::level);
    struct Case { float y; float expected; };
    for (const auto& c : { Case { 5.0f, 1.0f }, Case { 20.0f, 0.75f }, Case { 255.0f, -1.0f } })
    {
        s.press (10.0f, c.y);
        EXPECT_FLOAT_EQ (s.at (0), c.expected) << c.y;
        EXPECT_FLOAT_EQ (s.at (255), c.expected) << c.y;
    }
    // Positions outside the surface are clamped to the last or first column, so a drag that leaves
    // it cannot index past the shape.
    EXPECT_EQ (s.draw.columnAt (2000.0f), 7);
    EXPECT_EQ (s.draw.columnAt (-5.0f), 0);

    // A left drag paints every cell entered.
    s.draw.shapeSelected (WaveformDrawShapeSelector::rampDown);
    s.press (10.0f, 10.0f);
    // 300 / 128 is 2.3, so the drag lands in column 2. A falling ramp in row 0 starts at 1, which
    // replaces the -1 that the last level press left in column 0.
    s.drag (300.0f, 10.0f);
    EXPECT_FLOAT_EQ (s.at (0), 1.0f);     // the pressed cell
    EXPECT_FLOAT_EQ (s.at (512), 1.0f);   // column 2, where the drag went
}

TEST (WaveformDraw, RightDragReshapesThePressedCellAndNoiseDepthFollowsTheDrag)
{
    Surface s;
    s.draw.shapeSelected (WaveformDrawShapeSelector::curveUp);
    s.press (10.0f, 128.0f, juce::ModifierKeys::rightButtonModifier);
    // 128 of 256 pixels adds 0.5 to an amount of 1. Going down to y = 250 is 122 pixels below the
    // press, and on the same scale that gives 1 - 0.48 = 0.52.
    s.drag (10.0f, 0.0f, juce::ModifierKeys::rightButtonModifier);   // up by half the height
    EXPECT_FLOAT_EQ (s.draw.getToolAmount(), 1.5f);
    s.drag (10.0f, 250.0f, juce::ModifierKeys::rightButtonModifier);
    EXPECT_LT (s.draw.getToolAmount(), 0.6f);

    Surface n;
    // A flat zero base makes the peak measured below the noise alone.
    fill (*n.shape, 0.0f);
    n.draw.takeSnapshot();
    n.draw.shapeSelected (WaveformDrawShapeSelector::noise);
    n.press (300.0f, 200.0f);                     // column 2; a noise press draws nothing
    EXPECT_FLOAT_EQ (n.at (600), 0.0f);
    n.drag (300.0f, 136.0f);                      // up by a quarter
    // The depth starts at 0.08 and the drag adds 64 / 256 = 0.25.
    EXPECT_NEAR (n.draw.getNoiseAmount(), 0.33f, 1.0e-6f);
    float peak = 0.0f;
    for (int j = 512; j < 768; ++j)
        peak = std::max (peak, std::abs (n.at (j)));
    EXPECT_GT (peak, 0.25f);
    EXPECT_LE (peak, 0.33f);
    // Same pattern in every column.
    n.draw.drawShapeInCell (5, 0, 1.0f, 0.2f, 0.33f);
    for (int k = 0; k < 256; ++k)
        ASSERT_FLOAT_EQ (n.at (512 + k), n.at (1280 + k));
}

TEST (WaveformDraw, ReleaseClipsCommitsIntoTheWaveAndMarksItDrawn)
{
    Surface s;
    EXPECT_EQ (s.state.getStringParameter ("l3WEdit"), "0");
    // One cell now covers all 2048 samples and the whole range from -1 to 1.
    s.draw.gridColumns = 1;
    s.draw.gridRows = 1;
    s.draw.shapeSelected (WaveformDrawShapeSelector::bump);
    s.press (100.0f, 100.0f);
    // A right drag up raises the bump past the top; the release clips it to 1.
    s.draw.shapeSelected (WaveformDrawShapeSelector::level);
    s.draw.drawShapeInCell (0, 0, 1.5f, 0.2f, 0.08f);
    s.draw.shapeSelected (WaveformDrawShapeSelector::bump);
    s.draw.drawShapeInCell (0, 0, 1.0f, 0.2f, 0.08f);
    s.release (100.0f, 100.0f);

    EXPECT_EQ (s.state.getStringParameter ("l3WEdit"), "1");
    EXPECT_FALSE (s.wave->isEdited());
    for (int i = 0; i < 2048; ++i)
        ASSERT_TRUE (s.at (i) >= -1.0f && s.at (i) <= 1.0f);
    // The wave (4096 samples) now plays the drawn bump.
    ASSERT_EQ (s.wave->getLength(), 4096);
    // The wave has two samples for each one of the shape, so shape sample i is compared with wave
    // sample 2 * i. The tolerance leaves room for the change of length.
    for (int i = 0; i < 2048; i += 64)
        EXPECT_NEAR (s.wave->getData()[2 * i], s.at (i), 0.02f) << i;
    EXPECT_FALSE (s.processor.isSuspended());

    // A wave with another ID is never written and no flag is set.
    calvet::Wavetable other ("xTab", 2048);
    std::vector<float> before (other.getData(), other.getData() + 2048);
    s.draw.setWaveform (s.shape, &other, "", false);
    s.draw.commitEdit();
    EXPECT_EQ (std::vector<float> (other.getData(), other.getData() + 2048), before);
}

TEST (WaveformDraw, WholeShapeEditsAndDrive)
{
    Surface s;
    fill (*s.shape, 0.5f);
    s.draw.removeDC();
    // The mean of a constant 0.5 is 0.5, so nothing remains once it is taken off.
    for (int i = 0; i < 2048; ++i)
        ASSERT_FLOAT_EQ (s.at (i), 0.0f);
    EXPECT_EQ (s.state.getStringParameter ("l3WEdit"), "1");

    // Normalising silence leaves it silent and finite (and commits nothing).
    s.state.setStringParameter ("l3WEdit", "0");
    s.draw.normalise();
    for (int i = 0; i < 2048; ++i)
        ASSERT_EQ (s.at (i), 0.0f);
    EXPECT_EQ (s.state.getStringParameter ("l3WEdit"), "0");

    // One negative sample sets the peak: it is measured by magnitude, the factor is 1 / 0.25 = 4,
    // and the sign survives.
    s.shape->setValueAt (10, -0.25f);
    s.draw.normalise();
    EXPECT_FLOAT_EQ (s.at (10), -1.0f);

    fill (*s.shape, 1.0f);
    s.draw.takeSnapshot();
    s.draw.applyDrive (0.5f);
    // About 0.923. The next call must start from the snapshot's 1 again, giving 1 / 1.25 = 0.8;
    // bending the 0.923 a second time would give about 0.761.
    EXPECT_FLOAT_EQ (s.at (0), 3.0f / (0.25f * 9.0f + 1.0f));
    s.draw.applyDrive (0.0f);   // drive 0 still bends the snapshot: 1 becomes 0.8
    EXPECT_FLOAT_EQ (s.at (0), 0.8f);
}

TEST (WaveformDraw, TinySurfacesAndGridsDoNotDivideByZero)
{
    Surface s;
    // With 64 columns over 3 pixels a cell is narrower than a pixel, so a cell size in whole
    // pixels would be 0.
    s.draw.setBounds (0, 0, 3, 2);
    s.draw.gridColumns = 64;
    s.draw.gridRows = 64;
    s.press (1.0f, 1.0f);
    s.drag (2.0f, 1.0f);
    s.release (2.0f, 1.0f);
    s.draw.gridColumns = 0;   // a grid is never smaller than one cell
    s.draw.drawShapeInCell (0, 0, 1.0f, 0.2f, 0.08f);
    for (int i = 0; i < 2048; ++i)
        ASSERT_TRUE (std::isfinite (s.at (i)));

    juce::Image image (juce::Image::ARGB, 3, 2, true);
    juce::Graphics g (image);
    // Painting runs with the zero column count still set, so the grid lines face the same
    // division.
    s.draw.paintEntireComponent (g, false);
}

TEST (WaveformDrawShapeSelector, ClicksSelectTheToolUnderTheMouseAndHoverClears)
{
    WaveformDrawShapeSelector palette;
    palette.setBounds (0, 0, 360, 170);   // cells of 120 x 42, a 2-pixel strip below them

    struct Listener : WaveformDrawShapeSelector::Listener
    {
        void shapeSelected (int index) override { chosen.add (index); }
        juce::Array<int> chosen;
    } listener;
    palette.addListener (&listener);
    // Added twice on purpose: the list of chosen tools must still hold a single 4 after one click.
    palette.addListener (&listener);

    struct Case { int x, y, index; };
    // The index is row * 3 + column: (130, 50) is column 1, row 1, so 4, and (359, 167) is column
    // 2, row 3, so 11.
    for (const auto& c : { Case { 130, 50, 4 }, Case { 5, 5, 0 }, Case { 359, 167, 11 }, Case { 250, 100, 8 } })
        EXPECT_EQ (palette.indexAt ({ c.x, c.y }), c.index) << c.x << "," << c.y;
    // Four rows of 42 end at 168; a plain 169 / 42 would name a fifth row that has no tools.
    EXPECT_EQ (palette.indexAt ({ 10, 169 }), -1);

    WaveformDraw draw;
    palette.addListener (&draw);
    const auto now = juce::Time::getCurrentTime();
    auto event = [&] (int x, int y)
    {
        return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), { (float) x, (float) y },
                                 juce::ModifierKeys::leftButtonModifier, 1.0f, 0, 0, 0, 0, &palette, &palette,
                                 now, { (float) x, (float) y }, now, 1, false);
    };
    palette.mouseDown (event (130, 50));
    EXPECT_EQ (palette.getSelectedIndex(), 4);
    EXPECT_EQ (draw.getSelectedShape(), 4);
    EXPECT_EQ (listener.chosen, juce::Array<int> ({ 4 }));
    palette.mouseDown (event (10, 169));   // the strip below the cells selects nothing
    EXPECT_EQ (draw.getSelectedShape(), 4);

    palette.mouseMove (event (250, 100));
    EXPECT_EQ (palette.getHoveredIndex(), 8);
    palette.mouseExit (event (400, 100));
    EXPECT_EQ (palette.getHoveredIndex(), -1);

    // The image starts fully transparent, so an alpha above 0 proves that something was painted
    // there.
    juce::Image image (juce::Image::ARGB, 360, 170, true);
    juce::Graphics g (image);
    palette.paintEntireComponent (g, false);
    EXPECT_GT (image.getPixelAt (130, 50).getAlpha(), 0);   // the selected cell is filled
}

} // namespace WaveformDrawTests
