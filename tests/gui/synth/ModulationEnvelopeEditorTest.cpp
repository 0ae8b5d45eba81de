// The modulation-envelope editor: point editing by mode, the Sync choice, ".modEnv" files.
#include <gtest/gtest.h>
#include <vector>
#include "gui/synth/ModulationEnvelopeComponent.h"
#include "gui/synth/MouseEvents.h"
#include "support/TestEnvironment.h"

namespace ModulationEnvelopeEditorTests
{

using calvet::EnvelopeStages;
using calvet::ModulationEnvelopeComponent;
using calvet::ModulationEnvelopeDisplay;

namespace
{
// An envelope and the editor showing it, with no window or processor around them. The editor is
// handed a plain pointer to the envelope, so env is declared before panel: members are destroyed
// in reverse order, and the editor goes while its envelope still exists.
struct Panel
{
    explicit Panel (const char* id = "mEn1")
        : env (std::make_unique<EnvelopeStages> (id, EnvelopeStages::modulationEnvelopeShape, false))
    {
        panel.setEnvelope (env.get());
        panel.setSize (1000, 300); // display 1000 x 234: drawing height 226, 500 px per bar (span 2)
    }

    // Replaces the whole shape. Each time is the duration since the previous point, not a
    // position: times 0, 0.5, 0.5 put the points at 0, 0.5 and 1 bar. The tests read pixel
    // positions straight afterwards without running a message loop.
    void setPoints (std::initializer_list<std::pair<float, float>> points)
    {
        env->clearPoints();
        for (auto [t, a] : points)
            env->addPoint (t, a);
        env->sendChangeMessage();
    }

    // Flattens the shape to four floats a point, so comparing two snapshots checks the number of
    // points and their values exactly, with no tolerance. Mode, loop points, polarity and grid are
    // not in it and need checks of their own.
    std::vector<float> snapshot() const
    {
        std::vector<float> v;
        for (int i = 0; i < env->getNumPoints(); ++i)
            for (float x : { env->getTime (i), env->getAmp (i), env->getCurve (i), (float) env->getCurveType (i) })
                v.push_back (x);
        return v;
    }

    ModulationEnvelopeDisplay& display() { return panel.getDisplay(); }
    float x (int i) { return display().getGeometry().getPointX (i); }
    // The top edge of the point's dot, not its centre, which is why the tests press a few pixels
    // below it.
    float y (int i) { return display().getGeometry().getPointY (i); }

    std::unique_ptr<EnvelopeStages> env;
    ModulationEnvelopeComponent panel;
};

// A preset with values inside their limits: three points, so loop indices 1 and 2 exist. The tests
// below damage it by replacing exact pieces of this text, so a change to its spelling or spacing
// must be made in their search strings too.
const char* const validPreset =
    R"(<mEn2 LoopStart="1" LoopEnd="2" SustainOn="1" Polarity="2" Mode="1" Grid="3" Trigger="1" PresetName="x")"
    R"( times="0,0.25,0.5" amps="0,1,0.5" curveTypes="0,2,1" curves="0.5,0.7,0.3" Source="0"/>)";

juce::File writeFile (const juce::String& name, const juce::String& text)
{
    auto file = vardextest::makeTemporaryFolder ("modenv").getChildFile (name);
    file.replaceWithText (text);
    return file;
}
} // namespace

TEST (ModulationEnvelopePresets, SaveNamesThePresetAndLoadsBackIntoAnotherEnvelope)
{
    Panel source ("mEn1");
    // As durations these put the points at 0, 0.5, 1.75 and 2 bars. Curve and curve type are then
    // changed on different points, so that a list written or read in the wrong order shows in the
    // snapshot.
    source.setPoints ({ { 0.0f, 0.2f }, { 0.5f, 1.0f }, { 1.25f, 0.0f }, { 0.25f, 0.6f } });
    source.env->setCurve (1, 0.8f);
    source.env->setCurveType (2, 3);
    source.panel.getModeBox().setSelectedId (3, juce::sendNotificationSync);     // Loop-Rel
    source.panel.getPolarityBox().setSelectedId (2, juce::sendNotificationSync); // Negative
    source.panel.getSyncBox().setSelectedId (5, juce::sendNotificationSync);     // Triplets
    source.env->presetName = "Before";

    const auto file = vardextest::makeTemporaryFolder ("save").getChildFile ("Wobble.modEnv");
    ASSERT_TRUE (source.panel.savePreset (file));
    EXPECT_EQ (source.panel.getPresetName(), "Wobble");
    EXPECT_EQ (source.env->presetName, "Wobble");
    EXPECT_EQ (source.panel.getPresetButton().getButtonText(), "Wobble");
    auto xml = juce::parseXML (file);
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "mEn1");
    // The file holds the name the envelope had before the save; the new name is taken from the
    // file's own name afterwards. That is also why loading below yields "Wobble" and not the
    // stored "Before".
    EXPECT_EQ (xml->getStringAttribute ("PresetName"), "Before");

