/*
 * Drives the column editor with synthetic mouse events and checks three results: the values stored
 * in the bound array, the calls its listener receives, and the pixels it paints. A fixture binds a
 * 16-column editor to an array owned by a plugin state, so x picks a column 28 px wide and y picks
 * a level over 200 px. Presses and drags go through the fixture, which remembers the press
 * position because later drag events have to carry it. The painting tests install a look-and-feel
 * of their own and have to detach it before it is destroyed.
 */
#include <gtest/gtest.h>
#include "core/PluginState.h"
#include "gui/frame/VardexLookAndFeel.h"
#include "gui/synth/GateComponent.h"
#include "support/GuiTestHelpers.h"

namespace GateComponentTests
{

namespace
{
// Edit boundaries and values are kept in separate lists, so a test can check the order of start
// and end without the values in between.
struct RecordingListener : GateComponent::Listener
{
    void gateEditStarted (GateComponent*) override { log.add ("start"); }
    void gateEditEnded (GateComponent*) override { log.add ("end"); }
    void gateValueChanged (GateComponent*, float v) override { values.add (v); }
    juce::StringArray log;
    juce::Array<float> values;
};

/** A 16-column editor 448 x 200 bound to its own array (values start at 0.5). */
struct GateFixture
{
    GateFixture() : state (nullptr)
    {
        // The state takes ownership and hands back a plain pointer, which the tests use to read
        // and preset columns behind the editor's back.
        array = state.addFloatArrayParameter (std::make_unique<calvet::FloatArrayParameter> ("gate", 16, 0.5f, true));
        gate.attach (state, "gate");
        gate.setBounds (0, 0, 448, 200);
        gate.addListener (&listener);
    }

    void press (int x, int y, juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier)
    {
        gate.mouseDown (vardextest::mouseAt (gate, (float) x, (float) y, mods));
        // Drag events pass this on as their mouse-down position, so a drag should follow a press
        // or set pressAt itself.
        pressAt = { (float) x, (float) y };
    }
    void drag (int x, int y, juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier)
    {
        gate.mouseDrag (vardextest::mouseAt (gate, (float) x, (float) y, mods, true, nullptr, pressAt));
    }