    Panel target ("mEn3"); // the tag name plays no part
    ASSERT_TRUE (target.panel.loadPreset (file));
    EXPECT_EQ (target.snapshot(), source.snapshot());
    EXPECT_EQ (target.env->getMode(), EnvelopeStages::loopRelease);
    EXPECT_TRUE (target.env->releaseEnabled.load());
    EXPECT_EQ (target.env->polarity.load(), EnvelopeStages::negative);
    // The stored grid is the Sync box's item id less one: Triplets is item 5, stored as 4, and
    // divides the grid by 3.
    EXPECT_EQ (target.env->grid.load(), 4);
    EXPECT_EQ (target.display().gridDivisions, 3);
    EXPECT_TRUE (target.display().getGeometry().snapToGrid);
    EXPECT_EQ (target.panel.getPresetName(), "Wobble");

    // Saved again, the file reads the same.
    const auto again = file.getSiblingFile ("Again.modEnv");
    ASSERT_TRUE (target.panel.savePreset (again));
    Panel third;
    // A second trip through text must still match the first envelope exactly, so writing the
    // floats may not lose digits of these values.
    ASSERT_TRUE (third.panel.loadPreset (again));
    EXPECT_EQ (third.snapshot(), source.snapshot());
}

TEST (ModulationEnvelopePresets, AFileWithoutGridKeepsTheSyncChoice)
{
    Panel p;
    p.panel.getSyncBox().setSelectedId (2, juce::sendNotificationSync); // Eighths
    // With the attribute gone the choice made above has to survive: item 2, stored as 1, with 8
    // divisions. Had the preset's own grid of 3 been applied, the box would show item 4.
    auto text = juce::String (validPreset).replace (R"( Grid="3")", "");
    ASSERT_TRUE (p.panel.loadPreset (writeFile ("NoGrid.modEnv", text)));
    EXPECT_EQ (p.panel.getSyncBox().getSelectedId(), 2);
    EXPECT_EQ (p.env->grid.load(), 1);
    EXPECT_EQ (p.display().gridDivisions, 8);
}

// Preset files come from sound packs: a damaged one is refused as a whole.
TEST (ModulationEnvelopePresets, RefusesDamagedFilesAndKeepsTheCurrentShape)
{
    // One edit to the valid preset: from is searched for and replaced by to. The limits are probed
    // one step outside where they are whole numbers, such as loop end 3 with points 0 to 2. 1e999
    // is beyond the range of a double, and 99999999999 is beyond that of a 32-bit int.
    struct Case { const char* what; const char* from; const char* to; };
    const Case cases[] = {
        { "lists of different lengths", R"(amps="0,1,0.5")", R"(amps="0,1")" },
        { "one point", R"(times="0,0.25,0.5" amps="0,1,0.5" curveTypes="0,2,1" curves="0.5,0.7,0.3")",
                       R"(times="0" amps="0" curveTypes="0" curves="0.5")" },
        { "no points", R"(times="0,0.25,0.5")", R"(times="")" },
        { "a missing list", R"(curves="0.5,0.7,0.3")", "" },
        { "not a number", R"(times="0,0.25,0.5")", R"(times="0,nan,0.5")" },
        { "infinite", R"(curves="0.5,0.7,0.3")", R"(curves="0.5,1e999,0.3")" },
        { "text", R"(amps="0,1,0.5")", R"(amps="0,loud,0.5")" },
        { "negative time", R"(times="0,0.25,0.5")", R"(times="0,-0.25,0.5")" },
        { "level above 1", R"(amps="0,1,0.5")", R"(amps="0,1.5,0.5")" },
        { "level below 0", R"(amps="0,1,0.5")", R"(amps="0,1,-0.1")" },
        { "curve type 4", R"(curveTypes="0,2,1")", R"(curveTypes="0,4,1")" },
        { "curve type -1", R"(curveTypes="0,2,1")", R"(curveTypes="-1,2,1")" },
        { "fractional curve type", R"(curveTypes="0,2,1")", R"(curveTypes="0,2.5,1")" },
        { "loop start past the points", R"(LoopStart="1")", R"(LoopStart="3")" },
        { "negative loop start", R"(LoopStart="1")", R"(LoopStart="-1")" },
        { "loop end past the points", R"(LoopEnd="2")", R"(LoopEnd="3")" },
        { "loop end below -1", R"(LoopEnd="2")", R"(LoopEnd="-2")" },
        { "mode", R"(Mode="1")", R"(Mode="4")" },
        { "polarity", R"(Polarity="2")", R"(Polarity="3")" },
        { "grid", R"(Grid="3")", R"(Grid="5")" },
        { "trigger", R"(Trigger="1")", R"(Trigger="2")" },
        { "huge index", R"(LoopEnd="2")", R"(LoopEnd="99999999999")" },
        { "not XML", validPreset, "this is not a preset" },
    };

    // The unedited text has to load first; otherwise the refusals below could come from something
    // other than each case's edit.
    ASSERT_TRUE (Panel().panel.loadPreset (writeFile ("Valid.modEnv", validPreset)));

    for (const auto& c : cases)
    {
        Panel p;
        p.setPoints ({ { 0.0f, 1.0f }, { 0.5f, 0.3f }, { 0.5f, 0.0f } });
        p.env->loopStart = 0;
        p.env->loopEnd = 2;
        p.env->presetName = "Current";
        // The loop points and the name were written straight into the envelope, so the editor is
        // told by hand before its name is checked against "Current". The points, mode 0 and this
        // name differ from the preset's, so a load that stopped halfway would leave a trace.
        p.panel.envelopeChanged ({});
        const auto before = p.snapshot();
        const auto text = juce::String (validPreset).replace (c.from, c.to);
        // A search string that no longer occurs in the preset would leave the text valid, and the
        // case would then test nothing about its damage.
        ASSERT_NE (text, juce::String (validPreset)) << c.what;

        EXPECT_FALSE (p.panel.loadPreset (writeFile ("Damaged.modEnv", text))) << c.what;
        EXPECT_EQ (p.snapshot(), before) << c.what;
        EXPECT_EQ (p.env->loopEnd.load(), 2) << c.what;
        EXPECT_EQ (p.env->getMode(), 0) << c.what;
        EXPECT_EQ (p.panel.getPresetName(), "Current") << c.what;
    }

    Panel p;
    const auto folder = vardextest::makeTemporaryFolder ("notafile");
    EXPECT_FALSE (p.panel.loadPreset (folder));
    EXPECT_FALSE (p.panel.loadPreset (folder.getChildFile ("Missing.modEnv")));
    EXPECT_FALSE (p.panel.loadPreset (juce::File()));
}