    // Declared before the gate, so the gate is destroyed first, while the array it is attached to
    // still exists.
    calvet::PluginState state;
    calvet::FloatArrayParameter* array = nullptr;
    GateComponent gate;
    RecordingListener listener;
    juce::Point<float> pressAt;
};
} // namespace

TEST (GateComponent, PressSetsTheColumnUnderTheMouse)
{
    GateFixture f;
    EXPECT_EQ (f.gate.numColumns, 16);

    struct Case { int x, y; int column; float stored; };
    const Case cases[] = {
        { 0, 0, 0, 1.0f },        // top: the range end
        { 447, 200, 15, 0.0f },   // bottom: the start; x = 447 is column 15 (W = 28)
        { 28, 100, 1, 0.5f },
        { 27, -50, 0, 1.0f },     // above the editor clamps
        { 60, 400, 2, 0.0f },     // below too
        { 900, 150, 15, 0.25f },  // right of it: the last column
    };
    for (const auto& c : cases)
    {
        // The column is x / 28 rounded down and the level 1 - y / 200, both clamped: x = 60 is
        // column 2, and y = 150 stores 0.25.
        f.press (c.x, c.y);
        f.gate.mouseUp (vardextest::mouseAt (f.gate, (float) c.x, (float) c.y));
        EXPECT_FLOAT_EQ (f.array->values[c.column], c.stored) << c.x << "," << c.y;
        EXPECT_FLOAT_EQ (f.listener.values.getLast(), c.stored);
    }
    EXPECT_EQ (f.listener.log[0], "start");
    EXPECT_EQ (f.listener.log[1], "end");
}

TEST (GateComponent, DragEditsTheColumnsItCrosses)
{
    GateFixture f;
    f.press (200, 100);
    // x = -3 clamps to column 0, and y = 20 gives 1 - 20 / 200 = 0.9.
    f.drag (-3, 20);
    EXPECT_FLOAT_EQ (f.array->values[0], 0.9f);
    f.drag (447, 180);
    EXPECT_FLOAT_EQ (f.array->values[15], 0.1f);
    EXPECT_FLOAT_EQ (f.array->values[8], 0.5f) << "columns between events keep their values";
}

TEST (GateComponent, ResolutionQuantisesStoredValues)
{
    GateFixture f;
    // Values are now stored in the range's own units, not as 0 to 1. The range spans 96 units over
    // 200 px, so y = 7 lies at 48 - 3.36 = 44.64 and only quantising can make it whole.
    f.gate.range = juce::NormalisableRange<float> (-48.0f, 48.0f, 96.0f);
    for (int y = 0; y <= 200; y += 7)
    {
        f.press (10, y);
        const float v = f.array->values[0];
        EXPECT_FLOAT_EQ (v, std::round (v)) << "y " << y;
        EXPECT_GE (v, -48.0f);
        EXPECT_LE (v, 48.0f);
    }
}

// Ctrl-drag in decibel mode: 0.0025 of the range per event (down unless the pointer moved
// up), quantised to 1/400 of the range; stored as a linear gain.
TEST (GateComponent, FineDragInDecibels)
{
    GateFixture f;
    f.gate.decibelMode = true;
    f.gate.range = juce::NormalisableRange<float> (-46.0f, 0.0f, 100.0f);
    f.array->setValueAt (3, std::pow (10.0f, -23.0f / 20.0f)); // the middle: -23 dB

    // JUCE's commandModifier is Cmd on macOS and Ctrl elsewhere, so the gesture holds on each
    // platform.
    const auto ctrl = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::commandModifier);
    f.gate.mouseDown (vardextest::mouseAt (f.gate, 90, 100, ctrl));
    f.array->setValueAt (3, std::pow (10.0f, -23.0f / 20.0f)); // undo the press, keep lastMouseY = 100
    f.pressAt = { 90, 100 };

    // One event moves the level by 0.0025 x 46 = 0.115 dB, however far the pointer went: 10 px up
    // gives -22.885.
    f.drag (90, 90, ctrl); // up
    EXPECT_NEAR (20.0f * std::log10 (f.array->values[3]), -23.0f + 0.0025f * 46.0f, 1e-3f);
    // The listener is told decibels, while the array holds the linear gain.
    EXPECT_NEAR (f.listener.values.getLast(), -22.885f, 1e-3f);
    // The y is unchanged, which counts as down, so the level steps back to -23; x = 95 is still
    // column 3.
    f.drag (95, 90, ctrl); // sideways: down
    EXPECT_NEAR (20.0f * std::log10 (f.array->values[3]), -23.0f, 1e-3f);
    f.drag (95, 95, ctrl); // down
    EXPECT_NEAR (20.0f * std::log10 (f.array->values[3]), -23.115f, 1e-3f);

    // A zero gain reads as -96 dB: the bottom of the range.
    f.array->setValueAt (4, 0.0f);
    // The value itself is not limited to the range, whose start is -46; only the proportion is
    // clamped, to 0.
    EXPECT_FLOAT_EQ (f.gate.columnValue (4), -96.0f);
    EXPECT_FLOAT_EQ (f.gate.columnProportion (4), 0.0f);
}