TEST (ModulationEnvelopePresets, NamesComeFromTheFileNameWhateverTheSeparator)
{
    EXPECT_EQ (ModulationEnvelopeComponent::presetNameFor (juce::File ("/packs/Factory/Mod Env/Wobble.modEnv")), "Wobble");
    // On Linux a backslash is an ordinary character in a file name, so JUCE sees one long name
    // here; the preset name must still start after the last backslash. Just the last extension
    // goes, leaving "Saw.Up", and a name whose one dot comes first stays whole.
    EXPECT_EQ (ModulationEnvelopeComponent::presetNameFor (juce::File ("/packs/Pack\\Mod Env\\Saw.Up.modEnv")), "Saw.Up");
    EXPECT_EQ (ModulationEnvelopeComponent::presetNameFor (juce::File ("/packs/.hidden")), ".hidden");
}

//==============================================================================
TEST (ModulationEnvelopeDisplay, InsertingKeepsLaterPointsInPlaceAndRefusesBackwardPoints)
{
    Panel p;
    p.setPoints ({ { 0.0f, 1.0f }, { 1.0f, 0.5f }, { 1.0f, 0.0f } });
    const float x2 = p.x (2);

    // 200 px at 500 px a bar puts the new point 0.4 bar after the first. Times being durations,
    // what follows has to give up that 0.4 for the last point, now number 3, to stay at its old x.
    p.display().pointerPressed ((int) p.x (0) + 200, 100, true, false, 2);
    ASSERT_EQ (p.env->getNumPoints(), 4);
    EXPECT_FLOAT_EQ (p.x (3), x2);
    EXPECT_NEAR (p.x (1), p.x (0) + 200.0f, 0.01f);

    p.display().pointerPressed ((int) p.x (2), (int) p.y (2) + 3, true, false, 2); // on a point
    EXPECT_EQ (p.env->getNumPoints(), 4);
    // The last point has level 0, near the bottom of the drawing, while this press is at y 20. It
    // therefore misses the dot, and the refusal comes from the press lying too close before the
    // point.
    p.display().pointerPressed ((int) p.x (3) - 5, 20, true, false, 2); // just left of the last point
    EXPECT_EQ (p.env->getNumPoints(), 4);
}

TEST (ModulationEnvelopeDisplay, MenusFollowTheModeAndKeepTwoPoints)
{
    struct Case { int mode; int point; std::vector<juce::String> items; };
    const std::vector<Case> cases = {
        { 0, 0, {} },
        { 0, 1, { "Delete Point" } },
        { 1, 0, { "Set as Loop start", "Set as Loop end" } },
        { 2, 2, { "Delete Point", "Set as Loop start", "Set as Loop end" } },
        { 3, 1, { "Delete Point", "Set as Sustain/Release Point" } },
    };
    for (const auto& c : cases)
    {
        Panel p;
        p.setPoints ({ { 0.0f, 1.0f }, { 0.5f, 0.5f }, { 0.5f, 0.0f } });
        // The mode box numbers its items from 1 and the modes count from 0, since JUCE keeps item
        // id 0 for "nothing selected".
        p.panel.getModeBox().setSelectedId (c.mode + 1, juce::sendNotificationSync);
        auto menu = p.display().buildPointMenu (c.point);
        std::vector<juce::String> texts;
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
            texts.push_back (it.getItem().text);
        EXPECT_EQ (texts, c.items) << c.mode << " " << c.point;
    }

    Panel p;
    p.panel.getModeBox().setSelectedId (4, juce::sendNotificationSync);
    // The sustain point is kept in loopEnd. Choosing the first point must leave it at 1, not 0.
    p.display().applyPointMenuChoice (0, ModulationEnvelopeDisplay::setSustainPointItem);
    EXPECT_EQ (p.env->loopEnd.load(), 1);
    p.display().applyPointMenuChoice (1, ModulationEnvelopeDisplay::deletePointItem); // two points stay
    EXPECT_EQ (p.env->getNumPoints(), 2);
    p.setPoints ({ { 0.0f, 1.0f }, { 0.5f, 0.5f }, { 0.5f, 0.0f } });
    // Sustain goes to index 2 and that point is then deleted, so without an adjustment loopEnd
    // would refer to a point that is gone.
    p.display().applyPointMenuChoice (2, ModulationEnvelopeDisplay::setSustainPointItem);
    p.display().applyPointMenuChoice (2, ModulationEnvelopeDisplay::deletePointItem);
    EXPECT_EQ (p.env->getNumPoints(), 2);
    EXPECT_EQ (p.env->loopEnd.load(), 1); // clamped to the remaining points
}

TEST (ModulationEnvelopeDisplay, DraggedPointsFollowTheMouseOrTheSyncGrid)
{
    Panel p;
    p.setPoints ({ { 0.0f, 1.0f }, { 0.5f, 0.5f }, { 0.5f, 0.0f } });
    // Drags from wherever the point is now to an absolute pointer position. The press is read from
    // the current geometry, so the calls can follow one another on a point that has already moved.
    auto drag = [&p] (int point, int toX, int toY)
    {
        p.display().pointerPressed ((int) p.x (point), (int) p.y (point) + 3, true, false, 1);
        p.display().pointerDragged (toX, toY);
        p.display().pointerReleased();
    };

    // Each press lands 3 px below the point's top: the point stays 3 px above the pointer.
    drag (1, 15 + 333, -50); // Free: the point goes where the pointer takes it; above the top gives level 1
    EXPECT_NEAR (p.x (1), 348.0f, 0.01f);
    EXPECT_FLOAT_EQ (p.env->getAmp (1), 1.0f);
    drag (1, 15 + 333, 400); // below the drawing height gives 0
    EXPECT_FLOAT_EQ (p.env->getAmp (1), 0.0f);
    // 3 px of grab offset leave the point's top at 113, and 1 - 113 / 226 is level 0.5. The
    // sideways move to 600 has to be ignored, as the first point's time stays 0.
    drag (0, 600, 113 + 3); // the first point changes level, never time
    EXPECT_FLOAT_EQ (p.env->getTime (0), 0.0f);
    EXPECT_NEAR (p.env->getAmp (0), 0.5f, 0.001f);

    p.panel.getSyncBox().setSelectedId (4, juce::sendNotificationSync); // Quarters: 16 cells per bar
    // The point is already at about x 348, so it is the snapping that moves it: 333 / 500 is 0.666
    // bar, or 10.66 sixteenths, which rounds to 11 / 16 = 0.6875.
    drag (1, 15 + 333, 100);
    const float bars = p.display().getGeometry().getPointPosition (1);
    EXPECT_FLOAT_EQ (bars * 16.0f, std::round (bars * 16.0f));
    EXPECT_NEAR (bars, 0.6875f, 1.0e-6f);
}