TEST (GateComponent, ReadoutAndEndNotice)
{
    GateFixture f;
    f.gate.mouseEnter (vardextest::mouseAt (f.gate, 10, 10));
    EXPECT_TRUE (f.gate.getValueLabel().isVisible());
    f.gate.mouseMove (vardextest::mouseAt (f.gate, 10, 10));
    EXPECT_EQ (f.gate.getValueLabel().getText(), "0.50");
    // Normally the readout sits 16 px right of the pointer, at the same height.
    EXPECT_EQ (f.gate.getValueLabel().getPosition(), juce::Point<int> (26, 10));
    f.gate.mouseMove (vardextest::mouseAt (f.gate, 440, 190));
    // Here 440 + 16 would lie past the 448 px width, so the readout goes to the left of the
    // pointer and above it.
    EXPECT_EQ (f.gate.getValueLabel().getPosition(), juce::Point<int> (340, 170));

    // Leaving without a press still ends the edit.
    f.gate.mouseExit (vardextest::mouseAt (f.gate, 500, 10));
    EXPECT_FALSE (f.gate.getValueLabel().isVisible());
    // Entering and moving log nothing, so a listener has to cope with an end that had no start
    // before it.
    EXPECT_EQ (f.listener.log.joinIntoString (","), "end");

    // Frame numbers and rounding up.
    f.gate.showAsFrameNumber = true;
    f.gate.numRows = 10;
    f.gate.ceilingDisplay = true;
    f.array->setValueAt (0, 0.33f);
    f.gate.mouseMove (vardextest::mouseAt (f.gate, 5, 5));
    EXPECT_EQ (f.gate.getValueLabel().getText(), "5.00"); // 10 x 0.33 + 1 = 4.3, rounded up
}

TEST (GateComponent, DisabledEditorIgnoresTheMouseAndFades)
{
    GateFixture f;
    VardexLookAndFeel lf;
    lf.setColour (0xd56d, juce::Colours::red);
    f.gate.setLookAndFeel (&lf);
    f.array->setValueAt (0, 1.0f);
    // Leaves column 0 as the one active column; the array keeps all 16 values.
    f.gate.numActiveColumns = 1;

    auto image = vardextest::paintToImage (f.gate);
    const auto active = image.getPixelAt (14, 100);
    // Column 1 holds 0.5, so its bar covers y 100 to 200 and this pixel lies on the bar, not on
    // empty background.
    const auto inactive = image.getPixelAt (42, 150);
    EXPECT_GT (active.getAlpha(), 200);
    EXPECT_LT (inactive.getAlpha(), 60) << "columns from the active count on are faded";

    // 150 / 28 puts the press in column 5, beyond the active count.
    f.press (150, 0);
    EXPECT_FLOAT_EQ (f.array->values[5], 1.0f) << "faded columns are still editable";
    // Cleared so that any entry found later must come from the press on the disabled editor.
    f.listener.log.clear();

    f.gate.setEnabled (false);
    f.press (100, 0);
    EXPECT_FLOAT_EQ (f.array->values[3], 0.5f);
    EXPECT_TRUE (f.listener.log.isEmpty());
    image = vardextest::paintToImage (f.gate);
    // The same pixel was opaque above: disabling fades the active column too.
    EXPECT_LT (image.getPixelAt (14, 100).getAlpha(), 60);
    // The look-and-feel was declared after the fixture and is destroyed before it, so the gate
    // must let go of it first.
    f.gate.setLookAndFeel (nullptr);
}

TEST (GateComponent, BipolarBarsGrowFromTheCentre)
{
    GateFixture f;
    VardexLookAndFeel lf;
    lf.setColour (0xd56d, juce::Colours::red);
    f.gate.setLookAndFeel (&lf);
    f.gate.bipolar = true;
    // Keeps the checked columns from being faded, since isBar asks for an alpha above 200.
    f.gate.numActiveColumns = 16;
    f.gate.range = juce::NormalisableRange<float> (-1.0f, 1.0f, 1000.0f);
    f.array->setValueAt (0, 1.0f);
    f.array->setValueAt (1, -1.0f);
    f.array->setValueAt (2, 0.0f);

    const auto image = vardextest::paintToImage (f.gate);
    const auto isBar = [&] (int x, int y) { return image.getPixelAt (x, y).getRed() > 100 && image.getPixelAt (x, y).getAlpha() > 200; };
    // Zero lies at y = 100. Column 0 at 1 fills upwards from there, column 1 at -1 fills
    // downwards, and column 2 at 0 has no bar at y = 50.
    EXPECT_TRUE (isBar (14, 50));
    EXPECT_FALSE (isBar (14, 150));
    EXPECT_TRUE (isBar (42, 150));
    EXPECT_FALSE (isBar (42, 50));
    EXPECT_FALSE (isBar (70, 50));
    f.gate.setLookAndFeel (nullptr);
}

} // namespace GateComponentTests