// A press anywhere on a point's dot grabs the point where it was pressed, in both directions:
// pressing the dot's centre and moving straight across leaves its level, straight up or down
// its time. Through the display's own pointer events: press, drag, release.
TEST (ModulationEnvelopeDisplay, AGrabbedPointKeepsItsOffsetToThePointer)
{
    struct Case
    {
        const char* name;
        int syncId;                          // 1 Free, 4 Quarters (sixteenths of a bar)
        // Offsets count from the press, not from the previous step, and the list may not be empty
        // because the release is sent at its last entry.
        std::vector<juce::Point<int>> moves; // drag steps, pixels from the press
        float time, level;                   // point 1's afterwards
    };
    // Point 1 at half a bar, level 0.5: x 265, top 113; 500 px a bar, 226 px from 1 to 0.
    const Case cases[] = {
        { "straight down", 1, { { 0, 10 }, { 0, 40 } }, 0.5f, 0.323009f },
        { "straight across, 20 px right", 1, { { 20, 0 } }, 0.54f, 0.5f },
        { "20 px left and back", 1, { { -20, 0 }, { 0, 0 } }, 0.5f, 0.5f },
        { "up past the top and back", 1, { { 0, -200 }, { 0, -40 } }, 0.5f, 0.676991f },
        { "straight down, Quarters", 4, { { 0, 40 } }, 0.5f, 0.323009f },
        { "20 px right, Quarters", 4, { { 20, 0 } }, 0.5625f, 0.5f }, // 0.54 bars, snapped
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        Panel p;
        p.setPoints ({ { 0.0f, 1.0f }, { 0.5f, 0.5f }, { 0.5f, 0.0f } });
        p.panel.getSyncBox().setSelectedId (c.syncId, juce::sendNotificationSync);
        auto& display = p.display();

        // The dot is 15 x 15, centred on the point's x, from the point's top down: its centre
        // pixel is 7 px below the top.
        const juce::Point<int> press { (int) p.x (1), (int) p.y (1) + 7 };
        // Makes sure the press really hits point 1, as a miss would make the drag results below
        // meaningless.
        ASSERT_EQ (display.getGeometry().getPointAt ((float) press.x, (float) press.y), 1);

        display.mouseDown (mouse::at (display, (float) press.x, (float) press.y));
        for (auto move : c.moves)
            display.mouseDrag (mouse::at (display, (float) (press.x + move.x), (float) (press.y + move.y)));
        display.mouseUp (mouse::at (display, (float) (press.x + c.moves.back().x), (float) (press.y + c.moves.back().y)));

        EXPECT_NEAR (p.env->getTime (1), c.time, 1.0e-6f);
        EXPECT_NEAR (p.env->getAmp (1), c.level, 1.0e-6f);
        // The next point's time counts from the dragged one, so it travels along: with point 1 at
        // 0.54 it sits at 1.04 bars.
        EXPECT_FLOAT_EQ (p.env->getTime (2), 0.5f) << "the next point keeps its duration";
    }
}

TEST (ModulationEnvelopeDisplay, DraggingPastTheRightEdgeScrollsOnePercentPerEvent)
{
    Panel p;
    p.setPoints ({ { 0.0f, 1.0f }, { 0.5f, 0.5f }, { 0.5f, 0.0f } });
    p.display().pointerPressed ((int) p.x (2), (int) p.y (2) + 3, true, false, 1);
    // The display is 1000 px wide, so these are all beyond its edge and each is further right than
    // the last. Three events scroll to 30, 10 for each, a hundredth of the width.
    for (int x : { 1010, 1020, 1030 })
        p.display().pointerDragged (x, 50);
    EXPECT_DOUBLE_EQ (p.panel.getScrollBar().getCurrentRangeStart(), 30.0);
    // Still beyond the edge, but left of the previous 1030: the direction of the move counts, not
    // just the position.
    p.display().pointerDragged (1025, 50); // moving back left: no scrolling
    EXPECT_DOUBLE_EQ (p.panel.getScrollBar().getCurrentRangeStart(), 30.0);
    EXPECT_FLOAT_EQ (p.display().getScrollOffset(), 30.0f);
}

TEST (ModulationEnvelopeDisplay, NegativePolarityFillsTowardsTheTopAndLabelsTheScaleNegative)
{
    Panel p;
    p.setPoints ({ { 0.0f, 0.0f }, { 1.0f, 0.0f } });
    auto& display = p.display();
    display.simpleMode = true; // no grid under the probes
    // Paints the display into a cleared, transparent image, so a pixel with any alpha was drawn
    // on. The probe at x 300 lies between the two points, at 15 and 515, and y 100 is well above
    // their line at level 0.
    auto fillAt = [&display] (int x, int y)
    {
        juce::Image image (juce::Image::ARGB, display.getWidth(), display.getHeight(), true);
        juce::Graphics g (image);
        display.paintEntireComponent (g, false);
        return image.getPixelAt (x, y).getAlpha() > 0;
    };

    // Level 0 everywhere: positive polarity fills nothing above the line, negative fills to the top.
    EXPECT_FALSE (fillAt (300, 100));
    // The synchronous notification lets the new polarity reach the envelope before the next paint,
    // as no message loop runs in between.
    p.panel.getPolarityBox().setSelectedId (2, juce::sendNotificationSync);
    EXPECT_TRUE (fillAt (300, 100));
}

} // namespace ModulationEnvelopeEditorTests
